// No button of the program's windows cuts its caption: with the shipped skin
// applied as at start-up, every button is at least as wide as its caption in
// the button's own font plus the margins its style keeps around the caption.
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Windows.h"
#include "platform/ButtonFit.h"

#include "SectionFixture.h"
#include "ShippedSkin.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <gtest/gtest.h>
#include <memory>

using namespace vx;

namespace {

// How much of a button's caption its room lacks: the caption's width in the
// button's font against the contents rectangle the style gives the button at
// its size; 0 when it fits.
int cutOf(const QPushButton* b)
{
    const QStyleOptionButton opt = ButtonStyleOption(b);
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const QFontMetrics metrics(b->font());
    int caption = metrics.size(Qt::TextShowMnemonic, b->text()).width();
    if (!b->icon().isNull())
        caption += b->iconSize().width() + 4;
    // The program's buttons tall enough for two lines break their captions
    // between words: every line must fit, and all the lines together.
    if (caption > room.width() && room.height() >= 2 * metrics.lineSpacing()) {
        const QRect wrapped = metrics.boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, b->text());
        if (wrapped.height() <= room.height())
            return std::max(0, wrapped.width() - room.width());
    }
    return std::max(0, caption - room.width());
}

// Every button with a caption in the window (not in its own windows), the
// window laid out first; returns their number.
int expectCaptionsFit(QWidget* window)
{
    SCOPED_TRACE(window->objectName().toStdString());
    window->grab(); // polished and laid out
    int buttons = 0;
    for (const QPushButton* b : window->findChildren<QPushButton*>()) {
        // A hidden button of a layout gets its size when it is shown; one of
        // a fixed width has it already.
        const bool fixed = b->minimumWidth() == b->maximumWidth();
        if (b->window() != window || b->text().isEmpty() || !(b->isVisibleTo(window) || fixed))
            continue;
        ++buttons;
        EXPECT_EQ(cutOf(b), 0) << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\" "
                               << b->width() << " pixels wide";
    }
    return buttons;
}

} // namespace

TEST(ButtonCaptions, EveryWindowShowsItsButtonsWholeCaptions)
{
    vxtest::ShippedSkin skin;
    ASSERT_TRUE(skin.loaded);
    vxtest::SectionFixture f;
    f.main->SetupCategories();
    int buttons = expectCaptionsFit(f.main.get());
    for (const WindowEntry& e : WindowTable()) {
        QWidget* w = FindProgramWindow(QString::fromLatin1(e.name));
        ASSERT_TRUE(w) << e.name;
        buttons += expectCaptionsFit(w);
    }
    EXPECT_GT(buttons, 100);
    // The message box with every button it can show.
    const std::unique_ptr<TMessageForm> box(CreateMessageForm(QStringLiteral("Текст"), ftConfirmation,
        {bYes, bNo, bOK, bCancel, bAbort, bRetry, bIgnore, bAll, bNoToAll, bYesToAll, bHelp}));
    box->setObjectName(QStringLiteral("MessageForm"));
    expectCaptionsFit(box.get());
}

// The captions the program gives a button while it runs fit it as well: the
// update window's buttons during and after an update, the send dialog's stop
// button for a request and for the sending, the main window's sold button.
TEST(ButtonCaptions, CaptionsSetWhileRunningFit)
{
    vxtest::ShippedSkin skin;
    ASSERT_TRUE(skin.loaded);
    vxtest::SectionFixture f;
    f.main->SetupCategories();
    const struct {
        const char* window;
        const char* button;
        QStringList captions;
    } cases[] = {
        {"FrmHandBook", "bsSkinButton1", {"Обновить справочники", "Прекратить"}},
        {"FrmHandBook", "bsSkinButton2", {"Закрыть", "Выход из программы"}},
        {"frmBillingDisplay", "BitBtn4", {"Остановить передачу данных", "Остановить запрос"}},
        {"FrmMain", "SeldNoticeBtn", {"Продать", "Возврат"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + "." + c.button);
        QWidget* w = QString(c.window) == "FrmMain" ? f.main.get() : FindProgramWindow(QString::fromLatin1(c.window));
        ASSERT_TRUE(w);
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(b);
        const QString before = b->text();
        w->show();
        for (const QString& caption : c.captions) {
            b->setText(caption);
            w->grab(); // laid out again
            EXPECT_EQ(cutOf(b), 0) << caption.toStdString() << ", " << b->width() << " pixels wide";
        }
        b->setText(before);
        w->hide();
    }
}
