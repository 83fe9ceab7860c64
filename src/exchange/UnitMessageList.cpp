/*
 * Keeps a growing list of dated, typed status lines and mirrors it into a one-column table, where
 * row i shows element i of m_lines. The setters of a line report through OnDataChange, which the
 * list hooks when the line is appended; the list then finds the row by the line's address and
 * refreshes its cell. The cell holds text, icon and background as item data, and the delegate
 * draws from that data. A resize of the viewport wraps the rows again. Without a grid the list
 * still stores its lines, and the display steps return early.
 */
#include "exchange/UnitMessageList.h"

#include "platform/Clock.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Without an AM/PM marker hh is the 24-hour clock: "2024-03-05 14:07:09" read by setMesDate is
// shown by MesDate as "05.03.2024 14:07:09".
const QString kInputFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kOutputFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// The three status icons (18 x 17): error, information, success.
QIcon makeIcon(int kind)
{
    QPixmap pm(18, 17);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colors[3] = {QColor(200, 30, 30), QColor(30, 110, 200), QColor(30, 150, 60)};
    // kind indexes the array unchecked, so it must be 0, 1 or 2.
    p.setBrush(colors[kind]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1.5, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2));
    if (kind == 0) {
        p.drawLine(QPointF(5.5, 5), QPointF(11.5, 11));
        p.drawLine(QPointF(11.5, 5), QPointF(5.5, 11));
    } else if (kind == 1) {
        p.drawLine(QPointF(8.5, 7), QPointF(8.5, 12));
        p.drawPoint(QPointF(8.5, 4.5));
    } else {
        p.drawLine(QPointF(5, 8), QPointF(7.5, 11));
        p.drawLine(QPointF(7.5, 11), QPointF(12, 5));
    }
    return QIcon(pm);
}

// The text of a line starts 19 pixels in (after the icon) and 2 below the
// row's top; a row is at least 19 pixels high.
constexpr int TextLeft = 19;
constexpr int TextTop = 2;
// The icon is 17 high and starts 1 below the top, so it ends at 18 and fits the smallest row.
constexpr int RowHeight = 19;

// Shared by the measuring in wrappedHeight and the drawing in the delegate; with different options
// the text would break at other places than the row height allows for.
QTextOption lineWrap()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // Between words; a word wider than the row (a file path) anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The height the text takes wrapped to the width.
int wrappedHeight(const QFont& font, const QString& text, int width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(lineWrap());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has to get its width before its height is read and the next line is created. The
        // lower bound keeps the width positive when the column is narrower than the text's indent.
        line.setLineWidth(std::max(1, width));
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// Paints a status line as the list wants it, whatever the cell's state: the
// type's background, the icon at the left edge one pixel below the top and
// the text 19 pixels in and 2 below the top, wrapped to the row's width. A current or selected row is not
// highlighted, so the colours of the types stay visible.
class StatusLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        const QRect cell = opt.rect;
        p->save();
        const QVariant bg = index.data(Qt::BackgroundRole);
        p->fillRect(cell, bg.canConvert<QBrush>() ? bg.value<QBrush>() : QBrush(Qt::white));
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(p, QRect(cell.left(), cell.top() + 1, 18, 17));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            p->setFont(opt.font);
            p->setPen(Qt::black);
            // Only the left and top edges move, so the text wraps at the cell's width less 19, the
            // same width paintRow measures with.
            p->drawText(QRectF(cell.adjusted(TextLeft, TextTop, 0, 0)), text, lineWrap());
        }
        p->restore();
    }
};

} // namespace

// ---- TStatusMessage ----

void TStatusMessage::changed()
{
    // Empty until the line is appended, so a line filled before that changes silently and touches
    // no widget.
    if (OnDataChange)
        OnDataChange(this, NeedUpdateGraphics);
}

void TStatusMessage::setMesType(const QString& v)
{
    m_type = v;
    changed();
}

void TStatusMessage::setMessageDate(const QDateTime& v)
{
    m_date = v;
    changed();
}

