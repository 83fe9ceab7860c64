// The shipped database (resources/db/schema.sql + seed.sql): the tables, the
// column types and the rows that the program relies on from its first start.
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

// A connection to the test folder's database, with double-quoted string
// literals allowed as the program's SQL texts need them.
class Db {
public:
    explicit Db(const QString& path)
    {
        // Without the create flag a missing file is an error. With it, SQLite would make an empty
        // database and the tests would complain about missing tables instead.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
        // Holds for this connection only. With it, a double-quoted name that matches no column is
        // taken as a text, so key_ = "db_type" compares with the text db_type. The null argument
        // means that the resulting setting is not asked for.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    }
    // SQLite refuses to close a connection that still has open statements, so rows() must finalize
    // what it prepares. Closing a null handle does nothing.
    ~Db() { sqlite3_close(m_db); }
    // Two copies would close the same handle twice.
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Every row of a statement, NULL read as an empty text; an error fails the test.
    std::vector<Row> rows(const std::string& sql)
    {
        std::vector<Row> out;
        sqlite3_stmt* st = nullptr;
        // Only the first statement of the text is compiled; use exec() for several. On failure st
        // stays null, so the early return has nothing to finalize.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << "\n  in: " << sql;
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // The pointer is valid only until the next step or finalize, so the text is copied
                // at once. Numbers arrive as text as well, which is why the tests compare with "1"
                // and not with 1.
                const unsigned char* t = sqlite3_column_text(st, i);
                r.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        return out;
    }

    // Gives the first column of the first row. No row, NULL and an empty text all come back as "",
    // so a test that must tell them apart has to use rows() and check its size.
    std::string scalar(const std::string& sql)
    {
        const auto r = rows(sql);
        return r.empty() || r.front().empty() ? std::string() : r.front().front();
    }

    void exec(const std::string& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
            ADD_FAILURE() << (err ? err : "?") << "\n  in: " << sql;
        // The message is allocated by SQLite and must be released by its own function, which
        // accepts null when there was no error.
        sqlite3_free(err);
    }

    // Lists SQLite's own tables too. An AUTOINCREMENT column, for example, would bring in
    // sqlite_sequence, which has no id and no declared types, and the tests that go over every
    // table would then fail.
    std::vector<std::string> tables()
    {
        std::vector<std::string> out;
        for (const auto& r : rows("select name from sqlite_master where type = 'table' order by name"))
            out.push_back(r[0]);
        return out;
    }

    struct Column {
        std::string name, type;
        bool notNull = false;
        // Position within the primary key counted from 1, or 0 for a column outside it.
        int pk = 0;
    };
    std::vector<Column> columns(const std::string& table)
    {
        std::vector<Column> out;
        for (const auto& r : rows("pragma table_info(\"" + table + "\")"))
            out.push_back({r[1], r[2], r[3] != "0", std::stoi(r[5])});
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// SQLite ignores ASCII case in names, so column names are compared in lower case. The unsigned
// char parameter matters: tolower is undefined for negative values, which bytes of UTF-8 text can
// have as plain char.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The type affinity SQLite gives a declared column type.
std::string affinity(const std::string& declared)
{
    std::string t = declared;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
    // The order of the tests is part of the rule. "FLOATING POINT" contains both FLOA and INT, and
    // because INT is asked first it counts as INTEGER, not REAL.
    if (has("INT"))
        return "INTEGER";
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return "TEXT";
    // A column declared without any type lands here, so it counts as BLOB and is rejected by the
    // test on column types.
    if (t.empty() || has("BLOB"))
        return "BLOB";
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return "REAL";
    // Whatever matched nothing above, such as DATE, BOOLEAN or DECIMAL(10,2).
    return "NUMERIC";
}

// The tables that hold ads. Each needs a history table of the same name plus "_res". A table added
// here is picked up by every test that loops over the list, but the price test keeps its own list.
const std::vector<std::string> kAdTables = {"autobase", "specbase", "motobase", "waterbase", "halfbase",
    "hlambase", "constrbase", "basetuning", "basetyre", "basesound", "basepowerparts", "basemotoparts"};

// Each test gets a fresh fixture object with its own folder and connection, so tests may insert
// and delete rows without regard to one another.
class SchemaTest : public ::testing::Test {
protected:
    vxtest::TestFolder folder;
    // Needs folder to be constructed already, so the order of the two members matters. In reverse,
    // the connection closes before the folder goes.
    Db db{folder.dbPath()};
};

TEST_F(SchemaTest, EveryReferenceTableTheStartUpChecksHasNamedRows)
{
    // The start-up check runs "select id from " + name for each of these and
    // opens the reference-table update when one returns nothing. The blank in
    // front of s_typetyre_pcd is part of the list and harmless in the SQL.
    const std::vector<std::string> required = {"s_typeauto", "s_firms", "s_marks", "s_color", "s_driving_gear",
        "s_typepower", "s_typemoto", "s_typewater", "s_name_engine", "s_name_helm", "s_name_trans", "s_town",
        "s_month", "s_typecurrency", "s_presence", "s_typetuning", "s_typetuning_category", "s_typetyre",
        "s_typetyre_category", " s_typetyre_pcd", "s_typetyre_size01", "s_typetyre_size02", "s_typetyre_size03",
        "s_typetyre_weather", "s_length", "s_sound_class", "s_sound_options", "s_sound_size", "s_sound_type",
        "s_pos_FR", "s_pos_RL", "s_pos_UL", "s_compl", "s_typemotoparts", "s_typemotoparts_category"};
    // Guards the list itself: dropping a name by accident would otherwise just check less.
    ASSERT_EQ(required.size(), 35u);
    for (const auto& name : required) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(db.rows("select id from " + name).empty());
        // coalesce is needed because NULL = '' is not true in SQL, so a NULL name would not be
        // counted. trim also catches names made of blanks.
        EXPECT_EQ(db.scalar("select count(*) from " + name + " where trim(coalesce(name, '')) = ''"), "0")
            << "rows without a name give empty list items";
    }
}

TEST_F(SchemaTest, HistoryTablesHoldEveryColumnOfTheirAdTableAndNeedNoValue)
{
    for (const auto& table : kAdTables) {
        SCOPED_TRACE(table);
        const auto ad = db.columns(table);
        const auto res = db.columns(table + "_res");
        // Both lists must have entries before going on. With an empty one, the loops below would
        // run over nothing and prove nothing.
        ASSERT_FALSE(ad.empty());
        ASSERT_FALSE(res.empty()) << "missing history table";
        std::map<std::string, std::string> resTypes;
        for (const auto& c : res) {
            resTypes[lower(c.name)] = c.type;
            // History rows are also written with only a few columns, for example par_id, pr and
            // dateres, so a NOT NULL column without a default would make such an insert fail.
            EXPECT_FALSE(c.notNull) << c.name;
        }
        for (const auto& c : ad) {
            const auto it = resTypes.find(lower(c.name));
            ASSERT_NE(it, resTypes.end()) << "history lacks " << c.name;
            // id is left out of the type comparison because in the history it is the row's own
            // key, not a copy of the ad's value.
            if (lower(c.name) != "id") {
                EXPECT_EQ(it->second, c.type) << "a copy must read back like the ad: " << c.name;
            }
        }
        for (const char* own : {"id", "par_id", "pr", "dateres"})
            EXPECT_TRUE(resTypes.count(own)) << "history lacks " << own;
        // A restore writes every history column but id, par_id, pr and dateres
        // back into the ad, so the history may have no column of its own beyond them.
        EXPECT_EQ(res.size(), ad.size() + 3);
    }
}

TEST_F(SchemaTest, EveryColumnStoresIntegersOrTexts)
{
    // REAL, NUMERIC or untyped columns would turn a stored 1500.0 into "1500.0"
    // or keep a day-number text from reading back as written.
    for (const auto& table : db.tables())
        for (const auto& c : db.columns(table)) {
            // Judged by affinity and not by spelling, so VARCHAR(20) passes as TEXT. An INTEGER
            // column turns 1500.0 into 1500 and keeps "41718,65" as text because it is not a
            // number; a TEXT column keeps the digits of a text as written.
            const std::string a = affinity(c.type);
            EXPECT_TRUE(a == "INTEGER" || a == "TEXT") << table << "." << c.name << " declared '" << c.type << "'";
        }
}

TEST_F(SchemaTest, EveryTableIsKeyedByAnIntegerPrimaryKeyId)
{
    const auto tables = db.tables();
    // A lower limit, so new tables are welcome while a lost one fails. It also keeps the loop from
    // passing on an empty list.
    ASSERT_GE(tables.size(), 79u);
    for (const auto& table : tables) {
        SCOPED_TRACE(table);
        int keys = 0;
        bool idIsKey = false;
        for (const auto& c : db.columns(table)) {
            // Counts the key columns: a key over two columns gives 2 and fails below even if id is
            // one of them.
            keys += c.pk > 0;
            // The type must be exactly INTEGER. Only then is the key column an alias of SQLite's
            // rowid and filled in when an insert leaves it out; INT PRIMARY KEY would store NULL
            // instead.
            if (lower(c.name) == "id")
                idIsKey = c.pk == 1 && c.type == "INTEGER";
        }
        EXPECT_TRUE(idIsKey);
        EXPECT_EQ(keys, 1);
    }
}

TEST_F(SchemaTest, NewRowsGetIdsFromTheDatabase)
{
    // No id is named, so the database has to supply it. An empty table starts at 1, so the
    // expected ids also show that neither table is shipped with rows.
    db.exec("insert into autobase (origcode) values ('A-1')");
    db.exec("insert into autobase_res (par_id, pr) values (1, 'add')");
    EXPECT_EQ(db.scalar("select id from autobase where origcode = 'A-1'"), "1");
    EXPECT_EQ(db.scalar("select id from autobase_res where pr = 'add'"), "1");
}

TEST_F(SchemaTest, SectionsAreRegisteredVolumeByVolumeAndShown)
{
    // Row i of the result must be entry i here. Inserting a section in the middle of the seed data
    // shifts all later ones and fails from that row on.
    const std::vector<std::string> order = {"auto", "auto2constr", "auto2half", "auto2parts", "power",
        "power2powerparts", "moto", "moto2motoparts", "water", "tuning", "tuning2sound", "tyre", "tyre2wheel",
        "tyre2tyrewheel"};
    // Read without ORDER BY, as the start-up builds the volumes from them.
    const auto rows = db.rows("select value_, bshow, desc_ from s_debris where key_ = \"db_type\"");
    // Must stop the test on a mismatch, since the loop indexes rows by the length of order.
    ASSERT_EQ(rows.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(rows[i][0], order[i]) << "row " << i;
        EXPECT_EQ(rows[i][1], "1") << order[i];
        EXPECT_FALSE(rows[i][2].empty()) << order[i];
    }
}

TEST_F(SchemaTest, StateRowsOfDefAreShipped)
{
    struct Case {
        const char* name;
        const char* value;
    };
    // hb_update 2: the shipped texts are UTF-8, nothing is converted at the first
    // start; id_disk is empty so that the first start fills it.
    const Case cases[] = {
        {"hb_update", "2"}, {"lang", "RU"}, {"counter_photo", "1"}, {"active_vol", "0"}, {"id_disk", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses rows() instead of scalar(): id_disk is expected to be empty, and scalar() would
        // return the same for a row that is missing. The size check also catches a name stored
        // twice.
        const auto rows = db.rows(std::string("select value_ from def where name = \"") + c.name + "\"");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], c.value);
    }
}

TEST_F(SchemaTest, ReferenceTablesAndUsersLackTheColumnsSectionQueriesUseUnqualified)
{
    // The section SELECTs join these tables to the ad tables and name these
    // columns without an alias; a namesake would make them ambiguous.
    const std::set<std::string> unqualified = {"local_value", "local_param", "id_user", "id_s_typetyre",
        "video_url", "l_s_type", "saled", "photo"};
    int checked = 0;
    for (const auto& table : db.tables()) {
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        // Tables outside the joins, such as the ad tables, rightly own these columns and are
        // skipped.
        if (table != "users" && lower(table).rfind("s_", 0) != 0)
            continue;
        ++checked;
        for (const auto& c : db.columns(table))
            EXPECT_FALSE(unqualified.count(lower(c.name))) << table << "." << c.name;
    }
    // Proves that the filter above picked the tables it was meant to. Adding a reference table
    // means raising this number after checking its columns.
    EXPECT_EQ(checked, 44); // 42 reference tables, s_debris and users
}

TEST_F(SchemaTest, PricesReadBackAsTyped)
{
    // The price column is called price in three of these tables and pricein in the others. With
    // the history tables, ten ad tables and six literals make 120 combinations.
    const std::vector<std::pair<std::string, std::string>> prices = {{"autobase", "pricein"},
        {"specbase", "price"}, {"motobase", "price"}, {"waterbase", "price"}, {"hlambase", "pricein"},
        {"basetuning", "pricein"}, {"basetyre", "pricein"}, {"basesound", "pricein"},
        {"basepowerparts", "pricein"}, {"basemotoparts", "pricein"}};
    // SQL literal as handed over -> text read back.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"1500", "1500"}, {"'1500'", "1500"}, {"\"1500\"", "1500"}, {"1500.0", "1500"}, {"'0'", "0"},
        {"'1500,50'", "1500,50"}};
    // The literals pull in two directions. 1500.0 reads back as "1500" only with INTEGER affinity,
    // since a TEXT column would keep "1500.0". '1500,50' survives there because the comma stops it
    // from being a number. The double-quoted literal works only because the connection allows it.
    for (const auto& [base, column] : prices)
        for (const std::string& table : {base, base + "_res"})
            for (const auto& [literal, expected] : values) {
                SCOPED_TRACE(table + "." + column + " <- " + literal);
                // Leaves the new row as the only one, so the SELECT below needs no condition.
                db.exec("delete from " + table);
                db.exec("insert into " + table + " (" + column + ") values (" + literal + ")");
                EXPECT_EQ(db.scalar("select " + column + " from " + table), expected);
            }
}

