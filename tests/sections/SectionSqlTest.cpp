// The SELECT texts of the sections: they prepare on the shipped schema, alone
// and as their readers compose them, they are stored character for character,
// and they keep the columns and aliases the other modules rely on.
#include "sections/SectionSql.h"

#include "sections/DM.h"
#include "support/TestFolder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>

namespace {

using vx::SectionCount;
using vx::SelectLists;
using vx::WhereLists;

// The index is the list number 0 to 3, the same as the second index of SelectLists. The names
// serve as trace labels in failure messages and take no part in a comparison.
const char* const kListNames[4] = {"grid list", "send list", "full view", "history view"};

// The status condition that shows every ad: waiting, sent, sent without a
// site number.
const QString kAllStates =
    QStringLiteral("and ((local_value = \"0\") or (local_value = \"1\") or (local_value = \"2\")) ");

// The program identity written into id_user of an ad row.
const QString kIdentity = QStringLiteral("7A3F0C21-DISK-USER");

// Result column names of a statement, or the engine's message in *error.
QStringList resultColumns(vx::Database& db, const QString& sql, QString* error)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    // The UTF-8 bytes need a named owner here, because the engine reads them through the bare
    // pointer until the prepare call returns. The length -1 means it reads up to the terminating
    // zero.
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        // A failed prepare leaves the statement pointer null, so there is nothing to finalize on
        // this path. The caller gets an empty list and the engine's message.
        return out;
    }
    // An empty message is the sign of success for the callers, so any text left from an earlier
    // use of the same string has to go.
    error->clear();
    // Column names are known once the statement is prepared, so no row is read and the tables may
    // be empty. A BS.* in the text is already expanded to the real columns. Lower case lets
    // callers look for "vxnum" or "u_login" however the text spells the alias.
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        out << QString::fromUtf8(sqlite3_column_name(st, i)).toLower();
    // A statement left open would keep the connection from closing, so it is released before the
    // names are returned.
    sqlite3_finalize(st);
    return out;
}

// Gives one cell as text that the test framework prints readably. A column that is not in the
// result, or a row past its end, gives "<missing>" instead of an invalid index, which also keeps a
// lost alias apart from a cell that is merely empty.
std::string value(const vx::Rows& rows, int row, const char* column)
{
    const int c = rows.columnIndex(QString::fromLatin1(column));
    if (c < 0 || row >= rows.data.size())
        return "<missing>";
    return rows.data[row][c].toString().toStdString();
}

// Gives the id_s_typetyre value of a tyre section as text: section 8 gives "1", 9 gives "2", 10
// gives "3". Every other section gives an empty string, which the callers take as "not a tyre
// section".
QString tyreKind(int k)
{
    return k >= 8 && k <= 10 ? QString::number(k - 7) : QString();
}

// Each test gets a new fixture object and with it a newly opened database, so rows inserted by one
// test do not reach another. The text lists are globals that outlive the fixture, so SetUp empties
// and rebuilds them before every test.
class SectionSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this, texts left by the previous test in the same process could hide a build
        // function that skipped a section.
        for (int k = 0; k < SectionCount; ++k) {
            SelectLists[k].clear();
            WhereLists[k].clear();
        }
        // A fatal failure here ends SetUp, and the framework then skips the test body, so no test
        // runs on a database that did not open.
        ASSERT_TRUE(db.open(folder.dbPath()));
        // Both calls are needed for a full set: the first fills sections 0 to 9, the second 10 to
        // 13.
        vx::BuildSectionSql0To9();
        vx::BuildSectionSql10To13();
    }

    // Compiles the statement against the schema without running it, which is enough to reveal a
    // syntax error or an unknown table or column. A failure is not fatal, so the loops that call
    // this go on and report every broken text in one run.
    void expectPrepares(const QString& sql)
    {
        QString error;
        resultColumns(db, sql, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n  in: " << sql.toStdString();
    }

    // The condition that divides a shared table, as the history grid adds it.
    static QString fullViewQuery(int k, const QString& condition)
    {
        // The condition is empty for all but the tyre sections. For section 9 and "bs.id > 0" the
        // result ends in WHERE (bs.id > 0) and ( (id_s_typetyre = "2") ). The brackets keep an OR
        // inside the caller's condition from reaching past the division. WHERE follows the view
        // text directly, which relies on that text ending in a blank, and the blank at the end
        // lets a caller append ORDER BY.
        const QString divide = WhereLists[k][vx::TableDivideWhere];
        if (divide.isEmpty())
            return SelectLists[k][vx::FullViewSelect] + "WHERE " + condition + " ";
        return SelectLists[k][vx::FullViewSelect] + "WHERE (" + condition + ") and (" + divide + ") ";
    }

    // The order of these two members matters: members are destroyed in reverse, so the database
    // goes first, while the folder object that gave its path still exists.
    vxtest::TestFolder folder;
    vx::Database db;
};

