// The general message box and the yes/no box, driven without modal loops.
#include "mainwindow/FormMes.h"
#include "mainwindow/MyDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>
#include "support/QtPrinters.h"

#include <algorithm>
#include <ostream>
#include <memory>

using namespace vx;


namespace {

// Stands in the result columns of the tables for a key or click that leaves the window shown, so
// one integer can say either "still open" or "closed with this result".
constexpr int StaysOpen = -1;

// Uses show() and not exec(), so control comes straight back to the test and keys can be sent from
// the same thread. The caller owns the form, and pointers obtained from it with findChild() die
// with it.
std::unique_ptr<TMessageForm> ShowForm(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons)
{
    std::unique_ptr<TMessageForm> form(CreateMessageForm(message, type, buttons));
    form->show();
    return form;
}

// The buttons from left to right as they lie on the window.
QList<QPushButton*> ButtonsByPosition(const QWidget& form)
{
    // findChildren() follows the order of the object tree, which says nothing about the place on
    // screen, hence the sort by x.
    QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [&form](QPushButton* a, QPushButton* b) {
        return a->mapTo(&form, QPoint()).x() < b->mapTo(&form, QPoint()).x();
    });
    return buttons;
}

// Maps through whatever parents lie between, so it also holds for a nested child. QRect::right()
// is left() + width() - 1, which is why the gap calculations below add or subtract 1.
QRect GeometryIn(const QWidget& form, const QWidget* child)
{
    return QRect(child->mapTo(&form, QPoint()), child->size());
}

// Presses a key where the keyboard is: the focused control, else the window.
void Press(QWidget& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // QWidget::focusWidget() names the child that has the focus within this window, even if the
    // window is not the active one, so this does not depend on the platform activating it.
    QWidget* target = form.focusWidget() ? form.focusWidget() : &form;
    QTest::keyClick(target, key, modifiers);
}

// The result after an action, or StaysOpen when the window is still shown.
int Outcome(const QDialog& form)
{
    // Visibility has to be asked first: a QDialog that was never finished also reports a result,
    // 0, so result() alone cannot tell open from closed.
    return form.isVisible() ? StaysOpen : form.result();
}

int ScreenWidth() { return QGuiApplication::primaryScreen()->geometry().width(); }

// The label's wrapped text fits inside it, measured in the label's own font.
void ExpectTextFits(const QLabel& label)
{
    // The rectangle's width sets where lines break; its zero height does not limit the answer, so
    // the returned height is what the wrapped text needs.
    const QRect needed = QFontMetrics(label.font()).boundingRect(
        QRect(0, 0, label.width(), 0), Qt::AlignLeft | Qt::TextWordWrap, label.text());
    // Word wrap does not split a word, so a single word wider than the label makes the needed
    // width exceed the label's and fails here.
    EXPECT_LE(needed.width(), label.width());
    EXPECT_LE(needed.height(), label.height());
}

// Holds the font registered for the class name "QMessageBox" and puts it back on leaving the
// scope, also when an ASSERT returns early. Create it before changing the font, or it saves the
// changed one.
struct ApplicationFontGuard {
    QFont saved = QApplication::font("QMessageBox");
    ~ApplicationFontGuard() { QApplication::setFont(saved, "QMessageBox"); }
};

// The layout direction belongs to the whole process; left changed, it would mirror the windows of
// the tests that run afterwards.
struct LayoutDirectionGuard {
    Qt::LayoutDirection saved = QGuiApplication::layoutDirection();
    ~LayoutDirectionGuard() { QGuiApplication::setLayoutDirection(saved); }
};

} // namespace

// --- General box: buttons ---------------------------------------------------

// Button sets cross the plug-in boundary as 16-bit masks, bit n for button n.
static_assert(TMsgDlgButtons{bOK}.mask() == 4);
// bYes is bit 0 and bNo is bit 1: 1 + 2 = 3.
static_assert(TMsgDlgButtons{bYes, bNo}.mask() == 3);
// bHelp is bit 10, the highest in use here, so the full set of eleven buttons is 0x07FF.
static_assert(TMsgDlgButtons{bHelp}.mask() == 0x0400);
// 0x000C is 4 + 8, bits 2 and 3, that is OK and Cancel; bit 1 for No is clear.
static_assert(TMsgDlgButtons::fromMask(0x000C).contains(bCancel) && !TMsgDlgButtons::fromMask(0x000C).contains(bNo));

// One set of buttons with what the box must make of it. The enter and escape fields are values of
// Outcome(), so they hold a modal result or StaysOpen.
struct ButtonSetCase {
    const char* name;
    TMsgDlgButtons buttons;
    QStringList objectNames; // left to right
    QStringList captions;
    QString defaultButton;   // empty: none is the default
    int enter;
    int escape;
};

