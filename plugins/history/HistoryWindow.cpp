#include "HistoryWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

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
    setAttribute(Qt::WA_DeleteOnClose);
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
    BtnRestore->setAutoDefault(false);
    BtnRestore->setEnabled(false);
    buttons->addWidget(BtnRestore);
    BtnClose = new QPushButton(QString::fromUtf8("Закрыть"), this);
    BtnClose->setObjectName(QString::fromUtf8("BtnClose"));
    BtnClose->setAutoDefault(false);
    buttons->addWidget(BtnClose);
    layout->addLayout(buttons);

    connect(BtnRestore, &QPushButton::clicked, this, [this] { restoreSelected(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { close(); });
    if (m_link.grid)
        m_link.grid->set_on_cursor_pos_change(m_link.grid, &HistoryWindow::cursorMoved, this);

    const QByteArray geometry = settings().value(geometryKey()).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        resize(900, 520);
}

HistoryWindow::~HistoryWindow()
{
    if (VxHistoryGrid* g = m_link.grid) {
        g->set_on_cursor_pos_change(g, nullptr, nullptr);
        if (g->active(g))
            g->save_info_to_table(g);
    }
    settings().setValue(geometryKey(), saveGeometry());
    settings().sync();
    // Handled once this window is gone and the call that closed it returned.
    if (m_link.host)
        m_link.host->post_message(m_link.application, VX_WM_USER, reinterpret_cast<uint64_t>(m_link.library),
            VX_REQ_UNLOAD);
}

bool HistoryWindow::load()
{
    VxHistoryGrid* g = m_link.grid;
    if (!g || !g->set_connection(g, m_link.db)) {
        tell(QString::fromUtf8("Не удалось подключить историю изменений к базе данных."), true);
        return false;
    }
    g->load_info_from_table(g); // a layout never kept leaves the grid as the program made it
    if (!g->set_active(g, 1)) {
        const QString reason = lastError();
        tell(QString::fromUtf8("Не удалось прочитать историю изменений.")
                + (reason.isEmpty() ? QString() : QString::fromUtf8("\n") + reason),
            true);
        refreshState();
        return false;
    }
    refreshState();
    return true;
}

void HistoryWindow::cursorMoved(VxHistoryGrid*, void* context, int32_t newRow, int32_t)
{
    static_cast<HistoryWindow*>(context)->refreshState(newRow);
}

void HistoryWindow::refreshState(int row)
{
    VxHistoryGrid* g = m_link.grid;
    int ads = 0;
    if (g) {
        const int rows = g->row_count(g);
        for (int r = 1; r < rows; ++r) {
            VxGridRow info{};
            if (g->get_row(g, r, &info) && info.RowType == VX_ROW_CASUAL)
                ++ads;
        }
        if (row < 0)
            row = g->selected_row(g);
    }
    LblCount->setText(ads ? QString::fromUtf8("Объявлений: %1").arg(ads) : QString::fromUtf8("В разделе нет объявлений"));
    BtnRestore->setEnabled(isCopy(row));
}

bool HistoryWindow::isCopy(int row) const
{
    VxHistoryGrid* g = m_link.grid;
    VxGridRow info{};
    return g && row > 0 && g->get_row(g, row, &info) && info.RowType == VX_ROW_NODE;
}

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
    const int length = g->cell_text(g, column, row, additional ? 1 : 0, buf.data(), int32_t(buf.size()));
    if (length >= int(buf.size())) {
        buf.resize(size_t(length) + 1);
        g->cell_text(g, column, row, additional ? 1 : 0, buf.data(), int32_t(buf.size()));
    }
    return QString::fromUtf8(buf.data());
}

int HistoryWindow::columnOf(const QString& caption) const
{
    VxHistoryGrid* g = m_link.grid;
    const int columns = g ? g->column_count(g) : 0;
    for (int c = 0; c < columns; ++c)
        if (cell(c, 0, false).trimmed() == caption)
            return c;
    return -1;
}

QString HistoryWindow::lastError() const
{
    VxHistoryGrid* g = m_link.grid;
    if (!g)
        return {};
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
    if (!isCopy(row) || !g->get_row(g, row, &copy)) {
        tell(QString::fromUtf8("Выберите копию объявления: откройте его историю знаком «+» и выделите строку копии."),
            false);
        refreshState();
        return;
    }
    const int date = columnOf(QString::fromUtf8("Дата"));
    QString when;
    if (date >= 0)
        when = (cell(date, row, false) + QLatin1Char(' ') + cell(date, row, true)).trimmed();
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
    m_link.host->send_message(m_link.mainForm, VX_WM_USER, uint64_t(uint32_t(copy.SelfIdent)), VX_REQ_RESTORE);
    const bool reloaded = g->set_active(g, 1) != 0;
    refreshState();
    if (!reloaded) {
        tell(QString::fromUtf8("Не удалось прочитать историю изменений.\n") + lastError(), true);
        return;
    }
    if (copiesOf(copy.NodeIdent) <= before)
        tell(QString::fromUtf8("Не удалось восстановить объявление № %1.").arg(copy.NodeIdent), true);
}

bool HistoryWindow::ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(Caption), question, QMessageBox::NoButton, this);
    box.setObjectName(QString::fromUtf8("HistoryQuestion"));
    QPushButton* yes = box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void HistoryWindow::tell(const QString& text, bool warning)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, QString::fromUtf8(Caption), text,
        QMessageBox::NoButton, this);
    box.setObjectName(QString::fromUtf8("HistoryMessage"));
    box.addButton(QString::fromUtf8("OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace history