// Builds the statements the way the loader, the sender and the history grid join them, blanks and
// letter case included, and compiles each one. When a reader changes how it composes its query,
// the matching line here has to change with it.
TEST_F(SectionSqlTest, EveryTextPreparesAloneAndAsItsReadersComposeIt)
{
    const QString searchWhere; // the quick search is empty at first
    // Every pass starts with " and " because it is appended to a condition that already stands.
    // The update pass needs its outer brackets: AND binds tighter than OR, so without them a row
    // with "update_p" would match whatever its LOCAL_VALUE or ID_USER.
    const QStringList passes = {QStringLiteral(" and (LOCAL_PARAM = \"add\")"),
        QStringLiteral(" and ((LOCAL_PARAM = \"update\") OR (LOCAL_PARAM = \"update_p\") OR "
                       "(LOCAL_PARAM = \"update_photo\"))"),
        QStringLiteral(" and (LOCAL_PARAM = \"del\")")};
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        // The sizes are checked fatally because the lines below index both lists directly, and an
        // index past the end of a list is undefined.
        ASSERT_EQ(SelectLists[k].size(), 4);
        ASSERT_EQ(WhereLists[k].size(), 2);
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(kListNames[l]);
            expectPrepares(SelectLists[k][l]);
        }
        // This is either empty or ends in "and ", so the caller's condition can follow it
        // directly. Section 8 gives WHERE (id_s_typetyre = "1") and (bs.id = 1), section 0 just
        // WHERE (bs.id = 1).
        const QString& own = WhereLists[k][vx::SectionWhere];
        // the section loader
        expectPrepares(SelectLists[k][vx::GridSelect] + " WHERE " + own + "(bs.local_param <> \"del\") and (bs.id_user = \""
            + kIdentity + "\") " + searchWhere + " " + kAllStates + "  order by bs.id Asc");
        // reading back a saved ad
        expectPrepares(SelectLists[k][vx::GridSelect] + " WHERE " + own + "(bs.id = 1) ORDER BY bs.id");
        // the sender, one pass after the other
        for (const QString& pass : passes)
            expectPrepares(SelectLists[k][vx::SendSelect] + " WHERE " + own + " (LOCAL_VALUE=0 ) " + pass
                + " and ID_USER=\"" + kIdentity + "\" ORDER BY bs.ID");
        // the history grid: ads, the count of their copies, the copies
        const QString& divide = WhereLists[k][vx::TableDivideWhere];
        // Without a dividing condition there must be no WHERE at all, since a WHERE followed
        // directly by ORDER BY does not compile. Both branches lean on the blank at the end of the
        // view text.
        expectPrepares(divide.isEmpty() ? SelectLists[k][vx::FullViewSelect] + "ORDER BY main_ident"
                                        : SelectLists[k][vx::FullViewSelect] + "WHERE " + divide + " ORDER BY main_ident");
        expectPrepares(fullViewQuery(k, QStringLiteral("bs.id > 0")) + "ORDER BY main_ident Desc");
        // The two forms differ in the same way: a tyre section adds its dividing condition in
        // brackets, the others filter by the parent id alone.
        expectPrepares(divide.isEmpty()
                ? SelectLists[k][vx::HistorySelect] + " WHERE par_id = 1"
                : SelectLists[k][vx::HistorySelect] + " WHERE (par_id = 1) and (" + divide + ")");
        // The copies of one ad are read by the parent id alone, for the tyre sections too, so this
        // form has no dividing condition.
        expectPrepares(SelectLists[k][vx::HistorySelect] + " where par_id = 1");
    }
}

// The section and list numbers are the two indexes into SelectLists. The text is written as
// adjacent literals, which the compiler joins with nothing between them, so a blank at a line
// break has to stand inside one of the two literals.
struct VerbatimCase {
    int section;
    int list;
    const char* text;
};