// The rows fix two orders of preference. The default is OK, else Yes, else Retry, else none;
// Escape gives Cancel, else No, else OK, else nothing. For {bYes, bNo, bOK} this means that Enter
// gives mrOk although Yes stands first, and Escape gives mrNo. The order in which the set was
// written has no effect on the window.
TEST(MessageBox, ButtonSetsGiveOrderCaptionsDefaultAndKeys)
{
    const ButtonSetCase cases[] = {
        {"Ok", {bOK}, {"OK"}, {"OK"}, "OK", mrOk, mrOk},
        {"YesNo", {bYes, bNo}, {"Yes", "No"}, {"&Да", "&Нет"}, "Yes", mrYes, mrNo},
        {"NoYesGivenBackwards", {bNo, bYes}, {"Yes", "No"}, {"&Да", "&Нет"}, "Yes", mrYes, mrNo},
        {"OkCancel", {bOK, bCancel}, {"OK", "Cancel"}, {"OK", "Отмена"}, "OK", mrOk, mrCancel},
        {"YesNoCancel", {bYes, bNo, bCancel}, {"Yes", "No", "Cancel"},
         {"&Да", "&Нет", "Отмена"}, "Yes", mrYes, mrCancel},
        {"YesNoOk", {bYes, bNo, bOK}, {"Yes", "No", "OK"}, {"&Да", "&Нет", "OK"}, "OK", mrOk, mrNo},
        {"AbortRetryIgnore", {bAbort, bRetry, bIgnore}, {"Abort", "Retry", "Ignore"},
         {"&Прервать", "Повт&орить", "П&ропустить"}, "Retry", mrRetry, StaysOpen},
        {"RetryCancel", {bRetry, bCancel}, {"Cancel", "Retry"}, {"Отмена", "Повт&орить"}, "Retry",
         mrRetry, mrCancel},
        // No default among them: Enter presses the first, focused button.
        {"AllNoToAllYesToAll", {bYesToAll, bNoToAll, bAll}, {"All", "NoToAll", "YesToAll"},
         {"&Все", "Н&ет для всех", "Д&а для всех"}, "", mrAll, StaysOpen},
        {"HelpOnly", {bHelp}, {"Help"}, {"&Справка"}, "", StaysOpen, StaysOpen},
        {"Every", TMsgDlgButtons::fromMask(0x07FF),
         {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"},
         {"&Да", "&Нет", "OK", "Отмена", "&Прервать", "Повт&орить", "П&ропустить", "&Все", "Н&ет для всех",
          "Д&а для всех", "&Справка"},
         "OK", mrOk, mrCancel},
    };
    for (const ButtonSetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked before showing: once focused, any button acts as the default.
        std::unique_ptr<TMessageForm> form(CreateMessageForm(QStringLiteral("Текст"), ftConfirmation, c.buttons));

        QStringList names, captions, defaults;
        for (QPushButton* button : ButtonsByPosition(*form)) {
            names << button->objectName();
            captions << button->text();
            if (button->isDefault())
                defaults << button->objectName();
            EXPECT_EQ(button->property("skinElement").toString(), QStringLiteral("vx_simple_button"));
            // pixelSize() is -1 for a font sized in points, so this also demands that the size was
            // set in pixels.
            EXPECT_EQ(button->font().pixelSize(), 11);
            EXPECT_EQ(button->font().family(), QStringLiteral("Tahoma"));
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        }
        EXPECT_EQ(names, c.objectNames);
        EXPECT_EQ(captions, c.captions);
        // Compares whole lists, so a second button marked as default fails as surely as a missing
        // one.
        EXPECT_EQ(defaults, c.defaultButton.isEmpty() ? QStringList() : QStringList{c.defaultButton});

        form->show();
        const QString focused = form->focusWidget() ? form->focusWidget()->objectName() : QString();
        // For the set with Help alone no default is named, so the expected focus is the first name
        // in the row, "Help".
        EXPECT_EQ(focused, c.defaultButton.isEmpty() ? c.objectNames.value(0) : c.defaultButton)
            << "the default button, else the first, has the focus";
        Press(*form, Qt::Key_Return);
        EXPECT_EQ(Outcome(*form), c.enter) << "Enter";

        // Enter has closed the first box in nearly every row, so Escape needs a fresh one with the
        // same buttons.
        auto second = ShowForm(QStringLiteral("Текст"), ftConfirmation, c.buttons);
        Press(*second, Qt::Key_Escape);
        EXPECT_EQ(Outcome(*second), c.escape) << "Escape";
    }
}

// Runs through all eleven buttons of the full set. Help is the exception: its click must leave the
// box open.
TEST(MessageBox, EachButtonClosesWithItsModalResult)
{
    const struct {
        const char* name;
        int result;
    } cases[] = {
        {"Yes", mrYes},       {"No", mrNo},       {"OK", mrOk},           {"Cancel", mrCancel},
        {"Abort", mrAbort},   {"Retry", mrRetry}, {"Ignore", mrIgnore},   {"All", mrAll},
        {"NoToAll", mrNoToAll}, {"YesToAll", mrYesToAll}, {"Help", StaysOpen},
    };
    for (const auto& c : cases) {
        auto form = ShowForm(QStringLiteral("?"), ftConfirmation, TMsgDlgButtons::fromMask(0x07FF));
        // Looked up by object name, because the captions are Russian and carry "&" marks.
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.name));
        // Must be an ASSERT: the click on the next line needs a real button.
        ASSERT_NE(button, nullptr) << c.name;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Outcome(*form), c.result) << c.name;
    }
}

