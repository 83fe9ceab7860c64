#pragma once
// A shown main window whose section grids take real mouse events: three car
// ads A, B, C (ids ascending) that differ in volume and year, every data
// column 60 pixels wide, no sort, no filter and no filter editor.
#include "mainwindow/ColumnFilterEditor.h"
#include "mainwindow/GridState.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionHeader.h"
#include "mainwindow/SectionViews.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"

#include "SectionFixture.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include "support/QtPrinters.h"


namespace vxtest {

class GridMouseFixture : public SectionFixture {
public:
    GridMouseFixture()
    {
        vx::ResetGridState();
        vx::Sorts = {};
        vx::SortOrderLists = {};
        const char* ads[][2] = {{"16", "2005"}, {"20", "2001"}, {"16", "2010"}};
        for (const auto& ad : ads) {
            const QString id = addAd(0);
            folder.sql(QString("update autobase set volume = %1, ayear = %2 where id = %3").arg(ad[0], ad[1], id));
            ids << id;
        }
        vx::LoadAllSections("1");
        vx::CurrentSection = 0;
        main->PageControl->setCurrentIndex(0);
        for (int k = 0; k < vx::SectionCount; ++k)
            for (int c = 0; c + 1 < grid(k)->columnCount(); ++c)
                grid(k)->setColumnWidth(c, 60);
        // Shown without the start-up of a first show: the sections are built.
        main->installEventFilter(&m_noStartUp);
        main->resize(1200, 600);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            ADD_FAILURE() << "the main window is not shown";
    }
    ~GridMouseFixture()
    {
        vx::CloseColumnFilter();
        vx::ResetGridState();
        vx::Sorts = {};
        vx::SortOrderLists = {};
        vx::ResetFilterState();
    }

    vx::TSectionGrid* grid(int k = 0) const { return main->SectionGrids[k]; }
    vx::TSectionHeader* header(int k = 0) const { return qobject_cast<vx::TSectionHeader*>(grid(k)->horizontalHeader()); }
    QWidget* headerArea(int k = 0) const { return grid(k)->horizontalHeader()->viewport(); }
    int middle(int k = 0) const { return grid(k)->horizontalHeader()->height() / 2; }
    // Points of a header cell.
    QPoint markPoint(int column, int k = 0) const { return {header(k)->cellRight(column) - 10, middle(k)}; }
    QPoint sortPoint(int column, int k = 0) const { return {header(k)->cellLeft(column) + 10, middle(k)}; }
    // A press and release with the left button on the header.
    void clickHeader(QPoint at, Qt::KeyboardModifiers modifiers = {}, int k = 0)
    {
        QTest::mouseClick(headerArea(k), Qt::LeftButton, modifiers, at);
    }
    void clickMark(int column, int k = 0) { clickHeader(markPoint(column, k), {}, k); }
    // The ads in the order the grid shows them, as the letters A, B, C.
    QString shownOrder(int k = 0) const
    {
        QString order;
        for (int r = 0; r < grid(k)->rowCount(); ++r) {
            const int i = int(ids.indexOf(grid(k)->text(r, 1)));
            order += i < 0 ? QChar('?') : QChar('A' + i);
        }
        return order;
    }
    QLineEdit* filterEdit(int k = 0) const { return grid(k)->findChild<QLineEdit*>("PP"); }
    QComboBox* filterCombo(int k = 0) const { return grid(k)->findChild<QComboBox*>("PP1"); }
    // The window written to VX_SHOT_DIR, when it is set.
    void shoot(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("VX_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        main->grab().save(QDir(dir).filePath(name));
    }

    QStringList ids; // of the ads A, B, C

private:
    class NoStartUp : public QObject {
    protected:
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Show; }
    } m_noStartUp;
};

} // namespace vxtest