// Copied as the other modules were written against them: one text of every
// shape (reference names before BS.*, named columns, the car-audio texts with
// VXNum, the padded texts of the two parts sections, the views).
const VerbatimCase kVerbatim[] = {
    {3, 0,
        "SELECT  sat.name AS name_type,  sf.name AS name_firms,  st.name AS name_town,  stc.name AS "
        "name_cur,  slt.name AS name_type_length, bs.id, bs.id_tnv, video_url, bs.origcode, bs.volume, "
        "bs.ayear, bs.mark, bs.local_param ,bs.price,  bs.saled, l_s_type, bs.photo, bs.power, bs.len, "
        "bs.local_value ,bs.id_user FROM waterbase bs  LEFT JOIN s_town st ON bs.l_s_town=st.id  LEFT "
        "JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_firms SF ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_typewater sat ON BS.l_s_type=sat.id  LEFT JOIN s_length slt ON BS.l_s_length=slt.id "},
    {3, 1,
        "SELECT  SAT.NAME AS NAME_TYPE,  SF.NAME AS NAME_FIRMS,  ST.NAME AS NAME_TOWN,  stc.name AS "
        "name_cur,  slt.name AS name_type_length,  spr.name AS name_presence,  BS.* FROM  WATERBASE "
        "BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN S_FIRMS SF ON BS.L_S_FIRMS=SF.id  LEFT JOIN s_presence spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN S_TYPEWATER SAT ON BS.L_S_TYPE=SAT.ID  LEFT JOIN s_length slt ON BS.l_s_length=slt.id "},
    {3, 2,
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  bs.id  "
        "   AS main_ident,  spr.name  AS name_presence,  slt.name  AS name_type_length,  bs.id_tnv, "
        " bs.origcode,  bs.volume,  bs.datein,  bs.ayear,  bs.mark,  bs.local_param ,  bs.price,  bs.video_url, "
        " bs.saled,  l_s_type,  bs.photo,  bs.power,  bs.len,  bs.local_value,  bs.id_user,  bs.contact, "
        " bs.maincontact,  bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web, "
        " bs.contact_icq,  bs.contact_skype  FROM waterbase bs  LEFT JOIN s_town         st  ON bs.l_s_town=st.id "
        " LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_firms        SF "
        " ON bs.l_s_firms=sf.id  LEFT JOIN s_typewater    sat ON BS.l_s_type=sat.id  LEFT JOIN s_presence "
        "    spr ON bs.id_s_presence = spr.id  LEFT JOIN users          usr ON bs.l_vxuser=usr.id  "
        "LEFT JOIN s_length       slt ON BS.l_s_length=slt.id "},
    {3, 3,
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  slt.name  AS name_type_length,  bs.id     AS main_ident,  bs.id_tnv,  "
        "bs.datein,  bs.origcode,  bs.volume,  bs.ayear,  bs.video_url,  bs.mark,  bs.local_param , "
        " bs.price,  bs.saled,  l_s_type,  bs.photo,  bs.power,  bs.len,  bs.local_value,  bs.id_user, "
        " bs.contact,  bs.pr,  bs.dateres,  bs.par_id,  bs.maincontact,  bs.contact_company,  bs.contact_phone, "
        " bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype  FROM waterbase_res "
        "bs  LEFT JOIN s_town         st  ON bs.l_s_town=st.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN s_firms        SF  ON bs.l_s_firms=sf.id  LEFT JOIN s_presence     spr "
        "ON bs.id_s_presence = spr.id  LEFT JOIN s_typewater    sat ON BS.l_s_type=sat.id  LEFT JOIN "
        "users          usr ON bs.id_user=usr.id  LEFT JOIN s_length       slt ON BS.l_s_length=slt.id "},
    {8, 0,
        "SELECT  tw.name    AS name_weather,  st.name    AS name_town,   stc.name   AS name_cur,  stcat.name "
        "AS name_cat,  bs.tr_size AS name_Categ,  bs.id, bs.id_tnv, bs.origcode, bs.local_param, bs.pricein, "
        "bs.saled, bs.photo, bs.local_value, bs.id_user, bs.tr_marka, bs.tr_model, bs.tr_size, bs.use_, "
        "bs.compl, bs.id_s_typetyre_category  FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON "
        " bs.id_s_typetyre_weather = tw.id LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id "
        " LEFT JOIN s_typetyre_category stcat ON bs.id_s_typetyre_category = stcat.id  LEFT JOIN s_town "
        "st ON bs.id_s_town = st.id "},
    {8, 1,
        "SELECT  tw.name    AS name_weather,  st.name    AS name_town,   tt.name    AS name_tyre,  "
        " tc.name    AS name_cur,  stcat.name AS name_cat,  spr.name   AS name_presence,  bs.tr_size "
        "AS name_Categ,  bs.id, bs.id_tnv, bs.origcode, bs.local_param, bs.pricein, bs.contact, bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.note,  bs.saled, bs.photo, bs.local_value, bs.id_user, bs.tr_marka, "
        "bs.id_s_town, bs.id_s_typetyre_weather, bs.id_s_typetyre, bs.id_s_typecurrency, bs.tr_model, "
        "bs.tr_size, bs.video_url, bs.use_, bs.tr_year, bs.compl, bs.id_s_typetyre_category,  bs.id_s_presence "
        " FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather = tw.id LEFT "
        "JOIN s_town st ON bs.id_s_town = st.id  LEFT JOIN s_typetyre tt ON bs.id_s_typetyre = tt.id "
        " LEFT JOIN s_typecurrency tc ON bs.id_s_typecurrency = tc.id  LEFT JOIN s_presence spr ON "
        "bs.id_s_presence = spr.id  LEFT JOIN s_typetyre_category stcat ON bs.id_s_typetyre_category "
        "= stcat.id"},
    {11, 0,
        "SELECT bs.id_tnv      as VXNum, bs.id          , bs.origcode    as origcode, fs_a.name    "
        "  as usual_firm, fs_s.name      as sound_firm, bs.model       as sound_model, st.name     "
        "   as sound_type, sc.name        as sound_class, ss.name        as sound_size, tn.name    "
        "    as town, bs.saled       as saled, bs.photo       as photo, bs.pricein     as pricein, "
        "bs.datein      as datein, bs.id_user     as id_user, bs.local_value as local_value, bs.use_ "
        "       as use_, tc.name_ru     as currency_type from basesound bs LEFT JOIN s_typecurrency "
        "tc   ON tc.id = bs.id_s_typecurrency LEFT JOIN s_sound_type   st   ON st.id = bs.id_s_sound_type "
        "LEFT JOIN s_sound_class  sc   ON sc.id = bs.id_s_sound_class LEFT JOIN s_sound_size   ss  "
        " ON ss.id = bs.id_s_sound_size LEFT JOIN s_town         tn   ON tn.id = bs.id_s_town LEFT "
        "JOIN s_firms        fs_s ON fs_s.id = bs.id_s_firms LEFT JOIN s_firms        fs_a ON fs_a.id "
        "= bs.id_a_firms "},
    {11, 2,
        "SELECT bs.id_tnv      as VXNum, bs.id          as main_ident , bs.id_s_typecurrency, bs.id_s_sound_type, "
        "bs.id_s_sound_size, bs.id_s_sound_class, bs.id_s_town, bs.id_s_firms, bs.id_a_firms, bs.id_tnv, "
        "spr.name         as name_presence, bs.origcode      as origcode, fs_a.name        as usual_firm, "
        "fs_s.name        as sound_firm, bs.model         as sound_model, st.name          as sound_type, "
        "sc.name          as sound_class, ss.name          as sound_size, tn.name          as town, "
        "bs.saled         as saled, bs.photo         as photo, bs.note          as note, bs.contact "
        "      as contact, bs.maincontact   as maincontact,  bs.contact_company,  bs.contact_phone, "
        " bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype, bs.pricein       as "
        "pricein, bs.video_url, bs.datein        as datein, bs.id_user       as id_user, bs.local_value "
        "  as local_value, bs.local_param   as local_param, bs.use_          as use_, usr.login    "
        "    as u_login, usr.name         as u_name, usr.lname        as u_lname, tc.name          "
        "as currency_type from basesound bs LEFT JOIN s_typecurrency tc   ON tc.id = bs.id_s_typecurrency "
        "LEFT JOIN s_sound_type   st   ON st.id = bs.id_s_sound_type LEFT JOIN s_sound_class  sc   "
        "ON sc.id = bs.id_s_sound_class LEFT JOIN s_sound_size   ss   ON ss.id = bs.id_s_sound_size "
        "LEFT JOIN s_presence     spr  ON bs.id_s_presence = spr.id LEFT JOIN s_town         tn   ON "
        "tn.id = bs.id_s_town LEFT JOIN s_firms        fs_s ON fs_s.id = bs.id_s_firms LEFT JOIN s_firms "
        "       fs_a ON fs_a.id = bs.id_a_firms LEFT JOIN users          usr  ON bs.l_vxuser=usr.id "},
    {12, 0,
        "  SELECT                              bs.id,                          bs.id_tnv as VXNum, "
        "            bs.datein as datein,            bs.mark as model_name,          bs.name as part_name, "
        "          bs.oem  as oem,                 bs.saled as saled,              bs.photo as photo, "
        "             bs.pricein as pricein,          bs.local_value as local_value,  sf.name as firm_name, "
        "          pr.name as pos_lr,              pf.name as pos_fr,              pu.name as pos_ud, "
        "             st.name as place,               stc.name as currency_type       FROM basepowerparts "
        "bs          LEFT JOIN s_pos_fr       pf  ON pf.id  = bs.id_s_pos_FR   LEFT JOIN s_pos_rl  "
        "     pr  ON pr.id  = bs.id_s_pos_RL   LEFT JOIN s_pos_ul       pu  ON pu.id  = bs.id_s_pos_UL "
        "  LEFT JOIN s_town         st  ON st.id  = bs.id_s_town    LEFT JOIN s_typecurrency stc ON "
        "stc.id = bs.id_s_typecurrency   LEFT JOIN s_firms        sf  ON sf.id  = bs.id_s_firms    "
        "LEFT JOIN s_compl        sc  ON bs.id_s_compl  = sc.id"},
    {13, 1,
        "  SELECT    bs.id,    bs.pricein,    bs.id_s_typecurrency,    bs.id_s_presence,    bs.datein, "
        "   bs.note,    bs.photo,    bs.video_url,    bs.saled,    bs.name,    bs.model,    bs.ayear, "
        "   bs.contact,    bs.maincontact,    bs.contact_company,    bs.contact_phone,    bs.contact_email, "
        "   bs.contact_web,    bs.contact_icq,    bs.contact_skype,    bs.origcode,    bs.id_s_town, "
        "   bs.id_s_firms,    bs.mark,    bs.hash,    bs.id_s_pos_FR,    bs.id_s_pos_RL,    bs.id_s_pos_UL, "
        "   bs.id_s_typemotoparts,    stp.name as name_typemotoparts,    sf.name as name_firm,    st.name "
        "as town,    stc.name as currency_type,    spr.name as pos_RL,    spf.name as pos_FR,    spu.name "
        "as pos_UL,    sp.name  as name_presence,    bs.frame,    bs.engine,    bs.use_,    bs.id_user, "
        "   bs.local_param,    bs.local_value,    bs.id_s_typemoto,    stm.name as name_typemoto   "
        " FROM basemotoparts bs     LEFT JOIN s_typecurrency stc  ON stc.id = bs.id_s_typecurrency "
        "   LEFT JOIN s_town st           ON st.id  = bs.id_s_town    LEFT JOIN s_firms sf         "
        " ON sf.id  = bs.id_s_firms    LEFT JOIN s_pos_FR spf ON bs.id_s_pos_FR = spf.id    LEFT JOIN "
        "s_pos_RL spr ON bs.id_s_pos_RL = spr.id    LEFT JOIN s_pos_UL spu ON bs.id_s_pos_UL = spu.id "
        "   LEFT JOIN s_presence      sp ON bs.id_s_presence = sp.id    LEFT JOIN s_typemotoparts stp "
        "ON stp.id = bs.id_s_typemotoparts    LEFT JOIN s_typemoto stm      ON stm.id = bs.id_s_typemoto "},
};