// Closing the window is not the same as Escape. With Yes and No, Escape gives mrNo but closing
// gives mrCancel; with Help alone, or no button at all, closing still works and gives mrCancel
// too.
TEST(MessageBox, ClosingTheWindowGivesCancelWhateverTheButtons)
{
    for (TMsgDlgButtons buttons : {TMsgDlgButtons{bOK}, TMsgDlgButtons{bYes, bNo}, TMsgDlgButtons{bHelp},
                                   TMsgDlgButtons{}}) {
        auto form = ShowForm(QStringLiteral("Закрыть"), ftWarning, buttons);
        // The form is read after this call and then deleted by its unique_ptr, so a message form
        // must not be set to delete itself on closing.
        form->close();
        EXPECT_FALSE(form->isVisible()) << buttons.mask();
        EXPECT_EQ(form->result(), mrCancel) << buttons.mask();
    }
}

TEST(MessageBox, EscapePressesTheCancelButtonWhereverTheFocusIs)
{
    auto form = ShowForm(QStringLiteral("?"), ftConfirmation, {bYes, bNo, bCancel});
    // With the focus on No, a box that let Escape act on the focused button would give mrNo and
    // fail.
    form->findChild<QPushButton*>(QStringLiteral("No"))->setFocus();
    Press(*form, Qt::Key_Escape);
    EXPECT_EQ(Outcome(*form), mrCancel);
}

// --- General box: layout ----------------------------------------------------