TEST_F(SchemaTest, DayNumbersAndCodesReadBackAsWritten)
{
    // Day numbers use a decimal comma and are stored as text. With a point they would look like
    // numbers, and a numeric column could change their digits.
    db.exec("insert into autobase (datein, saled, local_param, local_value, id_user, ayear, volume) "
            "values ('41718,6593711458', '0', 'add', '0', '0A1B2C3D12345a67_RU', '2008', '1500')");
    db.exec("insert into autobase_res (dateres, datein) values ('41719,5', '41718,6593711458')");
    // Blanks around the dash must survive, and so must the plus sign: a column with INTEGER
    // affinity would store '+35' as 35.
    db.exec("insert into basetyre (compl, tr_year, wh_off) values (' - ', '-', '+35')");
    // In the same way '007' would become 7 in a numeric column, so n_id must be declared as text.
    db.exec("insert into news (n_datein, n_id) values ('41718,25', '007')");
    // Joins seven columns into one text. A single NULL makes the whole expression NULL, which
    // reads as "", so a column that was not stored cannot go unnoticed.
    EXPECT_EQ(db.scalar("select datein || '|' || saled || '|' || local_param || '|' || local_value || '|' || id_user "
                        "|| '|' || ayear || '|' || volume from autobase"),
        "41718,6593711458|0|add|0|0A1B2C3D12345a67_RU|2008|1500");
    EXPECT_EQ(db.scalar("select dateres || '|' || datein from autobase_res"), "41719,5|41718,6593711458");
    EXPECT_EQ(db.scalar("select compl || '|' || tr_year || '|' || wh_off from basetyre"), " - |-|+35");
    // Picks the newest row by its id, so the check holds even if news already contains rows. The
    // tables above are read without a condition and rely on holding one row.
    EXPECT_EQ(db.scalar("select n_datein || '|' || n_id from news where id = (select max(id) from news)"),
        "41718,25|007");
}