// Length of every text (sections by row, lists 0 to 3 by column): a lost or
// added blank anywhere shows here.
const int kLengths[SectionCount][4] = {
    {906, 851, 1608, 1642},
    {466, 406, 898, 920},
    {462, 405, 895, 919},
    {570, 486, 1004, 1040},
    {416, 387, 865, 889},
    {402, 881, 864, 889},
    {404, 389, 873, 891},
    {538, 894, 1006, 1032},
    {603, 1041, 1136, 1160},
    {369, 438, 994, 1018},
    {572, 1085, 1208, 1229},
    {929, 1456, 1592, 1624},
    {989, 1189, 1290, 1326},
    {930, 1411, 1128, 1187},
};

// Compares the texts of kVerbatim in full and the length of all texts, those outside that table
// included. A deliberate change to a text therefore needs its new length in kLengths, and a text
// that is also in kVerbatim needs its new wording there too.
TEST_F(SectionSqlTest, TextsAreStoredCharacterForCharacter)
{
    for (const VerbatimCase& c : kVerbatim) {
        SCOPED_TRACE(c.section);
        SCOPED_TRACE(kListNames[c.list]);
        // Both sides become std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(SelectLists[c.section][c.list].toStdString(), std::string(c.text));
    }
    for (int k = 0; k < SectionCount; ++k)
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(k);
            SCOPED_TRACE(kListNames[l]);
            EXPECT_EQ(SelectLists[k][l].size(), kLengths[k][l]);
        }
}

