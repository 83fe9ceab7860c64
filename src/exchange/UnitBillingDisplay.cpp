/*
 * Counts the waiting ads, asks the gate for its links and the account state, and hands the sending
 * to a thread. A showing goes from FormShow through the first paint to CountDue, and the buttons
 * act on the counts only after that. A click runs through BitBtn3Click, whose two gate requests
 * are made inside the call with m_busy set; m_requestStop is how the stop button or a close
 * reaches them. After StartThread has set SendThread, the end comes back as a TSendEndEvent, which
 * makes the dialog forget the thread first. A close asked for during such work is kept in
 * fNeedToClose and done where the work ends.
 */
#include "exchange/UnitBillingDisplay.h"

#include "exchange/GatePaths.h"
#include "exchange/SendRecord.h"
#include "exchange/UnitBillingList.h"
#include "exchange/UnitBillingUserRequest.h"
#include "exchange/UnitMessageList.h"
#include "exchange/UnitSendNotice.h"
#include "exchange/UnitSendSummary.h"
#include "exchange/UnitTransmit.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "mainwindow/Windows.h"
#include "platform/ButtonKeys.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/SData2.h"
#include "sections/SectionModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace vx {

// The constructor enters its own dialog here, and the destructor takes it out only if it is still
// the one entered.
LazyWindow<TfrmBillingDisplay> frmBillingDisplay;

// ---- texts and counts, no widgets ----

bool ParseActiveLinks(const QByteArray& answer, TActiveLinks* links)
{
    *links = TActiveLinks();
    // The links are already empty at this point, so an answer that cannot be read leaves no
    // address of an earlier run behind.
    OkAnswer lines;
    if (!lines.read(answer))
        return false;
    // Only NoPartsLink is filled from the answer; PartsLink keeps its empty default.
    links->NoPartsLink = lines.value(QStringLiteral("notice_path"));
    return !links->NoPartsLink.isEmpty();
}

// ---- the dialog ----

namespace {

// SetButtonsState picks between these two captions by OnlyGetBillingInfo as well as by the state.
const QString StopSendingCaption = QStringLiteral("Остановить передачу данных");
const QString StopRequestCaption = QStringLiteral("Остановить запрос");

QTableWidget* makeGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QLabel* makeLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
    return label;
}

// A tall button whose caption wraps between words, centred; text() stays the
// caption as given.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The style draws the button from an option whose text is emptied, and the caption is then
    // painted over it with word wrap. Only the option loses its text, so text() and setText() go
    // on working as on any other button.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        // The text keeps 4 pixels from each edge of the contents area: contents of 121 by 116
        // would leave 113 by 108 for the words.
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(4, 4, -4, -4);
        // The style no longer draws the text, so the greyed colour of a disabled button has to be
        // chosen here.
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new WrappingButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("skinElement", QStringLiteral("vx_simple_button"));
    // One fixed size for every button lets the stop button cover exactly the place of the start
    // button, with which it shares a layout cell.
    b->setFixedSize(121, 116);
    TakesOwnEnter(b);
    return b;
}

} // namespace

