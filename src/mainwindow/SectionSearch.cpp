/*
 * Carries out the quick search, the clear command and the header sort by changing a section's
 * stored search, filter and order texts and then calling LoadSection, which builds its SELECT from
 * them. The texts must therefore be set before the load. A section whose page is not built has no
 * controls here, yet its texts still change and its rows are still read.
 */
#include "mainwindow/SectionSearch.h"

#include "mainwindow/FormExSearch.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace vx {

namespace {

bool validSection(int k) { return k >= 0 && k < SectionCount; }

TFrmMain::SectionControls* controls(int k)
{
    if (!FrmMain || !validSection(k))
        return nullptr;
    return FrmMain->BuiltSection(k);
}

void repaintGrid(int k)
{
    if (TFrmMain::SectionControls* c = controls(k))
        c->grid->viewport()->update();
}

} // namespace

LabelClick::LabelClick(QLabel* label, std::function<void()> handler)
    : QObject(label)
    , m_handler(std::move(handler))
{
    label->installEventFilter(this);
}

bool LabelClick::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // A press of another button clears the flag, so a later left release alone is no click.
        m_pressed = e->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const bool click = m_pressed && e->button() == Qt::LeftButton && label->rect().contains(e->position().toPoint());
        m_pressed = false;
        if (click && label->isEnabled() && m_handler)
            m_handler();
    }
    // The event is only watched: the label still gets it.
    return false;
}

void SearchSection(int k)
{
    if (!validSection(k))
        return;
    const TFrmMain::SectionControls* c = controls(k);
    SearchWhere[k] = BuildSearchWhere(k, c ? c->editFind->text() : QString());
    LoadSection(k);
    repaintGrid(k);
}

void ClearSearchAndFilters()
{
    const int k = CurrentSection;
    if (!validSection(k))
        return;
    if (TFrmMain::SectionControls* c = controls(k))
        c->editFind->clear();
    SearchSection(k);
    // The SQL text and the values it stands for are emptied together, ahead of the load that reads
    // the text.
    FilterWhere[k].clear();
    for (QString& v : FilterValues[k])
        v.clear();
    LoadSection(k);
    repaintGrid(k);
}

void SortSection(int k, int column, bool shift)
{
    if (!validSection(k) || column < 0 || column >= ColumnConverts[k].size())
        return;
    // The entries come first, because the ORDER BY text is built from them.
    SortOrderLists[k] = NextSortEntries(SortOrderLists[k], column, shift);
    Sorts[k].field = BuildSortOrder(k, SortOrderLists[k]);
    TFrmMain::SectionControls* c = controls(k);
    // Disabling the grid hands its focus to the next control; a click on the
    // header leaves the focus in the grid (or in its filter editor).
    QPointer<QWidget> focus = QApplication::focusWidget();
    // With the focus elsewhere, the grid receives it after the sort.
    if (c && !(focus && c->grid->isAncestorOf(focus)))
        focus = c->grid;
    if (c)
        c->grid->setEnabled(false);
    LoadSection(k);
    if (c) {
        c->grid->viewport()->update();
        c->grid->setEnabled(true);
        // The grid must be enabled again first, as a disabled widget takes no focus; the QPointer
        // is null if the widget was deleted meanwhile.
        if (focus)
            focus->setFocus();
    }
}

void ShowExSearch(int k)
{
    if (!FrmExSearch)
        return;
    FrmExSearch->Tag = k;
    FrmExSearch->ShowForm();
}

void ConnectSectionSearch(int k)
{
    // The page must be built by now, otherwise nothing is connected. Calling this twice for one
    // page would run each handler twice.
    TFrmMain::SectionControls* c = controls(k);
    if (!c)
        return;
    QObject::connect(c->editFind, &QLineEdit::returnPressed, c->editFind, [k] { SearchSection(k); });
    new LabelClick(c->find, [k] { SearchSection(k); });
    new LabelClick(c->findEx, [k] { ShowExSearch(k); });
    // Unlike the others this handler takes no section: it works on CurrentSection at the time of
    // the click.
    new LabelClick(c->clearLbl, [] { ClearSearchAndFilters(); });
}

} // namespace vx
