// Texts in the ad tables: written by older programs and by the gate as
// character references, or typed by the user, odd ones included. Every reader
// gets them back without hanging; what the record operations store reads back
// exactly as it was typed, and the history copy holds the same bytes as the ad.
#include "sections/Records.h"
#include "sections/SData2.h"

#include "RecordsFixture.h"
#include "support/TypedTexts.h"
#include "mainwindow/SectionViews.h"
#include "sections/ColumnDescriptors.h"
#include "sections/SectionModel.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace vx;

namespace {

using vxtest::kBom;
using vxtest::kNul;

QString quoted(const QString& v) { return QLatin1Char('"') + QuoteSql(v) + QLatin1Char('"'); }

// Stored texts nobody would write on purpose, and what a reader gets.
struct OddStored {
    QString stored;
    QString read;
};
const OddStored kOddStored[] = {
    {QString("&#") + kNul, QString("&#") + kNul},                         // U+0000 is no digit
    {QString("&#72;") + kNul, QString("&#72;") + kNul},
    {QString("&#") + kNul + "72;", QString("&#") + kNul + "72;"},
    {QString("&#") + QString(3, kNul), QString("&#") + QString(3, kNul)},
    {"&#0;", "&#0;"},                                                     // no reference gives U+0000
    {"&#65536;", "&#65536;"},                                             // nor one whose low 16 bits are 0
    {"&#72;&#0;&#73;", "&#72;&#0;&#73;"},
    {"&#72;abc", "&#72;abc"},                                             // a piece that is no number
    {QString("&#") + QChar(1) + "&#65;", "A"},                            // control characters end a piece
    {"&#65;\t&#66;\r\n&#67;", "ABC"},
    {"&#\"72\";", "H"},                                                   // a quoted piece
    {"&#\"", ""},
    {"&#\"\"\"", "&#\"\"\""},                                             // a quote is no digit
    {"&##;#", ""},                                                        // empty pieces are skipped
    {"&#" + QString(5000, QLatin1Char('#')) + "72", "H"},
    {QStringLiteral("&#😀"), QStringLiteral("&#😀")},
    {"&#1040;&#1041;", QStringLiteral("АБ")},                              // as older programs wrote
    {"&#55357;&#56832;", QStringLiteral("😀")},                            // one unit a reference
    {"&#-65471;", "A"},
    {QString(kBom) + "&#65;", QString(kBom) + "&#65;"},
};

} // namespace

TEST(UnicodeToStr, OddStoredTextsAreReadWithoutHanging)
{
    for (const OddStored& c : kOddStored) {
        SCOPED_TRACE(vxtest::visible(c.stored));
        EXPECT_EQ(vxtest::visible(UnicodeToStr(c.stored)), vxtest::visible(c.read));
    }
}

TEST(ReadDelimitedList, EveryCharacterMovesTheReadingOn)
{
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {QString("a") + kNul + "b", {"a", "b"}},
        {QString(kNul), {}},
        {QString(4, kNul), {}},
        {QString("a,") + kNul + ",b", {"a", "", "b"}},
        {QString("a") + kNul + ",", {"a", ""}},
        {QString("\"x") + kNul + "y\",z", {QString("x") + kNul + "y", "z"}}, // kept inside quotes
        {QString("\"x\"") + kNul + "y", {"x", "y"}},
        {QString(",,") + kNul + ",", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vxtest::visible(c.text));
        QStringList got = ReadDelimitedList(c.text, QLatin1Char(','));
        ASSERT_EQ(got.size(), c.pieces.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(vxtest::visible(got[i]), vxtest::visible(c.pieces[i])) << i;
    }
}

