// Filter, display-mode, search and sort conditions of the section grids, the
// value look-ups behind coded columns, and the case-blind lower() they rely on.
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"
#include "sections/SqlLower.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using vx::FilterValues;
using vx::FilterWhere;

// The conditions under test are built from shared state in vx (FilterValues, FilterWhere,
// StateWhere, SearchWhere, ColumnConverts, CurrentSection), not from objects a test owns. Each
// test therefore starts from freshly filled tables and hands them back reset. The database is
// opened only by the tests that call openDb(); the others compare condition texts alone.
class FiltersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Captions are filled before the filter state is reset, because the state must hold
        // exactly one value per caption of each section.
        vx::FillColumnConverts();
        vx::FillColumnCaptions();
        vx::FillColumnPositions();
        vx::FillValueLists();
        vx::ResetFilterState();
        vx::InitWhereTexts();
    }
    void TearDown() override
    {
        // LikeListValueIsAddedAsItIsAndLastColumnNeverFilters rewrites an entry of ColumnConverts,
        // so the table is filled again here for whatever test runs next.
        vx::FillColumnConverts();
        vx::ResetFilterState();
        vx::InitWhereTexts();
        // A test's reload callback may capture its local variables by reference; once the test
        // body has returned, a call through it would reach dead variables.
        vx::SetFiltersReload(nullptr);
        vx::CurrentSection = 0;
    }

    // A real database with the registered lower() on its connection.
    void openDb()
    {
        m_folder = std::make_unique<vxtest::TestFolder>();
        ASSERT_TRUE(m_db.open(m_folder->dbPath()));
        // SQLite's built-in lower() folds ASCII letters only, and a replacement function belongs
        // to the one connection it was registered on. Without this step the Cyrillic conditions
        // would not match stored capitals.
        ASSERT_TRUE(vx::RegisterSqlLower(m_db));
    }
    // Gives the first column of each row as text, in the order the query returns them; a test
    // expecting several rows has to add its own "order by".
    QStringList ids(const QString& sql)
    {
        QStringList out;
        const auto rows = m_db.select(sql);
        for (const auto& row : rows->data)
            out << row[0].toString();
        return out;
    }

    // Members are destroyed in reverse order of declaration, so the database object goes before
    // the folder its file lives in. Keep the folder declared first.
    std::unique_ptr<vxtest::TestFolder> m_folder;
    vx::Database m_db;
};

