/*
 * Turns the outcome of an account request into a send decision and, where the user must choose,
 * runs the modal dialog for it. ShowBillingDecision is the entry: DecideBillingMode reduces the
 * request code and the list's figures to a mode from 0 to 6, the status line goes out, and mode 3
 * returns at once without a dialog. For the other modes the global dialog gets its mode and data
 * first and is then run modally; its showEvent builds the page through BillingPageForMode and lays
 * out the rows. A click on a row passes through eventFilter and click to PerformBillingAction,
 * whose non-zero result closes the dialog and becomes the decision. The Rows table ties captions,
 * bitmaps, links and results together and is indexed by BillingAction throughout.
 */
#include "exchange/UnitBillingUserRequest.h"

#include "exchange/UnitBillingList.h"
#include "mainwindow/Windows.h"
#include "platform/UrlOpener.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace vx {

LazyWindow<TfrmBillingUserRequest> frmBillingUserRequest;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// One clickable row, made of a picture and a caption. The strings are UTF-8 literals, so the
// Cyrillic captions must go through QString::fromUtf8, while the ASCII names can use
// QLatin1String.
struct ActionRow {
    const char* image;
    const char* label;
    const char* caption;
    const char* bitmap; // normal; "_h" hover, "_d" disabled
    int result;         // 0: the row closes nothing
    int link;           // billing link opened first, -1 none
};

// The order must match the BillingAction values, because the enum value is used directly as the
// index here, in fImages and fLabels, and as the bit number in an action set. Moving a row without
// its enum value would give a caption another row's link and result. Two rows share link 0:
// registering and topping up the account.
const ActionRow Rows[BillingActionCount] = {
    {"imgChangeList", "lblChangeList", "Изменить список объявлений", "views24", 0, -1},
    {"imgToRegister", "lblToRegister", "Зарегистрировать программу", "db_register24", BillingClose, 0},
    {"imgRegisterHelp", "lblRegisterHelp", "О регистрации счета программы", "align_left24", BillingClose, 1},
    {"imgSendAll", "lblSendAll", "Отправить все", "arrowright_green24", BillingSendAll, -1},
    {"imgSendNotAll", "lblSendNotAll", "Отправить все (кроме новых)", "arrowright_green24", BillingSendNotNew, -1},
    {"imgHowToFillAccount", "lblHowToFillAccount", "Как пополнить счет", "align_left24", BillingClose, 0},
    {"imgClose", "lblClose", "Закрыть", "UNDO_SQUARE24", BillingClose, -1},
};

QString blanks(int n) { return QString(n, u' '); }

// Two decimals after a comma; a value that rounds to nothing has no sign.
QString twoDecimals(double v)
{
    // QString::number keeps the sign of a tiny negative value: -0.004 becomes "-0.00", then
    // "-0,00", and loses its first character to give "0,00". A value of -0.01 keeps its sign as
    // "-0,01".
    QString s = QString::number(v, 'f', 2).replace(u'.', u',');
    if (s == QLatin1String("-0,00"))
        s.remove(0, 1);
    return s;
}

// The account figures, indented by n blanks, under a heading phrase.
QString AccountBlock(const TBillingList& l, int n, const QString& heading)
{
    // The balance goes through BillingNumber and so has its thousands separated; the cost goes
    // through twoDecimals and has none. The block ends with an empty line, so callers can append
    // their closing sentence directly.
    return QStringLiteral("По состоянию на ") + l.BillingLastCountDate() + heading + CRLF
        + blanks(n) + QStringLiteral("Баланс: ") + BillingNumber(l.CurrentSum(), 2) + u' ' + l.BillingCurrName() + CRLF
        + blanks(n) + QStringLiteral("Отправленных объявлений с ") + l.BillingFirstCountDate() + QStringLiteral(" : ")
        + QString::number(l.BillingLastAddCount()) + QStringLiteral(" шт.") + CRLF
        + blanks(n) + QStringLiteral("Объявлений, отправляемых сейчас: ") + l.SummaryTotal() + QStringLiteral(" шт. ") + CRLF
        + blanks(n) + QStringLiteral("Стоимость добавления объявлений: ") + twoDecimals(l.BillingCost()) + u' '
        + l.BillingCurrName() + CRLF + CRLF;
}

