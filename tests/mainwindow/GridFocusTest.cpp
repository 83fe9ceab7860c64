// Where the keyboard focus goes from a section grid: Tab and Shift+Tab leave
// it for the next and the previous control, and a sort by a header click
// leaves it in the grid.
#include "GridMouseFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vx;

namespace {

constexpr int Volume = 6;

void activate(vxtest::GridMouseFixture& f)
{
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
}

// A click on an ad's cell: the grid takes the focus.
void focusCell(vxtest::GridMouseFixture& f, int row, int column)
{
    QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, f.grid()->cellRect(row, column).center());
    ASSERT_TRUE(f.grid()->hasFocus());
    ASSERT_EQ(f.grid()->currentRow(), row);
    ASSERT_EQ(f.grid()->currentColumn(), column);
}

QString nameOf(const QWidget* w) { return w ? w->objectName() : QStringLiteral("(none)"); }

} // namespace

// Tab goes to the next control and Shift+Tab to the previous one; neither
// moves the current cell, and the opposite key brings the focus back.
TEST(GridFocus, TabAndShiftTabLeaveTheGrid)
{
    vxtest::GridMouseFixture f;
    activate(f);
    focusCell(f, 1, 3);
    QTest::keyClick(f.grid(), Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, f.grid()) << nameOf(next).toStdString();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->window(), f.main.get());
    EXPECT_EQ(f.grid()->currentRow(), 1);
    EXPECT_EQ(f.grid()->currentColumn(), 3);
    QTest::keyClick(next, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(f.grid()->hasFocus()) << nameOf(QApplication::focusWidget()).toStdString();

    QTest::keyClick(f.grid(), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* previous = QApplication::focusWidget();
    EXPECT_NE(previous, f.grid()) << nameOf(previous).toStdString();
    EXPECT_NE(previous, next);
    EXPECT_EQ(f.grid()->currentRow(), 1);
    EXPECT_EQ(f.grid()->currentColumn(), 3);
    ASSERT_TRUE(previous);
    QTest::keyClick(previous, Qt::Key_Tab);
    EXPECT_TRUE(f.grid()->hasFocus()) << nameOf(QApplication::focusWidget()).toStdString();
}

// A header click sorts with the grid disabled for the while; the focus is in
// the grid afterwards, so that Space presses no section button.
TEST(GridFocus, SortLeavesTheFocusInTheGrid)
{
    vxtest::GridMouseFixture f;
    activate(f);
    focusCell(f, 0, 3);
    std::vector<std::unique_ptr<QSignalSpy>> pressed;
    for (QPushButton* b : std::as_const(f.main->SectionButtons))
        pressed.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
    for (const char* order : {"ACB", "BAC"}) { // volume ascending, then descending
        SCOPED_TRACE(order);
        f.clickHeader(f.sortPoint(Volume));
        EXPECT_EQ(f.shownOrder(), order);
        EXPECT_TRUE(f.grid()->hasFocus()) << nameOf(QApplication::focusWidget()).toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        for (const auto& spy : pressed)
            EXPECT_EQ(spy->count(), 0);
        EXPECT_EQ(CurrentSection, 0);
    }
}

// A click on a header after the focus went elsewhere brings it to the grid,
// as a click on the grid does.
TEST(GridFocus, SortBringsTheFocusToTheGrid)
{
    vxtest::GridMouseFixture f;
    activate(f);
    f.main->Sections[0].editFind->setFocus();
    ASSERT_TRUE(f.main->Sections[0].editFind->hasFocus());
    f.clickHeader(f.sortPoint(Volume));
    EXPECT_EQ(f.shownOrder(), "ACB");
    EXPECT_TRUE(f.grid()->hasFocus()) << nameOf(QApplication::focusWidget()).toStdString();
}