TEST_F(FiltersTest, ValueLookUps)
{
    struct YesNo {
        const char* text;
        int list;
        int expected;
    };
    // Letter case is ignored but blanks are not trimmed: "ЕСТЬ" gives 1, while "Есть " with a
    // trailing blank gives -1. The same -1 answers a dash, an empty text and a list number other
    // than 0.
    const YesNo yesNo[] = {
        {"Есть", 0, 1}, {"ЕСТЬ", 0, 1}, {"нет", 0, 0}, {"Нет", 0, 0}, {"-", 0, -1}, {"", 0, -1},
        {"Есть ", 0, -1}, {"Есть", 1, -1}, {"Нет", -1, -1},
    };
    for (const YesNo& c : yesNo) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vx::YesNoValueOf(QString::fromUtf8(c.text), c.list), c.expected);
    }

    struct Map {
        const char* from;
        int list;
        const char* to;
    };
    // The lists are sold or not (0), new or used (1) and the number of pieces (2). The dash is
    // coded as " - " with a blank on both sides, whichever way it was written. In list 2 the digit
    // "5" passes through and "6" does not; an unknown text or list number gives an empty string.
    const Map listToReal[] = {
        {"Продано", 0, "1"}, {"не ПРОДАНО", 0, "0"}, {"Новая", 1, "0"}, {"б/у", 1, "1"}, {"-", 2, " - "}, {" - ", 2, " - "},
        {"Разнопарка", 2, "1"}, {"5", 2, "5"}, {"6", 2, ""}, {"Продано", 1, ""}, {"Продано", 3, ""},
        {"Продано", -1, ""}, {"", 0, ""},
    };
    for (const Map& c : listToReal) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(vx::NTCBListToReal(QString::fromUtf8(c.from), c.list), QString::fromUtf8(c.to));
    }
    // The way back is more lenient than the way in: "1" and "1 " both read as "Разнопарка", and
    // the dash is accepted with or without its blanks. A code the list lacks, such as "2" in list
    // 0, gives an empty string.
    const Map realToList[] = {
        {"1", 0, "Продано"}, {"0", 0, "Не продано"}, {"0", 1, "Новая"}, {"1", 1, "Б/у"}, {" - ", 2, "-"},
        {"-", 2, "-"}, {"1 ", 2, "Разнопарка"}, {"1", 2, "Разнопарка"}, {"4", 2, "4"}, {"", 2, ""}, {"2", 0, ""}, {"1", 3, ""},
    };
    for (const Map& c : realToList) {
        // Brackets make the empty code and codes that differ only in blanks, such as "1" and "1 ",
        // distinguishable in a failure message.
        SCOPED_TRACE(std::string("[") + c.from + "]");
        EXPECT_EQ(vx::NTCBRealToList(QString::fromUtf8(c.from), c.list), QString::fromUtf8(c.to));
    }

    // The blanks at the ends belong to these texts. LikePatternToList recognises a condition by
    // its exact wording, so the lorry condition with its outer blanks trimmed is no longer found.
    const QString lorry = QStringLiteral(" and (upper (tr_size) like \"% LT%\") ");
    const QString car = QStringLiteral(" and (not ( upper (tr_size) like \"% LT%\"))");
    EXPECT_EQ(vx::LikeListToPattern(QStringLiteral("ГРУЗОВАЯ"), 0), lorry);
    EXPECT_EQ(vx::LikeListToPattern(QStringLiteral("легковая"), 0), car);
    EXPECT_EQ(vx::LikeListToPattern(QStringLiteral("легковая"), 1), QString());
    EXPECT_EQ(vx::LikePatternToList(car, 0), QStringLiteral("легковая"));
    EXPECT_EQ(vx::LikePatternToList(lorry.trimmed(), 0), QString());
}