QString TStatusMessage::MesDate() const
{
    // Day 1 of the old day count is 31.12.1899: nothing at or before it is a date.
    static const QDateTime dayOne(QDate(1899, 12, 31), QTime(0, 0));
    // Midnight of 31.12.1899 itself counts as no date; one second later is shown.
    if (!m_date.isValid() || m_date <= dayOne)
        return QString();
    return m_date.toString(kOutputFormat);
}

void TStatusMessage::setMesDate(const QString& v)
{
    m_date = QDateTime::fromString(v, kInputFormat);
    changed();
}

void TStatusMessage::setShortMessage(const QString& v)
{
    m_text = v;
    changed();
}

// The reference points into the line's own object, which setDetails replaces, so it must not be
// kept across that call.
const TDetailStatusMessage& TStatusMessage::Details() const
{
    static const TDetailStatusMessage empty;
    return m_details ? *m_details : empty;
}

void TStatusMessage::setDetails(const TDetailStatusMessage& details)
{
    m_details = std::make_unique<TDetailStatusMessage>(details);
    changed();
}

// ---- TMessagesList ----

TMessagesList::TMessagesList(QTableWidget* grid, QObject* parent)
    : QObject(parent)
    , m_grid(grid)
{
    for (int i = 0; i < 3; ++i)
        m_icons[i] = makeIcon(i);
    if (m_grid) {
        m_grid->clear();
        // One blank row stands until the first append; ShowLast then sets the count to 1 and fills
        // that same row.
        m_grid->setRowCount(1);
        m_grid->setColumnCount(1);
        m_grid->horizontalHeader()->hide();
        m_grid->verticalHeader()->hide();
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The line colours tell the types apart; no selection hides them.
        m_grid->setSelectionMode(QAbstractItemView::NoSelection);
        m_grid->setShowGrid(false);
        m_grid->setWordWrap(true);
        m_grid->setTextElideMode(Qt::ElideNone);
        m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_grid->setColumnWidth(0, std::max(1, m_grid->viewport()->width() - 1));
        m_grid->viewport()->installEventFilter(this);
        // A view does not own its delegate, so the grid is made its parent and deletes it. A grid
        // that already has this delegate keeps it.
        if (!dynamic_cast<StatusLineDelegate*>(m_grid->itemDelegate()))
            m_grid->setItemDelegate(new StatusLineDelegate(m_grid));
    }
}

// Destroys the lines, so pointers obtained from AddMessage, AddLine or GetMessage end with the
// list.
TMessagesList::~TMessagesList() = default;

// The match is exact and case-sensitive. Anything else, an empty type included, gets the error
// icon, while Background gives an unknown type white.
int TMessagesList::IconIndex(const QString& type)
{
    if (type == QLatin1String("warning"))
        return 1;
    if (type == QLatin1String("success"))
        return 2;
    return 0;
}

QColor TMessagesList::Background(const QString& type)
{
    if (type == QLatin1String("error"))
        return QColor(255, 219, 219);
    if (type == QLatin1String("warning"))
        return QColor(219, 244, 255);
    return QColor(Qt::white);
}

TStatusMessage* TMessagesList::AddMessage(const TServerMessage& message)
{
    auto line = std::make_unique<TStatusMessage>();
    QString type = QStringLiteral("error");
    if (message.Result() == QLatin1String("SUCCESS"))
        type = message.WarningsCount() == 0 ? QStringLiteral("success") : QStringLiteral("warning");
    // The line is filled before append hooks it, so these setters cause no repaint and the row is
    // painted once, complete.
    line->setMesType(type);
    line->setMesDate(message.DateTime());
    line->setShortMessage(message.Text());
    TDetailStatusMessage details;
    details.Text = message.Text();
    details.Src = message.Group().Name();
    details.MessageType = type;
    for (int i = 0; i < message.NoticesCount(); ++i)
        details.AddNotice(message.GetNotice(i));
    for (int i = 0; i < message.WarningsCount(); ++i)
        details.AddWarning(message.GetWarning(i));
    for (int i = 0; i < message.LinksCount(); ++i)
        details.AddLink(message.GetLink(i));
    line->setDetails(details);
    TStatusMessage* raw = line.get();
    append(std::move(line));
    return raw;
}