TEST(MessageBox, ShortMessageGivesMinimumWidthAndCentredButton)
{
    auto form = ShowForm(QStringLiteral("Готово."), ftInformation, {bOK});
    EXPECT_EQ(form->width(), 200);
    // Equal minimum and maximum sizes are how Qt expresses a window the user cannot resize.
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";

    auto* ok = form->findChild<QPushButton*>(QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    const QRect r = GeometryIn(*form, ok);
    const int leftGap = r.left();
    // One pixel of difference is allowed for an odd remainder. A button 75 wide at x = 62 in a box
    // 200 wide has right() = 136, so the gaps are 62 and 200 - 137 = 63.
    const int rightGap = form->width() - (r.right() + 1);
    EXPECT_LE(std::abs(leftGap - rightGap), 1) << leftGap << " " << rightGap;

    const QRect image = GeometryIn(*form, form->findChild<QLabel*>(QStringLiteral("Image")));
    const QRect text = GeometryIn(*form, form->findChild<QLabel*>(QStringLiteral("Message")));
    // Icon and text stand side by side and either may be the taller, so the lower of the two
    // bottoms counts.
    EXPECT_GT(r.top(), std::max(image.bottom(), text.bottom())) << "buttons below the icon and the text";
    EXPECT_LT(r.bottom(), form->height());
}

// ftCustom brings no icon, and there is neither text nor button, so nothing but the minimum can
// set the width.
TEST(MessageBox, EmptyBoxStillHasMinimumWidth)
{
    auto form = ShowForm(QString(), ftCustom, TMsgDlgButtons{});
    EXPECT_EQ(form->width(), 200);
    EXPECT_TRUE(form->findChildren<QPushButton*>().isEmpty());
}

TEST(MessageBox, WideButtonRowSetsTheWidthAndIsCentredWithoutOverlap)
{
    // 0x07FF has bits 0 to 10 set, one for each of the eleven buttons, which makes a row wider
    // than the 200 pixel minimum.
    auto form = ShowForm(QStringLiteral("?"), ftConfirmation, TMsgDlgButtons::fromMask(0x07FF));
    const QList<QPushButton*> buttons = ButtonsByPosition(*form);
    ASSERT_EQ(buttons.size(), 11);
    const QRect first = GeometryIn(*form, buttons.first());
    const QRect last = GeometryIn(*form, buttons.last());
    EXPECT_GT(form->width(), 200);
    EXPECT_LE(std::abs(first.left() - (form->width() - last.right() - 1)), 1);
    // The distance between the first two left edges is the yardstick for the whole row. Together
    // with the size check in the loop it demands equal widths and equal gaps, whatever the length
    // of the captions.
    const int step = GeometryIn(*form, buttons[1]).left() - first.left();
    for (int i = 1; i < buttons.size(); ++i) {
        const QRect previous = GeometryIn(*form, buttons[i - 1]);
        const QRect current = GeometryIn(*form, buttons[i]);
        EXPECT_EQ(current.left() - previous.left(), step) << i;
        EXPECT_GT(current.left(), previous.right()) << i;
        EXPECT_EQ(current.size(), first.size()) << i;
        EXPECT_EQ(current.top(), first.top()) << i;
    }
}

// ftCustom differs from the other types: its caption is the program's name and it has no icon
// label at all. SP_CustomBase in that row just fills the field, since the loop moves on before
// reading it.
TEST(MessageBox, CaptionAndIconByType)
{
    const struct {
        TMsgDlgType type;
        const char* caption;
        bool icon;
        QStyle::StandardPixmap pixmap;
    } cases[] = {
        {ftWarning, "Предупреждение", true, QStyle::SP_MessageBoxWarning},
        {ftError, "Ошибка", true, QStyle::SP_MessageBoxCritical},
        {ftInformation, "Информация", true, QStyle::SP_MessageBoxInformation},
        {ftConfirmation, "Подтверждение", true, QStyle::SP_MessageBoxQuestion},
        {ftCustom, "Vx Offline", false, QStyle::SP_CustomBase},
    };
    for (const auto& c : cases) {
        auto form = ShowForm(QStringLiteral("Сообщение"), c.type, {bOK});
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        auto* image = form->findChild<QLabel*>(QStringLiteral("Image"));
        // Checks both directions: a missing icon fails, and so does one that should not be there.
        // After it a null image can only mean a type without an icon.
        ASSERT_EQ(image != nullptr, c.icon) << c.caption;
        if (!image)
            continue;
        EXPECT_EQ(image->size(), QSize(32, 32));
        // The expected icon comes from the form's own style, so the test holds under any style.
        // Both sides are turned into QImage because QPixmap has no comparison by content.
        const QImage expected = form->style()->standardIcon(c.pixmap, nullptr, form.get()).pixmap(32, 32).toImage();
        EXPECT_EQ(image->pixmap().toImage(), expected) << c.caption;
    }
}

TEST(MessageBox, MessageLabelCarriesTheTextPlainAndTheSkinElement)
{
    // Contains a tag and a bare ampersand: a QLabel left to detect the format itself would take
    // this for rich text and swallow the tag.
    const QString message = QStringLiteral("<b>Неудалось</b> обновить & запись.");
    auto form = ShowForm(message, ftError, {bOK});
    auto* label = form->findChild<QLabel*>(QStringLiteral("Message"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), message);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "markup-like text is shown as typed";
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->property("skinElement").toString(), QStringLiteral("vx_stdlabel"));
    EXPECT_EQ(label->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(label->font().pixelSize(), 11);
    ExpectTextFits(*label);
}

// The two boxes differ in type alone, so any shift of the text comes from the icon.
TEST(MessageBox, TextStartsAtTheMarginWithoutIconAndBesideTheIconOtherwise)
{
    auto info = ShowForm(QStringLiteral("Одна строка"), ftInformation, {bOK});
    auto custom = ShowForm(QStringLiteral("Одна строка"), ftCustom, {bOK});
    const QRect image = GeometryIn(*info, info->findChild<QLabel*>(QStringLiteral("Image")));
    const QRect infoText = GeometryIn(*info, info->findChild<QLabel*>(QStringLiteral("Message")));
    const QRect customText = GeometryIn(*custom, custom->findChild<QLabel*>(QStringLiteral("Message")));

    EXPECT_GT(image.left(), 0);
    EXPECT_EQ(image.top(), infoText.top()) << "icon and text share the top margin";
    EXPECT_GT(infoText.left(), image.right()) << "text right of the icon";
    EXPECT_EQ(customText.left(), image.left()) << "without an icon the text starts at the margin";
    EXPECT_EQ(customText.top(), infoText.top());
}

TEST(MessageBox, LongMessageWrapsAndTheBoxGrowsInHeight)
{
    QString longText;
    for (int i = 0; i < 80; ++i)
        longText += QStringLiteral("слово%1 ").arg(i);
    // The trailing space is dropped so that it cannot add to the measured text.
    longText = longText.trimmed();

    auto shortForm = ShowForm(QStringLiteral("слово"), ftWarning, {bOK});
    auto longForm = ShowForm(longText, ftWarning, {bOK});
    auto* longLabel = longForm->findChild<QLabel*>(QStringLiteral("Message"));

    // Half the screen's width is the limit at which the text wraps.
    EXPECT_LE(longLabel->width(), ScreenWidth() / 2);
    // Lower bound for the same limit: a line is broken when the next word does not fit, so the
    // fullest line falls short of the limit by less than one word with its space. A label narrower
    // than that wrapped too early.
    EXPECT_GT(longLabel->width(), ScreenWidth() / 2 - QFontMetrics(longLabel->font()).horizontalAdvance(
                                                          QStringLiteral("слово00 ")));
    EXPECT_GE(longLabel->height(), 3 * QFontMetrics(longLabel->font()).height());
    // The upper row is as high as the taller of icon and text. With one line that is the icon's 32
    // pixels, with many lines the label; a label 100 high must therefore make the box 68 higher.
    EXPECT_EQ(longForm->height() - shortForm->height(), longLabel->height() - 32)
        << "a one-line text is lower than the icon, so only the extra text height is added";
    // The icon starts at the left margin, so its x gives the margin's width, and the same width is
    // expected right of the text.
    const int margin = GeometryIn(*longForm, longForm->findChild<QLabel*>(QStringLiteral("Image"))).left();
    EXPECT_EQ(longForm->width(), GeometryIn(*longForm, longLabel).right() + 1 + margin)
        << "the box is as wide as the text and its margins";
    ExpectTextFits(*longLabel);

    const QRect text = GeometryIn(*longForm, longLabel);
    const QRect ok = GeometryIn(*longForm, longForm->findChild<QPushButton*>(QStringLiteral("OK")));
    EXPECT_GT(ok.top(), text.bottom());
    EXPECT_LT(ok.bottom(), longForm->height());
    EXPECT_LT(text.right(), longForm->width());
}

TEST(MessageBox, LineBreaksInTheMessageStartNewLines)
{
    auto form = ShowForm(QStringLiteral("После загрузки программы, обновите справочники. \r\n"
                                        "Это можно сделать через меню Сервис -> Обновление справочников"),
                         ftInformation, {bOK});
    auto* label = form->findChild<QLabel*>(QStringLiteral("Message"));
    // A lower bound, because on a narrow screen either of the two lines may wrap once more.
    EXPECT_GE(label->height(), 2 * QFontMetrics(label->font()).height());
    ExpectTextFits(*label);
}

// Texts must fit their controls even when the window's font is far smaller
// than the font the label and the buttons are drawn with.
TEST(MessageBox, TextsFitWhenTheWindowFontIsSmall)
{
    // Must come before setFont() below, as it saves the font on construction.
    ApplicationFontGuard guard;
    QFont tiny = QApplication::font();
    tiny.setPixelSize(5);
    QApplication::setFont(tiny, "QMessageBox");

    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("длинное%1 ").arg(i);
    auto form = ShowForm(longText, ftConfirmation, {bNoToAll, bYesToAll});
    // Proves that the small font reached the window; without this the checks below could pass
    // without testing anything.
    ASSERT_EQ(form->font().pixelSize(), 5);
    ExpectTextFits(*form->findChild<QLabel*>(QStringLiteral("Message")));
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        // The "&" marks the shortcut letter and is not drawn, so it is left out of the width.
        // text() returns a copy, so remove() does not touch the button. The caption needs at least
        // 8 pixels to spare.
        const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text().remove('&'));
        EXPECT_GE(button->width(), caption + 8) << button->objectName().toStdString();
    }
}