TEST_F(SectionSqlTest, OnlyTheTyreSectionsHaveConditionsOfTheirOwn)
{
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const QString kind = tyreKind(k);
        if (kind.isEmpty()) {
            // Two empty entries join to a single bar. An empty list or a single empty entry would
            // give an empty string and three empty entries two bars, so this one comparison checks
            // both the count and the emptiness.
            EXPECT_EQ(WhereLists[k].join('|').toStdString(), "|");
            continue;
        }
        // both begin and end with one blank; the first is ready for the
        // caller's condition to follow it directly
        EXPECT_EQ(WhereLists[k][vx::SectionWhere].toStdString(), " (id_s_typetyre = \"" + kind.toStdString() + "\") and ");
        // This one carries no "and" because it stands last in a WHERE or inside brackets of its
        // own. For section 10 it reads (id_s_typetyre = "3") with a blank on either side.
        EXPECT_EQ(WhereLists[k][vx::TableDivideWhere].toStdString(), " (id_s_typetyre = \"" + kind.toStdString() + "\") ");
    }
}

// Checks the texts in two ways: by pattern, for what would still compile when wrong, such as the
// table read or the kind of join, and by compiling them, for the result columns that are really
// delivered.
TEST_F(SectionSqlTest, TextsKeepTheColumnsAndAliasesTheirReadersRelyOn)
{
    // Captures the table that carries the alias bs. The texts differ in letter case and in the
    // number of blanks, as in "FROM  WATERBASE BS", so the pattern allows for both. An underscore
    // counts as a word character, so waterbase_res is captured whole.
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(\\w+)\\s+bs\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The readers append their own WHERE and ORDER BY, so a clause already in the text would make
    // the composed statement invalid, and a semicolon would end the statement before the appended
    // part.
    static const QRegularExpression ownClause(QStringLiteral("\\bwhere\\b|\\border\\s+by\\b|;"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression join(QStringLiteral("\\bjoin\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression leftJoin(QStringLiteral("\\bleft\\s+join\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Captures the column of the ad or history table that is matched with the user id: "LEFT JOIN
    // users usr ON bs.l_vxuser=usr.id" gives l_vxuser.
    static const QRegularExpression usersJoin(QStringLiteral("JOIN\\s+users\\s+usr\\s+ON\\s+bs\\.(\\w+)\\s*=\\s*usr\\.id\\b"),
        QRegularExpression::CaseInsensitiveOption);

    // Indexed by list number like SelectLists. The names are in lower case because resultColumns
    // returns them so. The order of columns in a text does not matter, just their presence.
    const std::set<QString> needed[4] = {
        {"id", "saled", "photo", "local_value"},
        {"id", "local_param", "photo"},
        {"main_ident", "u_login", "u_name", "u_lname"},
        {"main_ident", "pr", "dateres", "par_id", "u_login", "u_name", "u_lname"},
    };
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        for (int l = 0; l < 4; ++l) {
            SCOPED_TRACE(kListNames[l]);
            const QString& text = SelectLists[k][l];
            const auto m = from.match(text);
            ASSERT_TRUE(m.hasMatch());
            // The history list has to read the section's reserve table and the other three lists
            // its ad table. The captured name is put in lower case first, since some texts write
            // the table in capitals.
            EXPECT_EQ(m.captured(1).toLower().toStdString(),
                (l == vx::HistorySelect ? vx::ReserveTables[k] : vx::SectionTables[k]).toStdString());
            EXPECT_FALSE(ownClause.match(text).hasMatch());
            // Every LEFT JOIN also matches the plain pattern, so the two counts agree exactly when
            // no other kind of join is present. The grid list of section 3 gives 5 and 5; one
            // plain JOIN among them would give 5 and 4. Such a join would drop every ad whose
            // reference id names no row.
            int joins = 0, leftJoins = 0;
            for (auto it = join.globalMatch(text); it.hasNext(); it.next())
                ++joins;
            for (auto it = leftJoin.globalMatch(text); it.hasNext(); it.next())
                ++leftJoins;
            EXPECT_EQ(joins, leftJoins) << "every reference name comes with LEFT JOIN";

            // Asking the engine rather than searching the text matters for lists such as the send
            // list of section 3, where id, local_param and photo come in through BS.* and are not
            // written out.
            QString error;
            const QStringList columns = resultColumns(db, text, &error);
            // This stops the test before the column checks, which would otherwise all fail on the
            // empty list and bury the engine's message.
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            for (const QString& c : needed[l])
                EXPECT_TRUE(columns.contains(c)) << c.toStdString();
            // the site number: VXNum in every list of the car-audio section and
            // in the grid list of the special-vehicle parts, id_tnv elsewhere
            const bool vxNum = k == 11 || (k == 12 && l == vx::GridSelect);
            // Covers the grid list of every section and all four lists of section 11. Section 12
            // expects "vxnum" in its grid list, while its other three lists are not checked for a
            // site number at all.
            if (l == vx::GridSelect || k == 11) {
                EXPECT_TRUE(columns.contains(vxNum ? "vxnum" : "id_tnv"));
            }
            if (k == 11 && l == vx::SendSelect) {
                EXPECT_TRUE(columns.contains("hash")) << "the car-audio options are found by the ad's hash";
            }
        }
        // the history grid appends "WHERE ..." straight to the two views
        EXPECT_TRUE(SelectLists[k][vx::FullViewSelect].endsWith(' '));
        // Without the closing blank the last word would run into the keyword, as in "slt.idWHERE".
        // The grid and send lists need none, because their readers begin with " WHERE "; the grid
        // list of section 12 does end without one.
        EXPECT_TRUE(SelectLists[k][vx::HistorySelect].endsWith(' '));
        // the ad table names the local user who last saved the ad in
        // l_vxuser; the history table keeps that user in id_user
        const auto full = usersJoin.match(SelectLists[k][vx::FullViewSelect]);
        ASSERT_TRUE(full.hasMatch());
        // A join on the wrong column would still compile, and being a LEFT JOIN it would merely
        // leave the user names empty, so the column is checked by name.
        EXPECT_EQ(full.captured(1).toStdString(), "l_vxuser");
        const auto history = usersJoin.match(SelectLists[k][vx::HistorySelect]);
        ASSERT_TRUE(history.hasMatch());
        EXPECT_EQ(history.captured(1).toStdString(), "id_user");
    }
}

TEST_F(SectionSqlTest, BuildsFillTheirOwnSectionsAndARebuildReplacesTheTexts)
{
    // SetUp has already run both builds, so the lists are emptied again to see what each build
    // fills by itself.
    for (int k = 0; k < SectionCount; ++k) {
        SelectLists[k].clear();
        WhereLists[k].clear();
    }
    vx::BuildSectionSql0To9();
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        // After the first build alone, section 9 must hold 4 texts and 2 conditions, and section
        // 10 none of either.
        EXPECT_EQ(SelectLists[k].size(), k <= 9 ? 4 : 0);
        EXPECT_EQ(WhereLists[k].size(), k <= 9 ? 2 : 0);
    }
    vx::BuildSectionSql10To13();
    const auto first = SelectLists;
    const auto firstWheres = WhereLists;
    // Both builds now run over lists that are already full. A build that appended instead of
    // replacing would leave 8 texts in a section, which the size check at the end would show.
    vx::BuildSectionSql0To9();
    vx::BuildSectionSql10To13();
    EXPECT_TRUE(SelectLists == first);
    EXPECT_TRUE(WhereLists == firstWheres);
    for (int k = 0; k < SectionCount; ++k)
        EXPECT_EQ(SelectLists[k].size(), 4);
}

TEST_F(SectionSqlTest, TheTyreSectionsReadOnlyTheirOwnRowsOfTheSharedTable)
{
    // one ad of each kind in basetyre, waiting, sent and sent without number
    db.exec(QStringLiteral("INSERT INTO basetyre (id, id_s_typetyre, id_user, local_param, local_value) VALUES "
                           "(101, 1, \"%1\", \"add\", 0), (102, 2, \"%1\", \"add\", 1), (103, 3, \"%1\", \"add\", 2)")
                .arg(kIdentity));
    // The three ads differ in tyre kind and in status. All three statuses pass kAllStates, so the
    // tyre condition alone decides which ad a section sees: section 8 finds 101, section 9 finds
    // 102 and section 10 finds 103.
    for (int k = 8; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const std::string expected = std::to_string(100 + k - 7);
        const auto grid = db.select(SelectLists[k][vx::GridSelect] + " WHERE " + WhereLists[k][vx::SectionWhere]
            + "(bs.local_param <> \"del\") and (bs.id_user = \"" + kIdentity + "\")  " + kAllStates
            + "  order by bs.id Asc");
        ASSERT_EQ(grid->data.size(), 1);
        EXPECT_EQ(value(*grid, 0, "id"), expected);
        // The full view gets no filter by user or status here, so the dividing condition has to
        // single out the ad by itself.
        const auto full = db.select(SelectLists[k][vx::FullViewSelect] + "WHERE " + WhereLists[k][vx::TableDivideWhere]
            + " ORDER BY main_ident");
        ASSERT_EQ(full->data.size(), 1);
        EXPECT_EQ(value(*full, 0, "main_ident"), expected);
    }
}

TEST_F(SectionSqlTest, TheGridListBringsEveryStatusAndAdsWithUnknownReferences)
{
    // status values stored as numbers still meet the quoted comparisons, and a
    // mark id that names no row of s_marks keeps the ad, without a name
    db.exec(QStringLiteral("INSERT INTO autobase (id, id_user, local_param, local_value, l_s_marks) VALUES "
                           "(1, \"%1\", \"add\", 0, 999999), (2, \"%1\", \"update\", 1, 0), (3, \"%1\", \"add\", 2, NULL)")
                .arg(kIdentity));
    // The filter leaves out just the "del" ads, so the "update" ad comes through beside the two
    // "add" ones. The order by id fixes the rows for the checks below: row 0 is ad 1 and row 2 is
    // ad 3.
    const auto grid = db.select(SelectLists[0][vx::GridSelect] + " WHERE " + WhereLists[0][vx::SectionWhere]
        + "(bs.local_param <> \"del\") and (bs.id_user = \"" + kIdentity + "\")  " + kAllStates
        + "  order by bs.id Asc");
    // Ad 1 has a mark id without a match and ad 3 has NULL, which equals nothing in a join. An
    // inner join would drop both and the count would fall below three.
    ASSERT_EQ(grid->data.size(), 3);
    EXPECT_EQ(value(*grid, 0, "id"), "1");
    // An empty text, not "<missing>", is expected: the column must be in the result, with no value
    // for this ad.
    EXPECT_EQ(value(*grid, 0, "name_marks"), "");
    EXPECT_EQ(value(*grid, 2, "local_value"), "2");
}

// Saves one ad and one history copy per section, then reads them through the two views. It
// confirms on real rows what the pattern check on the users join confirms on the texts.
TEST_F(SectionSqlTest, TheViewsNameTheLocalUserWhoMadeTheChange)
{
    db.exec(QStringLiteral("INSERT INTO users (id, login, name, lname) VALUES (77, \"petrov\", \"Пётр\", \"Петров\")"));
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        // Ad ids start at 500 and copy ids at 900, so the ids cannot be confused: section 3 has ad
        // 503 and copy 903, whose par_id is 503.
        const QString id = QString::number(500 + k);
        // A tyre section needs its kind in the row, or the dividing condition would hide the new
        // ad. Section 9 inserts the columns id, id_user, l_vxuser and id_s_typetyre with 509, the
        // identity, 77 and 2; the other sections leave the fourth column and its value out.
        const QString kind = tyreKind(k);
        // the ad: id_user is the installation identity, l_vxuser the local user
        db.exec(QStringLiteral("INSERT INTO %1 (id, id_user, l_vxuser%2) VALUES (%3, \"%4\", 77%5)")
                    .arg(vx::SectionTables[k], kind.isEmpty() ? QString() : QStringLiteral(", id_s_typetyre"), id,
                        kIdentity, kind.isEmpty() ? QString() : ", " + kind));
        // its copy: id_user is the local user
        db.exec(QStringLiteral("INSERT INTO %1 (id, par_id, pr, dateres, id_user%2) VALUES (%3, %4, \"edit\", \"40000\", 77%5)")
                    .arg(vx::ReserveTables[k], kind.isEmpty() ? QString() : QStringLiteral(", id_s_typetyre"),
                        QString::number(900 + k), id, kind.isEmpty() ? QString() : ", " + kind));

        // The id needs the bs prefix, because the joined tables have an id column as well and a
        // bare id would be ambiguous.
        const auto full = db.select(fullViewQuery(k, "bs.id = " + id));
        ASSERT_EQ(full->data.size(), 1);
        EXPECT_EQ(value(*full, 0, "main_ident"), id.toStdString());
        EXPECT_EQ(value(*full, 0, "u_login"), "petrov");
        EXPECT_EQ(value(*full, 0, "u_lname"), "Петров");

        const auto copies = db.select(SelectLists[k][vx::HistorySelect] + " where par_id = " + id);
        ASSERT_EQ(copies->data.size(), 1);
        EXPECT_EQ(value(*copies, 0, "par_id"), id.toStdString());
        // In the history view main_ident is the copy's own id, while the ad it belongs to stands
        // in par_id. For section 3 that means 903 here and 503 in the check above.
        EXPECT_EQ(value(*copies, 0, "main_ident"), std::to_string(900 + k));
        EXPECT_EQ(value(*copies, 0, "pr"), "edit");
        EXPECT_EQ(value(*copies, 0, "u_name"), "Пётр");
    }
}

} // namespace