// A link made only of blanks counts as not given.
bool linkGiven(const TBillingList& l, int index) { return !l.BillingLinks(index).trimmed().isEmpty(); }

} // namespace

// Maps the request code and the gate's result to a mode. The default decision, mode 0 without a
// status line, is what remains for every request code that is not accepted and for a result other
// than "-1", "0" or "1". Mode 0 lets no new ads through, so an unclear answer blocks them.
BillingDecision DecideBillingMode(int s_res, const TBillingList& list)
{
    // Missing cost detail matters only for the result "1", where the money left has to be judged
    // from it. With code 7, valid detail JSON, result "0" and state 5, the code becomes 0 and the
    // decision is mode 4; with result "1" the code stays 7 and the decision is mode 0 with no
    // status line.
    if (s_res == TBillingList::BillingNoDetail && list.IsValidDetailJSON() && list.BillingResult().trimmed() != QLatin1String("1"))
        s_res = TBillingList::BillingRead;
    BillingDecision d;
    if (s_res != TBillingList::BillingRead)
        return d;
    const QString& result = list.BillingResult();
    if (result == QLatin1String("-1")) {
        d.statusType = QStringLiteral("error");
        d.statusText = QStringLiteral("Система биллинга недоступна.");
    } else if (result == QLatin1String("0")) {
        d.statusType = QStringLiteral("error");
        // States 1 to 4 differ only in their text and keep mode 0. States 5, 6 and 7 choose the
        // pages for no account (4), too little money (5) and a blocked account (6); an unknown
        // state falls to mode 1.
        switch (list.AdditionalState()) {
        case 1: d.statusText = QStringLiteral("Система биллинга недоступна."); break;
        case 2: d.statusText = QStringLiteral("Система биллинга не отвечает."); break;
        case 3: d.statusText = QStringLiteral("Ошибка взаимодействия с системой биллинга."); break;
        case 4: d.statusText = QStringLiteral("Ошибка в системе биллинга."); break;
        case 5: d.statusText = QStringLiteral("Счет не открыт."); d.mode = 4; break;
        case 6: d.statusText = QStringLiteral("Недостаточно денег на счету."); d.mode = 5; break;
        case 7: d.statusText = QStringLiteral("Ваш счет заблокирован."); d.mode = 6; break;
        default: d.statusText = QStringLiteral("Блокировка добавления новых объявлений."); d.mode = 1; break;
        }
    } else if (result == QLatin1String("1")) {
        d.statusType = QStringLiteral("warning");
        d.statusText = QStringLiteral("Получена информация от системы биллинга");
        // Exactly nothing left still suffices: a difference of 0 gives mode 3, which sends without
        // asking, while -0.01 gives mode 2, which asks first.
        d.mode = list.Differnce() >= 0 ? 3 : 2;
    }
    return d;
}

