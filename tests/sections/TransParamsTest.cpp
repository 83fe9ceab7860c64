// The gate parameter maps (the body of an ad post after its head) and the
// encoding of the values that follow their keys.
#include "sections/DM.h"
#include "sections/TransParams.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using vx::SectionCount;
using vx::TransParams;

// Rebuilds each section's map in the shared TransParams array. Tests that read the maps call it
// first, so none depends on another having run before it; a second call replaces the maps instead
// of adding to them.
void fillAll()
{
    for (int k = 0; k < SectionCount; ++k)
        vx::FillTransParams(k);
}

// Returns the keys in map order with duplicates kept, so a position in the list is the same
// position in TransParams[section], and count() can detect a key sent twice. The map has to be
// filled beforehand.
QStringList keys(int section)
{
    QStringList out;
    for (const vx::RTransParams& e : TransParams[section])
        out << e.ParamName;
    return out;
}

const QStringList kContactBlock = {"CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_EMAIL=", "CONTACT_WEB=",
    "CONTACT_ICQ=", "CONTACT_SKYPE="};

TEST(TransParams, EveryMapHasItsLengthAndStartsWithTheTypeAndTheAction)
{
    fillAll();
    // Indexed by section number. The size is asserted, not just expected, because the fixed
    // positions read below it would be out of range in a map that came out short.
    const int lengths[SectionCount] = {49, 39, 33, 37, 25, 49, 22, 35, 36, 37, 43, 37, 38, 41};
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const auto& map = TransParams[k];
        ASSERT_EQ(map.size(), lengths[k]);
        // The first row carries its value inside its name, as in "TYPE_DATA=auto", so its field is
        // empty and it is exempt from the rule below that a name ends with '='.
        EXPECT_EQ(map[0].ParamName, "TYPE_DATA=" + vx::GateTypeData[k]);
        EXPECT_TRUE(map[0].ParamField.isEmpty());
        EXPECT_EQ(map[1].ParamName, "ACT=");
        // The field is compared in lower case because its letter case is not part of the rule
        // here; the key before it has to match exactly.
        EXPECT_EQ(map[1].ParamField.toLower(), "local_param");
        for (int i = 0; i < map.size(); ++i) {
            SCOPED_TRACE(map[i].ParamName.toStdString());
            if (i > 0) {
                EXPECT_TRUE(map[i].ParamName.endsWith('='));
            }
            EXPECT_EQ(map[i].ParamName, map[i].ParamName.trimmed());
            EXPECT_TRUE(map[i].ParamTable.isEmpty());
            // Only the type goes without a value.
            EXPECT_EQ(map[i].ParamField.trimmed().isEmpty(), i == 0);
        }
    }
    // The loop compares with GateTypeData itself, so a wrong entry in that table would pass there.
    // These literals pin three sections independently of it.
    EXPECT_EQ(TransParams[0][0].ParamName, "TYPE_DATA=auto");
    EXPECT_EQ(TransParams[9][0].ParamName, "TYPE_DATA=tyre");
    EXPECT_EQ(TransParams[13][0].ParamName, "TYPE_DATA=motoparts");
}

// Section 4 has 25 rows; a build that appended to the old map would leave 50 after the second
// call.
TEST(TransParams, BuildingAgainReplacesTheMap)
{
    vx::FillTransParams(4);
    vx::FillTransParams(4);
    EXPECT_EQ(TransParams[4].size(), 25);
}