// The window flags ask for a title bar without system buttons, so leaving the dialog goes through
// reject() or a close event, and both ask FormClose first.
TfrmBillingDisplay::TfrmBillingDisplay(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmBillingDisplay"));
    setWindowTitle(QStringLiteral("Передача объявлений"));
    setFixedSize(1003, 450);

    // Three columns: progress and status list, the account grids (126 and
    // 288 pixels high, one under the other), the buttons.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(8);
    Label1 = makeLabel(this, QStringLiteral("Общая информация"));
    ProcessInfo = makeGrid(this, "ProcessInfo");
    ProcessInfo->setEnabled(false);
    // Room for seven rows of 17 pixels plus the frame above and below: 119 + 2 = 121 with a frame
    // one pixel wide.
    ProcessInfo->setFixedHeight(7 * 17 + 2 * ProcessInfo->frameWidth());
    Label2 = makeLabel(this, QStringLiteral("Состояние отправки данных:"));
    SendInfo = makeGrid(this, "SendInfo");
    Label3 = makeLabel(this, QStringLiteral("Информация о счете:"));
    BillingInfoLong = makeGrid(this, "BillingInfoLong");
    BillingInfoLong->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BillingInfoLong->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    BillingInfoDetail = makeGrid(this, "BillingInfoDetail");
    BitBtn3 = makeButton(this, "BitBtn3", QStringLiteral("Отправить объявления"));
    BitBtn4 = makeButton(this, "BitBtn4", StopSendingCaption);
    btnGetBilling = makeButton(this, "btnGetBilling", QStringLiteral("Обновить информацию о счете"));

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(Label1);
    left->addWidget(ProcessInfo);
    left->addSpacing(4);
    left->addWidget(Label2);
    left->addWidget(SendInfo, 1);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    middle->addWidget(Label3);
    middle->addWidget(BillingInfoLong);
    middle->addStretch(1);
    middle->addWidget(BillingInfoDetail);
    // The stop button takes the start button's place.
    auto* startPlace = new QGridLayout;
    startPlace->setContentsMargins(0, 0, 0, 0);
    startPlace->addWidget(BitBtn3, 0, 0);
    startPlace->addWidget(BitBtn4, 0, 0);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    // The spacer is as high as a column heading plus the 2 pixels of spacing under it, so the
    // first button starts level with the grid beside it.
    right->addSpacing(Label3->sizeHint().height() + 2);
    right->addLayout(startPlace);
    right->addSpacing(12);
    right->addWidget(btnGetBilling);
    right->addStretch(1);
    layout->addLayout(left, 1);
    layout->addLayout(middle, 1);
    layout->addLayout(right, 0);

    // The lambda fixes onlyBilling to false, so the checked flag that clicked carries can never be
    // taken for it.
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(false); });
    connect(btnGetBilling, &QPushButton::clicked, this, [this] { btnGetBillingClick(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

    // Every call makes its own TMySend but hands it the same m_requestStop, which is how a stop
    // pressed later reaches the request that is running.
    LinksGet = [this](const QString& url, QByteArray* answer) {
        TMySend send(&m_requestStop);
        return send.HTTP_GET(url, *answer, nullptr);
    };
    Decide = [this](int code, bool showSend) { return ShowDialog(code, showSend); };
    // There is no summary yet, so this leaves the start button disabled until FormShow and the
    // count have run.
    SetButtonsState(0);
    frmBillingDisplay = this;
}

TfrmBillingDisplay::~TfrmBillingDisplay()
{
    // SendThread is a QPointer: a thread object that has already deleted itself reads as null
    // here.
    if (SendThread)
        SendThread->Terminate();
    ReleaseLists();
    // Another dialog may have been entered in the meantime; its entry must stay.
    if (frmBillingDisplay.created() == this)
        frmBillingDisplay = nullptr;
}

// Sets the three buttons from the state and, when idle, from the counts as well. State 0 therefore
// has to be set again after the counts change, even when the dialog was idle before.
void TfrmBillingDisplay::SetButtonsState(int state)
{
    m_state = state;
    // The account button's run only asks the gate.
    BitBtn4->setText(state == 1 && OnlyGetBillingInfo ? StopRequestCaption : StopSendingCaption);
    switch (state) {
    case 0: {
        BitBtn3->show();
        bool waiting = false;
        if (SendSummary) {
            const int total = SendSummary->Total();
            // Photos alone do not enable sending. A Total() of 12 with a CurrentTotal() of 0 and 4
            // photos leaves 8, so the start button works; a total of 4 that is all photos leaves
            // 0, and it does not.
            waiting = total > 0 && total - SendSummary->CurrentTotal() - SendSummary->TotalForAddPhoto() > 0;
        }
        // The start button acts on the counts, once they are in; the account
        // button's click during the count is taken and runs after it.
        BitBtn3->setEnabled(waiting && !m_countDue);
        btnGetBilling->show();
        btnGetBilling->setEnabled(true);
        BitBtn4->hide();
        BitBtn4->setEnabled(false);
        break;
    }
    case 1:
        // The stop button ends the request the dialog waits for.
        BitBtn3->hide();
        BitBtn3->setEnabled(false);
        btnGetBilling->show();
        btnGetBilling->setEnabled(false);
        BitBtn4->show();
        BitBtn4->setEnabled(true);
        break;
    // The buttons stand as in state 1, but the caption set above is the one for sending, whatever
    // OnlyGetBillingInfo holds.
    case 2:
        BitBtn3->hide();
        BitBtn3->setEnabled(false);
        btnGetBilling->show();
        btnGetBilling->setEnabled(false);
        BitBtn4->show();
        BitBtn4->setEnabled(true);
        break;
    default: break;
    }
}

void TfrmBillingDisplay::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. They must not run FormShow, which would throw away the lists and status lines in
    // view.
    if (!e->spontaneous())
        FormShow();
}

void TfrmBillingDisplay::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // Several paints may come before the queued call runs, and each queues another one. CountDue
    // lets the first through and drops the rest, along with calls queued by an earlier showing.
    if (!m_countDue)
        return;
    // The count follows the paint, in a turn of its own.
    QMetaObject::invokeMethod(this, [this, showing = m_showing] { CountDue(showing); }, Qt::QueuedConnection);
}