TEST_F(SchemaTest, AdsStoredWithoutPhotosMatchTheNoPhotoFilter)
{
    for (const auto& table : kAdTables) {
        SCOPED_TRACE(table);
        // photo is not mentioned, so its declared default decides. A default of NULL would fail,
        // since a comparison with NULL is never true and the filter would miss the ad.
        db.exec("insert into " + table + " (origcode) values ('no photos')");
        EXPECT_EQ(db.scalar("select count(*) from " + table + " where photo =  \"\""), "1");
    }
}

TEST_F(SchemaTest, NoUserIsShippedButEveryRightIsDescribed)
{
    EXPECT_EQ(db.scalar("select count(*) from users"), "0") << "the first start creates user \"1\"";
    EXPECT_EQ(db.scalar("select count(*) from users_rule"), "0");
    for (const char* ident : {"adv_view", "adv_add", "adv_edit", "adv_del", "adv_send_to_tornavel",
             "handbook_update", "hist_view", "manag_users", "prog_tuning"}) {
        SCOPED_TRACE(ident);
        // A right without a row and a right listed twice both fail the size check, which must stop
        // the test before rows[0] is read.
        const auto rows = db.rows(std::string("Select descr From users_point Where ident = \"") + ident + "\"");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0][0].empty());
    }
}

