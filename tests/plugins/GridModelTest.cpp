// The history grid's model on a real database: the SELECTs it runs, its rows
// and their history rows, sorting by header clicks, moving and hiding
// columns, the layout text and its storage, and the set-up per section.
#include "plugins/GridExt.h"
#include "sections/Catalogue.h"
#include "sections/ColumnTemplates.h"
#include "sections/DM.h"
#include "sections/SectionSql.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <sqlite3.h>

namespace {

using vx::TGridExt;

// Every statement the connection prepares, as written.
class SqlTrace {
public:
    explicit SqlTrace(sqlite3* db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &SqlTrace::callback, this);
    }
    ~SqlTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    QStringList texts;

private:
    static int callback(unsigned, void* ctx, void*, void* x)
    {
        static_cast<SqlTrace*>(ctx)->texts << QString::fromUtf8(static_cast<const char*>(x));
        return 0;
    }
    sqlite3* m_db;
};

// A database from the shipped schema, the section model's texts and
// templates, and the program's connection.
class GridDb {
public:
    GridDb()
    {
        EXPECT_TRUE(dm.DB1.open(folder.dbPath()));
        vx::setDtModMain(&dm);
        vx::ClearSectionTemplates();
        for (int k = 0; k < vx::SectionCount; ++k) {
            vx::SetSectionSql(k);
            vx::FillSectionTemplates(k);
        }
    }
    ~GridDb() { vx::setDtModMain(nullptr); }
    sqlite3* handle() const { return dm.DB1.handle(); }
    // The section's history grid on this database, loaded.
    void load(TGridExt& g, int section = 1)
    {
        vx::ConfigureHistoryGrid(g, section);
        g.SetConnection(handle());
        g.SetActive(true);
    }
    void sql(const QString& text) { dm.DB1.exec(text); }

    // A special-vehicle ad (section 1) and its history copies.
    void ad(int id, const QString& origcode, const QString& price, const QString& datein = QStringLiteral("45000,75"))
    {
        sql(QStringLiteral("INSERT INTO specbase (id, origcode, price, datein, local_param) VALUES (%1, '%2', %3, '%4', 'add')")
                .arg(id)
                .arg(origcode, price.isEmpty() ? QStringLiteral("NULL") : price, datein));
    }
    void copy(int id, int adId, const QString& action, const QString& origcode = QStringLiteral("copy"),
        const QString& dateres = QStringLiteral("45001,5"))
    {
        sql(QStringLiteral("INSERT INTO specbase_res (id, par_id, pr, dateres, origcode) VALUES (%1, %2, '%3', '%4', '%5')")
                .arg(id)
                .arg(adId)
                .arg(action, dateres, origcode));
    }

    vxtest::TestFolder folder;
    vx::TDtModMain dm;
};

// Grid column of a section-1 template field (the node column is 0).
int gridColOf(const TGridExt& g, const QString& field)
{
    for (int p = 0; p < g.ColCount(); ++p)
        if (const vx::TVColumn* c = g.Column(g.ColumnAt(p)); c && c->FieldName == field)
            return p;
    return -1;
}

QList<int> rowIdents(const TGridExt& g)
{
    QList<int> out;
    for (int r = 1; r < g.RowCount(); ++r)
        out << (g.Row(r)->RowType == vx::rtNode ? -g.Row(r)->SelfIdent : g.Row(r)->SelfIdent);
    return out;
}

// Qt's list comparison hands memcmp a null pointer for an empty list.
std::vector<int> vec(const QList<int>& list) { return std::vector<int>(list.begin(), list.end()); }

QString longDate(int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::LongFormat); }

// ---- the SELECTs ----

TEST(GridModelSql, MainSelectJoinsConditionDivideAndOrder)
{
    struct Case {
        const char* where;
        const char* divide;
        const char* tail; // after the main query
        QList<int> ids;
    };
    const Case cases[] = {
        {"", "", " ORDER BY main_ident asc", {1, 2, 3}},
        {"bs.id > 1", "", "WHERE bs.id > 1  ORDER BY main_ident asc", {2, 3}},
        {"", "bs.id < 3", "WHERE bs.id < 3  ORDER BY main_ident asc", {1, 2}},
        {"bs.id > 1", "bs.id < 3", "WHERE (bs.id > 1) and (bs.id < 3)  ORDER BY main_ident asc", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        GridDb db;
        db.ad(1, "a", "100");
        db.ad(2, "b", "200");
        db.ad(3, "c", "300");
        TGridExt g;
        vx::ConfigureHistoryGrid(g, 1);
        g.TableDivide = QString::fromUtf8(c.divide);
        g.SetConnection(db.handle());
        SqlTrace trace(db.handle());
        if (*c.where)
            g.SetMainWhere(QString::fromUtf8(c.where)); // loads
        else
            g.SetActive(true);
        EXPECT_EQ(g.GlobalWhere(), QString::fromUtf8(c.where));
        ASSERT_FALSE(trace.texts.isEmpty());
        EXPECT_EQ(trace.texts.first(), vx::SelectLists[1][2] + QString::fromUtf8(c.tail));
        EXPECT_EQ(rowIdents(g), c.ids);
        // One count of the history rows of every master row, with the divide
        // when set; the history table is not read once per master row.
        const QString node = vx::SelectLists[1][3];
        const QString count = QStringLiteral("SELECT par_id, count(*) FROM (")
            + (*c.divide ? node + QStringLiteral(" WHERE (bs.id < 3)") : node) + QStringLiteral(") GROUP BY par_id");
        ASSERT_EQ(trace.texts.size(), 2);
        EXPECT_EQ(trace.texts[1], count);
    }
}

TEST(GridModelSql, SortWhereIsOnlyStored)
{
    GridDb db;
    db.ad(1, "a", "100");
    TGridExt g;
    db.load(g);
    SqlTrace trace(db.handle());
    g.SetSortWhere(QStringLiteral("bs.id = 7"));
    EXPECT_TRUE(trace.texts.isEmpty());
    EXPECT_EQ(g.SortWhere(), "bs.id = 7");
    EXPECT_EQ(g.GlobalWhere(), "");
    g.SetActive(true);
    EXPECT_EQ(trace.texts.first(), vx::SelectLists[1][2] + " ORDER BY main_ident asc");
}

TEST(GridModelSql, NothingLoadsWithoutConnectionOrQuery)
{
    GridDb db;
    db.ad(1, "a", "100");
    TGridExt g;
    vx::ConfigureHistoryGrid(g, 1);
    int busyChanges = 0;
    QObject::connect(&g, &TGridExt::busyChanged, [&](bool) { ++busyChanges; });
    g.SetActive(true);
    EXPECT_FALSE(g.Active());
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_FALSE(g.Busy());
    EXPECT_EQ(busyChanges, 2);
    g.SetConnection(db.handle());
    g.MainQuery.clear();
    g.SetActive(true);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_FALSE(g.Busy());
}

TEST(GridModelSql, FailingQueryReachesTheCallerAndLeavesTheRows)
{
    GridDb db;
    db.ad(1, "a", "100");
    TGridExt g;
    db.load(g);
    ASSERT_EQ(g.RowCount(), 2);
    g.MainQuery = QStringLiteral("SELECT no_such_column FROM specbase bs ");
    EXPECT_THROW(g.SetActive(true), vx::SqlError);
    EXPECT_FALSE(g.Busy());
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Cells(gridColOf(g, "origcode"), 1), "a");
    // A history query that fails ends an expand the same way.
    db.copy(10, 1, "edit");
    g.NodeQuery = QStringLiteral("SELECT broken FROM");
    EXPECT_THROW(g.Expand(1), vx::SqlError);
    EXPECT_FALSE(g.Busy());
    EXPECT_EQ(g.Row(1)->NodeState, vx::nsCollapsed);
}

