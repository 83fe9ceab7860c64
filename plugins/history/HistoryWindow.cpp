/*
 * Shows a section's history grid in an application-modal dialog and puts an ad back to the state
 * of one of its copies. The constructor takes the host's grid widget into its own layout; load()
 * then connects the grid, restores its layout and reads the rows. Cursor moves come back through a
 * callback to refreshState, which decides whether the restore button is enabled. A restore is a
 * message to the host's main form, and its success is judged by the ad's number of copies before
 * and after. Destruction writes the layouts back and asks the host to unload the library.
 */
#include "HistoryWindow.h"

#include "platform/ButtonKeys.h"
#include "platform/Format.h"

#include <QApplication>
#include <QByteArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QFontMetrics>
#include <QHash>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <cstddef>
#include <vector>

namespace history {

namespace {

const char* const Caption = "История изменений";

// Every text of this library is made on the heap (QString::fromUtf8, never
// QStringLiteral): a text that points into the library would dangle in
// whatever keeps a copy of it (Qt's caches, the program) once the program
// unloads the library.

// The window's size and place, in the user's own settings of the program.
QSettings& settings()
{
    // One object, built at the first call: the constructor of the window reads the geometry
    // through it and the destructor writes it.
    static QSettings s(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8("Vx Offline"),
        QString::fromUtf8("History"));
    return s;
}
QString geometryKey() { return QString::fromUtf8("FrmHistory/Geometry"); }

} // namespace

HistoryWindow::HistoryWindow(const HostLink& link)
    : QDialog(nullptr,
          Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
              | Qt::WindowCloseButtonHint)
    , m_link(link)
{
    setObjectName(QString::fromUtf8("FrmHistory"));
    // The program restores a copy into the section it shows: while the
    // window is open the program keeps showing the section of the grid.
    setWindowModality(Qt::ApplicationModal);
    // Closing the window deletes it and so runs the destructor, which saves the layouts and asks
    // for the unload. The window therefore has to be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    // Otherwise closing this window could count as closing the last one and end the whole
    // application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setSizeGripEnabled(true);
    const QString caption = QString::fromUtf8(Caption);
    setWindowTitle(m_link.section.isEmpty() ? caption : caption + QString::fromUtf8(": ") + m_link.section);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    LblSection = new QLabel(this);
    LblSection->setObjectName(QString::fromUtf8("LblSection"));
    LblSection->setText(m_link.section.isEmpty() ? QString::fromUtf8("Раздел, открытый в программе")
                                                 : QString::fromUtf8("Раздел: ") + m_link.section);
    QFont bold = LblSection->font();
    bold.setBold(true);
    LblSection->setFont(bold);
    layout->addWidget(LblSection);

    auto* hint = new QLabel(
        QString::fromUtf8("Знак «+» в первой колонке открывает копии объявления, «−» их закрывает. "
                          "Щелчок по заголовку колонки сортирует (с Ctrl — по нескольким колонкам), "
                          "правая кнопка на заголовке показывает и скрывает колонки."),
        this);
    hint->setObjectName(QString::fromUtf8("LblHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // Without a grid the window still opens, with its labels and buttons alone. setParent makes
    // the dialog the owner of the widget, so the widget is destroyed together with it; setParent
    // also hides a widget, hence the show().
    if (auto* grid = m_link.grid ? static_cast<QWidget*>(m_link.grid->widget) : nullptr) {
        grid->setParent(this);
        layout->addWidget(grid, 1);
        grid->show();
    }

    auto* buttons = new QHBoxLayout;
    LblCount = new QLabel(this);
    LblCount->setObjectName(QString::fromUtf8("LblCount"));
    buttons->addWidget(LblCount);
    buttons->addStretch(1);
    BtnRestore = new QPushButton(QString::fromUtf8("Восстановить"), this);
    BtnRestore->setObjectName(QString::fromUtf8("BtnRestore"));
    BtnRestore->setToolTip(QString::fromUtf8("Вернуть объявлению вид выбранной копии"));
    vx::TakesOwnEnter(BtnRestore);
    // Stays disabled until refreshState finds the row of a copy selected.
    BtnRestore->setEnabled(false);
    buttons->addWidget(BtnRestore);
    BtnClose = new QPushButton(QString::fromUtf8("Закрыть"), this);
    BtnClose->setObjectName(QString::fromUtf8("BtnClose"));
    vx::TakesOwnEnter(BtnClose);
    buttons->addWidget(BtnClose);
    layout->addLayout(buttons);

    connect(BtnRestore, &QPushButton::clicked, this, [this] { restoreSelected(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { close(); });
    // The grid keeps a bare pointer to this window as the context, so the destructor has to take
    // the callback back.
    if (m_link.grid)
        m_link.grid->set_on_cursor_pos_change(m_link.grid, &HistoryWindow::cursorMoved, this);

    const QByteArray geometry = settings().value(geometryKey()).toByteArray();
    // The first start has no stored geometry, and restoreGeometry returns false for data it cannot
    // use; both end at 900 by 520.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(900, 520);
}

// The grid's widget is still alive in this body, because Qt destroys child widgets later, in the
// base class. The callback goes first, so that the grid calls below cannot reach a window that is
// being destroyed.
HistoryWindow::~HistoryWindow()
{
    if (VxHistoryGrid* g = m_link.grid) {
        g->set_on_cursor_pos_change(g, nullptr, nullptr);
        // After a failed load the grid is not active and its layout is not written, which leaves
        // the stored one as it was.
        if (g->active(g))
            g->save_info_to_table(g);
    }
    settings().setValue(geometryKey(), saveGeometry());
    // Writes the settings out now, before the unload is asked for, instead of at some later turn
    // of the event loop.
    settings().sync();
    // Handled once this window is gone and the call that closed it returned.
    if (m_link.host)
        m_link.host->post_message(m_link.application, VX_WM_USER, reinterpret_cast<uint64_t>(m_link.library),
            VX_REQ_UNLOAD);
}

// The order counts: the grid gets its connection before it reads a layout or rows, and
// bringForwardTheDifferences measures the date texts of rows that set_active has loaded.
// refreshState comes last, on the finished grid.
bool HistoryWindow::load()
{
    VxHistoryGrid* g = m_link.grid;
    if (!g || !g->set_connection(g, m_link.db)) {
        tell(QString::fromUtf8("Не удалось подключить историю изменений к базе данных."), true);
        return false;
    }
    g->load_info_from_table(g); // a layout never kept leaves the grid as the program made it
    if (!g->set_active(g, 1)) {
        // Taken right after the failure, before refreshState makes further calls on the grid.
        const QString reason = lastError();
        tell(QString::fromUtf8("Не удалось прочитать историю изменений.")
                + (reason.isEmpty() ? QString() : QString::fromUtf8("\n") + reason),
            true);
        refreshState();
        return false;
    }
    bringForwardTheDifferences();
    refreshState();
    return true;
}

// Static, because the grid takes a plain function pointer; context is the window registered in the
// constructor. The new row is passed on, so refreshState need not ask the grid for its selection
// in the middle of the move.
void HistoryWindow::cursorMoved(VxHistoryGrid*, void* context, int32_t newRow, int32_t)
{
    static_cast<HistoryWindow*>(context)->refreshState(newRow);
}

// Runs through the whole grid at each cursor move, so its cost grows with the number of rows. Just
// the ads' own rows (VX_ROW_CASUAL) are counted: 3 ads with 5 copies opened below them show as 3.
void HistoryWindow::refreshState(int row)
{
    VxHistoryGrid* g = m_link.grid;
    int ads = 0;
    if (g) {
        const int rows = g->row_count(g);
        // Row 0 holds the captions, so the data starts at row 1.
        for (int r = 1; r < rows; ++r) {
            VxGridRow info{};
            if (g->get_row(g, r, &info) && info.RowType == VX_ROW_CASUAL)
                ++ads;
        }
        // A negative row, the default, stands for the current selection. Without a grid it stays
        // negative and isCopy answers no.
        if (row < 0)
            row = g->selected_row(g);
    }
    LblCount->setText(ads ? QString::fromUtf8("Объявлений: %1").arg(ads) : QString::fromUtf8("В разделе нет объявлений"));
    BtnRestore->setEnabled(isCopy(row));
}

// Answers false without a grid, for the caption row, for negative rows and for a row that get_row
// does not deliver, so callers need no check of their own.
bool HistoryWindow::isCopy(int row) const
{
    VxHistoryGrid* g = m_link.grid;
    VxGridRow info{};
    return g && row > 0 && g->get_row(g, row, &info) && info.RowType == VX_ROW_NODE;
}

// Looks the ad up by its id, not by a row number, since rows can stand elsewhere after a reload.
int HistoryWindow::copiesOf(int adId) const
{
    VxHistoryGrid* g = m_link.grid;
    const int rows = g ? g->row_count(g) : 0;
    for (int r = 1; r < rows; ++r) {
        VxGridRow info{};
        if (g->get_row(g, r, &info) && info.RowType == VX_ROW_CASUAL && info.SelfIdent == adId)
            return info.NodeCount;
    }
    return -1;
}

QString HistoryWindow::cell(int column, int row, bool additional) const
{
    VxHistoryGrid* g = m_link.grid;
    if (!g)
        return {};
    std::vector<char> buf(512);
    // The returned length leaves out the closing zero. A text of 511 bytes fits the 512 with its
    // zero; one of 512 bytes makes the buffer 513 and is read again in full.
    const int length = g->cell_text(g, column, row, additional ? 1 : 0, buf.data(), int32_t(buf.size()));
    if (length >= int(buf.size())) {
        buf.resize(size_t(length) + 1);
        g->cell_text(g, column, row, additional ? 1 : 0, buf.data(), int32_t(buf.size()));
    }
    return QString::fromUtf8(buf.data());
}

// Works on the grid's layout as text: save_info delivers it, the entries are taken apart and
// reordered, and set_save_info hands the new text back. Each early return comes before that last
// call, so the grid then keeps the arrangement it has.
void HistoryWindow::bringForwardTheDifferences()
{
    VxHistoryGrid* g = m_link.grid;
    if (!g || !debrisText("grid_res_info").isEmpty())
        return; // the user's own arrangement
    std::vector<char> buf(4096);
    // The same reading in two attempts as in cell().
    const int length = g->save_info(g, buf.data(), int32_t(buf.size()));
    if (length >= int(buf.size())) {
        buf.resize(size_t(length) + 1);
        g->save_info(g, buf.data(), int32_t(buf.size()));
    }
    // One entry per column: flags Z column I the column at this place of the
    // order O shown position V width, each closed by "H".
    struct Entry {
        QString flags, order, shown, width;
    };
    QVector<Entry> entries;
    static const QRegularExpression entry(QString::fromUtf8("^([0-9A-F]+)Z[0-9A-F]+I([0-9A-F]+)O([0-9A-F]+)V([0-9A-F]+)$"));
    // One entry that does not fit the pattern ends the attempt, because a layout rebuilt from the
    // other entries would lack a column.
    for (const QString& text : QString::fromUtf8(buf.data()).split(QLatin1Char('H'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(text);
        if (!m.hasMatch())
            return;
        entries.append({m.captured(1), m.captured(2), m.captured(3), m.captured(4)});
    }
    const auto hex = [](const QString& text) { return text.toInt(nullptr, 16); };
    // The columns by their captions; the node column (first) has none.
    QVector<int> order;
    QHash<QString, int> byCaption;
    int currency = -1;
    for (int k = 0; k < entries.size(); ++k) {
        order << hex(entries[k].order);
        // cell() is asked by the shown position, which can differ from the entry's index k. Row 0
        // gives the caption.
        const QString caption = cell(hex(entries[k].shown), 0, false).trimmed();
        // Of several equal captions the first one counts. Leaving out k = 0 keeps the node
        // column's empty caption from hiding the currency column, which is looked up by an empty
        // caption too.
        if (k > 0 && hex(entries[k].shown) > 0 && !byCaption.contains(caption))
            byCaption.insert(caption, k);
    }
    const int price = byCaption.value(QString::fromUtf8("Цена"), -1);
    // The price's currency is the column after it, without a caption.
    if (price >= 0 && price + 1 < entries.size() && byCaption.value(QString(), -1) == price + 1)
        currency = price + 1;
    const int date = byCaption.value(QString::fromUtf8("Дата"), -1);
    QVector<int> forward;
    // Columns that were not found are -1 here and drop out; the rest keep this sequence, with the
    // currency right behind its price.
    for (int column : {date, byCaption.value(QString::fromUtf8("Действие"), -1), price, currency})
        if (column > 0)
            forward << column;
    if (forward.isEmpty() || order.isEmpty())
        return;
    // Right after the node column, in that order; the others keep theirs.
    for (int column : std::as_const(forward))
        order.removeAll(column);
    // With the order 0 1 2 3 4 5, date 4, action 2, price 5 and no currency, the removal leaves 0
    // 1 3, and inserting at places 1, 2 and 3 gives 0 4 2 5 1 3.
    for (int i = 0; i < forward.size(); ++i)
        order.insert(1 + i, forward[i]);
    // The date column wide enough for the day and the time it shows.
    int dateWidth = date > 0 ? hex(entries[date].width) : 0;
    if (date > 0)
        if (auto* grid = static_cast<QWidget*>(g->widget)) {
            // The selected row is drawn in bold.
            QFont bold = grid->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            const int rows = g->row_count(g);
            // Both texts of a cell are measured, with 12 pixels added. A stored width of 90 and a
            // widest text of 130 give 142; a text of 400 would give 412 and is held at 320 below.
            for (int r = 1; r < rows; ++r)
                for (bool additional : {false, true})
                    dateWidth = std::max(dateWidth,
                        metrics.horizontalAdvance(cell(hex(entries[date].shown), r, additional)) + 12);
            dateWidth = std::min(dateWidth, 320);
        }
    QString layout;
    for (int k = 0; k < entries.size(); ++k)
        layout += entries[k].flags + QLatin1Char('Z') + QString::number(k, 16).toUpper() + QLatin1Char('I')
            + QString::number(order[k], 16).toUpper() + QLatin1Char('O') + entries[k].shown + QLatin1Char('V')
            + (k == date ? QString::number(dateWidth, 16).toUpper() : entries[k].width) + QLatin1Char('H');
    g->set_save_info(g, layout.toUtf8().constData());
}

QString HistoryWindow::debrisText(const char* column) const
{
    QString text;
    sqlite3_stmt* st = nullptr;
    // SQL cannot bind a column name, so it becomes part of the text: callers have to pass a fixed
    // name from the code. The row id is bound.
    const QByteArray sql = QByteArray("select ") + column + " from s_debris where id = ?";
    // When one of the checks fails, st stays null, which sqlite3_finalize accepts, and the result
    // is empty.
    if (m_link.db && m_link.debris > 0 && sqlite3_prepare_v2(m_link.db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(st, 1, m_link.debris);
        if (sqlite3_step(st) == SQLITE_ROW)
            if (const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                text = QString::fromUtf8(value).trimmed();
    }
    sqlite3_finalize(st);
    return text;
}

QString HistoryWindow::copyMade(int copyId) const
{
    // The history table of the section shown, from a program that names it.
    VxHistoryGrid* g = m_link.grid;
    // size tells how much of the structure the program provides. It is tested before history_table
    // is read, because in a shorter structure that member would lie past the end.
    if (!g || !m_link.db || g->size < offsetof(VxHistoryGrid, history_table) + sizeof(g->history_table)
        || !g->history_table)
        return {};
    char buf[256] = {};
    g->history_table(g, buf, int32_t(sizeof buf));
    const QString table = QString::fromUtf8(buf);
    static const QRegularExpression name(QString::fromUtf8("^[A-Za-z0-9_]+$"));
    // The table name goes into the SQL text, as it cannot be bound either; an empty name or one
    // outside the pattern ends here.
    if (!name.match(table).hasMatch())
        return {};
    const QByteArray sql = QString::fromUtf8("select dateres from %1 where id = ?").arg(table).toUtf8();
    sqlite3_stmt* st = nullptr;
    QString stored;
    if (sqlite3_prepare_v2(m_link.db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(st, 1, copyId);
        if (sqlite3_step(st) == SQLITE_ROW)
            if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                stored = QString::fromUtf8(text);
    }
    sqlite3_finalize(st);
    double days = 0;
    QDate date;
    QTime time;
    // If either conversion fails, the result is empty and restoreSelected asks its question
    // without a date.
    if (!vx::StrToFloat(stored, &days) || !vx::DayNumberToDateAndTime(days, &date, &time))
        return {};
    // As stored, whatever the local clock's changes make of that moment.
    return date.toString(QString::fromUtf8("dd.MM.yyyy")) + QLatin1Char(' ') + time.toString(QString::fromUtf8("HH:mm:ss"));
}

QString HistoryWindow::lastError() const
{
    VxHistoryGrid* g = m_link.grid;
    if (!g)
        return {};
    // Zeroed, so it reads as an empty text if the grid writes nothing.
    char buf[1024] = {};
    g->last_error(g, buf, int32_t(sizeof buf));
    return QString::fromUtf8(buf);
}

void HistoryWindow::restoreSelected()
{
    VxHistoryGrid* g = m_link.grid;
    if (!g || !m_link.host)
        return;
    const int row = g->selected_row(g);
    VxGridRow copy{};
    // The row is copied before the question is asked, so the request below uses the ids the user
    // was asked about, whatever happens to the selection meanwhile.
    if (!isCopy(row) || !g->get_row(g, row, &copy)) {
        tell(QString::fromUtf8("Выберите копию объявления: откройте его историю знаком «+» и выделите строку копии."),
            false);
        refreshState();
        return;
    }
    const QString when = copyMade(copy.SelfIdent);
    const QString question = when.isEmpty()
        ? QString::fromUtf8("Восстановить объявление № %1 в том виде, в каком оно сохранено в выбранной копии?")
              .arg(copy.NodeIdent)
        : QString::fromUtf8("Восстановить объявление № %1 в том виде, в каком оно сохранено в копии от %2?")
              .arg(copy.NodeIdent)
              .arg(when);
    if (!ask(question))
        return;

    // The program keeps a copy of every restored ad: one copy more is the
    // sign that the ad took the copy's values.
    const int before = copiesOf(copy.NodeIdent);
    // SelfIdent is the copy's id, NodeIdent the ad's. The cast through uint32_t keeps the upper
    // half of the parameter zero. The grid is read again at once, so the restore has to be
    // complete when send_message returns.
    m_link.host->send_message(m_link.mainForm, VX_WM_USER, uint64_t(uint32_t(copy.SelfIdent)), VX_REQ_RESTORE);
    const bool reloaded = g->set_active(g, 1) != 0;
    refreshState();
    // The count and the button were brought up to date just before, so they match the grid on this
    // path too.
    if (!reloaded) {
        tell(QString::fromUtf8("Не удалось прочитать историю изменений.\n") + lastError(), true);
        return;
    }
    // From 3 copies before, 4 now means restored; still 3, or -1 because the ad's row is gone,
    // brings the message.
    if (copiesOf(copy.NodeIdent) <= before)
        tell(QString::fromUtf8("Не удалось восстановить объявление № %1.").arg(copy.NodeIdent), true);
}

bool HistoryWindow::ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(Caption), question, QMessageBox::NoButton, this);
    box.setObjectName(QString::fromUtf8("HistoryQuestion"));
    QPushButton* yes = box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole);
    // Enter answers yes; Esc or closing the box answers no.
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// Returns once the user has closed the box, so load() and restoreSelected() wait here.
void HistoryWindow::tell(const QString& text, bool warning)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, QString::fromUtf8(Caption), text,
        QMessageBox::NoButton, this);
    box.setObjectName(QString::fromUtf8("HistoryMessage"));
    box.addButton(QString::fromUtf8("OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace history