void TfrmBillingDisplay::ReleaseLists()
{
    // With both flags down, a count still queued finds nothing to do and no held press of the
    // account button is carried out.
    m_countDue = false;
    m_billingDue = false;
    // The grids go before the list: their destructor still takes its hook out of the list, and
    // their drawing delegates read from it.
    m_billingGrids.reset();
    BillingList.reset();
    delete SendSummary;
    SendSummary = nullptr;
    delete MessagesList;
    MessagesList = nullptr;
}

void TfrmBillingDisplay::FormShow()
{
    // Each showing starts from new lists, so nothing of the last run's counts, prices or messages
    // is carried over.
    ReleaseLists();
    fNeedToClose = false;
    fSafeToClose = true;
    SendThread = nullptr;
    SetButtonsState(0);

    MessagesList = new TMessagesList(SendInfo, this);
    SendSummary = new TSendSummary(ProcessInfo, this);
    SendSummary->setNameForAdd(QStringLiteral("Объявлений на добавление:"));
    SendSummary->setNameForEdit(QStringLiteral("Объявлений на изменение:"));
    SendSummary->setNameForDelete(QStringLiteral("Объявлений на удаление:"));
    SendSummary->setNameForAddPhoto(QStringLiteral("Фотографий:"));
    SendSummary->setNameForTotal(QStringLiteral("Всего: "));
    SendSummary->setNameForStatus(QStringLiteral("Текущее действие:"));
    SendSummary->setStatusStr(QStringLiteral("Создание списка объявлений ..."));

    BillingList = std::make_unique<TBillingList>();
    // Logging is on only when the setting reads exactly "yes"; a missing setting counts as "no".
    BillingList->WriteLog = InfoGet(QStringLiteral("TRACE"), QStringLiteral("WRITE_LOG"), QStringLiteral("no"))
        == QLatin1String("yes");
    // Without an address GetBillingInfo refuses to ask. BitBtn3Click fills it from the links
    // answer of each run.
    BillingList->Url.clear();
    BillingList->TotalHeader = QStringLiteral("всего");
    BillingList->FreeHeader = QStringLiteral("бесплатных");
    BillingList->NotFreeHeader = QStringLiteral("платных");
    BillingList->InCreditHeader = QStringLiteral("в кредит");
    // The same flag as for the links request, so one stop ends whichever of the two is running.
    BillingList->Stop = &m_requestStop;
    m_billingGrids = std::make_unique<TBillingGrids>(BillingList.get(), BillingInfoLong, BillingInfoDetail);

    // A new number makes count calls queued by an earlier showing stale.
    ++m_showing;
    m_countDue = true;
    // m_countDue is already set, so the start button stays disabled whatever the summary holds.
    SetButtonsState(0);
    // Shown, it counts once painted; not shown, it counts now.
    if (!isVisible())
        CountDue(m_showing);
}