// ---- rows ----

TEST(GridModelRows, EmptyResultGivesThePlaceholderRow)
{
    GridDb db;
    TGridExt g;
    vx::ConfigureHistoryGrid(g, 1);
    g.SetConnection(db.handle());
    QStringList events;
    g.OnActivate = [&] { events << "activate"; };
    g.OnDeActivate = [&] { events << "deactivate"; };
    g.OnProgress = [&](int max, int cur) { events << QStringLiteral("progress %1/%2").arg(cur).arg(max); };
    g.SetActive(true);
    EXPECT_EQ(events, QStringList({"activate", "progress 1/1", "deactivate"}));
    ASSERT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Row(1)->RowType, vx::rtSilent);
    EXPECT_EQ(g.NodeGlyph(1), "");

    // Loaded again, now with ads: row 1 is a master row; an active grid
    // calls none of the events.
    events.clear();
    db.ad(1, "a", "100");
    db.ad(2, "b", "200");
    g.SetActive(true);
    EXPECT_TRUE(events.isEmpty());
    ASSERT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Row(1)->RowType, vx::rtCasual);
    EXPECT_EQ(g.Row(1)->SelfIdent, 1);

    // Switched off and on: the first load of an inactive grid reports its progress.
    g.SetActive(false);
    events.clear();
    g.SetActive(true);
    EXPECT_EQ(events, QStringList({"activate", "progress 1/2", "progress 2/2", "deactivate"}));
}

TEST(GridModelRows, MasterAndHistoryRowTexts)
{
    GridDb db;
    db.ad(1, "", "0", "45000,75"); // 15 March 2023, 18:00
    db.ad(2, "XK-2", "", "45002,25");
    db.copy(10, 1, "add", "first", "45000,75");
    db.copy(11, 1, "edit", "second", "45001,5");
    TGridExt g;
    db.load(g);
    ASSERT_EQ(g.RowCount(), 3);
    const int code = gridColOf(g, "origcode"), price = gridColOf(g, "price"), date = gridColOf(g, "datein"),
              action = gridColOf(g, "local_param"), ident = gridColOf(g, "main_ident");
    EXPECT_EQ(g.Cells(code, 0), "Код заказа");
    EXPECT_EQ(g.Cells(code, 1), "не указан");
    EXPECT_EQ(g.Cells(code, 2), "XK-2");
    EXPECT_EQ(g.Cells(price, 1), "Торг");
    EXPECT_EQ(g.Cells(price, 2), "не указана");
    EXPECT_EQ(g.Cells(action, 1), "добавлено");
    EXPECT_EQ(g.Cells(ident, 2), "2");
    // The stored day-number text gives the day and its time on master rows too.
    EXPECT_EQ(g.Cells(date, 1), longDate(2023, 3, 15));
    EXPECT_EQ(g.SubCells(date, 1), "18:00");
    EXPECT_EQ(g.SubCells(date, 2), "06:00");
    EXPECT_TRUE(g.HasAdditional(date, 1));
    EXPECT_FALSE(g.HasAdditional(code, 1));
    EXPECT_EQ(g.Row(1)->NodeCount, 2);
    EXPECT_EQ(g.Row(2)->NodeCount, 0);
    EXPECT_EQ(g.NodeGlyph(1), "+");
    EXPECT_EQ(g.NodeGlyph(2), "o");

    {
        SqlTrace trace(db.handle());
        g.Expand(1);
        // The key field is the history table's own, and the divide is not added.
        EXPECT_EQ(trace.texts, QStringList({vx::SelectLists[1][3] + " where par_id = 1"}));
    }
    ASSERT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.NodeGlyph(1), "-");
    for (int r : {2, 3}) {
        EXPECT_EQ(g.Row(r)->RowType, vx::rtNode);
        EXPECT_EQ(g.Row(r)->NodeIdent, 1);
    }
    EXPECT_EQ(g.Row(2)->SelfIdent, 10);
    EXPECT_EQ(g.Row(3)->SelfIdent, 11);
    EXPECT_EQ(g.Row(3)->StrTag, "edit");
    EXPECT_EQ(g.Cells(code, 2), "first");
    EXPECT_EQ(g.Cells(action, 3), "изменено");
    EXPECT_EQ(g.Cells(ident, 3), ""); // no field on history rows
    EXPECT_EQ(g.Cells(date, 3), longDate(2023, 3, 16));
    EXPECT_EQ(g.SubCells(date, 3), "12:00");
    EXPECT_EQ(g.Cells(code, 4), "XK-2"); // the next master row moved down

    // A master row without copies stays collapsed.
    g.ToggleNode(4);
    EXPECT_EQ(g.Row(4)->NodeState, vx::nsCollapsed);
    EXPECT_EQ(g.RowCount(), 5);
    // Expanding twice, or a history row, adds nothing.
    g.Expand(1);
    g.Expand(2);
    EXPECT_EQ(g.RowCount(), 5);
}

TEST(GridModelRows, ExpandedRowsStayExpandedAfterAReload)
{
    GridDb db;
    for (int id = 1; id <= 50; ++id)
        db.ad(id, QStringLiteral("ad%1").arg(id), QString::number(id * 10));
    // Copies of 12, 40 and 30; a copy's id divided by 10 is its ad's.
    db.copy(122, 12, "edit", "12-b");
    db.copy(121, 12, "add", "12-a");
    db.copy(401, 40, "add", "40-a");
    db.copy(301, 30, "add", "30-a");
    TGridExt g;
    db.load(g);
    g.Expand(12);
    g.Expand(g.RowCount() - 1 - 10); // ad 40: rows after it are ads 41-50
    ASSERT_EQ(g.Row(g.RowCount() - 1 - 10 - 1)->SelfIdent, 40);
    const QList<int> before = rowIdents(g);

    // Reload by a sort click on the price, descending.
    g.ClickHeader(gridColOf(g, "price"), false);
    QList<int> expected;
    for (int id = 50; id >= 1; --id) {
        expected << id;
        if (id == 40)
            expected << -401;
        if (id == 12)
            expected << -121 << -122; // the history query's order
    }
    EXPECT_EQ(rowIdents(g), expected);
    const int code = gridColOf(g, "origcode");
    for (int r = 1; r < g.RowCount(); ++r) {
        const vx::TVRow* row = g.Row(r);
        if (row->RowType != vx::rtNode)
            continue;
        EXPECT_EQ(row->NodeIdent, row->SelfIdent / 10);
        EXPECT_TRUE(g.Cells(code, r).startsWith(QString::number(row->NodeIdent) + "-")) << r;
    }
    EXPECT_EQ(g.Row(expected.indexOf(30) + 1)->NodeState, vx::nsCollapsed);

    // Copies gone: the remembered state does not open a row with none.
    db.sql("DELETE FROM specbase_res WHERE par_id = 40");
    g.ClickHeader(gridColOf(g, "price"), false); // ascending
    const int row40 = rowIdents(g).indexOf(40) + 1;
    EXPECT_EQ(g.Row(row40)->NodeState, vx::nsCollapsed);
    EXPECT_EQ(g.Row(row40)->NodeCount, 0);
    EXPECT_EQ(g.Row(row40 + 1)->SelfIdent, 41);
    EXPECT_EQ(before.size() - 1, rowIdents(g).size());

    // A new ad takes the default state.
    g.DefaultNodeState = vx::nsExpanded;
    db.ad(60, "new", "1");
    db.copy(601, 60, "add");
    g.SetActive(true);
    const int row60 = rowIdents(g).indexOf(60) + 1;
    EXPECT_EQ(g.Row(row60)->NodeState, vx::nsExpanded);
    EXPECT_EQ(g.Row(row60 + 1)->SelfIdent, 601);
    EXPECT_EQ(g.Row(rowIdents(g).indexOf(30) + 1)->NodeState, vx::nsCollapsed);
}