// Builds the page as plain data without touching a widget. Mode 3 has no case because
// ShowBillingDecision returns before any dialog is shown; it and unknown modes give an empty page
// with no rows, not even the closing one.
BillingPage BillingPageForMode(int mode, const TBillingList& l, const BillingPending& pending, bool showSend)
{
    const bool other = pending.otherWorkWaits();
    BillingPage p;
    // Sending all but the new ads is offered only if something else waits and sending is allowed.
    // The value is either 0 or the row's bit, so each mode can simply OR it in: with other work
    // waiting, notNew | close is 16 | 64 = 80.
    const unsigned notNew = other && showSend ? actionBit(baSendNotAll) : 0u;
    const unsigned close = actionBit(baClose);
    const QString anyway = QStringLiteral("и вставку фотографий Вы можете в любом случае.");
    switch (mode) {
    case 0:
        p.icon = BillingIcon::Error;
        // The lone CR after the CR LF is a line break of its own; FillForMode turns the sequence
        // into two line feeds, which gives an empty line.
        p.text = QStringLiteral("Система биллинга временно недоступна.\r\n\rНовые объявления не могут быть отправлены ")
            + QStringLiteral("до тех пор, пока не будет получено подверждение от системы биллнига о том, ")
            + QStringLiteral("что средств на счете достаточно для добавленя объявлений на сервер.");
        p.textHeight = 78;
        if (other) {
            p.text += CRLF + QStringLiteral("Отправлять объявления на удаление, редактирование ") + anyway;
            p.textHeight = 108;
        }
        p.actions = notNew | close;
        break;
    case 1:
        p.icon = BillingIcon::Warning;
        p.text = QStringLiteral("На Вашем счету недостаточно средств для отправки текущего количества новых");
        if (other) {
            p.text += QStringLiteral(" объявлений.  ") + CRLF + CRLF + AccountBlock(l, 20, QStringLiteral(" на вашем счете:"))
                + QStringLiteral("Отправлять объявления на удаление, измененных объявлений ") + anyway;
            p.textHeight = 160;
        } else {
            p.text += QStringLiteral(" объявлений. ") + CRLF + CRLF + AccountBlock(l, 19, QStringLiteral(" на вашем счете:"));
            p.textHeight = 120;
        }
        p.actions = notNew | close;
        break;
    case 2:
        p.icon = BillingIcon::Information;
        p.text = AccountBlock(l, 20, QStringLiteral(" на Вашем счете:"))
            + QStringLiteral("Вы можете отправить все новые объявления на сервер, но баланс на Вашем счету")
            + QStringLiteral(" будет отрицательным. Рекомендуется пополнить счет, что бы избежать блокировки")
            + QStringLiteral(" добавления объявлений на сервер.");
        p.textHeight = 130;
        // Besides mode 3, which shows no dialog, this is the one mode in which the new ads can
        // still go out; the row is left out when sending is not allowed.
        p.actions = (showSend ? actionBit(baSendAll) : 0u) | notNew | close;
        break;
    case 4:
        p.icon = BillingIcon::Warning;
        p.text = QStringLiteral("Для этой программы не заведен счет\r\n")
            + QStringLiteral("Вам необходимо зарегистрировать программу в \"Личном кабинете\".");
        p.textHeight = 60;
        // Here a row without a link is left out. Mode 5 instead keeps its top-up row, and
        // LayoutActions disables it when link 0 is missing.
        p.actions = (linkGiven(l, 0) ? actionBit(baToRegister) : 0u) | (linkGiven(l, 1) ? actionBit(baRegisterHelp) : 0u)
            | notNew | close;
        break;
    case 5:
        p.icon = BillingIcon::Error;
        p.text = AccountBlock(l, 20, QStringLiteral(" на Вашем счете:"))
            + QStringLiteral("Вы не можете отправить новые объявления на сервер, так как баланс на Вашем счету")
            + QStringLiteral(" станет отрицательным. Рекомендуется пополнить счет, что бы снять блокировку")
            + QStringLiteral(" добавления объявлений на сервер.");
        p.textHeight = 130;
        p.actions = actionBit(baHowToFillAccount) | notNew | close;
        break;
    case 6:
        p.icon = BillingIcon::Warning;
        p.text = QStringLiteral("Ваш счет заблокирован.\r\n")
            + QStringLiteral("Причину блокировки Вы сможете узнать в \"Личном кабинете\".") + CRLF;
        p.textHeight = 60;
        p.actions = notNew | close;
        break;
    default:
        break;
    }
    return p;
}

bool BillingActionEnabled(BillingAction action, const TBillingList& list, bool showSend)
{
    switch (action) {
    case baSendAll:
    case baSendNotAll: return showSend;
    case baToRegister:
    case baHowToFillAccount: return linkGiven(list, 0);
    case baRegisterHelp: return linkGiven(list, 1);
    default: return true;
    }
}

