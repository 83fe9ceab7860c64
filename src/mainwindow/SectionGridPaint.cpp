#include "mainwindow/SectionGridPaint.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/GridActions.h"
#include "mainwindow/GridMarks.h"
#include "mainwindow/GridState.h"
#include "mainwindow/SectionGrid.h"
#include "platform/Skin.h"
#include "sections/ColumnDescriptors.h"
#include "sections/SectionModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

namespace vx {

namespace {

bool validSection(int k) { return k >= 0 && k < SectionCount; }

// The stored value of a column of grid row r (from 1); empty outside the rows.
QString rowValue(int k, int row, int column)
{
    if (!validSection(k) || row < 1 || row > SectionRows[k].size() || column < 0)
        return QString();
    return SectionRows[k].cell(row - 1, column);
}

// The grids' text colours as the main window's skin names them (invalid
// where it names none), read from the skin once per load of it rather than
// once a painted cell.
struct SkinTextColours {
    quint64 loadId = 0; // of the skin they were read from; 0: no skin
    QColor font;
    QColor focus;
};

const SkinTextColours& skinTextColours()
{
    static SkinTextColours colours;
    const SkinData* skin = FrmMain && FrmMain->spSkinData1 && FrmMain->spSkinData1->isLoaded()
        ? FrmMain->spSkinData1.get()
        : nullptr;
    const quint64 loadId = skin ? skin->loadId() : 0;
    if (colours.loadId != loadId) {
        colours = SkinTextColours {loadId, QColor(), QColor()};
        if (skin) {
            colours.font = QColor(skin->value(QStringLiteral("Colors"), QStringLiteral("FontColor")));
            colours.focus = QColor(skin->value(QStringLiteral("Colors"), QStringLiteral("FocusFontColor")));
        }
    }
    return colours;
}

QColor validOr(const QColor& colour, const QColor& def) { return colour.isValid() ? colour : def; }

// Row r (from 1) of a grid in its viewport, over every column; empty when out of view.
QRect rowRect(const TSectionGrid* grid, int row)
{
    if (row < 1 || row > grid->rowCount())
        return QRect();
    const QRect r(0, grid->rowViewportPosition(row - 1), grid->viewport()->width(), grid->rowHeight(row - 1));
    return r.intersected(grid->viewport()->rect());
}

void updateRow(TSectionGrid* grid, int row)
{
    const QRect r = rowRect(grid, row);
    if (!r.isEmpty())
        grid->viewport()->update(r);
}

void paintRowSelection(TSectionGrid* grid, int row)
{
    const int k = grid->section();
    if (!validSection(k))
        return;
    RRowSel& sel = RowSel[k];
    const bool hasRows = !SectionRows[k].isEmpty();
    if (!hasRows)
        sel.oldRow = 1;
    if (sel.oldRow > grid->rowCount())
        sel.oldRow = grid->rowCount();
    if (row > 0 && sel.oldRow != row) {
        // An open filter editor keeps the rows as they are.
        if (FilterEdit || FilterCombo)
            return;
        if (hasRows) {
            updateRow(grid, sel.oldRow);
            updateRow(grid, row);
            sel.oldRow = row;
        }
    }
    // The row shows its state as it is now (after a sold or return command).
    updateRow(grid, row);
}

} // namespace

SoldState RowSoldState(int section, int row)
{
    if (!validSection(section))
        return SoldState::Other;
    const QString v = rowValue(section, row, SaledCols[section]);
    if (v == QLatin1String("1"))
        return SoldState::Sold;
    if (v == QLatin1String("0"))
        return SoldState::Unsold;
    return SoldState::Other;
}

bool RowHasPhotos(int section, int row)
{
    return validSection(section) && !rowValue(section, row, PhotoCols[section]).isEmpty();
}

CellLook SectionCellLook(int k, int row, int column, int columnCount, int currentRow, int currentColumn,
    const QRect& rect)
{
    CellLook look;
    if (!SectionsLoaded || !validSection(k) || row < 1 || column < 0 || column >= columnCount - 1)
        return look;
    const bool hasRows = !SectionRows[k].isEmpty();
    const SoldState sold = RowSoldState(k, row);
    const bool camera = hasRows && column == PhotoCols[k] && RowHasPhotos(k, row);
    if (row == currentRow) {
        look.paint = true;
        look.focusFont = true;
        if (column == currentColumn) {
            look.background = sold == SoldState::Unsold ? CellSelectedAlt : CellSelected;
            look.fill = rect.adjusted(0, 2, -1, -2);
        } else {
            look.background = sold == SoldState::Sold ? CellSelectedAlt : CellSelected;
            look.fill = rect.adjusted(0, 1, -1, -1);
        }
        look.text = hasRows && !camera;
        look.mark = camera ? MarkCameraSelected : -1;
        return look;
    }
    if (!hasRows)
        return look;
    look.paint = true;
    look.background = sold == SoldState::Sold ? CellSold : CellWhite;
    look.fill = rect.adjusted(0, 0, -1, 0);
    look.text = !camera;
    look.mark = camera ? MarkCamera : -1;
    return look;
}

QColor GridFontColor(const QColor& def) { return validOr(skinTextColours().font, def); }
QColor GridFocusFontColor(const QColor& def) { return validOr(skinTextColours().focus, def); }

TSectionCellDelegate::TSectionCellDelegate(int section, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_section(section)
{
}

void TSectionCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The grid draws horizontal lines only: each cell keeps its bottom pixel
    // row for the line under its row.
    QStyleOptionViewItem cell(option);
    cell.rect.setBottom(option.rect.bottom() - 1);
    DrawSectionCell(painter, cell, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QColor line = QColor::fromRgba(static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, widget)));
    painter->save();
    painter->setPen(line);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

void TSectionCellDelegate::DrawSectionCell(QPainter* painter, const QStyleOptionViewItem& option,
    const QModelIndex& index) const
{
    const auto* grid = qobject_cast<const TSectionGrid*>(option.widget);
    const int columns = index.model() ? index.model()->columnCount() : 0;
    const CellLook look = grid
        ? SectionCellLook(m_section, index.row() + 1, index.column(), columns, grid->currentRow() + 1,
              grid->currentColumn(), option.rect)
        : CellLook();
    if (!look.paint) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The grid's own painting of the cell, without its text; of the row only
    // the current cell counts as selected.
    QStyleOptionViewItem own(option);
    initStyleOption(&own, index);
    const QString text = own.text;
    own.text.clear();
    own.features &= ~QStyleOptionViewItem::HasDisplay;
    own.state &= ~QStyle::State_HasFocus;
    if (index == grid->currentIndex())
        own.state |= QStyle::State_Selected;
    else
        own.state &= ~QStyle::State_Selected;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The grid has painted the whole row as selected: a cell other than the
    // current one gets its plain background back, so that what we leave of
    // it draws no line between the columns.
    if (!(own.state & QStyle::State_Selected))
        painter->fillRect(own.rect, own.palette.brush(QPalette::Base));
    style->drawControl(QStyle::CE_ItemViewItem, &own, painter, widget);

    painter->save();
    painter->fillRect(look.fill, look.background);
    if (look.text && !text.isEmpty()) {
        const QColor base = option.palette.color(QPalette::Text);
        painter->setPen(look.focusFont ? GridFocusFontColor(base) : GridFontColor(base));
        painter->setFont(option.font);
        const QFontMetrics fm(option.font);
        const int width = fm.horizontalAdvance(text);
        const QRect& r = look.fill;
        const int x = width > r.width() ? r.left() : r.left() + r.width() / 2 - width / 2;
        const int y = r.top() + r.height() / 2 - fm.height() / 2;
        painter->setClipRect(r);
        painter->drawText(QPoint(x, y + fm.ascent()), text);
        painter->setClipping(false);
    }
    if (look.mark >= 0) {
        const QPixmap& mark = ImageList1(look.mark);
        const QPoint centre(look.fill.left() + look.fill.width() / 2, look.fill.top() + look.fill.height() / 2);
        painter->drawPixmap(centre.x() - mark.width() / 2, centre.y() - mark.height() / 2, mark);
    }
    painter->restore();
}

void PaintRowSelection(int section, int row)
{
    if (!validSection(section) || !FrmMain || !FrmMain->SectionGrids.value(section))
        return;
    paintRowSelection(FrmMain->SectionGrids[section], row);
}

void InstallSectionPainting(TSectionGrid* grid)
{
    grid->setShowGrid(false); // the cells draw the horizontal lines
    grid->setItemDelegate(new TSectionCellDelegate(grid->section(), grid));
    QObject::connect(grid, &TSectionGrid::currentCellChanged, grid,
        [grid](int row, int, int, int) { paintRowSelection(grid, row + 1); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
        [grid](const QPoint& pos) { PopupMenuPopup(grid, pos); });
}

} // namespace vx
