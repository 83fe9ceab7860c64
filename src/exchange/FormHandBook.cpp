#include "exchange/FormHandBook.h"

#include "mainwindow/FormMain.h"
#include "platform/ButtonFit.h"
#include "platform/ButtonKeys.h"
#include "sections/DM.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace vx {

LazyWindow<TFrmHandBook> FrmHandBook;

namespace {
const QString UpdateCaption = QStringLiteral("Обновить справочники");
const QString StopCaption = QStringLiteral("Прекратить");
const QString CloseCaption = QStringLiteral("Закрыть");
const QString ExitCaption = QStringLiteral("Выход из программы");
} // namespace

// The window's side of a run: the label, the gauge, the memo, the buttons,
// and the events that let the close button in.
class TFrmHandBook::View : public HandbookView {
public:
    explicit View(TFrmHandBook& form)
        : m_form(form)
        , m_progress([this](int index) {
            m_form.bsSkinGauge1->setValue(index);
            processEvents();
        })
    {
    }
    void status(const QString& text) override { m_form.UpdProc->setText(text); }
    void gaugeShown(bool shown) override { m_form.bsSkinGauge1->setVisible(shown); }
    void gaugeRange(int max) override { m_form.bsSkinGauge1->setRange(0, max); }
    void gaugeValue(int value) override { m_form.bsSkinGauge1->setValue(value); }
    void answer(const QStringList& lines) override { m_form.Memo1->setPlainText(lines.join(QLatin1Char('\n'))); }
    void answerRead() override { m_form.bsSkinButton2->setEnabled(true); }
    void message(const QString& text, TMsgDlgType type) override { SkinMessageDlg(text, type, {bOK}); }
    void processEvents() override { QCoreApplication::processEvents(); }
    // The gauge moves and the events run at most every few tens of ms, not
    // for every statement.
    void progress(int index) override { m_progress(index); }
    std::function<void()> heartbeat() override
    {
        return [] { QCoreApplication::processEvents(); };
    }

private:
    TFrmHandBook& m_form;
    ProgressThrottle m_progress;
};

TFrmHandBook::TFrmHandBook(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_view(std::make_unique<View>(*this))
{
    setObjectName(QStringLiteral("FrmHandBook"));
    setWindowTitle(QStringLiteral("Обновление справочников"));
    setFixedSize(532, 170);

    auto label = [this](const char* name, const QString& text, const QRect& place) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        l->setGeometry(place);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("После обновления справочников Вам необходимо перезагрузить программу."),
        QRect(16, 14, 500, 20));
    Label2 = label("Label2", QStringLiteral("Процесс обновления:"), QRect(16, 48, 130, 20));
    Label2->adjustSize();
    const int statusLeft = Label2->geometry().right() + 6;
    UpdProc = label("UpdProc", QStringLiteral("не начат"), QRect(statusLeft, 48, 516 - statusLeft, 20));

    bsSkinGauge1 = new QProgressBar(this);
    bsSkinGauge1->setObjectName(QStringLiteral("bsSkinGauge1"));
    bsSkinGauge1->setGeometry(16, 80, 500, 18);
    bsSkinGauge1->setTextVisible(false);
    bsSkinGauge1->setRange(0, 1);
    bsSkinGauge1->setValue(0);
    bsSkinGauge1->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->hide();

    auto button = [this](const char* name, const QString& caption, const QRect& place) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setProperty("skinElement", QStringLiteral("vx_simple_button"));
        // A focused button takes its own Enter; elsewhere Enter reaches the
        // window itself, which runs the update only while its button is
        // enabled.
        TakesOwnEnter(b);
        b->setGeometry(place);
        return b;
    };
    bsSkinButton1 = button("bsSkinButton1", UpdateCaption, QRect(200, 126, 170, 28));
    bsSkinButton2 = button("bsSkinButton2", CloseCaption, QRect(380, 126, 136, 28));
    placeButtons();
    connect(bsSkinButton1, &QPushButton::clicked, this, [this] {
        if (m_running)
            StopUpdate();
        else
            bsSkinButton1Click();
    });
    connect(bsSkinButton2, &QPushButton::clicked, this, &TFrmHandBook::bsSkinButton2Click);
    FormCreate();
}

TFrmHandBook::~TFrmHandBook()
{
    if (FrmHandBook.created() == this)
        FrmHandBook = nullptr;
}