// Does the count once per showing. Later calls find m_countDue down, and calls made while the
// count itself handles events find m_counting up.
void TfrmBillingDisplay::CountDue(int showing)
{
    if (!m_countDue || m_counting || showing != m_showing)
        return;
    m_counting = true;
    CountPending();
    // m_counting has to be down before close(), because FormClose refuses while it is set, and
    // m_countDue before SetButtonsState(0), or the start button would stay disabled.
    m_counting = false;
    m_countDue = false;
    SetStatusText(QStringLiteral("Готово"));
    SetButtonsState(0);
    if (fNeedToClose) {
        close();
        return;
    }
    if (m_billingDue) {
        // Cleared before the call, so the press held during the count runs only once.
        m_billingDue = false;
        btnGetBillingClick();
    }
}

void TfrmBillingDisplay::CountPending()
{
    if (!SendSummary)
        return;
    // The same identity and conditions as the sending thread, over all 14
    // sections.
    const RPendingTally tally = CountPendingAds(GetProgramId());
    const RPendingCounts c = tally.Total();
    SendSummary->setTotalForAdd(c.Add);
    SendSummary->setTotalForDelete(c.Delete);
    SendSummary->setTotalForEdit(c.Edit);
    SendSummary->setTotalForAddPhoto(c.AddPhotos);
    // The billing decision gets the photos of new ads alone, while the summary shows those of
    // changed ads too: 3 and 2 photos give 3 here and 5 in the summary.
    SendSummary->TotalPhotoForNew = c.AddPhotos;
    SendSummary->setTotalForAddPhoto(c.AddPhotos + c.EditPhotos);
    // GetAdded processes pending events while it works, so clicks, paints and a close can arrive
    // in the middle of the count. m_counting covers this stretch.
    if (BillingList)
        BillingList->GetAdded(tally.NewAdsOfTable);
}

bool TfrmBillingDisplay::GetActiveLinks(const QString& url, TActiveLinks& links)
{
    links = TActiveLinks();
    QByteArray answer;
    // False stands both for no exchange with the gate and for an answer without a usable address;
    // links is empty in either case.
    if (!LinksGet || !LinksGet(url, &answer))
        return false;
    return ParseActiveLinks(answer, &links);
}

void TfrmBillingDisplay::AddStatus(const QString& type, const QString& text)
{
    if (MessagesList)
        MessagesList->AddLine(type, text);
}

void TfrmBillingDisplay::SetStatusText(const QString& text)
{
    if (SendSummary)
        SendSummary->setStatusStr(text);
}

void TfrmBillingDisplay::FinishRequest()
{
    m_busy = false;
}

bool TfrmBillingDisplay::EndedByStop()
{
    // Asked after each gate request once m_busy is down, since with m_busy up FormClose would
    // refuse the close() below. On true the caller must return at once: that close may already
    // have released the lists.
    if (!m_requestStop)
        return false;
    AddStatus(QStringLiteral("warning"),
        OnlyGetBillingInfo ? QStringLiteral("Запрос остановлен.") : QStringLiteral("Передача данных остановлена."));
    SetStatusText(QStringLiteral("Ожидание действий пользователя"));
    SetButtonsState(0);
    if (fNeedToClose)
        close();
    return true;
}