TEST(GridModelRows, CollapseKeepsTheSelectionOnItsRow)
{
    struct Case {
        int selected;       // row selected before collapsing master row 2
        int selectedAfter;  // row selected after
        int identAfter;     // SelfIdent of that row
    };
    // Rows: 1 ad 1, 2 ad 2, 3-5 its copies, 6 ad 3, 7 its copy.
    const Case cases[] = {
        {4, 2, 2},  // a history row hands it to its master
        {5, 2, 2},  // the last one too
        {6, 3, 3},  // the next master row stays selected
        {7, 4, -31}, // a row further down too
        {1, 1, 1},  // a row above is untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        GridDb db;
        db.ad(1, "a", "1");
        db.ad(2, "b", "2");
        db.ad(3, "c", "3");
        db.copy(21, 2, "add");
        db.copy(22, 2, "edit");
        db.copy(23, 2, "edit");
        db.copy(31, 3, "add");
        TGridExt g;
        vx::ConfigureHistoryGrid(g, 1);
        g.SetConnection(db.handle());
        g.SetActive(true);
        g.Expand(3);
        g.Expand(2);
        ASSERT_EQ(rowIdents(g), QList<int>({1, 2, -21, -22, -23, 3, -31}));
        ASSERT_TRUE(g.SetCurrent(1, c.selected));
        QList<QPair<int, int>> moves;
        g.OnCursorPosChange = [&](int n, int o) { moves << qMakePair(n, o); };
        g.ToggleNode(2);
        EXPECT_EQ(rowIdents(g), QList<int>({1, 2, 3, -31}));
        EXPECT_EQ(g.CurrentRow(), c.selectedAfter);
        const vx::TVRow* row = g.Row(g.CurrentRow());
        EXPECT_EQ(row->RowType == vx::rtNode ? -row->SelfIdent : row->SelfIdent, c.identAfter);
        if (c.selected != c.selectedAfter)
            EXPECT_EQ(moves, (QList<QPair<int, int>>{{c.selectedAfter, c.selected}}));
        else
            EXPECT_TRUE(moves.isEmpty());
        EXPECT_EQ(g.Row(2)->NodeState, vx::nsCollapsed);
        // Collapsing again, or a history row, does nothing.
        g.Collapse(2);
        g.Collapse(4);
        EXPECT_EQ(g.RowCount(), 5);
    }
}

TEST(GridModelRows, UpdateNodeAddsNewerCopiesAndRereadsTheMaster)
{
    GridDb db;
    db.ad(1, "a", "100");
    db.ad(2, "b", "200");
    db.copy(11, 1, "add", "a1");
    db.copy(21, 2, "add", "b1");
    TGridExt g;
    db.load(g);
    g.Expand(1);
    ASSERT_EQ(rowIdents(g), QList<int>({1, -11, 2}));
    ASSERT_TRUE(g.SetCurrent(1, 3));

    // The ad changes and gets two more copies; another ad's copy is not taken.
    db.sql("UPDATE specbase SET origcode = 'a-new', price = 150 WHERE id = 1");
    db.copy(12, 1, "edit", "a2");
    db.copy(13, 1, "edit", "a3");
    db.copy(22, 2, "edit", "b2");
    SqlTrace trace(db.handle());
    g.UpdateNode(2);
    ASSERT_EQ(trace.texts.size(), 2);
    EXPECT_EQ(trace.texts[0], vx::SelectLists[1][3] + " WHERE (par_id = 1) AND (main_ident > 11) ");
    EXPECT_EQ(trace.texts[1], vx::SelectLists[1][2] + " WHERE main_ident = 1");
    EXPECT_EQ(rowIdents(g), QList<int>({1, -11, -12, -13, 2}));
    EXPECT_EQ(g.Row(1)->NodeCount, 3);
    const int code = gridColOf(g, "origcode");
    EXPECT_EQ(g.Cells(code, 1), "a-new"); // the master row, not the row clicked
    EXPECT_EQ(g.Cells(gridColOf(g, "price"), 1), "150");
    EXPECT_EQ(g.Cells(code, 2), "a1");
    EXPECT_EQ(g.Cells(code, 4), "a3");
    EXPECT_EQ(g.Cells(code, 5), "b");
    EXPECT_EQ(g.Row(4)->NodeIdent, 1);
    EXPECT_EQ(g.Row(4)->StrTag, "edit");
    EXPECT_EQ(g.CurrentRow(), 5); // still ad 2

    // Nothing newer: nothing changes; a master row is no history row.
    trace.texts.clear();
    g.UpdateNode(4);
    EXPECT_EQ(trace.texts.size(), 1);
    g.UpdateNode(1);
    EXPECT_EQ(trace.texts.size(), 1);
    EXPECT_EQ(g.RowCount(), 6);

    // The last master row's copies go to the end.
    g.Expand(5);
    db.copy(23, 2, "edit", "b3");
    g.UpdateNode(6);
    EXPECT_EQ(rowIdents(g), QList<int>({1, -11, -12, -13, 2, -21, -22, -23}));
    EXPECT_EQ(g.Cells(code, 8), "b3");
}

TEST(GridModelRows, UpdateNodeStartsAfterTheLastRowShown)
{
    // A tyre ad whose older copy was stored under another tyre kind: the
    // count (with the section's divide) finds one copy, the expand both.
    GridDb db;
    db.sql("INSERT INTO basetyre (id, datein, local_param, id_s_typetyre) VALUES (1, '45000', 'add', 1)");
    db.sql("INSERT INTO basetyre_res (id, par_id, pr, dateres, id_s_typetyre) VALUES (5, 1, 'add', '45000', 2)");
    db.sql("INSERT INTO basetyre_res (id, par_id, pr, dateres, id_s_typetyre) VALUES (6, 1, 'edit', '45000', 1)");
    TGridExt g;
    vx::ConfigureHistoryGrid(g, 8);
    g.SetConnection(db.handle());
    g.SetActive(true);
    ASSERT_EQ(g.Row(1)->NodeCount, 1);
    g.Expand(1);
    ASSERT_EQ(rowIdents(g), QList<int>({1, -5, -6}));
    db.sql("INSERT INTO basetyre_res (id, par_id, pr, dateres, id_s_typetyre) VALUES (7, 1, 'edit', '45000', 1)");
    g.UpdateNode(2);
    EXPECT_EQ(rowIdents(g), QList<int>({1, -5, -6, -7})); // no copy twice
}