// In a LIKE pattern "_" stands for exactly one character, so "%_auto_%" needs at least one
// character before and after "auto". A type_of_firm of plain "auto" would not be listed.
TEST_F(SchemaTest, EveryListOfTheAdDialogsHasItems)
{
    // The statements the dialogs fill their lists with, and the rows their
    // default choices look for.
    const char* lists[] = {
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_auto_%\" ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_power_%\" ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_moto_%\" ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_water_%\" ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_sound_%\" ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_auto_%\" AND NAME = \"TOYOTA\" AND id = \"1\"",
        "SELECT * FROM S_MARKS WHERE id_s_firms =\"1\" ORDER BY name",
        "SELECT * FROM S_NAME_ENGINE ORDER BY NAME",
        "SELECT * FROM S_NAME_TRANS ORDER BY NAME",
        "SELECT * FROM S_NAME_HELM ORDER BY NAME",
        "SELECT * FROM S_TYPEAUTO WHERE NAME = \"легковая\"",
        "SELECT * FROM S_DRIVING_GEAR ORDER BY NAME",
        "SELECT * FROM S_COLOR WHERE id = \"1\"",
        "SELECT * FROM S_TOWN WHERE NAME = \"Владивосток\"",
        "SELECT * FROM s_typepower ORDER BY NAME",
        "SELECT id, name FROM s_compl",
        "SELECT id, name FROM s_pos_FR",
        "SELECT id, name FROM s_pos_RL",
        "SELECT id, name FROM s_pos_UL",
        "SELECT * FROM S_TYPEMOTO ORDER BY NAME",
        "SELECT * FROM S_TYPEWATER ORDER BY NAME",
        "SELECT * FROM S_LENGTH WHERE id <> \"1\"",
        "SELECT * FROM s_typetuning_category ORDER BY name",
        "SELECT * FROM s_typecurrency ORDER BY id",
        "SELECT * FROM s_typetyre_pcd ORDER BY name",
        "SELECT * FROM s_typetyre_size03 WHERE id_s_typetyre_category = \"1\" ORDER BY name",
        "SELECT * FROM s_typetyre_weather ORDER BY id",
        "SELECT * FROM s_typetyre_category ORDER BY id",
        "SELECT * FROM s_sound_type ORDER BY name",
        "SELECT id, name FROM s_typemotoparts_category ORDER BY name",
    };
    // Only whether something is returned counts. Table names may be in capitals because SQLite
    // ignores their case, but texts compared with "=" must match the seed data letter for letter.
    // An id compared with "1" still matches, as the text is converted to a number for an INTEGER
    // column.
    for (const char* sql : lists)
        EXPECT_FALSE(db.rows(sql).empty()) << sql;
}