TStatusMessage* TMessagesList::AddCustomMessage()
{
    auto line = std::make_unique<TStatusMessage>();
    TStatusMessage* raw = line.get();
    append(std::move(line));
    return raw;
}

TStatusMessage* TMessagesList::CreateCustomMessage() { return new TStatusMessage; }

// The pointer must come from new and not be in a list already, since the list will delete it. Null
// is ignored.
void TMessagesList::AppendCustomMessage(TStatusMessage* line)
{
    if (line)
        append(std::unique_ptr<TStatusMessage>(line));
}

TStatusMessage* TMessagesList::AddLine(const QString& type, const QString& text)
{
    // Appended first, unlike in AddMessage, so each setter below repaints the row.
    TStatusMessage* line = AddCustomMessage();
    line->setMessageDate(clock().now());
    line->setMesType(type);
    line->setShortMessage(text);
    return line;
}

TStatusMessage* TMessagesList::GetMessage(int index) const
{
    return index >= 0 && index < Count() ? m_lines[size_t(index)].get() : nullptr;
}

QString TMessagesList::RowText(int row) const
{
    const TStatusMessage* line = GetMessage(row);
    return line ? line->MesDate() + QStringLiteral("  ") + line->ShortMessage() : QString();
}

void TMessagesList::append(std::unique_ptr<TStatusMessage> line)
{
    // Replaces a callback set earlier. Capturing this holds because the list owns the line.
    line->OnDataChange = [this](TStatusMessage* l, bool) { MessageChanged(l); };
    // Stored before ShowLast, which counts and reads m_lines. Growth of the vector moves only the
    // owning pointers, so line addresses handed out stay valid.
    m_lines.push_back(std::move(line));
    ShowLast();
}

void TMessagesList::MessageChanged(TStatusMessage* line)
{
    for (int i = 0; i < Count(); ++i)
        if (m_lines[size_t(i)].get() == line)
            paintRow(i);
}

void TMessagesList::paintRow(int row)
{
    if (!m_grid || row >= m_grid->rowCount())
        return;
    const TStatusMessage* line = GetMessage(row);
    if (!line)
        return;
    QTableWidgetItem* item = m_grid->item(row, 0);
    if (!item) {
        item = new QTableWidgetItem;
        // Enabled only: the cell can be neither selected nor edited.
        item->setFlags(Qt::ItemIsEnabled);
        m_grid->setItem(row, 0, item);
    }
    const QString text = RowText(row);
    item->setText(text);
    item->setIcon(m_icons[IconIndex(line->MesType())]);
    item->setBackground(Background(line->MesType()));
    item->setForeground(QColor(Qt::black));
    // The whole line shows: wrapped to the column, the row as high as it.
    const int textWidth = m_grid->columnWidth(0) - TextLeft;
    // Text 32 high gives a row of 32 + 4 = 36; text 14 high gives 18, raised to 19.
    m_grid->setRowHeight(row, std::max(RowHeight, wrappedHeight(m_grid->font(), text, textWidth) + 2 * TextTop));
}

void TMessagesList::fitRows()
{
    if (!m_grid)
        return;
    const int width = std::max(1, m_grid->viewport()->width() - 1);
    // A resize that changes only the height needs no new wrapping.
    if (width == m_grid->columnWidth(0))
        return;
    // Must precede the loop, because paintRow takes the wrapping width from the column.
    m_grid->setColumnWidth(0, width);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0))
            paintRow(r);
}

bool TMessagesList::eventFilter(QObject* watched, QEvent* event)
{
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::Resize)
        fitRows();
    // The event is passed on, not consumed, so the viewport still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void TMessagesList::ShowLast()
{
    if (!m_grid)
        return;
    const int count = Count();
    m_grid->setRowCount(count);
    // Walks up from the last row to the first one that already has an item. With five lines and
    // items in rows 0 to 3, only row 4 is painted; older rows are refreshed by MessageChanged or
    // fitRows.
    for (int r = count - 1; r >= 0 && !m_grid->item(r, 0); --r)
        paintRow(r);
    if (count > 0) {
        m_grid->setCurrentCell(count - 1, 0);
        m_grid->scrollToBottom();
    }
}

} // namespace vx