TEST(TransParams, KeysTheGateReceivesAsTheyStand)
{
    fillAll();
    // The car map in its order, with the currency name read from its alias.
    const QStringList car = keys(0);
    EXPECT_EQ(car.mid(0, 6), QStringList({"TYPE_DATA=auto", "ACT=", "PRICEIN=", "RUN=", "NOTE=", "VOLUME="}));
    EXPECT_EQ(TransParams[0][28].ParamName, "NAME_CURRENCY=");
    EXPECT_EQ(TransParams[0][28].ParamField, "name_cur");
    EXPECT_EQ(TransParams[0][2].ParamField, "PRICEIN");
    // The car map has 49 rows, so its last key is at index 48 and the two checks here see two
    // separate rows with the same key, at 42 and 48.
    EXPECT_EQ(car[42], "CONTACT_COMPANY=");
    EXPECT_EQ(car.last(), "CONTACT_COMPANY=");

    // "CONTACT_COMPANY=" a second time at the end of every map but 4 and 6,
    // which carry none of the contact block.
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const QStringList ks = keys(k);
        if (k == 4 || k == 6) {
            for (const QString& c : kContactBlock)
                EXPECT_FALSE(ks.contains(c)) << c.toStdString();
            EXPECT_TRUE(ks.contains("CONTACT="));
            EXPECT_TRUE(ks.contains("MAINCONTACT="));
        } else {
            // Exactly two: one within the contact block and one as the closing row. Removing the
            // repeat as a duplicate would change what is sent.
            EXPECT_EQ(ks.count("CONTACT_COMPANY="), 2);
            EXPECT_EQ(ks.last(), "CONTACT_COMPANY=");
        }
    }
    EXPECT_FALSE(keys(6).contains("USE_="));
    EXPECT_FALSE(keys(6).contains("ID_S_PRESENCE="));
    EXPECT_FALSE(keys(6).contains("NAME_PRESENCE="));
    EXPECT_EQ(keys(4).last(), "NAME_PRESENCE=");
    EXPECT_EQ(keys(6).last(), "VIDEO_URL=");

    // Repeated keys are checked by position, since a search by name would find just the first.
    // Here one key stands at both 33 and 42; in section 7 the repeat is on neighbouring rows.
    EXPECT_EQ(keys(5)[33], "CONTACT_EMAIL=");
    EXPECT_EQ(keys(5)[42], "CONTACT_EMAIL=");
    EXPECT_EQ(keys(7)[24], "ID_USER=");
    EXPECT_EQ(keys(7)[25], "ID_USER=");
    // From here on the pairs show that a key and the field it reads may differ: "TNAME=" reads
    // name, and "YEAR=" in section 12 reads ayear.
    EXPECT_EQ(TransParams[7][22].ParamName, "TNAME=");
    EXPECT_EQ(TransParams[7][22].ParamField, "name");
    EXPECT_EQ(TransParams[3][7].ParamField, "name_type_length");
    EXPECT_EQ(TransParams[3][8].ParamField, "l_s_length");
    EXPECT_EQ(TransParams[12][28].ParamName, "YEAR=");
    EXPECT_EQ(TransParams[12][28].ParamField, "ayear");

    const QStringList moto = keys(13);
    // If "MAINCONTACT=" were absent, indexOf() would give -1 and the index would become 0, the
    // type row, so the comparison would still fail instead of reading out of range.
    EXPECT_EQ(moto[moto.indexOf("MAINCONTACT=") + 1], "SALED=");

    for (int k : {8, 9, 10})
        EXPECT_TRUE(keys(k).contains("ID_S_TYPETYRE=")) << k;

    // The car-audio options: only in section 11, before the video link.
    for (int k = 0; k < SectionCount; ++k)
        EXPECT_EQ(keys(k).contains(vx::SoundOptionsParam), k == 11) << k;
    EXPECT_EQ(TransParams[11][27].ParamName, vx::SoundOptionsParam);
    // This row's field holds a placeholder, not a column name, which is why the column test below
    // skips it by its key.
    EXPECT_EQ(TransParams[11][27].ParamField, vx::SoundOptionsPlaceholder);
    EXPECT_EQ(TransParams[11][28].ParamName, "VIDEO_URL=");
}

// Names the send query gives to joined reference names (its other columns are
// those of the ad table).
const QSet<QString> kSendAliases[SectionCount] = {
    {"name_type", "name_marks", "name_firms", "name_privod", "name_color", "name_trans", "name_helm",
        "name_engine", "name_town", "name_cur", "name_presence"},
    {"name_type", "name_firms", "name_town", "name_cur", "name_presence"},
    {"name_type", "name_firms", "name_town", "name_cur", "name_presence"},
    {"name_type", "name_firms", "name_town", "name_cur", "name_type_length", "name_presence"},
    {"name_firms", "name_marks", "name_town", "name_trans", "name_presence"},
    {"name_firms", "name_marks", "name_town", "name_trans", "name_pos", "name_engine", "name_helm", "name_gear",
        "name_color", "name_currency", "name_presence"},
    {"name_firms", "name_marks", "name_town", "name_trans", "name_presence"},
    {"name_firms", "type_tuning", "name_town", "name_marks", "name_cur", "name_presence"},
    {"name_weather", "name_town", "name_tyre", "name_cur", "name_cat", "name_presence", "name_categ"},
    {"name_weather", "name_town", "name_tyre", "name_cur", "name_presence"},
    {"name_weather", "name_town", "name_tyre", "name_cat", "name_presence", "name_cur"},
    {"vxnum", "usual_firm", "sound_firm", "sound_model", "sound_type", "sound_class", "sound_size", "town",
        "name_presence", "currency_type"},
    {"name_presence", "pos_fr", "pos_rl", "pos_ul", "compl_name", "firm_name", "cur_name", "town_name"},
    {"name_typemotoparts", "name_firm", "town", "currency_type", "pos_rl", "pos_fr", "pos_ul", "name_presence",
        "name_typemoto"},
};