// Serves both buttons. The links request comes first because its answer names the address of the
// account request, and after each request a stop and a waiting close are looked at before going
// on. The account button's run ends with the account state; a sending run goes on to the decision
// and, depending on it, to StartThread.
void TfrmBillingDisplay::BitBtn3Click(bool onlyBilling)
{
    if (m_countDue && onlyBilling && !m_busy && !SendThread) {
        // The account button waits for the counts.
        m_billingDue = true;
        return;
    }
    // After a close the lists are gone, so a late click ends here as well as one made during a
    // request or a sending.
    if (m_busy || m_countDue || SendThread || !SendSummary || !BillingList)
        return;
    try {
        // The answers about ads in doubt hold for one run only; the user is asked again on the
        // next.
        m_resend.clear();
        m_held.clear();
        // Counted afresh rather than taken from the showing, and kept per table so that the held
        // ads can be taken off their own table below.
        QHash<QString, int> newAds = CountPendingAds(GetProgramId()).NewAdsOfTable;
        // A sending asks first about the new ads whose last post was cut
        // short: the account request then counts only those it will post.
        // A record that cannot be read may be set aside; otherwise the
        // thread stops at once and says why.
        TDtModMain* dm = DtModMain();
        if (!onlyBilling && dm && OfferSetAsideUnreadableRecord(dm->DB1.fileName()))
            ConfirmInDoubtAds(dm->DB1, &m_resend, &m_held);
        for (const QString& key : std::as_const(m_held)) {
            // The part of the key before the first slash is the table: a key beginning with
            // "autobase/" lowers the new ads of autobase by one, say from 5 to 4. The check for
            // more than 0 keeps a count from turning negative.
            const QString table = key.section(QLatin1Char('/'), 0, 0);
            if (newAds.value(table) > 0)
                --newAds[table];
        }
        BillingList->GetAdded(newAds);
        OnlyGetBillingInfo = onlyBilling;
        SetButtonsState(0);
        // Without its libraries nothing can be asked of the gate: the user
        // is told which one is missing, once, and not that the server failed.
        if (const QString missing = ExchangeLibraryProblem(true); !missing.isEmpty()) {
            AddStatus(QStringLiteral("error"), missing);
            return;
        }
        if (!OnlyGetBillingInfo)
            AddStatus(QStringLiteral("warning"), QStringLiteral("Подготовка к передаче данных."));

        // A stop of the previous run must be cleared before the request starts, or EndedByStop
        // would end this run as well.
        m_requestStop = false;
        SetButtonsState(1);
        m_busy = true;
        const QString linksUrl = DispatcherLinksAddress();
        TActiveLinks links;
        const bool linked = GetActiveLinks(linksUrl, links);
        m_busy = false;
        // Asked before the result is looked at: a stopped request may also come back without links
        // and would otherwise be reported as an unreachable server.
        if (EndedByStop())
            return;
        if (!linked) {
            // No usable gate address: nothing can be sent; the buttons return
            // to their first state.
            AddStatus(QStringLiteral("error"), QStringLiteral("Сервер недоступен."));
            SetButtonsState(0);
            if (fNeedToClose)
                close();
            return;
        }
        if (fNeedToClose) {
            SetButtonsState(0);
            close();
            return;
        }
        BillingList->Url = links.NoPartsLink;

        // 7 is neither SendNotNew nor SendAll, so it starts no thread. A sending run begins with
        // SendNotNew, which stands when there are no new ads to ask the account about.
        int decision = OnlyGetBillingInfo ? 7 : SendNotNew;
        // Held ads are not posted, so they call for no account request: with 3 new ads and all 3
        // held, 3 > 3 is false and the run goes straight to the decision.
        if (SendSummary->TotalForAdd() > int(m_held.size()) || OnlyGetBillingInfo) {
            SetStatusText(QStringLiteral("Получение информации о счете"));
            SetButtonsState(1);
            m_busy = true;
            std::unique_ptr<TServerMessages> answer;
            const int code = BillingList->GetBillingInfo(answer);
            m_busy = false;
            if (EndedByStop())
                return;
            SetButtonsState(0);
            SetStatusText(QStringLiteral("Информация о счете получена"));
            if (fNeedToClose) {
                close();
                return;
            }
            QString text;
            // Codes 6 and 8 skip the decision dialog. After 6 the starting decision stands, so a
            // sending run still starts with sendNew false; after 8 it becomes 7 and nothing is
            // sent.
            bool decide = true;
            switch (code) {
            case 1: text = QStringLiteral("Система биллинга недоступна."); break;
            case 3: text = QStringLiteral("Получены не корректные данные от системы биллинга."); break;
            case 4: text = QStringLiteral("Сервер не ответил вовремя."); break;
            case 5: text = QStringLiteral("Сервер не доступен."); break;
            case 6:
                text = QStringLiteral("Данные не были отправлены");
                decide = false;
                break;
            case 7: text = QStringLiteral("Не полный ответ."); break;
            case 8:
                text = QStringLiteral("Отправьте информацию о магазине на сервер.");
                decide = false;
                decision = 7;
                break;
            default: break;
            }
            // Codes without a text add no status line. When the gate sent messages of its own,
            // they are shown in place of the general text.
            if (!text.isEmpty()) {
                if (answer && answer->MessagesCount() > 0) {
                    for (int i = 0; i < answer->MessagesCount(); ++i)
                        if (MessagesList)
                            MessagesList->AddMessage(*answer->GetMessage(i));
                } else {
                    AddStatus(QStringLiteral("error"), text);
                }
            }
            answer.reset();
            if (decide && Decide)
                decision = Decide(code, !OnlyGetBillingInfo);
        }
        if (OnlyGetBillingInfo)
            return;
        // A decision that is neither of the two constants starts no thread, and the dialog stays
        // idle.
        if (decision == SendNotNew)
            StartThread(false, links, linksUrl);
        else if (decision == SendAll)
            StartThread(true, links, linksUrl);
    } catch (const std::exception&) {
        // The flag must not outlive the request: the check at the top would turn away every later
        // click, and FormClose would go on waiting for a request that has ended.
        m_busy = false;
        if (OnlyGetBillingInfo) {
            SetStatusText(QStringLiteral("Ожидание действий пользователя"));
            SetButtonsState(0);
        }
    }
}