// The history query of one ad on its own, with the section's divide: the
// copies a master row counts and shows, as main_ident values in the query's order.
QList<int> copiesByTheHistoryQuery(GridDb& db, int section, int adId)
{
    const QString divide = vx::WhereLists[section][1];
    QString sql = vx::SelectLists[section][3] + QStringLiteral(" WHERE (par_id = %1)").arg(adId);
    if (!divide.isEmpty())
        sql += QStringLiteral(" and (") + divide + QStringLiteral(")");
    const auto copies = db.dm.DB1.select(sql);
    QList<int> out;
    for (const auto& record : copies->data)
        out << int(vx::Field(record.value(copies->columnIndex("main_ident"))).asInteger());
    return out;
}

TEST(GridModelRows, LoadCountsAndOpensAsTheHistoryQueryPerAd)
{
    // Ads with no copy, one, three inserted out of order, two whose joins find
    // nothing, two plus (tyres) one of another tyre kind; copies of an ad not
    // shown, the contacts marker row and a copy of no ad at all.
    struct Section {
        int section;
        const char* price;
        const char* town;
        const char* kind; // the tyre kind column's value, or empty
    };
    for (const Section& s : {Section {1, "price", "l_s_town", ""}, Section {8, "pricein", "id_s_town", "1"}}) {
        SCOPED_TRACE(s.section);
        GridDb db;
        const QString table = vx::SectionTables[s.section];
        const QString kindColumn = *s.kind ? QStringLiteral(", id_s_typetyre") : QString();
        auto kindValue = [&](const char* kind) { return *s.kind ? QStringLiteral(", ") + kind : QString(); };
        const int prices[] = {300, 100, 500, 200, 400}; // ads 1 to 5
        for (int id = 1; id <= 5; ++id)
            db.sql(QStringLiteral("INSERT INTO %1 (id, origcode, %2, datein, local_param%3) VALUES (%4, 'a%4', %5, '45000,5', 'add'%6)")
                       .arg(table, s.price, kindColumn)
                       .arg(id)
                       .arg(prices[id - 1])
                       .arg(kindValue(s.kind)));
        auto copy = [&](int id, const QString& parId, const QString& town, const QString& user, const char* kind) {
            db.sql(QStringLiteral("INSERT INTO %1_res (id, par_id, pr, dateres, origcode, %2, id_user%3) "
                                  "VALUES (%4, %5, 'edit', '45001,5', 'c%4', %6, '%7'%8)")
                       .arg(table, s.town, kindColumn)
                       .arg(id)
                       .arg(parId, town, user, kindValue(kind)));
        };
        copy(21, "2", "2", "1", s.kind);
        copy(33, "3", "2", "1", s.kind);
        copy(31, "3", "2", "1", s.kind);
        copy(32, "3", "2", "1", s.kind);
        copy(41, "4", "999", "nobody", s.kind);
        copy(42, "4", "NULL", "nobody", s.kind);
        copy(51, "5", "2", "1", s.kind);
        copy(53, "5", "2", "1", *s.kind ? "2" : "");
        copy(52, "5", "2", "1", s.kind);
        copy(90, "99", "2", "1", s.kind);
        copy(91, "-1", "2", "1", s.kind);
        copy(92, "NULL", "2", "1", s.kind);
        if (*s.kind)
            ASSERT_EQ(copiesByTheHistoryQuery(db, s.section, 5), QList<int>({51, 52})); // not the other kind's
        else
            ASSERT_EQ(copiesByTheHistoryQuery(db, s.section, 5), QList<int>({51, 52, 53}));

        TGridExt g;
        db.load(g, s.section);
        ASSERT_EQ(rowIdents(g), QList<int>({1, 2, 3, 4, 5}));
        for (int r = 1; r <= 5; ++r)
            EXPECT_EQ(g.Row(r)->NodeCount, copiesByTheHistoryQuery(db, s.section, r).size()) << r;
        // Open every ad with copies, then reload sorted by price, descending:
        // the open ads open again with the copies of the history query.
        for (int r = 5; r >= 1; --r)
            g.ToggleNode(r);
        g.ClickHeader(gridColOf(g, s.price), false);
        QList<int> expected;
        for (int id : {3, 5, 1, 4, 2}) {
            expected << id;
            for (int c : copiesByTheHistoryQuery(db, s.section, id))
                expected << -c;
        }
        EXPECT_EQ(rowIdents(g), expected);
        const int code = gridColOf(g, "origcode"), town = gridColOf(g, "name_town");
        for (int r = 1; r < g.RowCount(); ++r) {
            const vx::TVRow* row = g.Row(r);
            if (row->RowType == vx::rtCasual) {
                EXPECT_EQ(row->NodeCount, copiesByTheHistoryQuery(db, s.section, row->SelfIdent).size()) << r;
                EXPECT_EQ(row->NodeState, row->NodeCount > 0 ? vx::nsExpanded : vx::nsCollapsed) << r;
                EXPECT_EQ(g.Cells(code, r), QStringLiteral("a%1").arg(row->SelfIdent));
                continue;
            }
            EXPECT_EQ(g.Cells(code, r), QStringLiteral("c%1").arg(row->SelfIdent));
            EXPECT_EQ(g.Cells(town, r), row->NodeIdent == 4 ? "не указан" : "Находка") << r;
            EXPECT_EQ(row->StrTag, "edit");
        }
    }
}

TEST(GridModelRows, ManyOpenAdsAreReadInOnePass)
{
    // More open ads than one IN list takes; each ad's copies lie apart in
    // the table, among those of the other ads.
    constexpr int Ads = 1100;
    GridDb db;
    db.sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO specbase (id, origcode, price, datein, local_param) "
                          "SELECT i, 'a' || i, i, '45000,5', 'add' FROM n;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO specbase_res (id, par_id, pr, dateres, origcode) "
                          "SELECT i, %1 + 1 - i, 'edit', '45001,5', 'c' || i FROM n "
                          "UNION ALL SELECT %1 + i, i % 2 * i, 'edit', '45001,5', 'c' || (%1 + i) FROM n;")
               .arg(Ads));
    TGridExt g;
    vx::ConfigureHistoryGrid(g, 1);
    g.DefaultNodeState = vx::nsExpanded;
    g.SetConnection(db.handle());
    SqlTrace trace(db.handle());
    g.SetActive(true);
    // The ads, the counts, the copies of the open ads.
    EXPECT_EQ(trace.texts.size(), 3);
    QList<int> expected;
    for (int id = 1; id <= Ads; ++id) {
        expected << id << -(Ads + 1 - id);
        if (id % 2)
            expected << -(Ads + id);
    }
    EXPECT_EQ(vec(rowIdents(g)), vec(expected));
    const int code = gridColOf(g, "origcode");
    for (int r = 1; r < g.RowCount(); ++r) {
        if (g.Row(r)->RowType == vx::rtNode) {
            ASSERT_EQ(g.Cells(code, r), QStringLiteral("c%1").arg(g.Row(r)->SelfIdent)) << r;
        }
    }
}