// Opens the row's link, if it has one, before giving the result, so the address is opened while
// the dialog is still up. An empty link opens nothing, but the result is returned all the same.
// The action must be a valid index into Rows.
int PerformBillingAction(BillingAction action, const TBillingList& list)
{
    const ActionRow& row = Rows[action];
    if (row.link >= 0) {
        const QString link = list.BillingLinks(row.link);
        if (!link.isEmpty())
            OpenWebAddress(link);
    }
    return row.result;
}

// Returns BillingSendAll, BillingClose or what the modal run gives. The status line is handed over
// before the dialog opens, so it is delivered for mode 3 too; an empty addStatus is allowed and
// skips it.
int ShowBillingDecision(int s_res, bool ShowSend, TBillingList& list, const BillingPending& pending,
                        const BillingStatusSink& addStatus)
{
    const BillingDecision d = DecideBillingMode(s_res, list);
    if (!d.statusType.isEmpty() && addStatus)
        addStatus(d.statusType, d.statusText);
    // The dialog keeps a plain pointer to the list and does not own it, so the list must stay
    // alive for as long as the dialog may read it.
    if (frmBillingUserRequest) {
        frmBillingUserRequest->ShowSend = ShowSend;
        frmBillingUserRequest->SendSummary = pending;
        frmBillingUserRequest->BillingList = &list;
    }
    if (d.mode == 3)
        return BillingSendAll;
    // Without a dialog nobody can choose, so the answer is the one that closes without sending.
    if (!frmBillingUserRequest)
        return BillingClose;
    frmBillingUserRequest->ShowMode = d.mode;
    return RunModal(frmBillingUserRequest);
}

// The name is lowercased first, so "UNDO_SQUARE24" and its "_h" and "_d" forms match as well. The
// suffix is cut off before the lookup, which means each picture is listed once. An unknown name
// gives a null pixmap.
QPixmap BillingBitmap(const QString& resourceName)
{
    QString name = resourceName.toLower();
    QIcon::Mode mode = QIcon::Normal;
    bool hover = false;
    if (name.endsWith(QLatin1String("_h"))) {
        hover = true;
        name.chop(2);
    } else if (name.endsWith(QLatin1String("_d"))) {
        mode = QIcon::Disabled;
        name.chop(2);
    }
    QStyle::StandardPixmap sp;
    if (name == QLatin1String("views24"))
        sp = QStyle::SP_FileDialogListView;
    else if (name == QLatin1String("db_register24"))
        sp = QStyle::SP_DialogSaveButton;
    else if (name == QLatin1String("align_left24"))
        sp = QStyle::SP_FileDialogInfoView;
    else if (name == QLatin1String("arrowright_green24"))
        sp = QStyle::SP_ArrowForward;
    else if (name == QLatin1String("undo_square24"))
        sp = QStyle::SP_DialogCancelButton;
    else
        return QPixmap();
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (hover) {
        // The half-pixel offset centres the one-pixel outline on whole pixels, from 0.5 to 23.5,
        // so it stays inside the bitmap. The plate must be drawn before the icon, which would
        // otherwise be covered.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(120, 160, 220));
        p.setBrush(QColor(219, 244, 255));
        p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 4, 4);
    }
    const QIcon icon = QApplication::style()->standardIcon(sp);
    p.drawPixmap(2, 2, icon.pixmap(20, 20, mode));
    return pm;
}