void TfrmBillingDisplay::StartThread(bool sendNew, const TActiveLinks& links, const QString& linksUrl)
{
    auto* thread = new TSendNotice;
    thread->BillingForm = this;
    thread->DoWriteToLog = InfoGet(QStringLiteral("TRACE"), QStringLiteral("WRITE_LOG"), QStringLiteral("no"))
        == QLatin1String("yes");
    thread->SendSummary = SendSummary;
    thread->MessagesList = MessagesList;
    thread->VersionName = QStringLiteral("VO ") + ProgramVersion;
    thread->VersionInfo = FrmMain ? FrmMain->BuildDate : QString();
    thread->Lang = QStringLiteral("RU");
    thread->UserName = CurUserName;
    thread->Lname = CurUserLName;
    thread->ProgramId = GetProgramId();
    if (TDtModMain* dm = DtModMain()) {
        thread->SqliteDBInt = &dm->DB1;
        // The new ads whose last post was cut short go again only on the
        // user's word, asked before the account request.
        if (sendNew)
            thread->Resend = m_resend;
    }
    thread->ActualUrl = linksUrl;
    thread->PartsUrl = links.PartsLink;
    thread->NoPartsUrl = links.NoPartsLink;
    // The thread object frees itself at its end, which is why the dialog holds it only through a
    // QPointer.
    thread->FreeOnTerminate = true;
    thread->SendNew = sendNew;
    if (OnThreadCreated)
        OnThreadCreated(thread);
    // The dialog's own state is complete before Resume, so nothing the running thread reports can
    // meet it half set.
    SendThread = thread;
    m_sendingStopped = false;
    SetButtonsState(2);
    fSafeToClose = false;
    thread->Resume();
}

// There are two ways to stop: a gate request watches m_requestStop, a sending is ended through its
// thread. The button is disabled in both cases so that the stop is asked once; SetButtonsState
// enables it for the next run.
void TfrmBillingDisplay::BitBtn4Click()
{
    if (m_busy) {
        // The links or account request: it ends at once, nothing is sent.
        SetStatusText(QStringLiteral("Завершение ..."));
        m_requestStop = true;
        BitBtn4->setEnabled(false);
        return;
    }
    if (!SendThread)
        return;
    SetStatusText(QStringLiteral("Завершение ..."));
    // Remembered so that ApplicationEvents1Message can add the line about the stop after the
    // thread's last own line.
    m_sendingStopped = true;
    SendThread->Terminate();
    BitBtn4->setEnabled(false);
}