TEST(GridModelRows, EveryAdShowsItsOwnTextsInALongLoad)
{
    // Values that repeat from ad to ad and values that never do, in more ads
    // than a few hundred: NULL beside an empty text, a whole number beside a
    // text of the same digits, a value-map key in another column, two days
    // and two times taken turn about.
    constexpr int Ads = 1500;
    GridDb db;
    db.sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO specbase (id, origcode, price, datein, local_param, mark) "
                          "SELECT i, CASE WHEN i % 100 = 7 THEN 'add' WHEN i % 100 = 8 THEN NULL "
                          "WHEN i % 100 = 9 THEN '' ELSE 'a' || i END, "
                          "CASE i % 4 WHEN 0 THEN 0 WHEN 1 THEN NULL WHEN 2 THEN 5 ELSE '5' END, "
                          "CASE i % 2 WHEN 0 THEN '45000,75' ELSE '45002,25' END, "
                          "CASE i % 3 WHEN 0 THEN 'add' WHEN 1 THEN 'EDIT' ELSE 'sold' END, "
                          "CASE WHEN i % 5 = 0 THEN NULL ELSE 'M' || (i % 5) END FROM n;")
               .arg(Ads));
    TGridExt g;
    db.load(g);
    ASSERT_EQ(g.RowCount(), Ads + 1);
    const int code = gridColOf(g, "origcode"), price = gridColOf(g, "price"), date = gridColOf(g, "datein"),
              action = gridColOf(g, "local_param"), mark = gridColOf(g, "mark"), ident = gridColOf(g, "main_ident");
    for (int i = 1; i <= Ads; ++i) {
        const QString codeText = i % 100 == 7 ? QStringLiteral("add")
            : i % 100 == 8 || i % 100 == 9     ? QStringLiteral("не указан")
                                               : QStringLiteral("a%1").arg(i);
        const QString priceText = i % 4 == 0 ? QStringLiteral("Торг") : i % 4 == 1 ? QStringLiteral("не указана") : QStringLiteral("5");
        const QString actionText = i % 3 == 0 ? QStringLiteral("добавлено") : i % 3 == 1 ? QStringLiteral("изменено") : QStringLiteral("sold");
        const QString markText = i % 5 == 0 ? QStringLiteral("не указана") : QStringLiteral("M%1").arg(i % 5);
        ASSERT_EQ(g.Row(i)->SelfIdent, i);
        ASSERT_EQ(g.Cells(code, i), codeText) << i;
        ASSERT_EQ(g.Cells(price, i), priceText) << i;
        ASSERT_EQ(g.Cells(action, i), actionText) << i;
        ASSERT_EQ(g.Cells(mark, i), markText) << i;
        ASSERT_EQ(g.Cells(ident, i), QString::number(i)) << i;
        ASSERT_EQ(g.Cells(date, i), i % 2 ? longDate(2023, 3, 17) : longDate(2023, 3, 15)) << i;
        ASSERT_EQ(g.SubCells(date, i), i % 2 ? QStringLiteral("06:00") : QStringLiteral("18:00")) << i;
        ASSERT_EQ(g.SubCells(code, i), QString()) << i;
    }
}

// ---- sorting ----

TEST(GridModelSort, HeaderClicksCycleTheOrder)
{
    GridDb db;
    db.ad(1, "b", "300");
    db.ad(2, "a", "100");
    db.ad(3, "a", "200");
    TGridExt g;
    db.load(g);
    const int price = gridColOf(g, "price"), code = gridColOf(g, "origcode");
    const int priceCol = g.ColumnAt(price), codeCol = g.ColumnAt(code);
    struct Step {
        int gridCol;
        bool ctrl;
        const char* order;
        QList<int> sortList;
        QList<int> rows; // empty: ties leave the order open
    };
    const Step steps[] = {
        {price, false, " ORDER BY price desc  ", {priceCol}, {1, 3, 2}},
        {price, false, " ORDER BY price asc  ", {priceCol}, {2, 3, 1}},
        {price, false, " ORDER BY main_ident", {}, {1, 2, 3}},
        {code, false, " ORDER BY origcode desc  ", {codeCol}, {}},
        {price, true, " ORDER BY origcode desc ,price desc  ", {codeCol, priceCol}, {1, 3, 2}},
        {code, true, " ORDER BY origcode asc ,price desc  ", {codeCol, priceCol}, {3, 2, 1}},
        {price, false, " ORDER BY price asc  ", {priceCol}, {2, 3, 1}}, // a plain click resets the rest
        {code, true, " ORDER BY price asc ,origcode desc  ", {priceCol, codeCol}, {2, 3, 1}},
        {price, true, " ORDER BY origcode desc  ", {codeCol}, {}},
        {price, true, " ORDER BY origcode desc ,price desc  ", {codeCol, priceCol}, {1, 3, 2}},
        {0, false, " ORDER BY origcode desc ,price desc  ", {codeCol, priceCol}, {1, 3, 2}}, // the node column does not sort
        {g.ColCount() - 1, false, " ORDER BY origcode desc ,price desc  ", {codeCol, priceCol}, {1, 3, 2}}, // nor the filler
    };
    SqlTrace trace(db.handle());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.order);
        trace.texts.clear();
        g.ClickHeader(s.gridCol, s.ctrl);
        EXPECT_EQ(g.GlobalSort(), QString::fromUtf8(s.order));
        EXPECT_EQ(vec(g.SortList()), vec(s.sortList));
        if (!s.rows.isEmpty()) {
            EXPECT_EQ(rowIdents(g), s.rows);
        }
        if (s.gridCol > 0 && s.gridCol < g.ColCount() - 1) {
            ASSERT_FALSE(trace.texts.isEmpty());
            EXPECT_EQ(trace.texts.first(), vx::SelectLists[1][2] + QString::fromUtf8(s.order));
        } else {
            EXPECT_TRUE(trace.texts.isEmpty());
        }
    }
    EXPECT_EQ(g.Column(codeCol)->SortDirection, vx::csDesc);
    EXPECT_EQ(g.Column(priceCol)->SortDirection, vx::csDesc);
    EXPECT_EQ(g.Column(g.ColumnAt(gridColOf(g, "mark")))->SortDirection, vx::csNone);
}