TEST(MessageBox, RightToLeftMirrorsTextAndIconWithoutOverlap)
{
    LayoutDirectionGuard guard;
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);

    // Measures the left margin in an unmirrored box to compare the mirrored ones with. The
    // direction is switched before the box is built and set back to right-to-left before
    // returning, since the rest of the test relies on it.
    auto ltrMargin = [] {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        auto f = ShowForm(QStringLiteral("x"), ftWarning, {bOK});
        const int margin = GeometryIn(*f, f->findChild<QLabel*>(QStringLiteral("Image"))).left();
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        return margin;
    }();

    QString wrapped;
    for (int i = 0; i < 40; ++i)
        wrapped += QStringLiteral("word%1 ").arg(i);
    // The short message leaves the text area with room to spare, the wrapped one fills it;
    // mirroring has to hold in both cases.
    for (const QString& message : {QStringLiteral("Коротко"), wrapped.trimmed()}) {
        auto form = ShowForm(message, ftWarning, {bOK});
        const QRect image = GeometryIn(*form, form->findChild<QLabel*>(QStringLiteral("Image")));
        const QRect text = GeometryIn(*form, form->findChild<QLabel*>(QStringLiteral("Message")));
        // The distance to the right edge: in a box 200 wide, an icon whose right() is 191 lies 200
        // - 1 - 191 = 8 pixels from it.
        EXPECT_EQ(form->width() - 1 - image.right(), ltrMargin);
        EXPECT_LT(text.right(), image.left()) << "text left of the icon";
        EXPECT_GE(text.left(), ltrMargin);

        auto custom = ShowForm(message, ftCustom, {bOK});
        const QRect customText = GeometryIn(*custom, custom->findChild<QLabel*>(QStringLiteral("Message")));
        EXPECT_EQ(custom->width() - 1 - customText.right(), ltrMargin) << "text ends at the right margin";
    }
}