// Checks the maps against the real schema: a field that is neither a column of the section's table
// nor one of its aliases is reported with its key. A new row in a map therefore needs a column or
// an entry in kSendAliases.
TEST(TransParams, EveryFieldIsAColumnOfTheAdTableOrAJoinedName)
{
    vxtest::TestFolder folder;
    vx::TDtModMain dm;
    ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
    fillAll();
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(vx::SectionTables[k].toStdString());
        QSet<QString> columns;
        const auto info = dm.DB1.select("pragma table_info(" + vx::SectionTables[k] + ")");
        const int nameCol = info->columnIndex("name");
        for (const auto& row : info->data)
            columns.insert(row[nameCol].toString().toLower());
        ASSERT_FALSE(columns.isEmpty());
        // A joined name never hides a column of the ad table.
        for (const QString& alias : kSendAliases[k])
            EXPECT_FALSE(columns.contains(alias)) << alias.toStdString();
        for (const vx::RTransParams& e : TransParams[k]) {
            const QString field = e.ParamField.trimmed().toLower();
            if (field.isEmpty() || e.ParamName == vx::SoundOptionsParam)
                continue;
            EXPECT_TRUE(columns.contains(field) || kSendAliases[k].contains(field))
                << e.ParamName.toStdString() << " reads " << field.toStdString();
        }
    }
}

// The expected values show text turned into single Windows-1251 bytes before escaping: "ё№€"
// becomes B8, B9 and 88. A character without a place in that code page goes as a plain "?".
TEST(TransParams, ValuesAreEncodedForTheGate)
{
    struct Case {
        const char* value; // UTF-8
        const char* sent;
    };
    // The rows include characters that would break a key=value body if left alone: '&', '=', '+'
    // and '%' are escaped, while the address row shows ':', '/', '?' and ';' passing unchanged.
    const Case cases[] = {
        {"", ""},
        {"abcXYZ019", "abcXYZ019"},
        {"Привет", "%CF%F0%E8%E2%E5%F2"},
        {"ё№€", "%B8%B9%88"},
        {"два слова", "%E4%E2%E0%20%F1%EB%EE%E2%E0"},
        {" x ", "%20x%20"},
        {"a\r\nb\tc", "a%0D%0Ab%09c"},
        {"\"quoted\"", "%22quoted%22"},
        {"it's", "it's"},
        {"A&B=1", "A%26B%3D1"},
        {"1+1", "1%2B1"},
        {"#5", "%235"},
        {"100%", "100%25"},
        {"<b>[x]\\y^z_`{|}~", "%3Cb%3E%5Bx%5D%5Cy%5Ez%5F%60%7B%7C%7D%7E"},
        {"http://a.ru/p?q:1;@!$()*,-.", "http://a.ru/p?q:1;@!$()*,-."},
        {"\x7f", "%7F"},
        {"中", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(vx::EncodeGateValue(QString::fromUtf8(c.value)), QString::fromLatin1(c.sent));
    }
}

// Goes through all 128 ASCII codes, so a character added to or dropped from the escaped set by
// mistake shows up even when no sample above contains it.
TEST(TransParams, EveryAsciiByteOutsideTheListGoesUnchanged)
{
    const QByteArray encoded = QByteArrayLiteral("\"%<>[\\]^_`{|}~&=+#");
    for (int b = 0; b < 0x80; ++b) {
        SCOPED_TRACE(b);
        // Built from one QChar, so that code 0 also gives a string of length 1 and not an empty
        // one; "%00" is expected for it.
        const QString one{QChar(char16_t(b))};
        // Codes up to and including the space (0x20), and 0x7F, are escaped by range; the
        // printable ones are escaped by the list.
        const bool escaped = b < 0x21 || b == 0x7F || encoded.contains(char(b));
        // In "%%1" the first percent sign stays and %1 is replaced by two hex digits padded with
        // zero: 9 gives "%09", and 0x5F gives "%5f", which toUpper() makes "%5F".
        const QString expected = escaped ? QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper() : one;
        EXPECT_EQ(vx::EncodeGateValue(one), expected);
    }
}

} // namespace