TEST(GridModelSort, HidingASortedColumnDropsItWithoutReloading)
{
    GridDb db;
    db.ad(1, "b", "300");
    db.ad(2, "a", "100");
    TGridExt g;
    db.load(g);
    const int price = gridColOf(g, "price"), code = gridColOf(g, "origcode");
    const int priceCol = g.ColumnAt(price);
    g.ClickHeader(code, false);
    g.ClickHeader(price, true);
    SqlTrace trace(db.handle());
    g.SetColumnVisible(priceCol, false);
    EXPECT_TRUE(trace.texts.isEmpty());
    EXPECT_EQ(vec(g.SortList()), std::vector<int>({g.ColumnAt(code)}));
    EXPECT_EQ(g.Column(priceCol)->SortDirection, vx::csNone);
    EXPECT_EQ(g.GlobalSort(), " ORDER BY origcode desc ,price desc  ");
    g.ClickHeader(code, true);
    EXPECT_EQ(g.GlobalSort(), " ORDER BY origcode asc  ");
    EXPECT_EQ(trace.texts.first(), vx::SelectLists[1][2] + " ORDER BY origcode asc  ");
}

// ---- columns ----

// A grid with the node column and four data columns A-D, all shown.
void fourColumns(TGridExt& g, int width = 50)
{
    g.SetNodeFieldEnabled(true);
    for (const char* name : {"A", "B", "C", "D"}) {
        vx::TVColumn* c = g.AddColumn();
        g.SetFieldName(c->SelfIndex, QString::fromLatin1(name).toLower());
        c->HeaderName = QString::fromLatin1(name);
        g.SetColumnWidth(c->SelfIndex, width);
        g.SetColumnVisible(c->SelfIndex, true);
    }
}

QString shownNames(const TGridExt& g)
{
    QString s;
    for (int p = 0; p < g.ColCount() - 1; ++p)
        s += g.Column(g.ColumnAt(p))->HeaderName.isEmpty() ? QStringLiteral("*") : g.Column(g.ColumnAt(p))->HeaderName;
    return s;
}

TEST(GridModelColumns, DropNextToTheTargetWithAColumnHidden)
{
    TGridExt g;
    fourColumns(g);
    g.SetColumnVisible(2, false); // B
    ASSERT_EQ(shownNames(g), "*ACD");
    g.SetSorted(true);
    // D (grid column 3) dragged over C onto A (grid column 1).
    ASSERT_TRUE(g.BeginColumnDrag(3));
    EXPECT_TRUE(g.Column(4)->BaseColumn);
    g.DragOver(2);
    EXPECT_EQ(g.Column(3)->Kind, vx::ckDest);
    g.DragOver(1);
    EXPECT_EQ(g.Column(3)->Kind, vx::ckNormal);
    EXPECT_EQ(g.Column(1)->Kind, vx::ckDest);
    EXPECT_FALSE(g.Sorted());
    ASSERT_TRUE(g.EndColumnDrag(1));
    EXPECT_EQ(shownNames(g), "*DAC");
    EXPECT_EQ(g.VisibleFields(), QStringList({"0", "4", "1", "3"}));
    EXPECT_EQ(g.Fields(), QStringList({"0", "4", "1", "2", "3"}));
    EXPECT_EQ(g.Column(1)->Kind, vx::ckNormal);
    EXPECT_FALSE(g.Column(4)->BaseColumn);

    // The layout brings back the same order on a new grid, and B, shown
    // again, comes back beside A.
    TGridExt fresh;
    fourColumns(fresh);
    fresh.SetSaveInfo(g.SaveInfo());
    EXPECT_EQ(shownNames(fresh), "*DAC");
    EXPECT_EQ(fresh.Fields(), g.Fields());
    fresh.SetColumnVisible(2, true);
    EXPECT_EQ(shownNames(fresh), "*DABC");

    // To the right: after the target.
    g.SetSorted(true);
    ASSERT_TRUE(g.BeginColumnDrag(1)); // D
    g.DragOver(3);
    ASSERT_TRUE(g.EndColumnDrag(3));
    EXPECT_EQ(shownNames(g), "*ACD");
    EXPECT_EQ(g.Fields(), QStringList({"0", "1", "2", "3", "4"}));
}

TEST(GridModelColumns, RefusedDrops)
{
    struct Case {
        const char* what;
        int origin;
        QList<int> passed;
        int dest;
        bool begins;
    };
    const Case cases[] = {
        {"from the node column", 0, {1}, 2, false},
        {"onto the node column", 1, {2, 0}, 0, true},
        {"onto the filler", 1, {2}, 5, true},
        {"without passing another column since the load", 1, {}, 2, true},
        {"from the filler", 5, {2}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGridExt g;
        fourColumns(g);
        g.SetSorted(true);
        EXPECT_EQ(g.BeginColumnDrag(c.origin), c.begins);
        for (int p : c.passed)
            g.DragOver(p);
        if (!c.passed.isEmpty() && c.passed.last() == 0) {
            EXPECT_TRUE(g.NoDestination());
        }
        EXPECT_FALSE(g.EndColumnDrag(c.dest));
        EXPECT_EQ(shownNames(g), "*ABCD");
        EXPECT_EQ(g.Fields(), QStringList({"0", "1", "2", "3", "4"}));
        for (int k = 0; k < g.RealcolCount(); ++k) {
            EXPECT_NE(g.Column(k)->Kind, vx::ckDest);
            EXPECT_FALSE(g.Column(k)->BaseColumn);
        }
    }
}

TEST(GridModelColumns, MenuSizingAndShowing)
{
    TGridExt g;
    fourColumns(g);
    g.NodeFieldWidth = 40; // taken when widths next change
    // The menu lists the data columns in Fields order, never the node column.
    QVector<vx::TGridMenuItem> items = g.ColumnMenuItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].Caption, "A");
    EXPECT_EQ(items[0].Column, 1);
    for (int k : {1, 2, 3})
        g.SetColumnVisible(k, false);
    items = g.ColumnMenuItems();
    EXPECT_FALSE(items[0].Checked);
    EXPECT_TRUE(items[3].Checked);
    EXPECT_TRUE(items[3].Enabled); // the node column is shown too
    {
        TGridExt plain;
        for (int k = 0; k < 2; ++k)
            plain.SetColumnVisible(plain.AddColumn()->SelfIndex, true);
        plain.SetColumnVisible(0, false);
        const QVector<vx::TGridMenuItem> last = plain.ColumnMenuItems();
        ASSERT_EQ(last.size(), 2);
        EXPECT_TRUE(last[0].Enabled);
        EXPECT_FALSE(last[1].Enabled); // the only column shown cannot be hidden
    }
    g.SetColumnVisible(4, false);
    g.SetColumnVisible(3, true);
    g.SetColumnVisible(1, true);
    EXPECT_EQ(shownNames(g), "*AC"); // shown in Fields order
    // Sizing: the node column springs back, a data column keeps the width.
    EXPECT_EQ(g.GridColumnWidth(0), 20);
    g.ColumnSized(0, 90);
    EXPECT_EQ(g.GridColumnWidth(0), 40);
    g.ColumnSized(2, 111);
    EXPECT_EQ(g.Column(3)->Width, 111);
    EXPECT_EQ(g.GridColumnWidth(g.ColCount() - 1), 1);
    // A hidden column keeps its width until it is shown.
    g.SetColumnWidth(4, 77);
    g.SetColumnVisible(4, true);
    EXPECT_EQ(g.GridColumnWidth(g.GridColumnOf(4)), 77);
}