TEST_F(SchemaTest, EveryChoiceOffersTheItemsThatDependOnIt)
{
    // Each statement counts choices that would leave a dependent list empty.
    const char* orphans[] = {
        "select count(*) from s_firms f where type_of_firm like \"%_auto_%\" "
        "and not exists (select 1 from s_marks m where m.id_s_firms = f.id)",
        "select count(*) from s_typetuning_category c "
        "where not exists (select 1 from s_typetuning t where t.id_s_typetuning_category = c.id)",
        "select count(*) from s_typetyre_category c "
        "where not exists (select 1 from s_typetyre_size01 s where s.id_s_typetyre_category = c.id) "
        "or not exists (select 1 from s_typetyre_size02 s where s.id_s_typetyre_category = c.id) "
        "or not exists (select 1 from s_typetyre_size03 s where s.id_s_typetyre_category = c.id)",
        "select count(*) from s_sound_type t "
        "where not exists (select 1 from s_sound_class c where c.id_s_sound_type = t.id) "
        "or not exists (select 1 from s_sound_size s where s.id_s_sound_type = t.id) "
        "or not exists (select 1 from s_sound_options o where o.id_s_sound_type = t.id)",
        "select count(*) from s_typemotoparts_category c "
        "where not exists (select 1 from s_typemotoparts t where t.id_s_typemotoparts_category = c.id)",
        // The car-audio grid shows the currency's Russian name.
        "select count(*) from s_typecurrency where trim(coalesce(name_ru, '')) = ''",
    };
    // An empty parent table would also give 0. The previous test closes that gap, because it
    // requires rows in each parent table counted here. A failure shows the number of choices
    // concerned, not their names.
    for (const char* sql : orphans)
        EXPECT_EQ(db.scalar(sql), "0") << sql;
}