TEST_F(FiltersTest, FilterConditionForEveryKind)
{
    // Values are keyed by column number within the section. The expected text is compared whole,
    // including the leading " and " that lets it be appended to a query ending in "where 1=1".
    struct Case {
        const char* name;
        int section;
        std::map<int, const char*> values;
        const char* expected;
    };
    // Text columns are lowered and matched anywhere in the field, list columns are compared
    // exactly, and the photo column asks only whether the field is empty. Values stand between
    // double quotes, so a quote inside is doubled: a"B is lowered to a"b and written as "%a""b%".
    // The wildcards % and _ are passed on unescaped.
    const Case cases[] = {
        {"nothing set", 0, {}, ""},
        {"sold", 0, {{12, "1"}}, " and saled = \"1\""},
        {"no photos", 0, {{13, "Нет"}}, " and photo =  \"\""},
        {"has photos", 0, {{13, "есть"}}, " and photo <> \"\""},
        {"photo any", 0, {{13, "-"}}, ""},
        {"id text", 0, {{1, "ABC"}}, " and lower (bs.id) like \"%abc%\""},
        {"order code text", 0, {{2, "ABC"}}, " and lower(origcode) like \"%abc%\""},
        {"Cyrillic text lower-cased", 0, {{4, "ТОЙОТА Кроун"}}, " and lower(name_marks) like \"%тойота кроун%\""},
        {"reference list", 0, {{3, "TOYOTA"}}, " and name_firms = \"TOYOTA\""},
        {"no filter on the price", 0, {{10, "100"}}, ""},
        {"pieces, odd set", 8, {{9, "1"}}, " and compl = \"1\""},
        {"pieces, dash", 8, {{9, " - "}}, " and compl = \" - \""},
        {"condition", 8, {{8, "0"}}, " and use_ = \"0\""},
        {"two columns in column order", 0, {{3, "NISSAN"}, {2, "x"}},
            " and lower(origcode) like \"%x%\" and name_firms = \"NISSAN\""},
        {"tuning name is the ad's own", 7, {{7, "Спойлер"}}, " and lower(bs.name) like \"%спойлер%\""},
        {"quote in a text filter", 0, {{2, "a\"B"}}, " and lower(origcode) like \"%a\"\"b%\""},
        {"quote in a list value", 0, {{9, "Town\"x"}}, " and name_town = \"Town\"\"x\""},
        {"wildcards stay", 0, {{2, "5%_"}}, " and lower(origcode) like \"%5%_%\""},
        {"audio site number", 11, {{0, "77"}}, " and lower(VXNum) like \"%77%\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value left from the previous case would add its own condition to this one.
        vx::ResetFilterState();
        for (const auto& [col, v] : c.values)
            FilterValues[c.section][col] = QString::fromUtf8(v);
        EXPECT_EQ(vx::BuildFilterWhere(c.section), QString::fromUtf8(c.expected));
    }
}

TEST_F(FiltersTest, LikeListValueIsAddedAsItIsAndLastColumnNeverFilters)
{
    // No shipped column uses a like list; give the tyre category column one.
    vx::RConvert& d = vx::ColumnConverts[8][7];
    d.SrcTable = QStringLiteral("likearray");
    d.Srcfield = QStringLiteral("0");
    // For a like list the stored value is already a complete condition, so it must come out
    // unchanged, with no column name or quotes put around it.
    FilterValues[8][7] = vx::LikeListToPattern(QStringLiteral("грузовая"), 0);
    EXPECT_EQ(vx::BuildFilterWhere(8), QStringLiteral(" and (upper (tr_size) like \"% LT%\") "));

    // A stray value beyond the filterable columns changes nothing.
    vx::ResetFilterState();
    FilterValues[0] << QStringLiteral("0");
    EXPECT_EQ(vx::BuildFilterWhere(0), QString());
    // Section numbers just below and just above the valid range must give an empty condition
    // instead of indexing outside the per-section arrays.
    EXPECT_EQ(vx::BuildFilterWhere(-1), QString());
    EXPECT_EQ(vx::BuildFilterWhere(vx::SectionCount), QString());
}

TEST_F(FiltersTest, ApplyFiltersStoresTheConditionOfTheCurrentSectionAndReloadsIt)
{
    QList<int> reloaded;
    // The callback receives the section number. A reload reads the stored condition, so
    // ApplyFilters has to write FilterWhere before calling it; the check inside the callback pins
    // that order.
    vx::SetFiltersReload([&](int k) {
        EXPECT_EQ(FilterWhere[k], QStringLiteral(" and compl = \"1\"")); // stored before the reload
        reloaded << k;
    });
    vx::CurrentSection = 8;
    FilterValues[8][9] = QStringLiteral("1");
    // Section 9 has a value too, but only the current section is rebuilt, so its condition must
    // stay empty.
    FilterValues[9][9] = QStringLiteral("2");
    vx::ApplyFilters();
    EXPECT_EQ(reloaded, QList<int>{8});
    EXPECT_TRUE(FilterWhere[9].isEmpty());

    // Cleared values give an empty condition again.
    vx::SetFiltersReload(nullptr);
    FilterValues[8][9].clear();
    vx::ApplyFilters();
    EXPECT_TRUE(FilterWhere[8].isEmpty());
}

TEST_F(FiltersTest, FilterStateStartsEmptyWithOneValuePerCaption)
{
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(FilterValues[k].size(), vx::ColumnCaptions[k].size());
        for (const QString& v : FilterValues[k])
            EXPECT_TRUE(v.isEmpty());
        EXPECT_TRUE(FilterWhere[k].isEmpty());
        EXPECT_TRUE(vx::SearchWhere[k].isEmpty());
        // The starting condition lists all three states and ends with a blank; the text
        // SetStateWhere writes for mode 0 has the same wording without that blank.
        EXPECT_EQ(vx::StateWhere[k],
            QStringLiteral("and ((local_value = \"0\") or (local_value = \"1\") or (local_value = \"2\")) "));
    }
}