TEST(GridModelColumns, NodeColumnTakesItsWidthWithTheFirstLoad)
{
    GridDb db;
    db.ad(1, "a", "100");
    db.ad(2, "b", "200");
    TGridExt g;
    vx::ConfigureHistoryGrid(g, 1);
    ASSERT_EQ(g.GridColumnWidth(0), 20); // no rows yet
    g.SetConnection(db.handle());
    int columnChanges = 0;
    QObject::connect(&g, &TGridExt::columnsChanged, [&] { ++columnChanges; });
    g.SetActive(true);
    EXPECT_EQ(columnChanges, 1);
    QList<int> widths;
    for (int p = 0; p < g.ColCount(); ++p)
        widths << g.GridColumnWidth(p);
    EXPECT_EQ(widths.first(), 40);
    // The first header click and the next loads move no column.
    g.ClickHeader(gridColOf(g, "price"), false);
    g.SetActive(true);
    for (int p = 0; p < g.ColCount(); ++p)
        EXPECT_EQ(g.GridColumnWidth(p), widths[p]) << p;
    EXPECT_EQ(columnChanges, 1);
}

TEST(GridModelColumns, SelectionSkipsTheNodeColumnAndTheFiller)
{
    GridDb db;
    db.ad(1, "a", "1");
    db.ad(2, "b", "2");
    TGridExt g;
    db.load(g);
    QList<QPair<int, int>> moves;
    g.OnCursorPosChange = [&](int n, int o) { moves << qMakePair(n, o); };
    EXPECT_FALSE(g.SetCurrent(0, 2));
    EXPECT_FALSE(g.SetCurrent(g.ColCount() - 1, 2));
    EXPECT_EQ(g.CurrentRow(), 1);
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_TRUE(g.SetCurrent(3, 2));
    EXPECT_EQ(g.CurrentRow(), 2);
    EXPECT_EQ(g.PreviousRow(), 1);
    EXPECT_EQ(moves, (QList<QPair<int, int>>{{2, 1}}));
    EXPECT_TRUE(g.SetCurrent(4, 2)); // same row: no event
    EXPECT_EQ(moves.size(), 1);
    EXPECT_FALSE(g.SetCurrent(3, 3)); // outside
}

