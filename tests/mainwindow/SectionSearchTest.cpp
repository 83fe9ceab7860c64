// Quick search, "Очистить" and header-click sorting of the section grids,
// driven through the controls of the section pages.
#include "mainwindow/FormExSearch.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionSearch.h"
#include "mainwindow/SectionViews.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/SData2.h"
#include "sections/SectionSql.h"
#include "sections/SqlLower.h"
#include "support/ScriptedMessages.h"

#include "SectionFixture.h"
#include "ShippedSkin.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vx;

namespace {

// Reads the section's loaded rows, not the widget. The ids come in row order, so a comparison with
// an expected list checks the sorting as well as the set of ads found.
QStringList shownIds(int k)
{
    QStringList ids;
    for (const QStringList& row : SectionRows[k])
        ids << row[IdCols[k]];
    return ids;
}

// Types a text key by key, whatever its letters.
void typeText(QWidget* w, const QString& text)
{
    // Each letter goes as the text of a key event with an unknown key code, because Cyrillic
    // letters, quotes and "%" need no key of their own that way. An empty text sends nothing.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The ad-table column that a section's grid list joins the reference table on.
QString joinColumn(int k, const QString& refTable)
{
    // The three captures are the joined table's alias and the two sides of the equality. In a
    // clause such as "JOIN s_town t ON bs.town = t.id" they are "t", "bs.town" and "t.id".
    const QRegularExpression re(QString(R"(JOIN\s+%1\s+(\w+)\s+ON\s+(\S+)\s*=\s*(\S+))").arg(refTable),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(SelectLists[k][GridSelect]);
    // An empty result means that the section's list has no such join. Callers assert on it before
    // they put the name into an UPDATE, which would otherwise be malformed.
    if (!m.hasMatch())
        return QString();
    const QString a = m.captured(2), b = m.captured(3);
    // The equality may be written either way round, so the side starting with "bs." is taken and
    // these three characters are cut off: "bs.town" gives "town".
    return (a.startsWith("bs.", Qt::CaseInsensitive) ? a : b).mid(3);
}

} // namespace

// Every section: the typed text is looked for in the ad's own texts and in
// the joined names, letter case ignored in Cyrillic too (also when the ad
// keeps its text as character references); a double quote is a letter like
// any other and "%" matches any run of letters. Enter in the edit and a click
// on "Найти" both search; "Очистить" empties the edit, the search and every
// column filter.
TEST(SectionSearch, EverySectionFindsTheTypedTextAndClearBringsAllBack)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // Has to succeed before the first search: the cases below expect Cyrillic letters to match
    // whatever their case.
    ASSERT_TRUE(RegisterSqlLower(f.dm.DB1));
    // The name is stored as character references alone, so the case with the town's name can pass
    // only if the search brings references and typed letters to one form.
    f.folder.sql("insert into s_town (id, name) values (900, '&#1047;&#1077;&#1083;&#1077;&#1085;&#1086;&#1075;&#1088;&#1072;&#1076;')");
    // Ad B holds the same first word as ad A, but as character references. "КРАН" has to find both
    // forms, while the quoted name is in A alone.
    const QString refNote = StrToUnicode("Кран 50 x");
    struct Case {
        const char* typed;
        // The numbers index the ids array below, and their order is the expected row order too.
        QList<int> found; // ads A, B, C by number
    } cases[] = {
        {"КРАН", {0, 1}},
        {"кРаН \"с", {0}},
        {"\"сева\"", {0}},
        {"0%x", {0, 1}},   // "%" stands for any letters: "50%x" and "50 x"
        {"%\"", {0}},
        {"зелЕНОград", {2}}, // the town's name, kept as references
        {"zzz", {}},
        {"", {0, 1, 2}},
    };
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const QString table = SectionTables[k];
        const QString a = f.addAd(k), b = f.addAd(k), c = f.addAd(k);
        f.folder.sql(QString("update %1 set note = 'Кран \"Сева\" 50%x' where id = %2").arg(table, a));
        f.folder.sql(QString("update %1 set note = '%2' where id = %3").arg(table, refNote, b));
        const QString town = joinColumn(k, "s_town");
        // The column name differs by section and goes straight into the next UPDATE, so the test
        // stops here if the join was not recognised.
        ASSERT_FALSE(town.isEmpty());
        f.folder.sql(QString("update %1 set note = 'другое', %2 = 900 where id = %3").arg(table, town, c));
        const QString ids[] = {a, b, c};
        // ApplyFilters further down takes no section, so the current one is set before anything is
        // typed or clicked.
        CurrentSection = k;
        LoadSection(k);
        TFrmMain::SectionControls& ctl = f.main->Sections[k];
        int n = 0;
        for (const Case& s : cases) {
            SCOPED_TRACE(s.typed);
            ctl.editFind->clear();
            typeText(ctl.editFind, QString::fromUtf8(s.typed));
            // Checked before the search, so that a lost key event shows up here and not as a wrong
            // search result.
            ASSERT_EQ(ctl.editFind->text(), QString::fromUtf8(s.typed));
            // The two ways of searching alternate: cases 0, 2, 4 and 6 click the button, cases 1,
            // 3, 5 and 7 press Enter. As n starts at 0 for each section, "КРАН" is always clicked
            // and the empty text always entered.
            if (n++ % 2)
                QTest::keyClick(ctl.editFind, Qt::Key_Return);
            else
                QTest::mouseClick(ctl.find, Qt::LeftButton);
            QStringList expected;
            for (int i : s.found)
                expected << ids[i];
            EXPECT_EQ(shownIds(k), expected) << SearchWhere[k].toStdString();
            EXPECT_EQ(ctl.countLabel->text(), CountLabelText(expected.size()));
        }

        // A search, a column filter and a click on "Очистить".
        typeText(ctl.editFind, "сева");
        // The search and the filter are stacked step by step: "сева" leaves ad A alone, then the
        // filter leaves no row. Clearing therefore has to undo both to bring three ads back.
        QTest::keyClick(ctl.editFind, Qt::Key_Return);
        ASSERT_EQ(shownIds(k), QStringList{a});
        // Writing the value changes no rows by itself. ApplyFilters turns the stored values into
        // the condition and reloads the grid.
        FilterValues[k][0] = "77";
        ApplyFilters();
        ASSERT_TRUE(SectionRows[k].isEmpty());
        QTest::mouseClick(ctl.clearLbl, Qt::LeftButton);
        EXPECT_TRUE(ctl.editFind->text().isEmpty());
        EXPECT_TRUE(FilterWhere[k].isEmpty());
        for (const QString& v : FilterValues[k])
            EXPECT_TRUE(v.isEmpty());
        // Clearing does not leave the search condition blank: it becomes the one built for an
        // empty text, which still asks for a value in a searched column. All three ads have a
        // note, so all three pass it.
        EXPECT_EQ(SearchWhere[k], BuildSearchWhere(k, QString()));
        EXPECT_EQ(shownIds(k), QStringList({a, b, c}));

        // A press that leaves the label, or another button, does nothing.
        typeText(ctl.editFind, "zzz");
        // "zzz" matches no ad, so a search started by mistake would empty the grid. Three rows
        // left after the right click and after the release outside the button show that none ran.
        QTest::mouseClick(ctl.find, Qt::RightButton);
        QTest::mousePress(ctl.find, Qt::LeftButton);
        QTest::mouseRelease(ctl.find, Qt::LeftButton, {}, QPoint(-5, -5));
        EXPECT_EQ(SectionRows[k].size(), 3);
        ctl.editFind->clear();
    }
    EXPECT_FALSE(f.folder.exists("sq_log.txt")); // every search ran on the real tables
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// An empty search shows an ad for any value in a searched column, whatever
// kind it is stored as: an empty text, a whole number, an empty blob, a
// character reference.
TEST(SectionSearch, EmptySearchShowsAnAdForAnyValueInASearchedColumn)
{
    vxtest::SectionFixture f;
    ASSERT_TRUE(RegisterSqlLower(f.dm.DB1));
    for (int k : {8, 11, 13}) {
        SCOPED_TRACE(k);
        const QString table = SectionTables[k];
        // This ad gets no note. It is added first, so it must head the full list at the end and be
        // missing from the search result before that.
        const QString none = f.addAd(k);
        QStringList shown;
        // These are SQL literals and go into the UPDATE unquoted, which is how 12 is written as a
        // number and x'' as an empty blob and not as text.
        for (const char* value : {"''", "12", "x''", "'&#1044;'", "' '"}) {
            shown << f.addAd(k);
            f.folder.sql(QString("update %1 set note = %2 where id = %3").arg(table, value, shown.last()));
        }
        // Nothing was typed into the section's edit, so this runs the search for an empty text.
        SearchSection(k);
        EXPECT_EQ(shownIds(k), shown) << SearchWhere[k].toStdString();
        // With the condition removed altogether and the section loaded again, the ad without a
        // note returns. That shows it was hidden by the search condition and not missing from the
        // list.
        SearchWhere[k].clear();
        LoadSection(k);
        EXPECT_EQ(shownIds(k), QStringList{none} + shown);
    }
}

// An empty search still asks for a value in one of the searched columns.
TEST(SectionSearch, EmptySearchLeavesOutAdsWithNothingInTheSearchedColumns)
{
    vxtest::SectionFixture f;
    ASSERT_TRUE(RegisterSqlLower(f.dm.DB1));
    for (int k : {8, 11, 13}) {
        SCOPED_TRACE(k);
        // Both ads are made alike and just the first gets a note below, so the note alone decides
        // which of them the empty search shows.
        const QString a = f.addAd(k), b = f.addAd(k);
        f.folder.sql(QString("update %1 set note = 'x' where id = %2").arg(SectionTables[k], a));
        SearchSection(k);
        EXPECT_EQ(shownIds(k), QStringList{a});
        SearchWhere[k].clear();
        LoadSection(k);
        EXPECT_EQ(shownIds(k), QStringList({a, b}));
    }
}

// Clicks on the header cells: a table of click sequences, each from an
// unsorted grid, giving the sort entries, the ORDER BY text and the order of
// the rows.
TEST(SectionSearch, HeaderClicksSortByOneOrSeveralColumns)
{
    vxtest::SectionFixture f;
    // Car ads: order code (column 2) and year (column 8).
    const struct {
        // Each code occurs twice with different years, so ties are visible. By code alone the ads
        // come as 1, 3, 0, 2, equal codes falling back to the id; with the year as second key they
        // come as 3, 1, 0, 2.
        const char* origcode;
        int year;
    } cars[] = {{"b", 2001}, {"a", 2003}, {"b", 2002}, {"a", 2001}};
    QStringList car;
    for (const auto& c : cars) {
        car << f.addAd(0);
        f.folder.sql(QString("update autobase set origcode = '%1', ayear = %2 where id = %3")
                         .arg(c.origcode).arg(c.year).arg(car.last()));
    }
    // Tuning ads: their own name (column 7).
    QStringList tuning;
    // Added in an order that is neither alphabetical nor its reverse, so sorting by name
    // descending gives 1, 0, 2, which no order by id could give.
    for (const char* name : {"Диски", "Спойлер", "Бампер"}) {
        tuning << f.addAd(7);
        f.folder.sql(QString("update basetuning set name = '%1' where id = %2").arg(name, tuning.last()));
    }
    // C is the id column itself. Sorting by it puts "bs.id Asc" into the text next to the closing
    // "bs.id Asc", hence the doubled entry in one of the cases.
    const int A = 2, B = 8, C = 1;
    // Packs a sort entry: the column, the direction (0 ascending, 1 descending) and a number that
    // is 0 after a column's first click and 1 after its second. A third click removes the entry.
    const auto e = [](int col, int dir, int count) { return PackHexTriple(col, dir, count); };
    struct Click {
        int column;
        bool shift;
    };
    // After the clicks come the three things expected of them: the packed entries in order of
    // precedence, the ORDER BY text made from them, and the resulting order of the ads.
    struct Case {
        const char* name;
        int section;
        QList<Click> clicks;
        QStringList entries;
        const char* order;
        QList<int> rows; // ads by number
    };
    // A plain click normally drops the other columns but keeps the clicked one's state: after A
    // and Shift+B, a plain click on B leaves B alone, already descending. If that click is B's
    // third, B is the one dropped and the others stay. The text always closes with the id, which
    // settles ties.
    const Case cases[] = {
        {"one click", 0, {{A, false}}, {e(A, 0, 0)}, "origcode Asc, bs.id Asc", {1, 3, 0, 2}},
        {"second click", 0, {{A, false}, {A, false}}, {e(A, 1, 1)}, "origcode Desc, bs.id Asc", {0, 2, 1, 3}},
        {"third click", 0, {{A, false}, {A, false}, {A, false}}, {}, "bs.id Asc", {0, 1, 2, 3}},
        {"another column", 0, {{A, false}, {B, false}}, {e(B, 0, 0)}, "ayear Asc, bs.id Asc", {0, 3, 2, 1}},
        {"Shift adds a column", 0, {{A, false}, {B, true}}, {e(A, 0, 0), e(B, 0, 0)},
            "origcode Asc ,ayear Asc, bs.id Asc", {3, 1, 0, 2}},
        {"plain click keeps one column", 0, {{A, false}, {B, true}, {B, false}}, {e(B, 1, 1)},
            "ayear Desc, bs.id Asc", {1, 2, 0, 3}},
        {"Shift turns a column in place", 0, {{A, true}, {B, true}, {A, true}}, {e(A, 1, 1), e(B, 0, 0)},
            "origcode Desc ,ayear Asc, bs.id Asc", {0, 2, 3, 1}},
        {"Shift third click drops the column", 0, {{A, false}, {B, true}, {B, true}, {B, true}}, {e(A, 0, 0)},
            "origcode Asc, bs.id Asc", {1, 3, 0, 2}},
        {"Shift from nothing", 0, {{B, true}}, {e(B, 0, 0)}, "ayear Asc, bs.id Asc", {0, 3, 2, 1}},
        // A plain third click on one of three sorted columns leaves the other two.
        {"plain third click among several", 0, {{A, false}, {B, true}, {C, true}, {B, true}, {B, false}},
            {e(A, 0, 0), e(C, 0, 0)}, "origcode Asc ,bs.id Asc, bs.id Asc", {1, 3, 0, 2}},
        {"plain third click beside one", 0, {{A, false}, {B, true}, {B, true}, {B, false}}, {e(A, 0, 0)},
            "origcode Asc, bs.id Asc", {1, 3, 0, 2}},
        {"own name", 7, {{7, false}, {7, false}}, {e(7, 1, 1)}, "bs.name Desc, bs.id Asc", {1, 0, 2}},
        {"own id", 7, {{1, false}, {1, false}}, {e(1, 1, 1)}, "bs.id Desc, bs.id Asc", {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entries and the ORDER BY text are kept apart and both outlive a case, so both are
        // put back to the unsorted state before each click sequence.
        SortOrderLists[c.section].clear();
        Sorts[c.section].field = "bs.id Asc";
        for (const Click& click : c.clicks)
            SortSection(c.section, click.column, click.shift);
        EXPECT_EQ(SortOrderLists[c.section], c.entries);
        EXPECT_EQ(Sorts[c.section].field, QString(c.order));
        const QStringList& ads = c.section == 0 ? car : tuning;
        QStringList expected;
        for (int i : c.rows)
            expected << ads[i];
        EXPECT_EQ(shownIds(c.section), expected);
        // Whatever the sequence, sorting must leave the grid enabled, or the user could not click
        // a header again.
        EXPECT_TRUE(f.main->Sections[c.section].grid->isEnabled());
    }
}

// The section is sorted first, so that a click wrongly handled would visibly replace or turn that
// entry. The pairs go out of range on each side: columns -1 and 17 of section 0, then sections -1
// and 14.
TEST(SectionSearch, SortClickOutsideTheColumnsChangesNothing)
{
    vxtest::SectionFixture f;
    SortOrderLists[0] = {PackHexTriple(2, 0, 0)};
    Sorts[0].field = "origcode Asc, bs.id Asc";
    for (auto [k, col] : {std::pair{0, -1}, {0, 17}, {-1, 2}, {14, 2}})
        SortSection(k, col, false);
    EXPECT_EQ(SortOrderLists[0], QStringList{PackHexTriple(2, 0, 0)});
    EXPECT_EQ(Sorts[0].field, "origcode Asc, bs.id Asc");
    // The sort state is global, so it is put back to unsorted for the tests that follow.
    SortOrderLists[0].clear();
    Sorts[0].field = "bs.id Asc";
}

namespace {

// The extended search's field controls of every kind, wherever they are.
QList<QWidget*> fieldControls()
{
    // Fields are recognised by the prefix of their object name: lbl for a caption, edt for an
    // edit, cmb for a combo box. The search covers the whole window, so a field left outside the
    // panel is found too.
    QList<QWidget*> out;
    for (QWidget* w : FrmExSearch->findChildren<QWidget*>())
        if (QRegularExpression("^(lbl|edt|cmb)").match(w->objectName()).hasMatch())
            out << w;
    return out;
}

// Picks an entry of a combo box with the arrow keys.
void choose(QComboBox* combo, const QString& text)
{
    // findText compares the whole text with its letter case, and gives -1 when the entry is
    // missing. The assertion then leaves this function only; the caller carries on, with a failure
    // recorded.
    const int target = combo->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    // The limit ends the loop if the arrow keys stop moving the selection, for example in a
    // disabled combo box. The check after it reports that case.
    for (int guard = 0; combo->currentIndex() != target && guard < 1000; ++guard)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentIndex(), target);
}

// Finds a field in the panel by type and name. A missing one is recorded as a failure and returned
// as null; an ASSERT cannot be used here because the function returns a value.
template <class T>
T* field(const char* name)
{
    T* w = FrmExSearch->spSkinPanel1->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

// Every section's window, opened by its "Расширенный поиск" label: one label
// and one field per column with a filter, in column order, each field right
// of its label and stretched to the panel's right margin; the buttons along
// the bottom below the divider; the fields freed when the window closes.
TEST(ExSearch, EverySectionShowsAFieldPerFilterableColumn)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    ASSERT_NE(FrmExSearch.get(), nullptr);
    EXPECT_EQ(FrmExSearch->objectName(), "FrmExSearch");
    EXPECT_EQ(FrmExSearch->windowTitle(), "Расширенный поиск");
    // Set by the runner and reset to -1 before each click, so a label that opens no window is
    // noticed.
    int shown = -1;
    // The runner takes the place of the modal loop: it is called with the window already filled,
    // checks it, presses the close button and hands back the dialog's result.
    setModalRunner([&](QWidget* w) -> int {
        EXPECT_EQ(w, FrmExSearch.get());
        const int k = CurrentSection;
        shown = FrmExSearch->Tag;
        EXPECT_EQ(FrmExSearch->width(), 279);
        // The height counts all the captions of the section, including columns that have no filter
        // and so no field. The fields may therefore end well above the bottom of the panel.
        EXPECT_EQ(FrmExSearch->height(), ColumnCaptions[k].size() * 25 + 110);
        QWidget* panel = FrmExSearch->spSkinPanel1;
        EXPECT_EQ(panel->geometry().left(), 0);
        EXPECT_EQ(panel->width(), 279);
        // Counts the fields found so far, while i counts columns. Columns without a filter leave
        // no gap: the third field has r = 2, so its label is at y = 60 and its control at y = 57.
        int r = 0;
        for (int i = 0; i < ColumnCaptions[k].size(); ++i) {
            const RConvert& d = ColumnConverts[k][i];
            SCOPED_TRACE(d.DestField.toStdString());
            const QString name = d.DestField;
            if (d.TypeOfField == FilterKind::None) {
                EXPECT_EQ(panel->findChild<QWidget*>("lbl" + name), nullptr);
                continue;
            }
            auto* label = panel->findChild<QLabel*>("lbl" + name);
            // An ASSERT would not compile in a lambda that returns a value, so the failure is
            // added by hand and the column skipped. As r is not advanced then, position failures
            // may follow for later columns.
            if (!label) {
                ADD_FAILURE() << "no label";
                continue;
            }
            EXPECT_EQ(label->text(), ColumnCaptions[k][i].trimmed());
            EXPECT_EQ(label->geometry(), QRect(20, r * 25 + 10, label->sizeHint().width(), 20));
            // An edit filter must have a line edit and any other filter a combo box; looking up by
            // type as well as by name catches the wrong kind of control.
            QWidget* control = d.TypeOfField == FilterKind::Edit ? static_cast<QWidget*>(panel->findChild<QLineEdit*>("edt" + name))
                                                                 : panel->findChild<QComboBox*>("cmb" + name);
            if (!control) {
                ADD_FAILURE() << "no field";
                continue;
            }
            EXPECT_EQ(control->y(), label->y() - 3);
            EXPECT_EQ(control->height(), 20);
            // QRect's right() is the last pixel inside, hence the + 1: with a panel of 279 and a
            // margin of 20 the field ends at 259.
            EXPECT_EQ(control->geometry().right() + 1, panel->width() - 20);
            EXPECT_GT(control->x(), label->geometry().right()); // the caption stays readable
            EXPECT_LE(control->geometry().bottom(), panel->height());
            if (auto* combo = qobject_cast<QComboBox*>(control)) {
                // The combo box must offer the same list as ColumnFilterItems, with the "any"
                // entry first and selected, since no filter is set. More than one entry is needed
                // for the field to be of use.
                const ColumnFilterList items = ColumnFilterItems(k, i);
                QStringList texts;
                for (int j = 0; j < combo->count(); ++j)
                    texts << combo->itemText(j);
                EXPECT_EQ(texts, items.shown);
                EXPECT_EQ(texts.value(0), d.NullValue);
                EXPECT_GT(texts.size(), 1);
                EXPECT_EQ(combo->currentIndex(), 0);
            } else {
                EXPECT_TRUE(static_cast<QLineEdit*>(control)->text().isEmpty());
            }
            ++r;
        }
        // One label and one field for each filterable column, and nothing else: fields left over
        // from the section shown before would raise the count.
        EXPECT_EQ(fieldControls().size(), 2 * r);
        const QFrame* divider = FrmExSearch->Divider;
        EXPECT_LE(panel->geometry().bottom(), divider->y());
        // Holds the right edge of the previous button. Each button must start beyond it, which
        // proves both the order from left to right and that none overlap.
        int left = -1;
        const std::pair<QPushButton*, const char*> buttons[] = {{FrmExSearch->spSkinButton1, "Очистить"},
            {FrmExSearch->Src_btn, "Найти"}, {FrmExSearch->spSkinButton2, "Закрыть"}};
        for (const auto& [b, caption] : buttons) {
            EXPECT_EQ(b->text(), QString::fromUtf8(caption));
            EXPECT_EQ(b->size(), QSize(75, 20));
            EXPECT_GT(b->y(), divider->geometry().bottom());
            EXPECT_LE(b->geometry().bottom(), FrmExSearch->height());
            EXPECT_GT(b->x(), left);
            left = b->geometry().right();
        }
        EXPECT_LE(left, 279);
        QTest::mouseClick(FrmExSearch->spSkinButton2, Qt::LeftButton);
        return static_cast<QDialog*>(w)->result();
    });
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        CurrentSection = k;
        shown = -1;
        QTest::mouseClick(f.main->Sections[k].findEx, Qt::LeftButton);
        EXPECT_EQ(shown, k);
        // The fields must be gone as soon as the click returns, because the next section fills the
        // same window and may use the same field names.
        EXPECT_TRUE(fieldControls().isEmpty());
        EXPECT_TRUE(FilterWhere[k].isEmpty());
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The height follows the section shown whenever the volume changes: 16
// captions (cars) give 510 pixels.
TEST(ExSearch, HeightFollowsTheSectionShown)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    f.main->SetupCategories();
    LoadAllSections("1");
    // Button numbers are not section numbers: button 4 turns to section 7, and entry 2 of the
    // combo box further down to section 4. The height goes from 435 to 510 and then to 335, so it
    // is seen to grow and to shrink.
    f.main->SectionButtons[4]->click(); // tuning
    ASSERT_EQ(CurrentSection, 7);
    EXPECT_EQ(FrmExSearch->height(), 13 * 25 + 110);
    f.main->SectionButtons[0]->click();
    ASSERT_EQ(CurrentSection, 0);
    EXPECT_EQ(FrmExSearch->height(), 510);
    f.main->MainBox->setCurrentIndex(2); // half-cuts
    // The handler is called directly after the index is set, in place of the user closing the
    // drop-down list.
    f.main->MainBoxCloseUp();
    ASSERT_EQ(CurrentSection, 4);
    EXPECT_EQ(FrmExSearch->height(), 9 * 25 + 110);
}

// What the window stores in FilterValues for what the user does, and the ads
// the grid then shows.
TEST(ExSearch, FieldsBecomeTheColumnFilters)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    ASSERT_TRUE(RegisterSqlLower(f.dm.DB1));
    const QString elka = StrToUnicode("Ёлка"); // a maker kept as character references
    f.folder.sql(QString("insert into s_firms (id, name) values (900, '%1')").arg(elka));
    // Taken from the section's own list query, so the makers are set in the very column the grid
    // joins on.
    const QString firmColumn = joinColumn(0, "s_firms");
    ASSERT_FALSE(firmColumn.isEmpty());
    // The three ads differ so that each filter picks its own set: "ab" finds 0 and 1 in either
    // letter case, sold finds 0, "without photos" finds 1 and "with photos" finds 0 and 2.
    const struct {
        const char* origcode;
        int firm;
        const char* saled;
        const char* photo;
    } carAds[] = {{"AB-1", 900, "1", "p.jpg"}, {"ab-2", 1, "0", ""}, {"CD", 2, "0", "q.jpg"}};
    QStringList cars;
    for (const auto& a : carAds) {
        cars << f.addAd(0);
        // Each arg call fills the lowest numbers still open: the first takes %1 and %2, the number
        // takes %3 and the last takes %4 to %6. Reordering the calls would put values into the
        // wrong columns.
        f.folder.sql(QString("update autobase set origcode = '%1', %2 = %3, saled = '%4', photo = '%5' where id = %6")
                         .arg(a.origcode, firmColumn).arg(a.firm).arg(a.saled, a.photo, cars.last()));
    }
    QStringList tyres;
    for (const char* v : {"1", "0"}) {
        tyres << f.addAd(8);
        f.folder.sql(QString("update basetyre set compl = '%1', use_ = '%1' where id = %2").arg(v, tyres.last()));
    }

    using Values = std::map<int, QString>;
    // The preset is stored before the window opens; act works the window and has to close it. What
    // is listed in stored is the whole expectation: a column not named there must end up empty.
    struct Case {
        const char* name;
        int section;
        Values preset;
        std::function<void()> act; // in the shown window
        Values stored;
        QList<int> rows;
        int result;
    };
    const auto click = [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); };
    const Case cases[] = {
        {"typed text", 0, {}, [&] {
             QTest::keyClicks(field<QLineEdit>("edtorigcode"), "ab");
             click(FrmExSearch->Src_btn);
         }, {{2, "ab"}}, {0, 1}, QDialog::Accepted},
        {"sold", 0, {}, [&] {
             choose(field<QComboBox>("cmbsaled"), "Продано");
             click(FrmExSearch->Src_btn);
         }, {{12, "1"}}, {0}, QDialog::Accepted},
        {"without photos", 0, {}, [&] {
             choose(field<QComboBox>("cmbphoto"), "Нет");
             click(FrmExSearch->Src_btn);
         }, {{13, "Нет"}}, {1}, QDialog::Accepted},
        {"with photos", 0, {}, [&] {
             choose(field<QComboBox>("cmbphoto"), "Есть");
             click(FrmExSearch->Src_btn);
         }, {{13, "Есть"}}, {0, 2}, QDialog::Accepted},
        {"maker kept as references", 0, {}, [&] {
             // Picked by its decoded name but stored as the table keeps it, with the references,
             // so that the filter can match the database value.
             choose(field<QComboBox>("cmbname_firms"), "Ёлка");
             click(FrmExSearch->Src_btn);
         }, {{3, elka}}, {0}, QDialog::Accepted},
        {"plain maker", 0, {}, [&] {
             choose(field<QComboBox>("cmbname_firms"), "NISSAN");
             click(FrmExSearch->Src_btn);
         }, {{3, "NISSAN"}}, {2}, QDialog::Accepted},
        {"the any entry clears", 0, {{12, "1"}, {3, elka}}, [&] {
             // The stored values must be translated back into entries when the window opens: "1"
             // into the sold entry, and the references into the readable name.
             EXPECT_EQ(field<QComboBox>("cmbsaled")->currentText(), "Продано");
             EXPECT_EQ(field<QComboBox>("cmbname_firms")->currentText(), "Ёлка");
             choose(field<QComboBox>("cmbsaled"), "любое");
             click(FrmExSearch->Src_btn);
         }, {{3, elka}}, {0}, QDialog::Accepted},
        {"an emptied edit clears", 0, {{2, "ab"}}, [&] {
             QLineEdit* e = field<QLineEdit>("edtorigcode");
             EXPECT_EQ(e->text(), "ab");
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(e, Qt::Key_Backspace);
             ASSERT_TRUE(e->text().isEmpty());
             click(FrmExSearch->Src_btn);
         }, {}, {0, 1, 2}, QDialog::Accepted},
        {"clear then find", 0, {{2, "ab"}, {12, "1"}, {13, "Есть"}}, [&] {
             // The window's clear button empties the fields and leaves the window open. The
             // filters themselves change with the click on "Найти" that follows.
             click(FrmExSearch->spSkinButton1);
             EXPECT_TRUE(field<QLineEdit>("edtorigcode")->text().isEmpty());
             EXPECT_EQ(field<QComboBox>("cmbsaled")->currentIndex(), 0);
             click(FrmExSearch->Src_btn);
         }, {}, {0, 1, 2}, QDialog::Accepted},
        {"clear then close", 0, {{2, "ab"}, {12, "1"}}, [&] {
             // Clearing and then closing without a search must keep the old filters: the fields
             // are just a draft until "Найти" is pressed.
             click(FrmExSearch->spSkinButton1);
             click(FrmExSearch->spSkinButton2);
         }, {{2, "ab"}, {12, "1"}}, {0}, QDialog::Rejected},
        {"Enter on the window", 0, {}, [&] {
             // The key goes to the window itself and not to a field, and there Enter acts as
             // "Найти".
             QTest::keyClicks(field<QLineEdit>("edtorigcode"), "cd");
             QTest::keyClick(FrmExSearch, Qt::Key_Return);
         }, {{2, "cd"}}, {2}, QDialog::Accepted},
        {"Enter and Escape in a field stay there", 0, {}, [&] {
             // Closing the window frees its fields. These pointers turn null in that case and do
             // not dangle, should one of the keys close it after all.
             const QPointer<QLineEdit> e = field<QLineEdit>("edtorigcode");
             const QPointer<QComboBox> saled = field<QComboBox>("cmbsaled");
             QTest::keyClicks(e, "cd");
             for (Qt::Key key : {Qt::Key_Enter, Qt::Key_Return, Qt::Key_Escape}) {
                 QTest::keyClick(e, key);
                 ASSERT_TRUE(FrmExSearch->isVisible()) << key;
                 QTest::keyClick(saled, key);
                 ASSERT_TRUE(FrmExSearch->isVisible()) << key;
             }
             EXPECT_EQ(e->text(), "cd");
             EXPECT_EQ(saled->currentIndex(), 0);
             click(FrmExSearch->Src_btn);
         }, {{2, "cd"}}, {2}, QDialog::Accepted},
        {"Enter on a focused button presses that button", 0, {{2, "ab"}}, [&] {
             // The typed "cd" must be thrown away: with the close button focused, Enter presses
             // that one and not "Найти", so the old "ab" filter stays.
             QTest::keyClicks(field<QLineEdit>("edtorigcode"), "cd");
             FrmExSearch->spSkinButton2->setFocus();
             QTest::keyClick(FrmExSearch->spSkinButton2, Qt::Key_Return);
         }, {{2, "ab"}}, {0, 1}, QDialog::Rejected},
        {"Escape", 0, {{12, "0"}}, [&] {
             QTest::keyClicks(field<QLineEdit>("edtorigcode"), "cd");
             QTest::keyClick(FrmExSearch, Qt::Key_Escape);
         }, {{12, "0"}}, {1, 2}, QDialog::Rejected},
        {"pieces", 8, {}, [&] {
             choose(field<QComboBox>("cmbcompl"), "Разнопарка");
             click(FrmExSearch->Src_btn);
         }, {{9, "1"}}, {0}, QDialog::Accepted},
        {"condition", 8, {{8, "1"}}, [&] {
             EXPECT_EQ(field<QComboBox>("cmbuse_")->currentText(), "Б/у");
             choose(field<QComboBox>("cmbuse_"), "Новая");
             click(FrmExSearch->Src_btn);
         }, {{8, "0"}}, {1}, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int k = c.section;
        CurrentSection = k;
        ResetFilterState();
        for (const auto& [col, v] : c.preset)
            FilterValues[k][col] = v;
        // Builds the condition and loads the rows for the preset. Where the window is closed
        // without a search, these are the rows the grid must still show afterwards.
        ApplyFilters();
        int result = -1;
        setModalRunner([&](QWidget* w) {
            // The runner has to show the window itself, as no modal loop does it here; otherwise
            // the visibility checks in the cases and after them would mean nothing.
            w->show();
            c.act();
            EXPECT_FALSE(w->isVisible());
            return result = static_cast<QDialog*>(w)->result();
        });
        QTest::mouseClick(f.main->Sections[k].findEx, Qt::LeftButton);
        EXPECT_EQ(result, c.result);
        // Starts with an empty value for each column, so the comparison also catches a filter
        // stored in a column the case never touched.
        QStringList expected(FilterValues[k].size(), QString());
        for (const auto& [col, v] : c.stored)
            expected[col] = v;
        EXPECT_EQ(FilterValues[k], expected);
        const QStringList& ads = k == 0 ? cars : tyres;
        QStringList rows;
        for (int i : c.rows)
            rows << ads[i];
        EXPECT_EQ(shownIds(k), rows) << FilterWhere[k].toStdString();
        EXPECT_TRUE(fieldControls().isEmpty());
    }
    // The filter values are global, so the last case's preset would otherwise stay in force.
    ResetFilterState();
    EXPECT_FALSE(f.folder.exists("sq_log.txt"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The pick list of a list filter, shared by the in-grid combo and the
// extended search: the "any" entry first, names decoded for display but
// stored as the table keeps them.
TEST(ExSearch, ListFilterItemsAndTheirStoredValues)
{
    vxtest::SectionFixture f;
    const QString elka = StrToUnicode("Ёлка");
    // The town table is emptied first, so the expected list can name its whole contents: one plain
    // name and one kept as references.
    f.folder.sql(QString("delete from s_town; insert into s_town (id, name) values (1, 'Находка'), (2, '%1')").arg(elka));
    struct Case {
        const char* name;
        int section, column;
        QStringList shown, stored;
    };
    const Case cases[] = {
        {"reference table", 0, 9, {"любое", "Находка", "Ёлка"}, {"", "Находка", elka}},
        {"sold", 0, 12, {"любое", "Продано", "Не продано"}, {"", "1", "0"}},
        {"photo", 0, 13, {"-", "Нет", "Есть"}, {"", "Нет", "Есть"}},
        // Values stored trimmed: the completeness dash is looked for as "-".
        {"pieces", 8, 9, {"любое", "-", "Разнопарка", "2", "3", "4", "5"}, {"", "-", "1", "2", "3", "4", "5"}},
        {"text column", 0, 2, {}, {}},
        {"no filter", 0, 10, {}, {}},
        {"outside", 0, 40, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColumnFilterList l = ColumnFilterItems(c.section, c.column);
        EXPECT_EQ(l.shown, c.shown);
        EXPECT_EQ(l.stored, c.stored);
        // The two conversions must be each other's inverse: for the sold column, item 2 gives "0"
        // and "0" leads back to item 2. The "any" entry at 0 pairs with the empty value.
        for (int i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(FilterValueOfItem(l, i), c.stored[i]);
            EXPECT_EQ(ItemOfFilterValue(l, c.stored[i]), i);
        }
        // A position before the first or after the last item gives an empty value, the same as
        // "any". A combo box with nothing selected has position -1.
        EXPECT_EQ(FilterValueOfItem(l, -1), QString());
        EXPECT_EQ(FilterValueOfItem(l, c.stored.size()), QString());
    }
    const ColumnFilterList towns = ColumnFilterItems(0, 9);
    EXPECT_EQ(ItemOfFilterValue(towns, "Ёлка"), -1);     // the shown form is not what is stored
    EXPECT_EQ(ItemOfFilterValue(towns, "НАХОДКА"), -1);  // names compare exactly
    // Unlike the town names, the photo values are matched without regard to letter case, so "есть"
    // finds the third entry.
    EXPECT_EQ(ItemOfFilterValue(ColumnFilterItems(0, 13), "есть"), 2);
}

// A list filter over a value list of conditions is not offered in the window
// and keeps its value there.
TEST(ExSearch, LikeListColumnKeepsItsValue)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // A reference into the column table, so the change is seen by the window and by the filter
    // code alike. It has to be made before the window builds its fields.
    RConvert& d = ColumnConverts[8][7];
    d.SrcTable = "LikeArray";
    d.Srcfield = "0";
    CurrentSection = 8;
    ResetFilterState();
    // The value is itself a finished condition and not a text to look for, which is why the filter
    // condition checked at the end equals it unchanged.
    const QString lorry = LikeListToPattern("грузовая", 0);
    FilterValues[8][7] = lorry;
    setModalRunner([&](QWidget* w) {
        auto* combo = field<QComboBox>("cmbname_cat");
        // The combo box is there but has no entries, so nothing is selected in it. "Найти" must
        // then skip the column and not overwrite its value with an empty one.
        EXPECT_EQ(combo->count(), 0);
        QTest::mouseClick(FrmExSearch->Src_btn, Qt::LeftButton);
        return static_cast<QDialog*>(w)->result();
    });
    ShowExSearch(8);
    EXPECT_EQ(FilterValues[8][7], lorry);
    EXPECT_EQ(FilterWhere[8], lorry);
}

// Pictures of the window for sections 0 and 4 (VX_SHOT_DIR), in the default
// style and with the shipped skin.
TEST(ExSearch, Painted)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    // Created at the first name ending in "skin" and kept to the end of the test. The plain
    // pictures therefore have to come before the skinned ones in the list.
    std::unique_ptr<vxtest::ShippedSkin> skin;
    for (const QString name : {"0", "4", "0_skin", "4_skin"}) {
        SCOPED_TRACE(name.toStdString());
        const int k = name.left(1).toInt();
        if (name.endsWith("skin") && !skin)
            skin = std::make_unique<vxtest::ShippedSkin>();
        CurrentSection = k;
        QImage shot;
        setModalRunner([&](QWidget* w) {
            w->show();
            // Grabbed inside the runner, while the window still has its fields: they are freed
            // once it closes.
            shot = w->grab().toImage();
            for (QWidget* c : fieldControls())
                EXPECT_TRUE(w->rect().contains(c->mapTo(w, c->rect().bottomRight()))) << c->objectName().toStdString();
            QTest::mouseClick(FrmExSearch->spSkinButton2, Qt::LeftButton);
            return 0;
        });
        ShowExSearch(k);
        ASSERT_FALSE(shot.isNull());
        // A grabbed image is measured in device pixels: a window of 279 by 510 gives 558 by 1020
        // at a ratio of 2.
        EXPECT_EQ(shot.size(), QSize(279, ColumnCaptions[k].size() * 25 + 110) * shot.devicePixelRatio());
        // The files are written only when the variable names a folder; the checks on size and on
        // the fields' places run either way.
        if (!qEnvironmentVariable("VX_SHOT_DIR").isEmpty()) {
            QDir().mkpath(qEnvironmentVariable("VX_SHOT_DIR"));
            shot.save(QDir(qEnvironmentVariable("VX_SHOT_DIR")).filePath(QString("ex_search_%1.png").arg(name)));
        }
    }
}

// Every filterable column of every section, through the window: the field set
// to what the grid shows for an ad stores a filter value that finds that ad
// and leaves out an ad of other values.
TEST(ExSearch, EveryFieldOfEverySectionFindsWhatTheGridShows)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    ASSERT_TRUE(RegisterSqlLower(f.dm.DB1));
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const std::array<QString, 2> ids = f.addDistinctAds(k);
        CurrentSection = k;
        ResetFilterState();
        ApplyFilters();
        ASSERT_EQ(SectionRows[k].size(), 2);
        // The row is found by id, as the order of the two ads is not taken for granted. It is
        // copied because each search below loads the section's rows anew.
        const QStringList rowA = SectionRows[k][0][IdCols[k]] == ids[0] ? SectionRows[k][0] : SectionRows[k][1];

        for (int c = 0; c < ColumnCaptions[k].size(); ++c) {
            const RConvert& d = ColumnConverts[k][c];
            if (d.TypeOfField == FilterKind::None)
                continue;
            SCOPED_TRACE(d.DestField.toStdString());
            const QString key = d.SrcTable.toUpper();
            // Most fields take the cell's value as it is. Two kinds of list offer other texts than
            // the row holds, so for them the value is first turned into the list's entry, or the
            // entry would not be found in the combo box.
            QString chosen = rowA[c];
            if (key == "NTCBARRAY")
                chosen = NTCBRealToList(rowA[c], d.Srcfield.toInt());
            else if (key == "YESNOARRAY")
                chosen = YesNoValueLists[0][0].YesValues;
            ASSERT_FALSE(chosen.isEmpty());
            setModalRunner([&](QWidget* w) {
                // Typed letter by letter through typeText, since the ad's value may hold Cyrillic
                // letters.
                if (d.TypeOfField == FilterKind::Edit)
                    typeText(field<QLineEdit>(("edt" + d.DestField).toUtf8().constData()), chosen);
                else
                    choose(field<QComboBox>(("cmb" + d.DestField).toUtf8().constData()), chosen);
                QTest::mouseClick(FrmExSearch->Src_btn, Qt::LeftButton);
                return static_cast<QDialog*>(w)->result();
            });
            ShowExSearch(k);
            EXPECT_FALSE(FilterValues[k][c].isEmpty());
            // Both ads were loaded at the start, so one row left means that the filter found the
            // first ad and also shut out the second.
            EXPECT_EQ(shownIds(k), QStringList{ids[0]}) << FilterWhere[k].toStdString();
            // Each column is tried alone: a filter left from the column before could hide the
            // second ad and mask one that does not work.
            ResetFilterState();
        }
        ApplyFilters();
    }
    EXPECT_FALSE(f.folder.exists("sq_log.txt"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}