// --- General box: copying ---------------------------------------------------

TEST(MessageBox, CtrlCCopiesTheComposedText)
{
    const QString hyphens = QStringLiteral("---------------------------");
    // The expected text consists of caption, message and buttons between lines of hyphens. Every
    // button caption loses its "&" and is followed by three spaces, the last one too. Buttons come
    // in window order, not in the order given: the second case lists YesToAll before NoToAll but
    // copies them the other way round.
    const struct {
        TMsgDlgType type;
        QString message;
        TMsgDlgButtons buttons;
        QString expected;
    } cases[] = {
        {ftWarning, QStringLiteral("Файл не найден."), {bYes, bNo},
         hyphens + "\nПредупреждение\n" + hyphens + "\nФайл не найден.\n" + hyphens + "\nДа   Нет   \n" + hyphens + "\n"},
        {ftCustom, QStringLiteral("Две\nстроки"), {bCancel, bYesToAll, bNoToAll},
         hyphens + "\nVx Offline\n" + hyphens + "\nДве\nстроки\n" + hyphens + "\nОтмена   Нет для всех   Да для всех   \n"
             + hyphens + "\n"},
    };
    for (const auto& c : cases) {
        // The same key under the Latin and the Russian layout.
        for (int key : {int(Qt::Key_C), 0x0421}) { // 0x0421: "С" of the Russian layout
            // Set anew in every round, so that the text copied in the round before cannot pass for
            // a fresh copy.
            QApplication::clipboard()->setText(QStringLiteral("before"));
            auto form = ShowForm(c.message, c.type, c.buttons);
            // The event is built by hand because 0x0421 has no name in Qt::Key; Qt reports such a
            // letter by its Unicode value.
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, QString(QChar(key)));
            // sendEvent() delivers before it returns, so the clipboard can be read at once. A key
            // the focused button does not accept travels up to the window.
            QApplication::sendEvent(form->focusWidget() ? form->focusWidget() : form.get(), &press);
            EXPECT_EQ(QApplication::clipboard()->text(), c.expected) << key;
            EXPECT_TRUE(form->isVisible()) << "copying leaves the box open";
        }
    }
}

// Ctrl+Shift+C, Ctrl+Alt+C and a plain C must leave the clipboard alone. One box serves all three,
// as none of them may close it.
TEST(MessageBox, OnlyExactlyCtrlCCopies)
{
    auto form = ShowForm(QStringLiteral("Текст"), ftError, {bOK});
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        Press(*form, Qt::Key_C, modifiers);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << int(modifiers);
    }
    EXPECT_TRUE(form->isVisible());
}

// --- Yes/no box -------------------------------------------------------------

TEST(FrmMesBox, FixedWindowWithItsControls)
{
    // No question left over from another test: its lines could widen the box.
    SetMesQuestion(QString(), QString());
    TFrmMes form;
    form.show();
    EXPECT_EQ(form.objectName(), QStringLiteral("FrmMes"));
    EXPECT_EQ(form.size(), QSize(221, 95));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("spSkinButton2"))->text(), QStringLiteral("Да"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("spSkinButton1"))->text(), QStringLiteral("Нет"));
    EXPECT_NE(form.findChild<QLabel*>(QStringLiteral("WText1")), nullptr);
    EXPECT_NE(form.findChild<QLabel*>(QStringLiteral("Wtext2")), nullptr);
    // The "Да" button has the focus from the start, which makes Enter answer yes.
    EXPECT_EQ(form.focusWidget(), form.spSkinButton2);
    EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form.font().pixelSize(), 11);
    for (QWidget* w : form.findChildren<QWidget*>())
        EXPECT_TRUE(QRect(QPoint(), form.size()).contains(w->geometry())) << w->objectName().toStdString();
}