TEST_F(SchemaTest, FixedChoicesMatchTheReferenceRowsTheGridsShow)
{
    // The car dialogs store position + 1 of their fixed lists, the presence
    // boxes their tag, the tyre dialogs their kind; the grids name those codes
    // through these tables.
    struct Case {
        // The ids are part of the contract and cannot be renumbered in the seed data. The second
        // gearbox entry, at position 1, is stored as 2 and must therefore find row 2 of
        // s_name_trans.
        const char* table;
        int id;
        const char* name;
    };
    const Case cases[] = {
        {"s_name_engine", 1, "бензиновый"}, {"s_name_engine", 2, "дизельный"}, {"s_name_engine", 3, "газовый"},
        {"s_name_trans", 1, "автоматическая"}, {"s_name_trans", 2, "механическая"},
        {"s_name_helm", 1, "правый"}, {"s_name_helm", 2, "левый"},
        {"s_presence", 1, "в наличии"}, {"s_presence", 2, "под заказ"}, {"s_presence", 3, "в пути"},
        {"s_typetyre", 1, "шины"}, {"s_typetyre", 2, "диски"}, {"s_typetyre", 3, "шины с дисками"},
    };
    // A missing row reads as "" and fails, because no expected name is empty. The names are
    // compared byte by byte as UTF-8, so a different letter case fails too.
    for (const auto& c : cases)
        EXPECT_EQ(db.scalar(std::string("select name from ") + c.table + " where id = " + std::to_string(c.id)),
            c.name)
            << c.table << " " << c.id;
}

