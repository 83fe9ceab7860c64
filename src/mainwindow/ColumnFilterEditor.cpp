#include "mainwindow/ColumnFilterEditor.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/GridState.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "platform/Skin.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace vx {

namespace {

int g_section = -1; // the section whose grid holds the open editor

bool validSection(int k) { return k >= 0 && k < SectionCount; }

TSectionGrid* gridOf(int k)
{
    if (!FrmMain || !validSection(k))
        return nullptr;
    return FrmMain->SectionGrids.value(k);
}

QFont editorFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    return f;
}

// The filter of the editor's section is built anew and the section read again.
void applyFilters(int k)
{
    if (k == CurrentSection) {
        ApplyFilters();
    } else if (validSection(k)) {
        FilterWhere[k] = BuildFilterWhere(k);
        LoadSection(k);
    }
}

void setFilterValue(int k, int column, const QString& value)
{
    if (!validSection(k) || column < 0 || column >= FilterValues[k].size())
        return;
    FilterValues[k][column] = value;
    applyFilters(k);
}

// Frees the open editors, the grid taking the focus first when one of them has it.
void freeEditors()
{
    QWidget* editors[] = {FilterEdit.data(), FilterCombo.data()};
    for (QWidget* e : editors) {
        if (!e)
            continue;
        QWidget* grid = e->parentWidget();
        QWidget* focus = QApplication::focusWidget();
        if (grid && focus && (focus == e || e->isAncestorOf(focus)) && grid->focusPolicy() != Qt::NoFocus)
            grid->setFocus();
        delete e;
    }
}

// Passes the keys typed in the edit on.
class EditKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            PPAnelKeyDown(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

} // namespace

void OpenColumnFilter(int k, int column)
{
    TSectionGrid* grid = gridOf(k);
    if (FilterEditorKind == FilterKind::None || !grid || column < 0 || column >= grid->columnCount() - 1)
        return;
    freeEditors();
    g_section = -1;
    FilterEditorOpen = false;

    QHeaderView* header = grid->horizontalHeader();
    const QRect area = grid->viewport()->geometry(); // below the header, in the grid
    const int left = area.left() + header->sectionViewportPosition(column);
    const int width = grid->columnWidth(column);
    FilterColumn = column;
    const QString current = FilterValues[k].value(column);

    if (FilterEditorKind == FilterKind::Edit) {
        auto* edit = new QLineEdit(grid);
        edit->hide();
        edit->setObjectName(QStringLiteral("PP"));
        edit->setFont(editorFont());
        edit->setFrame(false);
        edit->setGeometry(left, area.top(), width, 20);
        edit->setText(current);
        edit->installEventFilter(new EditKeys(edit));
        // The open edit keeps the focus in its window.
        QObject::connect(qApp, &QApplication::focusChanged, edit, [edit](QWidget*, QWidget* now) {
            if (!now || now == edit || now->window() != edit->window() || FilterEditorKind != FilterKind::Edit)
                return;
            QTimer::singleShot(0, edit, [edit] {
                if (edit->isVisible() && edit->isEnabled())
                    edit->setFocus();
            });
        });
        FilterEdit = edit;
        edit->show();
        edit->setFocus();
    } else {
        auto* combo = new QComboBox(grid);
        combo->hide();
        combo->setObjectName(QStringLiteral("PP1"));
        combo->setProperty(SkinElementProperty, QStringLiteral("vx_combobox"));
        combo->setFont(editorFont());
        // A name of a reference table is kept as the table stores it, so
        // that names held as character references match.
        const ColumnFilterList items = ColumnFilterItems(k, column);
        for (int i = 0; i < items.shown.size(); ++i)
            combo->addItem(items.shown[i], FilterValueOfItem(items, i));
        combo->setCurrentIndex(std::max(ItemOfFilterValue(items, current), 0));
        const int w = std::max(100, width);
        combo->setGeometry(left + width - w, area.top(), w, combo->sizeHint().height());
        QObject::connect(combo, &QComboBox::activated, combo, [] { CB1CloseUp(); });
        FilterCombo = combo;
        combo->show();
    }
    g_section = k;
    FilterEditorOpen = true;
}

void CloseColumnFilter()
{
    freeEditors();
    g_section = -1;
    FilterEditorOpen = false;
}

void PPAnelKeyDown(int key)
{
    if (!FilterEdit || (key != Qt::Key_Return && key != Qt::Key_Enter))
        return;
    setFilterValue(g_section, FilterColumn, FilterEdit->text());
}

void CB1CloseUp()
{
    if (!FilterCombo)
        return;
    // The "any" entry (item 0) holds an empty value.
    setFilterValue(g_section, FilterColumn, FilterCombo->currentData().toString());
}

bool IsFilterEditorWidget(const QWidget* widget)
{
    if (!widget)
        return false;
    for (const QWidget* editor : {static_cast<const QWidget*>(FilterEdit.data()), static_cast<const QWidget*>(FilterCombo.data())})
        if (editor && (widget == editor || editor->isAncestorOf(widget)))
            return true;
    // The drop-down list lives in a window of its own.
    if (FilterCombo && FilterCombo->view()) {
        const QWidget* list = FilterCombo->view()->window();
        if (widget == list || list->isAncestorOf(widget))
            return true;
    }
    return false;
}

} // namespace vx