// The mode word is matched without regard to case, as "SELD" and "Delete" show, yet MesMode()
// hands it back exactly as it was given.
TEST(FrmMesBox, ModeWordChoosesTheQuestion)
{
    const struct {
        const char* mode;
        const char* text;
        QString caption, first, second;
    } cases[] = {
        {"seld", "17", QStringLiteral("Продано"), QStringLiteral("Объявлению под номером 17"),
         QStringLiteral("будет присвоен статус \"продано\"")},
        {"SELD", "17", QStringLiteral("Продано"), QStringLiteral("Объявлению под номером 17"),
         QStringLiteral("будет присвоен статус \"продано\"")},
        {"unseld", "204", QStringLiteral("Возврат"), QStringLiteral("Объявлению под номером 204"),
         QStringLiteral("будет присвоен статус \"не продано\"")},
        {"Delete", "3", QStringLiteral("Удалить"), QStringLiteral("Объявление под номером 3"),
         QStringLiteral("будет удалено")},
    };
    for (const auto& c : cases) {
        TFrmMes form;
        // The form already exists when the question is set, so the texts have to be taken over
        // when the window is shown, not when it is built.
        SetMesQuestion(QString::fromLatin1(c.mode), QString::fromLatin1(c.text));
        EXPECT_EQ(MesMode(), QString::fromLatin1(c.mode));
        EXPECT_EQ(MesText(), QString::fromLatin1(c.text));
        form.show();
        EXPECT_EQ(form.windowTitle(), c.caption) << c.mode;
        EXPECT_EQ(form.WText1->text(), c.first) << c.mode;
        EXPECT_EQ(form.Wtext2->text(), c.second) << c.mode;
    }
}

// Every line is shown whole whatever the ad number and the font in use; the
// window keeps its size when the lines fit and otherwise only grows wider.
TEST(FrmMesBox, LinesAreNeverCutOff)
{
    for (const char* mode : {"seld", "unseld", "delete"}) {
        // The shortest number and the largest signed 32-bit one, ten digits long, which gives the
        // longest line to expect from such an id.
        for (const char* number : {"1", "2147483647"}) {
            SCOPED_TRACE(std::string(mode) + " " + number);
            TFrmMes form;
            SetMesQuestion(QString::fromLatin1(mode), QString::fromLatin1(number));
            form.show();
            EXPECT_EQ(form.height(), 95);
            EXPECT_GE(form.width(), 221);
            EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "fixed size";
            for (const QLabel* label : {form.WText1, form.Wtext2}) {
                EXPECT_TRUE(form.WText1->text().endsWith(QString::fromLatin1(number)));
                // Measured as one line without wrapping, since these labels have a single line
                // each.
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
                EXPECT_TRUE(QRect(QPoint(), form.size()).contains(label->geometry()));
            }
            const QRect yes = form.spSkinButton2->geometry();
            const QRect no = form.spSkinButton1->geometry();
            EXPECT_LT(yes.right(), no.left()) << "\"Да\" left of \"Нет\"";
            // The left gap against the right one, with a pixel allowed for an odd remainder; this
            // must hold in a widened box too.
            EXPECT_LE(std::abs(yes.left() - (form.width() - 1 - no.right())), 1) << "the pair is centred";
            EXPECT_GT(yes.top(), form.Wtext2->geometry().bottom());
            EXPECT_LT(yes.bottom(), form.height());
        }
    }
}

// Widened for a long line or not, the box opens over the main window's middle.
TEST(FrmMesBox, CentredOnTheMainWindow)
{
    QWidget main;
    main.setGeometry(150, 100, 600, 400);
    main.show();
    // The same form is shown, hidden and shown again with a longer number, so size and position
    // must be worked out at every show, not once in the constructor.
    TFrmMes form(&main);
    for (const char* number : {"5", "2147483647"}) {
        SetMesQuestion(QStringLiteral("unseld"), QString::fromLatin1(number));
        form.show();
        const QPoint offset = form.geometry().center() - main.geometry().center();
        // Centres of rectangles are whole pixels, so each axis may be off by one.
        EXPECT_LE(offset.manhattanLength(), 2) << number << ": " << offset.x() << "," << offset.y();
        form.hide();
    }
}

TEST(FrmMesBox, UnknownModeLeavesTheLastQuestion)
{
    TFrmMes form;
    SetMesQuestion(QStringLiteral("delete"), QStringLiteral("5"));
    form.show();
    // Answers "Нет" to close the box, so that the show() below is a new opening.
    form.spSkinButton1->click();

    // "sold" is not a known word; the known one is spelt "seld". The box then keeps the caption
    // and both lines of the question before, including its number 5 and not 9.
    SetMesQuestion(QStringLiteral("sold"), QStringLiteral("9"));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Удалить"));
    EXPECT_EQ(form.WText1->text(), QStringLiteral("Объявление под номером 5"));
    EXPECT_EQ(form.Wtext2->text(), QStringLiteral("будет удалено"));
}

