/*
 * Builds and shows the modal message boxes and hands back the number of the button that closed
 * them. SkinMessageDlg asks messages() for the current service, which is an installed one or else
 * the window-showing default. The default lets CreateMessageForm measure the texts, size the
 * window and place icon, label and buttons, then runs the form modally and deletes it. Buttons
 * other than help end the box through done() with the result from ButtonKinds. The yes/no question
 * takes a separate path through TFrmMes.
 */
#include "mainwindow/MyDialogs.h"

#include "mainwindow/FormMes.h"
#include "platform/ButtonFit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace vx {

namespace {

// a * b / c rounded to the nearest whole number.
int MulDiv(int a, int b, int c)
{
    // Going through double keeps a * b from overflowing int. Halves round away from zero: 10 * 7 /
    // 4 = 17.5 gives 18.
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

// One row per button: its set member, object name, UTF-8 caption with the mnemonic mark, and the
// modal result it closes the box with.
struct ButtonKind {
    TMsgDlgBtn button;
    const char* name;
    const char* caption;
    int result;
};

// Left-to-right order of the buttons. The captions are Russian, as every
// other text of the program.
constexpr std::array<ButtonKind, 11> ButtonKinds{{
    {bYes, "Yes", "&Да", mrYes},
    {bNo, "No", "&Нет", mrNo},
    {bOK, "OK", "OK", mrOk},
    {bCancel, "Cancel", "Отмена", mrCancel},
    {bAbort, "Abort", "&Прервать", mrAbort},
    {bRetry, "Retry", "Повт&орить", mrRetry},
    {bIgnore, "Ignore", "П&ропустить", mrIgnore},
    {bAll, "All", "&Все", mrAll},
    {bNoToAll, "NoToAll", "Н&ет для всех", mrNoToAll},
    {bYesToAll, "YesToAll", "Д&а для всех", mrYesToAll},
    {bHelp, "Help", "&Справка", mrNone},
}};

// Width each button caption needs, measured on first use (0: not yet).
std::array<int, 11> CaptionWidths{};

const QString ApplicationTitle = QStringLiteral("Vx Offline");

// The font of the box's label and buttons, whatever the skin says.
QFont ControlFont()
{
    // The size is in pixels, so the label and button texts do not grow with the screen's font
    // scaling. CaptionWidths relies on this font staying the same between boxes.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

QString Caption(TMsgDlgType type)
{
    switch (type) {
    case ftWarning: return QStringLiteral("Предупреждение");
    case ftError: return QStringLiteral("Ошибка");
    case ftInformation: return QStringLiteral("Информация");
    case ftConfirmation: return QStringLiteral("Подтверждение");
    case ftCustom: break;
    }
    // Reached for ftCustom, which has no caption of its own.
    return ApplicationTitle;
}

bool HasIcon(TMsgDlgType type) { return type != ftCustom; }

QStyle::StandardPixmap IconOf(TMsgDlgType type)
{
    switch (type) {
    case ftWarning: return QStyle::SP_MessageBoxWarning;
    case ftError: return QStyle::SP_MessageBoxCritical;
    case ftInformation: return QStyle::SP_MessageBoxInformation;
    // In practice this is ftConfirmation, as HasIcon keeps ftCustom from asking for an icon.
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

QRect ScreenGeometry()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    // Without a primary screen the layout still needs a size to wrap and centre in.
    return QRect(0, 0, 640, 480);
}

const QString HyphenLine(27, QLatin1Char('-'));

} // namespace

TMessageForm::TMessageForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // CreateMessageForm derives its margins and spacings from this font, so it has to be set
    // before any measuring.
    setFont(QApplication::font("QMessageBox"));
    setLayoutDirection(QApplication::layoutDirection());
}

QString TMessageForm::CopyText() const
{
    const QString lineBreak = QStringLiteral("\n");
    QString text = HyphenLine + lineBreak + windowTitle() + lineBreak + HyphenLine + lineBreak
        + (fMessage ? fMessage->text() : QString()) + lineBreak + HyphenLine + lineBreak;
    // Mnemonic marks are dropped, so "Повт&орить" is copied as "Повторить"; three spaces follow
    // each caption, the last one too.
    for (const QPushButton* button : fButtons)
        text += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    text += lineBreak + HyphenLine + lineBreak;
    return text;
}

void TMessageForm::reject()
{
    // QDialog's own reject would end with 0, which is mrNone here and names no answer.
    done(mrCancel);
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    // The key marked "C" whichever layout is active: under the Russian layout
    // it reports the Cyrillic capital letter "С" as its key code.
    constexpr int KeyCyrillicEs = 0x0421;
    const bool keyC = event->key() == Qt::Key_C || event->key() == KeyCyrillicEs;
    // The comparison is exact: Ctrl+Shift+C does not copy.
    if (keyC && event->modifiers() == Qt::ControlModifier) {
        QApplication::beep();
        QApplication::clipboard()->setText(CopyText());
        event->accept();
        return;
    }
    // Escape clicks the cancel button, so the box returns that button's result: mrNo for a Yes/No
    // box, not mrCancel. Accepting the key even without such a button keeps QDialog from closing
    // the box.
    if (event->matches(QKeySequence::Cancel)) {
        // Without a cancel button Escape does nothing.
        if (fCancelButton)
            fCancelButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TMessageForm* CreateMessageForm(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
    std::optional<TMsgDlgBtn> defaultChosen)
{
    auto* form = new TMessageForm();

    // Layout units from the window's font.
    const QFontMetrics formMetrics(form->font());
    // The average width over the 52 letters and the font height form a grid of 4 units across and
    // 8 down. With avgX 6 and avgY 13 the margins are 12 and 13, the spacings 15 and 16, a button
    // is 23 high and at least 75 wide, and buttons stand 6 apart.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int avgX = formMetrics.horizontalAdvance(letters) / 52;
    const int avgY = formMetrics.height();
    const int horzMargin = MulDiv(8, avgX, 4);
    const int vertMargin = MulDiv(8, avgY, 8);
    const int horzSpacing = MulDiv(10, avgX, 4);
    const int vertSpacing = MulDiv(10, avgY, 8);
    const int buttonHeight = MulDiv(14, avgY, 8);
    const int buttonSpacing = MulDiv(4, avgX, 4);

    // Texts are measured in the font they are drawn with.
    const QFont controlFont = ControlFont();
    const QFontMetrics controlMetrics(controlFont);

    // All buttons share one width, which grows to suit the widest caption.
    int buttonWidth = MulDiv(50, avgX, 4);
    int buttonCount = 0;
    for (const ButtonKind& kind : ButtonKinds) {
        if (!buttons.contains(kind.button))
            continue;
        ++buttonCount;
        // The button's value is the index, so the cache must have a place for every value of
        // TMsgDlgBtn.
        int& captionWidth = CaptionWidths[kind.button];
        if (captionWidth == 0)
            captionWidth = controlMetrics
                               .boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic,
                                             QString::fromUtf8(kind.caption))
                               .width();
        buttonWidth = std::max(buttonWidth, captionWidth + 8);
    }

    // A requested default that the box lacks is ignored. The final bRetry may be absent as well,
    // as in a box with just Ignore; then no button is made the default and the first one gets the
    // focus below.
    const TMsgDlgBtn defaultButton = defaultChosen && buttons.contains(*defaultChosen) ? *defaultChosen
        : buttons.contains(bOK)                                                 ? bOK
        : buttons.contains(bYes)                                                ? bYes
                                                                                : bRetry;
    // May name a button the box does not have; fCancelButton then stays null.
    const TMsgDlgBtn cancelButton =
        buttons.contains(bCancel) ? bCancel : buttons.contains(bNo) ? bNo : bOK;

    // The buttons are made before the layout: under the skin a caption needs
    // the margins the button's style keeps around it besides the 8 pixels.
    auto* panel = new QWidget(form);
    // Runs parallel to fButtons: entry i describes button i. The pointers stay valid because
    // ButtonKinds is static.
    QList<const ButtonKind*> kinds;
    for (const ButtonKind& kind : ButtonKinds) {
        if (!buttons.contains(kind.button))
            continue;
        auto* button = new QPushButton(QString::fromUtf8(kind.caption), panel);
        button->setObjectName(QString::fromLatin1(kind.name));
        button->setProperty("skinElement", QStringLiteral("vx_simple_button"));
        button->setFont(controlFont);
        button->setCursor(Qt::PointingHandCursor);
        button->setDefault(kind.button == defaultButton);
        // The result is the starting width for the next button, so the final width is known only
        // after the loop and no geometry can be set before then.
        buttonWidth = FittedButtonWidth(button, buttonWidth);
        form->fButtons.append(button);
        kinds.append(&kind);
    }

    const QRect screen = ScreenGeometry();
    // The message wraps at half the screen's width; the rectangle that comes back gives the label
    // its exact size.
    const QRect textRect = controlMetrics.boundingRect(
        QRect(0, 0, screen.width() / 2, 0),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, message);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();

    const bool hasIcon = HasIcon(type);
    int iconTextWidth = textWidth;
    int iconTextHeight = textHeight;
    if (hasIcon) {
        // A 200 by 13 text beside an icon takes 200 + 32 + 15 = 247 by 32 pixels with the units
        // above.
        iconTextWidth += 32 + horzSpacing;
        iconTextHeight = std::max(iconTextHeight, 32);
    }
    // Two buttons of 75 take 2 * 75 + 6 = 156. Without buttons the gap term would turn negative,
    // hence the separate 0.
    const int buttonGroupWidth =
        buttonCount > 0 ? buttonCount * buttonWidth + (buttonCount - 1) * buttonSpacing : 0;
    // Continuing the example, the width is 247 + 2 * 12 = 271 and the height 32 + 23 + 16 + 2 * 13
    // = 97. Short messages still get a window 200 wide.
    const int clientWidth = std::max(std::max(iconTextWidth, buttonGroupWidth) + 2 * horzMargin, 200);
    const int clientHeight = iconTextHeight + buttonHeight + vertSpacing + 2 * vertMargin;
    form->setFixedSize(clientWidth, clientHeight);
    // The screen's own offset is added because its top left corner need not be at 0, 0.
    form->move(screen.x() + screen.width() / 2 - clientWidth / 2,
               screen.y() + screen.height() / 2 - clientHeight / 2);
    form->setWindowTitle(Caption(type));

    panel->setGeometry(0, 0, clientWidth, clientHeight);
    const bool rightToLeft = form->layoutDirection() == Qt::RightToLeft;

    if (hasIcon) {
        auto* image = new QLabel(panel);
        image->setObjectName(QStringLiteral("Image"));
        // Mirrored with the text so that the two never overlap.
        const int left = rightToLeft ? clientWidth - horzMargin - 32 : horzMargin;
        image->setGeometry(left, vertMargin, 32, 32);
        image->setPixmap(form->style()->standardIcon(IconOf(type), nullptr, form).pixmap(32, 32));
    }

    auto* label = new QLabel(panel);
    label->setObjectName(QStringLiteral("Message"));
    label->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
    label->setFont(controlFont);
    // Markup in a message is shown literally, which also matches how the text was measured.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(message);
    // The difference is the room taken by icon and gap: 47 + 12 = 59 in the example, or just the
    // margin of 12 without an icon. Mirrored, the label starts at 271 - 59 - 200 = 12.
    int labelLeft = iconTextWidth - textWidth + horzMargin;
    if (rightToLeft)
        labelLeft = clientWidth - labelLeft - textWidth;
    label->setGeometry(labelLeft, vertMargin, textWidth, textHeight);
    form->fMessage = label;

    // The button row is centred: (271 - 156) / 2 = 57 for the first button, 57 + 81 = 138 for the
    // second.
    int x = (clientWidth - buttonGroupWidth) / 2;
    const int y = vertMargin + iconTextHeight + vertSpacing;
    QPushButton* focused = nullptr;
    for (int i = 0; i < form->fButtons.size(); ++i) {
        const ButtonKind& kind = *kinds[i];
        QPushButton* button = form->fButtons[i];
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        if (kind.button == defaultButton)
            focused = button;
        if (kind.button == cancelButton)
            form->fCancelButton = button;
        // The first button is a stand-by; a default button further right replaces it in its own
        // turn.
        if (!focused && i == 0)
            focused = button;
        // The help button leaves the box open: the program has no help file.
        if (kind.button != bHelp) {
            const int result = kind.result;
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
    }
    // The window is not shown yet; Qt keeps the request and gives the focus when it appears.
    if (focused)
        focused->setFocus();
    return form;
}

namespace {

// Shows the boxes as modal windows.
class WindowMessageService final : public MessageService {
public:
    int messageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        // The form has no parent to delete it, so it is freed here once exec() has returned the
        // result.
        const std::unique_ptr<TMessageForm> form(CreateMessageForm(message, type, buttons));
        return form->exec();
    }

    int messageDlgWithDefault(
        const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        const std::unique_ptr<TMessageForm> form(CreateMessageForm(message, type, buttons, defaultButton));
        return form->exec();
    }

    int yesNo(const QString& mode, const QString& text) override
    {
        // The existing window is reused; without one, a temporary form asks the question and goes
        // away on return.
        if (FrmMes)
            return FrmMes->Ask(mode, text);
        TFrmMes form;
        return form.Ask(mode, text);
    }
};

WindowMessageService& DefaultService()
{
    // Created on the first call, so it does not depend on the order in which global objects are
    // initialised.
    static WindowMessageService service;
    return service;
}

// Null stands for the default service.
MessageService* CurrentService = nullptr;

} // namespace

MessageService& messages()
{
    return CurrentService ? *CurrentService : DefaultService();
}

void setMessageService(MessageService* service)
{
    // Just the pointer is kept: the service must outlive its use here, or be replaced before it is
    // destroyed.
    CurrentService = service;
}

int SkinMessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return messages().messageDlg(message, type, buttons);
}

int SkinMessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    // A service that does not override this method answers through messageDlg and never learns of
    // the default button.
    return messages().messageDlgWithDefault(message, type, buttons, defaultButton);
}

} // namespace vx
