/*
 * Carries out the mouse actions of the section grids. A right click refills the main window's one
 * popup menu from PopupItems, by the grid's section and current column, and shows it if it got any
 * items. A double click records the row, then shows photos, opens the ad's web page or starts
 * editing, depending on the column.
 */
#include "mainwindow/GridActions.h"

#include "mainwindow/AdCommands.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/SectionGrid.h"
#include "platform/UrlOpener.h"
#include "sections/Catalogue.h"
#include "sections/ColumnDescriptors.h"
#include "sections/SectionModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

namespace vx {

namespace {

bool validSection(int k) { return k >= 0 && k < SectionCount; }

// An empty runner means the menu is popped up in the normal way.
PopupRunner& popupRunner()
{
    static PopupRunner runner;
    return runner;
}

QMenu* mainPopup() { return FrmMain ? FrmMain->PopupMenu : nullptr; }

void addItems(QMenu* menu, TPopupMenuFunc* func, const Rup& entry)
{
    for (const Rup_item& item : entry.item) {
        QAction* a = menu->addAction(item.caption);
        // A new PopupCommand needs a case here; without one its item would show but do nothing.
        switch (item.proc) {
        case PopupCommand::CopyIdToClipboard:
            QObject::connect(a, &QAction::triggered, func, &TPopupMenuFunc::CopyIdToClipboard);
            break;
        }
    }
}

} // namespace

QMenu* CreateGridPopupMenu(QWidget* mainWindow)
{
    auto* menu = new QMenu(mainWindow);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    return menu;
}

TPopupMenuFunc::TPopupMenuFunc(int section, QObject* parent)
    : QObject(parent)
    , m_section(section)
{
}

void TPopupMenuFunc::CopyIdToClipboard()
{
    // value() gives null for an index beyond the list, so the [] below is reached only with a grid
    // present.
    if (!validSection(m_section) || !FrmMain || !FrmMain->SectionGrids.value(m_section))
        return;
    const TSectionGrid* grid = FrmMain->SectionGrids[m_section];
    // The row is read when the item is triggered, not when the menu was filled.
    const QString number = grid->text(grid->currentRow(), 0);
    if (number.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(SectionLetters[m_section] + number);
}

void FillGridPopup(TSectionGrid* grid, const QPoint& pos)
{
    QMenu* menu = mainPopup();
    if (!menu)
        return;
    menu->clear();
    // Each fill adds one command object to the menu; the earlier ones are deleted here or they
    // would pile up.
    qDeleteAll(menu->findChildren<TPopupMenuFunc*>(Qt::FindDirectChildrenOnly));
    const int k = grid->section();
    if (!validSection(k))
        return;
    const QVector<Rup>& entries = PopupItems[k];
    // Entry 0 holds the items shared by the columns, so column 0 uses entry 1. Without a current
    // column, -1 + 1 gives 0 and the menu stays empty.
    const int entry = grid->currentColumn() + 1;
    if (entry < 1 || entry >= entries.size())
        return;
    const QModelIndex cell = grid->indexAt(pos);
    if (!cell.isValid())
        return;
    auto* func = new TPopupMenuFunc(k, menu);
    const Rup& e = entries[entry];
    // "all" puts the shared items before the column's own, "self" adds just its own, and any other
    // word adds nothing.
    if (e.col_type == QLatin1String("all"))
        addItems(menu, func, entries[0]);
    if (e.col_type == QLatin1String("self") || e.col_type == QLatin1String("all"))
        addItems(menu, func, e);
}

void PopupMenuPopup(TSectionGrid* grid, const QPoint& pos)
{
    FillGridPopup(grid, pos);
    QMenu* menu = mainPopup();
    if (!menu || menu->actions().isEmpty())
        return;
    const QPoint global = grid->viewport()->mapToGlobal(pos);
    if (popupRunner())
        popupRunner()(menu, global);
    else
        menu->popup(global);
}

void setPopupRunner(PopupRunner runner) { popupRunner() = std::move(runner); }

void GridDoubleClick(int k, int row, int column)
{
    if (!validSection(k) || k != CurrentSection || row < 1 || row > SectionRows[k].size() || column < 0)
        return;
    // Recorded before the branches, because neither ShowRowPhotos nor EditNoticeCommand is passed
    // the row.
    RowSel[k].currRow = row;
    if (column == PhotoCols[k]) {
        ShowRowPhotos();
        return;
    }
    if (column == ServerIdCols[k]) {
        const QString number = SectionRows[k].cell(row - 1, column);
        // The number stays one value of the address whatever it holds.
        if (!number.isEmpty())
            OpenWebAddress(ViewPageAddress(k, QString::fromLatin1(QUrl::toPercentEncoding(number))));
        return;
    }
    EditNoticeCommand(k);
}

} // namespace vx