// Callers get 1 for yes and 7 for no. Escape and closing the window count as no, even with the
// focus on "Да".
TEST(FrmMesBox, Answers)
{
    enum Action { EnterKey, EscapeKey, EnterOnWindow, ClickYes, ClickNo, CloseWindow, EnterOnNo, EscapeOnYes };
    const struct {
        const char* name;
        Action action;
        int answer;
    } cases[] = {
        {"Enter", EnterKey, 1},
        {"Escape", EscapeKey, 7},
        {"EnterOnWindow", EnterOnWindow, 1},
        {"ClickYes", ClickYes, 1},
        {"ClickNo", ClickNo, 7},
        {"Close", CloseWindow, 7},
        // Enter presses the focused button: a user who moved to "Нет" gets no.
        {"EnterOnNo", EnterOnNo, 7},
        {"EscapeOnYes", EscapeOnYes, 7},
    };
    for (const auto& c : cases) {
        TFrmMes form;
        SetMesQuestion(QStringLiteral("delete"), QStringLiteral("1"));
        form.show();
        switch (c.action) {
        case EnterKey: Press(form, Qt::Key_Return); break;
        case EscapeKey: Press(form, Qt::Key_Escape); break;
        // Key_Enter is the keypad's key, Key_Return the main one. It goes to the window itself and
        // not to the focused button, so the dialog has to find the button to press.
        case EnterOnWindow: QTest::keyClick(&form, Qt::Key_Enter); break;
        case ClickYes: QTest::mouseClick(form.spSkinButton2, Qt::LeftButton); break;
        case ClickNo: QTest::mouseClick(form.spSkinButton1, Qt::LeftButton); break;
        case CloseWindow: form.close(); break;
        // The key is sent straight to this button, past the "Да" that was focused on opening.
        case EnterOnNo: QTest::keyClick(form.spSkinButton1, Qt::Key_Return); break;
        case EscapeOnYes: QTest::keyClick(form.spSkinButton2, Qt::Key_Escape); break;
        }
        EXPECT_EQ(Outcome(form), c.answer) << c.name;
    }
}

// --- Service ----------------------------------------------------------------

namespace {

// Answers without showing a window: each call stores its arguments and returns a value set
// beforehand, so a test can check what was asked and choose the reply.
class ScriptedMessages final : public MessageService {
public:
    int messageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        lastMessage = message;
        lastType = type;
        lastButtons = buttons;
        return dlgAnswer;
    }
    int yesNo(const QString& mode, const QString& text) override
    {
        lastMode = mode;
        lastText = text;
        return yesNoAnswer;
    }
    // The two preset answers differ, so a call that ended up in the wrong method would show in its
    // result.
    int dlgAnswer = mrYes;
    int yesNoAnswer = mrNo;
    QString lastMessage, lastMode, lastText;
    TMsgDlgType lastType = ftCustom;
    TMsgDlgButtons lastButtons;
};

// Takes the installed service out again on leaving the scope, also after a failed ASSERT. It must
// go before the service object does, or messages() would refer to a destroyed one.
struct ServiceGuard {
    ~ServiceGuard() { setMessageService(nullptr); }
};

} // namespace

// The inner block ends the guard's life while the scripted service still exists, so the last check
// can compare addresses after the removal.
TEST(MessageService, SkinMessageDlgGoesThroughTheInstalledService)
{
    ScriptedMessages scripted;
    {
        ServiceGuard guard;
        setMessageService(&scripted);
        EXPECT_EQ(&messages(), &scripted);

        EXPECT_EQ(SkinMessageDlg(QStringLiteral("Сохранить?"), ftConfirmation, {bYes, bNo}), mrYes);
        EXPECT_EQ(scripted.lastMessage, QStringLiteral("Сохранить?"));
        EXPECT_EQ(scripted.lastType, ftConfirmation);
        // Yes is 1 and No is 2, so the set arrived whole as 3.
        EXPECT_EQ(scripted.lastButtons.mask(), 3);

        EXPECT_EQ(messages().yesNo(QStringLiteral("seld"), QStringLiteral("17")), mrNo);
        EXPECT_EQ(scripted.lastMode, QStringLiteral("seld"));
        EXPECT_EQ(scripted.lastText, QStringLiteral("17"));
    }
    EXPECT_NE(&messages(), &scripted) << "nullptr restores the window-showing service";
}