TEST_F(FiltersTest, RegisteredLowerDecodesReferencesAndFoldsEveryLetter)
{
    openDb();
    struct Case {
        const char* sql;
        QVariant expected;
    };
    // Decoding comes before folding: &#1055; becomes П and then п. Only decimal references are
    // decoded, so &#12; turns into a form feed while &#abc; and &#; stay as written. A number is
    // treated as its text, and NULL stays NULL.
    const Case cases[] = {
        {"select lower('&#1055;&#1088;&#1048;&#1042;&#1045;&#1058;')", QStringLiteral("привет")},
        {"select lower('Мир &#1052;&#1048;&#1056; ÄÖ ABC')", QStringLiteral("мир мир äö abc")},
        {"select lower('&#12;x &#abc; &#;')", QStringLiteral("\fx &#abc; &#;")},
        {"select lower(123)", QStringLiteral("123")},
        {"select lower(NULL) is null", QVariant(qlonglong(1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto rows = m_db.select(QString::fromUtf8(c.sql));
        ASSERT_EQ(rows->data.size(), 1);
        // Both sides are compared as text, so the integer that "is null" yields matches the
        // expected 1.
        EXPECT_EQ(rows->data[0][0].toString(), c.expected.toString());
    }
    // The text a user types goes through LowerForSearch, not through SQL. It has to decode and
    // fold as the registered lower() does, or typed and stored text would not meet.
    EXPECT_EQ(vx::LowerForSearch(QStringLiteral("АбВ &#1043;")), QStringLiteral("абв г"));
}

TEST_F(FiltersTest, RegisteredLowerGivesTheSameBytesForEveryKindOfValue)
{
    // ASCII, Cyrillic and everything around them: references, other letters,
    // numbers, blobs, NULL, empty values and bytes a text may hold.
    openDb();
    // The bytes are compared in hex so that zero bytes and replacement characters show. hex()
    // gives an empty string for NULL as well as for an empty text, so the type is needed to tell
    // them apart.
    struct Case {
        const char* argument;
        const char* hex;  // hex() of the result
        const char* type; // typeof() of the result
    };
    // Folding can change the lead byte: Ё is D0 81 and becomes D1 91. A zero byte does not end the
    // text, &#0; is left undecoded, and a leading byte order mark is dropped. Broken UTF-8 turns
    // into U+FFFD: in x'D041' the lone D0 becomes EFBFBD and the 41 after it is still lowered to
    // 61. Blobs and numbers come back as text.
    const Case cases[] = {
        {"'ABC xyz 09 @[`{'", "6162632078797A20303920405B607B", "text"},
        {"''", "", "text"},
        {"x''", "", "text"},
        {"x'414243'", "616263", "text"},
        {"x'41C384'", "61C3A4", "text"},
        {"char(65, 0, 66)", "610062", "text"},
        {"-42", "2D3432", "text"},
        {"9223372036854775807", "39323233333732303336383534373735383037", "text"},
        {"12.5", "31322E35", "text"},
        {"1e20", "31652B3230", "text"},
        {"NULL", "", "null"},
        {"'A&#66;C'", "616263", "text"},
        {"'A&B #67;'", "612662202336373B", "text"},
        {"'X&#'", "782623", "text"},
        {"'&#0;Z'", "2623303B7A", "text"},
        {"'ÄÖ Z'", "C3A4C3B6207A", "text"},
        {"char(65279) || 'A'", "61", "text"},
        {"'&#1040;' || char(1041)", "D0B0D0B1", "text"},
        {"'ПРИВЕТ Ёж ЀЏ'", "D0BFD180D0B8D0B2D0B5D18220D191D0B620D190D19F", "text"},
        {"'Ѡ z'", "D1A1207A", "text"},
        {"x'D0'", "EFBFBD", "text"},
        {"x'D041'", "EFBFBD61", "text"},
        {"'Я' || x'E282AC'", "D18FE282AC", "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // The argument is pasted in as an SQL expression, not bound, so that SQLite itself gives
        // it its type: blob, integer, real or NULL.
        const auto rows = m_db.select(QStringLiteral("select hex(lower(%1)), typeof(lower(%1))").arg(QString::fromUtf8(c.argument)));
        ASSERT_EQ(rows->data.size(), 1);
        EXPECT_EQ(rows->data[0][0].toString(), QString::fromUtf8(c.hex));
        EXPECT_EQ(rows->data[0][1].toString(), QString::fromUtf8(c.type));
    }
}

TEST_F(FiltersTest, CyrillicTextFilterMatchesWhateverCaseWasStoredOrTyped)
{
    openDb();
    // The same three letters are stored as references in capitals, in small letters and in mixed
    // case. Row 5 holds NULL, for which "like" is never true, so no typed text may bring it up.
    m_db.exec(QStringLiteral(
        "insert into autobase (id, origcode) values (1, '&#1040;&#1041;&#1042;-1'), (2, 'абв-2'),"
        " (3, 'Абв\"3'), (4, 'xyz'), (5, NULL)"));
    const QString base = QStringLiteral("select bs.id from autobase bs where 1=1");
    struct Case {
        const char* typed;
        QStringList ids;
    };
    // "б_-" needs exactly one character between б and the dash, which абв-1 and абв-2 have. "АБВ-"
    // leaves out row 3, where a quote follows the letters instead of a dash.
    const Case cases[] = {
        {"аБв", {"1", "2", "3"}},
        {"АБВ-", {"1", "2"}},
        {"в\"3", {"3"}},      // a typed quote is matched, not a broken statement
        {"б%3", {"3"}},       // "%" stays a wildcard
        {"б_-", {"1", "2"}},  // "_" too
        {"XY", {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        vx::ResetFilterState();
        // Column 2 is the order code, one of the text columns that are searched anywhere in the
        // field.
        FilterValues[0][2] = QString::fromUtf8(c.typed);
        EXPECT_EQ(ids(base + vx::BuildFilterWhere(0) + " order by bs.id"), c.ids);
    }
}

TEST_F(FiltersTest, TuningNameFilterWorksBesideJoinedReferenceNames)
{
    openDb();
    m_db.exec(QStringLiteral(
        "insert into basetuning (id, name, id_s_typetuning) values"
        " (1, '&#1057;&#1087;&#1086;&#1081;&#1083;&#1077;&#1088;', 1), (2, 'Диски', 1)"));
    FilterValues[7][7] = QStringLiteral("СПОЙ");
    // Both joined tables have a name column, so a condition on a bare "name" would be ambiguous
    // and SQLite would refuse the statement. The filter has to say bs.name.
    const QString sql = QStringLiteral(
        "select bs.id from basetuning bs left join s_typetuning tt on tt.id = bs.id_s_typetuning where 1=1");
    EXPECT_EQ(ids(sql + vx::BuildFilterWhere(7)), QStringList{"1"});
}

TEST_F(FiltersTest, DisplayModeConditions)
{
    openDb();
    // Row 4 has an empty state. It equals none of the three listed values, so the starting
    // condition hides it.
    m_db.exec(QStringLiteral("insert into autobase (id, local_value) values (1, '0'), (2, '1'), (3, '2'), (4, '')"));
    const QString base = QStringLiteral("select id from autobase where 1=1 ");
    EXPECT_EQ(ids(base + vx::StateWhere[0] + " order by id"), QStringList({"1", "2", "3"}));

    EXPECT_TRUE(vx::SetStateWhere(0, 1));
    EXPECT_EQ(vx::StateWhere[0], QStringLiteral("and (local_value < \"1\")"));
    // The comparison is between texts and an empty text sorts before "1", so this mode shows row 4
    // beside row 1, whose state is "0".
    EXPECT_EQ(ids(base + vx::StateWhere[0] + " order by id"), QStringList({"1", "4"}));

    EXPECT_TRUE(vx::SetStateWhere(0, 0));
    EXPECT_EQ(vx::StateWhere[0],
        QStringLiteral("and ((local_value = \"0\") or (local_value = \"1\") or (local_value = \"2\"))"));

    // A mode other than 0 or 1, or a section out of range, must be refused with the condition in
    // use left as it was.
    const QString before = vx::StateWhere[0];
    EXPECT_FALSE(vx::SetStateWhere(0, 2));
    EXPECT_FALSE(vx::SetStateWhere(0, -1));
    EXPECT_FALSE(vx::SetStateWhere(14, 0));
    EXPECT_EQ(vx::StateWhere[0], before);
}

TEST_F(FiltersTest, QuickSearchCondition)
{
    // The typed text is lowered and its quote doubled before it goes into every column's pattern:
    // ТоЙ"о becomes "%той""о%". The runs of blanks are part of the expected text.
    const QString s0 = vx::BuildSearchWhere(0, QStringLiteral("ТоЙ\"о"));
    EXPECT_TRUE(s0.startsWith(QStringLiteral(" and    (( lower (id_tnv)         like \"%той\"\"о%\") ")))
        << s0.toStdString();
    EXPECT_TRUE(s0.endsWith(QStringLiteral("like \"%той\"\"о%\")) ")));
    // Twenty columns are searched and joined by nineteen "or"; the first follows the opening
    // bracket directly.
    EXPECT_EQ(s0.count(QStringLiteral(" like ")), 20);
    EXPECT_EQ(s0.count(QStringLiteral("      or ( lower (")), 19);

    // Nothing typed: every column is asked for a value, none is lowered.
    const QString s12 = vx::BuildSearchWhere(12, QString());
    EXPECT_TRUE(s12.startsWith(QStringLiteral(" and    (( bs.id_tnv is not null) "))) << s12.toStdString();
    EXPECT_TRUE(s12.endsWith(QStringLiteral("st.name is not null))"))) << s12.toStdString();
    EXPECT_EQ(s12.count(QStringLiteral(" is not null)")), 14);
    EXPECT_FALSE(s12.contains(QStringLiteral("lower"))) << s12.toStdString();

    // Car audio and motorbike parts: the ad's own texts and the joined names.
    const QString s11 = vx::BuildSearchWhere(11, QStringLiteral("x"));
    EXPECT_TRUE(s11.startsWith(QStringLiteral(" and    (( lower (bs.id_tnv)      like \"%x%\") "))) << s11.toStdString();
    EXPECT_EQ(s11.count(QStringLiteral(" like ")), 14);
    EXPECT_TRUE(s11.endsWith(QStringLiteral("lower (fs_a.name)      like \"%x%\")) "))) << s11.toStdString();
    const QString s13 = vx::BuildSearchWhere(13, QStringLiteral("x"));
    EXPECT_EQ(s13.count(QStringLiteral(" like ")), 18);
    EXPECT_TRUE(s13.contains(QStringLiteral("lower (bs.model)"))) << s13.toStdString();
    EXPECT_EQ(vx::BuildSearchWhere(14, QStringLiteral("x")), QString());
}

// The tuning search runs over the ad table joined with four reference tables
// that all have a name column.
TEST_F(FiltersTest, TuningSearchRunsOnTheJoinedList)
{
    openDb();
    // Both ads point to the same reference rows, so only their own names can tell them apart. A
    // match through a joined name would bring up ad 2 as well.
    m_db.exec(QStringLiteral(
        "insert into basetuning (id, name, note, id_s_town, id_s_typetuning, id_s_firms, id_s_marks) values"
        " (1, '&#1057;&#1087;&#1086;&#1081;&#1083;&#1077;&#1088;', '', 1, 1, 1, 1), (2, 'Диски', '', 1, 1, 1, 1)"));
    // Left joins keep both ads in the list even where a reference table has no row with id 1.
    const QString sql = QStringLiteral(
        "select bs.id from basetuning bs left join s_town st on st.id = bs.id_s_town"
        " left join s_typetuning tt on tt.id = bs.id_s_typetuning left join s_firms sf on sf.id = bs.id_s_firms"
        " left join s_marks sm on sm.id = bs.id_s_marks where 1=1 ");
    EXPECT_EQ(ids(sql + vx::BuildSearchWhere(7, QStringLiteral("сПоЙ"))), QStringList{"1"});
}

TEST_F(FiltersTest, SortOrderText)
{
    struct Case {
        const char* name;
        int section;
        QStringList entries;
        const char* expected;
    };
    // An entry packs the column number first and the direction second, 0 for Asc and 1 for Desc.
    // Columns follow the order of the list: in "own name and id" the entry whose third number is 1
    // still comes first. "bs.id Asc" is added at the end in each case, even after an explicit
    // bs.id, so that rows with equal values keep a fixed order.
    const Case cases[] = {
        {"no entries", 0, {}, "bs.id Asc"},
        {"two columns", 0, {vx::PackHexTriple(2, 0, 0), vx::PackHexTriple(8, 1, 1)}, "origcode Asc ,ayear Desc, bs.id Asc"},
        {"own name and id", 7, {vx::PackHexTriple(7, 1, 1), vx::PackHexTriple(1, 0, 0)},
            "bs.name Desc ,bs.id Asc, bs.id Asc"},
        {"display column sorts by its field", 11, {vx::PackHexTriple(12, 0, 0)}, "pricein Asc, bs.id Asc"},
        {"broken and out-of-range entries skipped", 0, {"zz", vx::PackHexTriple(17, 0, 0), vx::PackHexTriple(3, 0, 0)},
            "name_firms Asc, bs.id Asc"},
    };
    // An entry that cannot be unpacked or names a column out of range is left out without spoiling
    // the rest: of "zz", 17 and 3, only column 3 remains.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vx::BuildSortOrder(c.section, c.entries), QString::fromUtf8(c.expected));
    }
}

TEST_F(FiltersTest, HexTriples)
{
    struct Pack {
        int a, b, c;
        const char* text;
    };
    // The numbers take two, two and six hex digits, padded with zeros: 3, 10, 120 gives 03 0A
    // 000078. The widths are minimums, so 256 takes three digits and moves the rest along; only
    // first and second numbers up to 255 keep the fixed layout that unpacking reads.
    const Pack packs[] = {
        {3, 10, 120, "030A000078"}, {0, 0, 0, "0000000000"}, {255, 1, 0xFFFFFF, "FF01FFFFFF"}, {256, 0, 1, "10000000001"},
    };
    for (const Pack& p : packs) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(vx::PackHexTriple(p.a, p.b, p.c), QString::fromLatin1(p.text));
    }

    struct Unpack {
        const char* text;
        bool ok;
        int a, b, c;
    };
    // The third number takes what follows the fourth character, up to six digits, so "0102030"
    // yields 0x30, but "0102" leaves nothing for it and fails. Signs, a 0x prefix and blanks are
    // refused, though general number parsers often accept them.
    const Unpack unpacks[] = {
        {"030A000078", true, 3, 10, 120}, {"030a000078", true, 3, 10, 120}, {"FF01FFFFFF", true, 255, 1, 0xFFFFFF},
        {"0102030", true, 1, 2, 0x30}, {"01020000100", true, 1, 2, 0x10}, // characters past the tenth are not read
        {"", false, 7, 7, 7}, {"0102", false, 7, 7, 7}, {"zz0A000078", false, 7, 7, 7}, {"030A00007G", false, 7, 7, 7},
        {"-1020000001", false, 7, 7, 7}, {"0x0A000078", false, 7, 7, 7}, {"03 A000078", false, 7, 7, 7},
        {"5", false, 7, 7, 7},
    };
    for (const Unpack& u : unpacks) {
        SCOPED_TRACE(u.text);
        // The outputs start at 7 to show that a failure leaves them alone. In "030A00007G" the
        // first two numbers are readable, yet all three stay 7, so nothing may be assigned until
        // the whole text has been read.
        int a = 7, b = 7, c = 7;
        EXPECT_EQ(vx::UnpackHexTriple(QString::fromLatin1(u.text), a, b, c), u.ok);
        EXPECT_EQ(a, u.a);
        EXPECT_EQ(b, u.b);
        EXPECT_EQ(c, u.c);
    }
}

} // namespace