bool TfrmBillingDisplay::event(QEvent* e)
{
    if (e->type() == QEvent::Type(TSendEndEvent::EventType)) {
        // Only 2 marks the end of the sending; the event is consumed without action for any other
        // value.
        if (static_cast<TSendEndEvent*>(e)->wParam == 2)
            ApplicationEvents1Message();
        return true;
    }
    return QDialog::event(e);
}

void TfrmBillingDisplay::ApplicationEvents1Message()
{
    // The thread deletes itself right after this message: forget it first.
    SendThread = nullptr;
    ReloadSections();
    // The thread's last line came before this message.
    if (m_sendingStopped)
        AddStatus(QStringLiteral("warning"), QStringLiteral("Передача данных остановлена."));
    m_sendingStopped = false;
    SetStatusText(QStringLiteral("Передача данных окончена"));
    BitBtn4->setEnabled(true);
    SetButtonsState(0);
    fSafeToClose = true;
    // The remembered close comes last, because closing releases the lists that the lines above
    // write to.
    if (fNeedToClose)
        close();
}

void TfrmBillingDisplay::ReloadSections()
{
    // A failed reload is swallowed, so that the end of the sending still restores the buttons and
    // carries out a waiting close.
    try {
        LoadAllSections(QStringLiteral(" "));
        RefreshSectionView(CurrentSection);
        if (FrmMain)
            if (TSectionGrid* grid = FrmMain->SectionGrids.value(CurrentSection))
                grid->viewport()->update();
    } catch (const std::exception&) {
    }
}

int TfrmBillingDisplay::ShowDialog(int code, bool showSend)
{
    // Without the lists there is nothing to decide on, and the answer is the same as closing the
    // decision.
    if (!BillingList || !SendSummary)
        return BillingClose;
    const BillingPending pending{SendSummary->Total(), SendSummary->TotalForAdd(), SendSummary->TotalPhotoForNew};
    return ShowBillingDecision(code, showSend, *BillingList, pending,
        [this](const QString& type, const QString& text) { AddStatus(type, text); });
}

// Takes the cases in order: counting, a gate request, idle, sending. On false the dialog must
// stay, and fNeedToClose makes CountDue, the request's run or ApplicationEvents1Message close it
// later. On true the lists are already released.
bool TfrmBillingDisplay::FormClose()
{
    if (m_counting) {
        // The lists are in use: the close follows the count.
        fNeedToClose = true;
        return false;
    }
    if (m_busy) {
        // A gate request runs: it ends at once, and the close follows.
        fNeedToClose = true;
        m_requestStop = true;
        return false;
    }
    if (!SendThread)
        fSafeToClose = true;
    if (fSafeToClose) {
        fNeedToClose = false;
        ReleaseLists();
        return true;
    }
    fNeedToClose = true;
    SendThread->Terminate();
    return false;
}

void TfrmBillingDisplay::closeEvent(QCloseEvent* e)
{
    if (FormClose())
        e->accept();
    else
        e->ignore();
}

void TfrmBillingDisplay::reject()
{
    // Esc during a run stops it as the stop button does, and the dialog stays
    // with the answers of the run in view; Esc again, the stop under way,
    // closes it as the window's close does.
    const bool running = m_busy || SendThread;
    // Whether a stop is under way is kept in a different place for each kind of run: the atomic
    // flag for a request, m_sendingStopped for the thread.
    const bool stopAsked = m_busy ? m_requestStop.load() : m_sendingStopped;
    if (running && !stopAsked) {
        BitBtn4Click();
        return;
    }
    // During the count neither m_busy nor SendThread is set, so Esc comes straight here and
    // FormClose puts the close off until the count is done.
    if (FormClose())
        QDialog::reject();
}

} // namespace vx