TfrmBillingUserRequest::TfrmBillingUserRequest(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window flags in the initializer give a title bar without the usual buttons, so the rows
    // are the visible way out.
    setObjectName(QStringLiteral("frmBillingUserRequest"));
    setWindowTitle(QStringLiteral("Информация от системы биллинга"));
    setFixedWidth(450);
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    setFont(formFont);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 38, 38);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(56, 8, 376, 60);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setProperty("skinElement", QStringLiteral("vx_stdlabel"));

    for (int a = 0; a < BillingActionCount; ++a) {
        auto* img = new QLabel(this);
        img->setObjectName(QLatin1String(Rows[a].image));
        img->setFixedSize(24, 24);
        auto* lbl = new QLabel(QString::fromUtf8(Rows[a].caption), this);
        lbl->setObjectName(QLatin1String(Rows[a].label));
        lbl->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        lbl->adjustSize();
        // Both halves of a row report to this dialog through the event filter, because a QLabel
        // has no click signal. They start hidden, and LayoutActions shows those the mode needs.
        for (QLabel* w : {img, lbl}) {
            w->setCursor(Qt::PointingHandCursor);
            w->installEventFilter(this);
            w->hide();
        }
        fImages[a] = img;
        fLabels[a] = lbl;
    }
}

TfrmBillingUserRequest::~TfrmBillingUserRequest()
{
    // The comparison keeps the global holder untouched when some other instance of the dialog is
    // destroyed.
    if (frmBillingUserRequest.created() == this)
        frmBillingUserRequest = nullptr;
}

void TfrmBillingUserRequest::FillForMode()
{
    // An empty list stands in while none is set, so the page can still be built, with blank
    // figures and no links.
    static const TBillingList empty;
    const TBillingList& list = BillingList ? *BillingList : empty;
    const BillingPage page = BillingPageForMode(ShowMode, list, SendSummary, ShowSend);
    QString shown = page.text;
    // CR LF must be replaced before the lone CR. In the reverse order each CR LF would become two
    // line feeds and double the line spacing.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    Label1->setText(shown);
    // The heights suit the program's font; a larger system font still shows
    // the whole text, with a little room before the first row.
    Label1->setMinimumHeight(0); // the label's own measure counts its minimum in
    const int needed = Label1->heightForWidth(Label1->width());
    // The page's height is a minimum. With 130 planned, a text that needs 120 gets 130, and one
    // that needs 150 gets 158. LayoutActions reads this height, so it has to be set before that
    // call.
    Label1->setFixedHeight(needed > page.textHeight ? needed + 8 : page.textHeight);
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    if (page.icon == BillingIcon::Error)
        icon = QStyle::SP_MessageBoxCritical;
    else if (page.icon == BillingIcon::Warning)
        icon = QStyle::SP_MessageBoxWarning;
    Image1->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    LayoutActions(page.actions);
}

void TfrmBillingUserRequest::LayoutActions(unsigned actions)
{
    static const TBillingList empty;
    const TBillingList& list = BillingList ? *BillingList : empty;
    // The two send rows follow ShowSend whether or not they are shown. The three link rows are
    // switched off below and come back on only if they are in the set and their link is given. The
    // enabled state matters later: showEvent picks the bitmap by it, and click and eventFilter
    // ignore disabled rows.
    for (BillingAction a : {baSendAll, baSendNotAll}) {
        fImages[a]->setEnabled(ShowSend);
        fLabels[a]->setEnabled(ShowSend);
    }
    for (int a = 0; a < BillingActionCount; ++a) {
        if (a == baToRegister || a == baRegisterHelp || a == baHowToFillAccount) {
            fImages[a]->setEnabled(false);
            fLabels[a]->setEnabled(false);
        }
        fImages[a]->hide();
        fLabels[a]->hide();
    }
    // Rows are stacked in enum order, 30 pixels apart, with no gap for those left out. A label
    // height of 60 and two rows put them at 70 and 100; y ends at 130 and the dialog becomes 160
    // high.
    int y = Label1->height() + 10;
    for (int a = 0; a < BillingActionCount; ++a) {
        if (!(actions & (1u << a)))
            continue;
        const auto action = static_cast<BillingAction>(a);
        if (a == baToRegister || a == baRegisterHelp || a == baHowToFillAccount) {
            const bool on = BillingActionEnabled(action, list, ShowSend);
            fImages[a]->setEnabled(on);
            fLabels[a]->setEnabled(on);
        }
        fImages[a]->move(56, y);
        fLabels[a]->move(56 + 38, y + 6);
        fImages[a]->show();
        fLabels[a]->show();
        y += 30;
    }
    setFixedHeight(y + 30);
}