void TFrmHandBook::placeButtons()
{
    // Each button is wide enough for every caption it takes during a showing,
    // in the font in force; both keep to the right edge.
    constexpr int Right = 516, Gap = 10, Top = 126, Height = 28;
    const int closeWidth = std::max(136, CaptionsFitWidth(bsSkinButton2, {CloseCaption, ExitCaption}));
    const int updateWidth = std::max(170, CaptionsFitWidth(bsSkinButton1, {UpdateCaption, StopCaption}));
    bsSkinButton2->setGeometry(Right - closeWidth, Top, closeWidth, Height);
    bsSkinButton1->setGeometry(Right - closeWidth - Gap - updateWidth, Top, updateWidth, Height);
}

void TFrmHandBook::FormCreate()
{
    m_update.reset();
    m_ran = false;
}

void TFrmHandBook::ensureUpdate()
{
    if (!m_update)
        m_update = std::make_unique<HandbookUpdate>(DtModMain()->DB1, *m_view);
}

HandbookUpdate& TFrmHandBook::Updater()
{
    ensureUpdate();
    return *m_update;
}

void TFrmHandBook::FormShow()
{
    m_ran = false;
    m_closeWanted = false;
}

void TFrmHandBook::FormActivate()
{
    if (bsSkinButton1->isEnabled())
        bsSkinButton1->setFocus();
    UpdProc->setText(QStringLiteral("не начат"));
}

void TFrmHandBook::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    placeButtons();
    FormShow();
    FormActivate();
}

void TFrmHandBook::FormKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        bsSkinButton1->click();
    } else if (key == Qt::Key_Escape) {
        bsSkinButton2Click();
    }
}

void TFrmHandBook::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        FormKeyPress(event->key());
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFrmHandBook::UpdateAllHandbooks()
{
    ensureUpdate();
    m_update->UpdateAllHandbooks();
}

void TFrmHandBook::UpdateHandbook(const QString& table)
{
    ensureUpdate();
    m_update->UpdateHandbook(table);
}

void TFrmHandBook::bsSkinButton1Click()
{
    if (m_running)
        return;
    ensureUpdate();
    m_running = true;
    // "Ran to its end" speaks of the last run alone.
    m_ran = false;
    bsSkinGauge1->show();
    // Whatever the gate does, the user can stop the update or close the
    // window at every moment.
    bsSkinButton1->setText(StopCaption);
    bsSkinButton1->setEnabled(true);
    bsSkinButton2->setEnabled(true);
    try {
        UpdateAllHandbooks();
    } catch (...) {
        m_running = false;
        m_ran = !m_update->stop;
        bsSkinButton1->setText(UpdateCaption);
        bsSkinButton1->setEnabled(true);
        bsSkinButton2->setEnabled(true);
        throw;
    }
    m_running = false;
    const bool stopped = m_update->stop;
    UpdProc->setText(stopped ? QStringLiteral("Обновление справочников не произведено.")
                             : QStringLiteral("Обновление справочников завершено."));
    bsSkinGauge1->hide();
    m_ran = !stopped;
    bsSkinButton1->setText(UpdateCaption);
    bsSkinButton1->setEnabled(stopped);
    if (!stopped)
        bsSkinButton2->setText(ExitCaption);
    bsSkinButton2->setEnabled(true);
    if (m_closeWanted)
        finishClose();
}

void TFrmHandBook::StopUpdate()
{
    if (!m_running || m_update->stop)
        return;
    UpdProc->setText(QStringLiteral("Завершение ... ") + m_update->caption);
    m_update->stop = true;
    bsSkinButton1->setEnabled(false);
}

void TFrmHandBook::bsSkinButton2Click()
{
    ensureUpdate();
    // A close during a run stops it, whatever an earlier run did.
    if (m_running || !m_ran || m_update->stop) {
        UpdProc->setText(QStringLiteral("Завершение ... ") + m_update->caption);
        QCoreApplication::processEvents();
        m_update->stop = true;
        // During an update the table under way ends at its next line (a
        // request at once) and stays as it was; the window closes when the
        // update returns.
        if (m_running)
            m_closeWanted = true;
        else
            finishClose();
        return;
    }
    // A complete update: the program has to start again.
    if (FrmMain)
        FrmMain->HandBookJustUpdate = true;
    finishClose();
    if (FrmMain)
        FrmMain->close();
}

void TFrmHandBook::finishClose()
{
    m_closeWanted = false;
    m_closing = true;
    done(QDialog::Rejected);
    hide();
    m_closing = false;
}

void TFrmHandBook::reject()
{
    // Esc and the window system's close act as the close button.
    bsSkinButton2Click();
}

void TFrmHandBook::closeEvent(QCloseEvent* event)
{
    if (m_closing || !isVisible()) {
        event->accept();
        return;
    }
    event->ignore();
    bsSkinButton2Click();
}

} // namespace vx