TEST(GridModelColumns, InsertedColumnKeepsTheListsOnTheirColumns)
{
    TGridExt g;
    fourColumns(g);
    g.SetColumnVisible(2, false);
    vx::TVColumn* added = g.InsertColumn(2);
    added->HeaderName = "N";
    EXPECT_EQ(added->SelfIndex, 2);
    EXPECT_EQ(g.Column(3)->HeaderName, "B");
    EXPECT_EQ(g.Column(3)->SelfIndex, 3);
    EXPECT_EQ(shownNames(g), "*ACD");
    g.SetColumnVisible(2, true);
    EXPECT_EQ(shownNames(g), "*ANCD");
    EXPECT_EQ(g.Fields(), QStringList({"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(g.Column(99), nullptr);
}

// ---- the layout text ----

TEST(GridModelLayout, TextIsBitExact)
{
    struct Case {
        vx::TVXAlign header;
        bool visible;
        vx::TVXAlign cells;
        int width;
        const char* entry;
    };
    const Case cases[] = {
        {vx::caCenter, true, vx::caLeft, 40, "CFZ0I0O0V28H"},
        {vx::caLeft, false, vx::caRight, 111, "81Z1I1O0V6FH"},
        {vx::caRight, true, vx::caCenter, 1, "EBZ2I2O1V1H"},
        {vx::caCenter, false, vx::caCenter, 300, "C3Z3I3O0V12CH"},
        {vx::caLeft, true, vx::caLeft, 0, "8FZ4I4O2V0H"},
    };
    TGridExt g;
    QString expected;
    for (const Case& c : cases) {
        vx::TVColumn* col = g.AddColumn();
        col->HeaderAlign = c.header;
        col->ColumnAlign = c.cells;
        g.SetColumnWidth(col->SelfIndex, c.width);
        g.SetColumnVisible(col->SelfIndex, c.visible);
        expected += QString::fromLatin1(c.entry);
        if (col->SelfIndex == 0) {
            EXPECT_EQ(g.SaveInfo(), "CFZ0I0O0V28H");
        }
    }
    EXPECT_EQ(g.SaveInfo(), expected);

    // Applied to a grid of default columns, it brings everything back.
    TGridExt fresh;
    for (int k = 0; k < 5; ++k)
        fresh.SetColumnVisible(fresh.AddColumn()->SelfIndex, true);
    fresh.SetSaveInfo(expected);
    EXPECT_EQ(fresh.SaveInfo(), expected);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(fresh.Column(k)->HeaderAlign, cases[k].header);
        EXPECT_EQ(fresh.Column(k)->ColumnAlign, cases[k].cells);
        EXPECT_EQ(fresh.Column(k)->Visible, cases[k].visible);
        EXPECT_EQ(fresh.Column(k)->Width, cases[k].width);
    }
}

TEST(GridModelLayout, ShortAndGarbledTexts)
{
    struct Case {
        const char* text;
        const char* shown;        // data columns shown, in order
        QList<int> widths;        // of columns 0-4
        const char* fields;
    };
    const Case cases[] = {
        {"", "*ABCD", {20, 50, 50, 50, 50}, "01234"},
        {"CBZ0I0O0V28H", "*ABCD", {40, 50, 50, 50, 50}, "01234"},        // only the first column
        {"CBZ0I0O0V28", "*ABCD", {40, 50, 50, 50, 50}, "01234"},         // without the closing H
        {"CBZ0I0O0VzzHCFZ1I1O1V-3H", "*ABCD", {111, 111, 50, 50, 50}, "01234"}, // unreadable widths
        {"CBZ0I0O0V28HCFZ1I2O1V64HCFZ2I1O2V64H", "*BACD", {40, 100, 100, 50, 50}, "02134"},
        {"CBZ0I0O0V28HCFZ1I9O1V64H", "*ABCD", {40, 100, 50, 50, 50}, "01234"},  // no such column: order kept
        {"CBZ0I0O0V28HCFZ1I2O1V64H", "*ABCD", {40, 100, 50, 50, 50}, "01234"},  // two entries for one column
        {"CBZ0I0O0V28HC3Z1I1O0V64H", "*BCD", {40, 100, 50, 50, 50}, "01234"},   // hidden
        {"CBZ0I0O0V28HxxZ1I1O1V64H", "*BCD", {40, 100, 50, 50, 50}, "01234"},   // flags unreadable: 0, hidden
        {"HCFZ1I1O1V64H", "*ABCD", {20, 100, 50, 50, 50}, "01234"},            // an empty entry leaves its column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TGridExt g;
        fourColumns(g);
        g.SetSaveInfo(QString::fromLatin1(c.text));
        EXPECT_EQ(shownNames(g), QString::fromLatin1(c.shown));
        QList<int> widths;
        for (int k = 0; k < 5; ++k)
            widths << g.Column(k)->Width;
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(g.Fields().join(QString()), QString::fromLatin1(c.fields));
    }
}

TEST(GridModelLayout, RoundTripThroughTheSectionRow)
{
    GridDb db;
    db.ad(1, "a", "1");
    TGridExt g;
    db.load(g);
    const int debris
        = db.folder.scalar(QStringLiteral("SELECT id FROM s_debris WHERE value_ = '%1'").arg(vx::SectionCodes[1])).toInt();
    ASSERT_GT(debris, 0);
    ASSERT_EQ(g.GridSaveInfoIndex, debris);
    g.SetColumnVisible(g.ColumnAt(gridColOf(g, "mark")), false);
    g.ColumnSized(gridColOf(g, "price"), 111);
    g.SetSorted(false);
    ASSERT_TRUE(g.BeginColumnDrag(gridColOf(g, "contact")));
    g.DragOver(1);
    ASSERT_TRUE(g.EndColumnDrag(1));
    const QString layout = g.SaveInfo();
    EXPECT_TRUE(layout.startsWith("CBZ0I0O0V28H")); // the node column, sized back to 40, centred

    SqlTrace trace(db.handle());
    ASSERT_TRUE(g.SaveInfoToTable());
    EXPECT_EQ(trace.texts, QStringList({"select max(id) as MID from s_debris",
                               QStringLiteral("UPDATE s_debris SET grid_res_info = \"%1\" WHERE id = %2").arg(layout).arg(debris)}));
    EXPECT_EQ(db.folder.scalar(QStringLiteral("SELECT grid_res_info FROM s_debris WHERE id = %1").arg(debris)), layout);

    TGridExt again;
    vx::ConfigureHistoryGrid(again, 1);
    again.SetConnection(db.handle());
    trace.texts.clear();
    ASSERT_TRUE(again.LoadInfoFromTable());
    EXPECT_EQ(trace.texts.value(1), QStringLiteral("SELECT  grid_res_info FROM  s_debris WHERE id = %1").arg(debris));
    EXPECT_EQ(again.SaveInfo(), layout);
    EXPECT_EQ(again.VisibleFields(), g.VisibleFields());
    EXPECT_EQ(again.Fields(), g.Fields());
    EXPECT_EQ(again.Column(again.ColumnAt(gridColOf(again, "price")))->Width, 111);
    EXPECT_EQ(gridColOf(again, "contact"), 1);
    EXPECT_EQ(gridColOf(again, "mark"), -1);

    // A row past the table's last id is neither written nor read.
    again.GridSaveInfoIndex = 999;
    EXPECT_FALSE(again.SaveInfoToTable());
    EXPECT_FALSE(again.LoadInfoFromTable());
    // A stored text that is garbage leaves the layout readable.
    db.sql(QStringLiteral("UPDATE s_debris SET grid_res_info = 'HHH' WHERE id = %1").arg(debris));
    TGridExt third;
    vx::ConfigureHistoryGrid(third, 1);
    third.SetConnection(db.handle());
    const QString untouched = third.SaveInfo();
    third.LoadInfoFromTable();
    EXPECT_EQ(third.SaveInfo(), untouched);
}

// ---- the set-up per section ----

TEST(GridModelFactory, EverySectionLoadsAndExpands)
{
    GridDb db;
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        const QString& table = vx::SectionTables[k];
        const bool tyre = k >= 8 && k <= 10;
        const QString kind = tyre ? QString::number(k - 7) : QString();
        const int id = 100 + k;
        db.sql(tyre ? QStringLiteral("INSERT INTO %1 (id, datein, local_param, id_s_typetyre) VALUES (%2, '45000,5', 'add', %3)")
                          .arg(table).arg(id).arg(kind)
                    : QStringLiteral("INSERT INTO %1 (id, datein, local_param) VALUES (%2, '45000,5', 'add')").arg(table).arg(id));
        db.sql(tyre ? QStringLiteral("INSERT INTO %1_res (id, par_id, pr, dateres, id_s_typetyre) VALUES (%2, %3, 'edit', '45001,5', %4)")
                          .arg(table).arg(id + 100).arg(id).arg(kind)
                    : QStringLiteral("INSERT INTO %1_res (id, par_id, pr, dateres) VALUES (%2, %3, 'edit', '45001,5')")
                          .arg(table).arg(id + 100).arg(id));

        TGridExt g;
        vx::ConfigureHistoryGrid(g, k);
        const int templates = int(vx::SectionTemplates[k].size());
        ASSERT_EQ(g.RealcolCount(), templates + 1);
        EXPECT_EQ(g.Column(0)->Kind, vx::ckNode);
        EXPECT_TRUE(g.Column(0)->Visible);
        EXPECT_EQ(g.Column(0)->Width, 20);
        EXPECT_EQ(g.NodeFieldWidth, 40);
        EXPECT_EQ(g.ColCount(), templates + 2);
        EXPECT_EQ(g.MainQuery, vx::SelectLists[k][2]);
        EXPECT_EQ(g.NodeQuery, vx::SelectLists[k][3]);
        EXPECT_EQ(g.TableDivide, vx::WhereLists[k][1]);
        EXPECT_EQ(g.GlobalSort(), " ORDER BY main_ident asc");
        EXPECT_EQ(g.MainTable, table);
        EXPECT_EQ(g.ResTable, vx::ReserveTables[k]);
        EXPECT_EQ(g.GridSaveInfoTable, "s_debris");
        EXPECT_EQ(g.GridSaveInfoField, "grid_res_info");
        EXPECT_EQ(g.GridSaveInfoIndex,
            db.folder.scalar(QStringLiteral("SELECT id FROM s_debris WHERE value_ = '%1'").arg(vx::SectionCodes[k])).toInt());
        EXPECT_FALSE(g.Active());
        EXPECT_EQ(g.Connection(), nullptr);
        for (int c = 1; c <= templates; ++c) {
            const vx::TVXTColumn& t = vx::SectionTemplates[k][c - 1];
            const vx::TVColumn* col = g.Column(c);
            EXPECT_EQ(col->FieldName, t.FieldName);
            EXPECT_EQ(col->HeaderName, t.HeaderName);
            EXPECT_EQ(col->NodeFieldName, t.NodeFieldName);
            EXPECT_EQ(col->ReplaceVal, t.ReplaceVal);
            EXPECT_EQ(col->DateTimeFormat, t.DateTimeFormat);
            EXPECT_EQ(col->Kind, vx::ckNormal);
            EXPECT_EQ(col->SortDirection, vx::csNone);
            EXPECT_EQ(g.GridColumnOf(c), c);
        }

        g.SetConnection(db.handle());
        ASSERT_NO_THROW(g.SetActive(true));
        EXPECT_EQ(g.GridColumnWidth(0), 40);
        ASSERT_EQ(g.RowCount(), 2) << "only the section's own ad";
        EXPECT_EQ(g.Row(1)->SelfIdent, id);
        EXPECT_EQ(g.Row(1)->NodeCount, 1);
        ASSERT_NO_THROW(g.Expand(1));
        ASSERT_EQ(g.RowCount(), 3);
        EXPECT_EQ(g.Row(2)->SelfIdent, id + 100);
        EXPECT_EQ(g.Row(2)->StrTag, "edit");
        if (templates > 0) {
            const int action = gridColOf(g, "local_param");
            EXPECT_EQ(g.Cells(action, 1), "добавлено");
            EXPECT_EQ(g.Cells(action, 2), "изменено");
        }
    }
}

} // namespace