TEST_F(SchemaTest, StatementsOfTheDialogsTheSenderAndTheHistoryRun)
{
    // Statements that the ad dialogs, the sending thread, the send dialog, the
    // messages window, the contacts reset and the history grid run beside the
    // section SELECTs, each on the tables it is run for. A missing table or
    // column makes the statement fail here rather than in front of the user.
    // The double-quoted names are literals to SQLite, so a statement on a
    // column is also checked to select that column by name.
    std::vector<std::string> statements = {
        "SELECT disk_ident, user_ident FROM users LIMIT 1",
        "SELECT user_ident FROM users ORDER BY id",
        "SELECT id, login, pass, disk_ident, user_ident, all_ident, name, lname FROM users",
        "select id_s_sound_options as sound_options from basesound_options where hash_basesound = \"H\"",
        "INSERT INTO basesound_options (hash_basesound,id_s_sound_options) VALUES(\"H\",\"1\");",
        "select ss.name as option_name, ss.id_s_sound_type as option_type, ss.id as option_id from basesound_options bs "
        "LEFT JOIN s_sound_options ss ON ss.id = bs.id_s_sound_options where hash_basesound = \"H\";",
        "DELETE FROM basesound_options where hash_basesound = \"H\"",
        "SELECT id, name FROM s_sound_class WHERE id_s_sound_type = 1",
        "SELECT id, name FROM s_sound_size WHERE id_s_sound_type = 1",
        "select id, name, id_s_sound_type from s_sound_options where id_s_sound_type = \"1\"",
        "SELECT `name` FROM s_typecurrency WHERE id = \"1\"",
        "SELECT id, name_ru FROM s_typecurrency",
        "SELECT id, name, type_of_firm FROM s_firms",
        "SELECT DISTINCT(name) FROM basepowerparts WHERE name <> \"\" order by name",
        "SELECT id_s_typemotoparts_category FROM s_typemotoparts WHERE id=\"1\"",
        "SELECT id, name FROM s_typemotoparts WHERE id_s_typemotoparts_category = \"1\" ORDER BY name",
        "Select count(id) as cnt from news",
        "SELECT n_id, n_datein, n_title, n_type, n_source, n_source_type, note, note_type, n_flag from news limit -300,1",
        "UPDATE news SET n_flag  = \"read\" WHERE n_id = \"1\"",
        "select id, grid_res_info from s_debris where value_ = \"auto\"",
        "select max(id) as MID from s_debris",
        "UPDATE s_debris SET grid_res_info = \"layout\" WHERE id = 1",
        "select name, value_ from def where name = \"counter_photo\"",
        "Select descr From users_point Where ident = \"adv_view\"",
        "select bit_read, bit_write from users_rule where id_users = 1 and id_users_point = 1",
    };
    // Adds six statements for each ad table, 72 in all, so a column missing from just one of them
    // is found and the trace names the statement.
    for (const auto& table : kAdTables) {
        statements.push_back("SELECT COUNT(*) as cnt FROM " + table
            + " WHERE local_param=\"add\" AND local_value = \"0\"");
        // The "_" needs one more character after "update", so the plain "update" that the next
        // statement writes is not matched by this filter.
        statements.push_back("SELECT photo FROM " + table
            + " WHERE local_param LIKE \"update_%\" AND local_value = \"0\" AND photo <> \"\"");
        statements.push_back("UPDATE " + table + " SET  local_value = \"0\", local_param=\"update\" "
            "WHERE (local_param <> \"del\") and (local_value <> \"0\") ");
        statements.push_back("UPDATE " + table + " SET local_value = \"2\", id_tnv = \"5\" WHERE id = \"1\"");
        statements.push_back("SELECT id, hash, datein, l_vxuser, id_user, saled, photo, video_url, id_tnv FROM " + table);
        statements.push_back("insert into " + table + "_res (par_id,pr,dateres) values(\"-1\",\"contacts_update\",\"41718,5\")");
    }
    // The reference tables the update window fills, each named in its request.
    for (const char* table : {"s_typeauto", "s_firms", "s_marks", "s_color", "s_driving_gear", "s_typepower",
             "s_typemoto", "s_typewater", "s_name_engine", "s_name_helm", "s_name_trans", "s_town", "s_month",
             "s_typecurrency", "s_presence", "s_typetuning", "s_typetyre", "s_typetyre_size01", "s_typetyre_size02",
             "s_typetyre_size03", "s_typetyre_weather", "s_length", "s_sound_class", "s_sound_options",
             "s_sound_size", "s_sound_type", "s_typetuning_category", "s_typetyre_category", "s_typetyre_pcd",
             "s_typebazaar", "s_pos_FR", "s_pos_RL", "s_pos_UL", "s_compl", "s_typemotoparts",
             "s_typemotoparts_category"}) {
        // Asks for columns and not for rows, so an empty table passes here.
        SCOPED_TRACE(table);
        EXPECT_FALSE(db.columns(table).empty()) << "missing reference table";
    }
    // The list contains real INSERT, UPDATE and DELETE statements, and rows() executes them. The
    // transaction keeps their effects together so that they can be undone at the end.
    db.exec("BEGIN");
    for (const auto& sql : statements) {
        SCOPED_TRACE(sql);
        // The returned rows are ignored, as many of the tables are empty at this point; what
        // matters is that the names in the statement resolve. Each statement is finalized inside
        // rows(), so none is still open at the rollback.
        db.rows(sql); // fails the test on an error
    }
    // Takes back all the writes, for instance the layout put into s_debris and the history rows
    // with par_id -1.
    db.exec("ROLLBACK");
}

} // namespace