void TfrmBillingUserRequest::showEvent(QShowEvent* event)
{
    if (QWidget* send = FindProgramWindow(QStringLiteral("frmBillingDisplay")))
        send->repaint();
    // Must run before the bitmaps are chosen, since it sets the enabled states that decide between
    // the normal and the "_d" picture. ShowMode, SendSummary, BillingList and ShowSend therefore
    // have to be set before the dialog is shown.
    FillForMode();
    for (int a = 0; a < BillingActionCount; ++a) {
        const QString name = QLatin1String(Rows[a].bitmap);
        fImages[a]->setPixmap(BillingBitmap(fImages[a]->isEnabled() ? name : name + QStringLiteral("_d")));
        // Underlines and both flags are cleared because the dialog object can be shown again, and
        // a highlight from the last showing would otherwise remain.
        setUnderline(static_cast<BillingAction>(a), false);
    }
    ImageEventProccess = LabelEventProccess = false;
    QDialog::showEvent(event);
}

// Finds the row that a watched object belongs to. It returns -1 for anything else and then leaves
// *isImage unchanged.
int TfrmBillingUserRequest::actionOf(QObject* o, bool* isImage) const
{
    for (int a = 0; a < BillingActionCount; ++a) {
        if (o == fImages[a] || o == fLabels[a]) {
            *isImage = o == fImages[a];
            return a;
        }
    }
    return -1;
}

void TfrmBillingUserRequest::setHover(BillingAction a, bool on)
{
    const QString name = QLatin1String(Rows[a].bitmap);
    fImages[a]->setPixmap(BillingBitmap(on ? name + QStringLiteral("_h") : name));
}

void TfrmBillingUserRequest::setUnderline(BillingAction a, bool on)
{
    QFont f = fLabels[a]->font();
    f.setUnderline(on);
    fLabels[a]->setFont(f);
}

void TfrmBillingUserRequest::click(BillingAction a)
{
    if (!fImages[a]->isEnabled())
        return;
    static const TBillingList empty;
    const int result = PerformBillingAction(a, BillingList ? *BillingList : empty);
    // A result of 0 leaves the dialog open; any other ends the modal run with that value.
    if (result != 0)
        done(result);
}

// A row is highlighted, with a hover picture and an underlined caption, either while the pointer
// is over its picture or while its caption is pressed. ImageEventProccess and LabelEventProccess
// record which of the two holds it, so that one ending does not wipe out what the other still
// needs. Every event is passed on to the base class and not swallowed here.
bool TfrmBillingUserRequest::eventFilter(QObject* watched, QEvent* event)
{
    bool isImage = false;
    const int index = actionOf(watched, &isImage);
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    const auto a = static_cast<BillingAction>(index);
    QWidget* w = static_cast<QWidget*>(watched);
    if (!w->isEnabled())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (isImage) {
            ImageEventProccess = true;
            setHover(a, true);
            if (!LabelEventProccess)
                setUnderline(a, true);
        }
        break;
    case QEvent::Leave:
        if (isImage) {
            setHover(a, false);
            // While the caption is still pressed, its underline stays until the button is
            // released.
            if (!LabelEventProccess)
                setUnderline(a, false);
            ImageEventProccess = false;
        }
        break;
    case QEvent::MouseButtonPress:
        if (!isImage && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            LabelEventProccess = true;
            setUnderline(a, true);
            if (!ImageEventProccess)
                setHover(a, true);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The position is relative to the watched widget, so it can be tested against its own
            // rect. Dragging off before letting go cancels the click.
            const bool inside = w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            // The caption's look is restored before click runs, because click may close the
            // dialog. If the pointer is over the picture, the hover picture stays.
            if (!isImage) {
                setUnderline(a, false);
                if (!ImageEventProccess)
                    setHover(a, false);
                LabelEventProccess = false;
            }
            if (inside)
                click(a);
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vx