TEST(ReadDelimitedList, AnyOfSeveralDelimitersEndsAPiece)
{
    EXPECT_EQ(ReadValueList("a|b,c", "|,"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(ReadValueList("\"a|b\"|\"c,d\",e", "|,"), QStringList({"a|b", "c,d", "e"}));
    EXPECT_EQ(ReadValueList(QString("a") + kNul + "|b", "|,"), QStringList({"a", "b"}));
}

// Texts a user may type, and halves of surrogate pairs a paste may bring.
const QStringList kTyped = vxtest::typedTexts() + QStringList{
    QString("&#") + QChar(0xD83D) + "x",
    QString("x") + QChar(0xDE00),
};

TEST(StoredText, TypedTextsReadBackExactlyAndPlainTextIsStoredAsItStands)
{
    for (const QString& t : kTyped) {
        SCOPED_TRACE(vxtest::visible(t));
        const QString stored = StoredText(t);
        EXPECT_EQ(vxtest::visible(UnicodeToStr(stored)), vxtest::visible(t));
    }
    // Only a text that decoding would change, or that UTF-8 cannot hold, is
    // stored as references; all else as it stands.
    EXPECT_EQ(StoredText("&#1040;"), "&#38;&#35;&#49;&#48;&#52;&#48;&#59;");
    EXPECT_EQ(StoredText(QString("x") + QChar(0xDE00)), "&#120;&#56832;");
    for (const QString& t : {QString("&#0;"), QString("&#72;abc"), QString("a") + kNul + "b", QString(kBom) + "x",
             QStringLiteral("Лада \"x\" 😀"), QString()})
        EXPECT_EQ(vxtest::visible(StoredText(t)), vxtest::visible(t));
    EXPECT_EQ(StrToUnicode(QStringLiteral("Аb😀")), "&#1040;&#98;&#55357;&#56832;");
}

namespace {

class StoredTextRows : public vxtest::RecordsFixture {
protected:
    static constexpr int OrderCodeColumn = 2; // the grid column of the order code
    // New ads whose order code is each value, put in through the SQL value
    // given (a "?" in it); the ids of the ads and the order code each shows
    // in the section's rows, by id.
    QStringList storeOrderCodes(const QVariantList& values, const QString& value, QHash<QString, QString>& shown)
    {
        InitSectionModel();
        InitTransParams();
        InitSectionSql();
        InitSectionViews();
        EXPECT_EQ(ColumnConverts[0].value(OrderCodeColumn).DestField, "origcode");
        QStringList ids;
        for (const QVariant& v : values) {
            dm.DB1.exec("INSERT INTO autobase (id_user, local_param, local_value, saled, origcode) "
                        "VALUES ('DISK1USER1', 'add', '0', '0', " + value + ")",
                {v});
            ids << Value("SELECT max(id) FROM autobase");
        }
        EXPECT_TRUE(ReadSectionRows(0));
        EXPECT_EQ(SectionRows[0].size(), ids.size());
        for (const QStringList& row : SectionRows[0])
            shown[row.value(IdCols[0])] = row.value(OrderCodeColumn);
        return ids;
    }
    // The stored bytes of a column, for exact comparison.
    QString hex(const QString& table, const QString& column, const QString& where) const
    {
        return Value(QStringLiteral("SELECT hex(%1) FROM %2 WHERE %3").arg(column, table, where));
    }
    QString read(int id, const QString& column)
    {
        Select(0, QString::number(id));
        QString v = "<none>";
        GetCurrentRowField(0, column, v);
        return v;
    }
    // Every history column that mirrors the ad (all but the copy's own).
    void expectCopyOfAd(const QString& id, const QString& action)
    {
        const auto ad = dm.DB1.select("SELECT * FROM autobase WHERE id = ?", {id});
        const auto copy = dm.DB1.select(
            "SELECT * FROM autobase_res WHERE par_id = ? AND pr = ? ORDER BY id DESC LIMIT 1", {id, action});
        ASSERT_EQ(copy->data.size(), 1) << action.toStdString();
        for (int c = 0; c < ad->columns.size(); ++c) {
            const QString& name = ad->columns[c];
            // The copy made after a restore has no hash of its own.
            if (name == "id" || name == "id_user" || (name == "hash" && action == "update"))
                continue;
            const QString copyId = Field(copy->data[0][copy->columnIndex("id")]).asString();
            EXPECT_EQ(hex("autobase_res", name, "id = " + copyId).toStdString(),
                hex("autobase", name, "id = " + id).toStdString())
                << name.toStdString();
        }
    }
};

} // namespace

TEST_F(StoredTextRows, TypedTextsComeBackThroughCreateSaveAndTheirHistoryCopies)
{
    for (const QString& t : kTyped) {
        SCOPED_TRACE(vxtest::visible(t));
        boxes.shown.clear();
        QString hash;
        ASSERT_TRUE(CreateNotice(0, "model|note|local_param|local_value|id_user",
            quoted(t) + "|" + quoted(t) + "|\"add\"|\"0\"|\"DISK1USER1\"", hash))
            << boxes.texts().join("; ").toStdString();
        const QString id = Value(QStringLiteral("SELECT id FROM autobase WHERE hash = '%1'").arg(hash));
        EXPECT_EQ(vxtest::visible(read(id.toInt(), "model")), vxtest::visible(t));
        EXPECT_EQ(vxtest::visible(read(id.toInt(), "note")), vxtest::visible(t));
        expectCopyOfAd(id, "add");

        // Saved again as read, the ad keeps its bytes.
        const QString before = hex("autobase", "note", "id = " + id);
        Select(0, id);
        ASSERT_TRUE(SaveNotice(0, "model|note", quoted(read(id.toInt(), "model")) + "|" + quoted(t)))
            << boxes.texts().join("; ").toStdString();
        EXPECT_EQ(hex("autobase", "note", "id = " + id), before);
        EXPECT_EQ(vxtest::visible(read(id.toInt(), "model")), vxtest::visible(t));
        expectCopyOfAd(id, "edit");
    }
}

TEST_F(StoredTextRows, TypedTextStoredByAnUpdateOfAnotherAdReadsBack)
{
    InsertCar(5, "update", "1");
    for (const QString& t : kTyped) {
        SCOPED_TRACE(vxtest::visible(t));
        Select(0, "5");
        ASSERT_TRUE(SaveNotice(0, "model| note", "\"Camry\"|" + quoted(t))) << boxes.texts().join("; ").toStdString();
        EXPECT_EQ(vxtest::visible(read(5, "note")), vxtest::visible(t));
        EXPECT_EQ(read(5, "model"), "Camry");
        expectCopyOfAd("5", "edit");
    }
}

TEST_F(StoredTextRows, ValuesOfANewAdMayHoldQuotesAndSeparators)
{
    // Either separator may part the lists; inside quotes both are text.
    QString hash;
    ASSERT_TRUE(CreateNotice(0, "model|note,contact", "\"a,b\"|\"c|d\",\"e\"\"f\"", hash));
    const QString id = Value("SELECT max(id) FROM autobase");
    EXPECT_EQ(read(id.toInt(), "model"), "a,b");
    EXPECT_EQ(read(id.toInt(), "note"), "c|d");
    EXPECT_EQ(read(id.toInt(), "contact"), "e\"f");
    // A value count that does not match the names stores nothing and says so.
    boxes.shown.clear();
    EXPECT_FALSE(CreateNotice(0, "model|note", "\"x\"", hash));
    EXPECT_TRUE(hash.isEmpty());
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(Count("autobase"), 1);
}

TEST_F(StoredTextRows, OddStoredTextsAreReadByTheGridAndTheLookups)
{
    QVariantList values;
    for (const OddStored& c : kOddStored)
        values << c.stored;
    QHash<QString, QString> shown; // id -> grid cell
    const QStringList ids = storeOrderCodes(values, "?", shown);
    for (int i = 0; i < ids.size(); ++i) {
        const OddStored& c = kOddStored[i];
        SCOPED_TRACE(vxtest::visible(c.stored));
        EXPECT_EQ(vxtest::visible(shown.value(ids[i], "<no row>")), vxtest::visible(c.read));
        QString v;
        GetFieldById(ids[i], "autobase", "origcode", "", v);
        EXPECT_EQ(vxtest::visible(v), vxtest::visible(c.read));
        EXPECT_EQ(vxtest::visible(read(ids[i].toInt(), "origcode")), vxtest::visible(c.read));
    }
}

// Text bytes as another program may have stored them, well formed UTF-8 or
// not: the section's rows show each as the lookups decode it.
TEST_F(StoredTextRows, StoredBytesOfEveryFormReadAsTheLookupsReadThem)
{
    const char* const stored[] = {
        "plain", "\xd0\x90\xd0\x91 Lada", "\xe2\x82\xac 100", "\xf0\x9f\x98\x80", "\xef\xbb\xbf\x42OM",
        "\xef\xbb\xbf\xef\xbb\xbf", "&#1040;&#1041;", "\xef\xbb\xbf&#65;", "a&#65;", "\xef\xbf\xbe",
        // not well formed: overlong, a surrogate, past U+10FFFF, cut short,
        // a lone continuation byte, a byte no UTF-8 has, Windows-1251
        "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xd0", "x\xe2\x82", "\x80",
        "\xff", "\xcf\xf0\xe8\xe2\xe5\xf2"};
    QVariantList values;
    for (const char* bytes : stored)
        values << QByteArray(bytes);
    QHash<QString, QString> shown; // id -> grid cell
    const QStringList ids = storeOrderCodes(values, "CAST(? AS TEXT)", shown);
    for (const QString& id : ids)
        ASSERT_EQ(Value("SELECT typeof(origcode) FROM autobase WHERE id = " + id), "text");
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(QByteArray(stored[i]).toHex().toStdString());
        QString looked;
        GetFieldById(ids[i], "autobase", "origcode", "", looked);
        EXPECT_EQ(vxtest::visible(shown.value(ids[i], "<no row>")), vxtest::visible(looked));
    }
}

TEST_F(StoredTextRows, TypedContactsOfAWholeSectionReadBack)
{
    InsertCar(5, "update", "1");
    for (const QString& t : kTyped) {
        SCOPED_TRACE(vxtest::visible(t));
        ASSERT_TRUE(UpdateSectionContacts(0, t, t, "1", t, t, t, t, t));
        for (const char* column : {"maincontact", "contact", "contact_phone", "contact_email", "contact_web",
                 "contact_icq", "contact_skype"})
            EXPECT_EQ(vxtest::visible(read(5, column)), vxtest::visible(t)) << column;
        EXPECT_EQ(read(5, "contact_company"), "1");
    }
}

TEST_F(StoredTextRows, TypedTextsInsertedAsNameValueLinesReadBack)
{
    folder.sql("CREATE TABLE s_test (id INTEGER PRIMARY KEY, name TEXT, kind TEXT);");
    int n = 0;
    for (const QString& t : kTyped) {
        SCOPED_TRACE(vxtest::visible(t));
        const QString kind = QString::number(++n);
        InsertRow("s_test", {"name=" + t, "kind=" + kind});
        const QString id = QString::number(FindId(kind, "s_test", "kind", ""));
        ASSERT_NE(id, "0");
        QString v;
        GetFieldById(id, "s_test", "name", "", v);
        EXPECT_EQ(vxtest::visible(v), vxtest::visible(t));
    }
}

TEST_F(StoredTextRows, ALeadingByteOrderMarkIsKeptByTheReadAndTheHistoryCopy)
{
    const QString texts[] = {QString(kBom) + "x", QString(kBom) + kBom, QString(kBom)};
    for (const QString& t : texts) {
        SCOPED_TRACE(vxtest::visible(t));
        const auto rows = dm.DB1.select("SELECT ? AS a, CAST(? AS BLOB) AS b", {t, t});
        EXPECT_EQ(vxtest::visible(Field(rows->data[0][0]).asString()), vxtest::visible(t));
        EXPECT_EQ(vxtest::visible(Field(rows->data[0][1]).asString()), vxtest::visible(t));

        QString hash;
        ASSERT_TRUE(CreateNotice(0, "note", quoted(t), hash));
        const QString id = Value("SELECT max(id) FROM autobase");
        EXPECT_EQ(vxtest::visible(read(id.toInt(), "note")), vxtest::visible(t));
        expectCopyOfAd(id, "add");
    }
}

TEST_F(StoredTextRows, ARestoredCopyGivesBackWhatWasTyped)
{
    InitRestoreRecipes();
    for (const QString& t : kTyped) {
        SCOPED_TRACE(vxtest::visible(t));
        QString hash;
        ASSERT_TRUE(CreateNotice(0, "model|note", quoted(t) + "|" + quoted(t), hash));
        const QString id = Value("SELECT max(id) FROM autobase");
        Select(0, id);
        ASSERT_TRUE(SaveNotice(0, "model|note", "\"later\"|\"later\""));
        const QString copy = Value(QStringLiteral("SELECT id FROM autobase_res WHERE par_id = %1 AND pr = 'add'").arg(id));
        ASSERT_TRUE(RestoreNotice(0, copy.toLongLong()));
        EXPECT_EQ(vxtest::visible(read(id.toInt(), "model")), vxtest::visible(t));
        EXPECT_EQ(vxtest::visible(read(id.toInt(), "note")), vxtest::visible(t));
        for (const char* column : {"model", "note"})
            EXPECT_EQ(hex("autobase", column, "id = " + id).toStdString(),
                hex("autobase_res", column, "id = " + copy).toStdString())
                << column;
        expectCopyOfAd(id, "update");
    }
}
