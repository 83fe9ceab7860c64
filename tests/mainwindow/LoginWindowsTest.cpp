// The user-selection window of the login and the program-code window.
#include "mainwindow/FormProgramCode.h"
#include "mainwindow/FormSelectUser.h"
#include "mainwindow/Users.h"
#include "mainwindow/Windows.h"
#include "SectionFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx;

TEST(FrmSelectUserWindow, CaptionsAndControls)
{
    TFrmSelectUser w;
    EXPECT_EQ(w.objectName(), "FrmSelectUser");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Выбор пользователя"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // The public pointer and the child found by its object name must be the same widget.
    EXPECT_EQ(w.Login, w.findChild<QListWidget*>("Login"));
    EXPECT_EQ(w.Pass, w.findChild<QLineEdit*>("Pass"));
    EXPECT_EQ(w.Pass->echoMode(), QLineEdit::Password);
    QStringList labels;
    for (const QLabel* l : w.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Текущее удостоверение")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Пароль:")));
    EXPECT_EQ(w.SelectBtn->text(), QStringLiteral("Выбрать"));
    EXPECT_EQ(w.CancelBtn->text(), QStringLiteral("Отмена"));
}

// Result 1 means chosen and 2 cancelled, the same numbers the modal runner returns in the chooser
// test. Both the main Return key and the keypad's Enter are covered.
TEST(FrmSelectUserWindow, KeysAndButtonsGiveTheResult)
{
    struct Case {
        const char* what;
        std::function<void(TFrmSelectUser&)> act;
        int result;
    } cases[] = {
        {"Enter in the password edit", [](TFrmSelectUser& w) { QTest::keyClick(w.Pass, Qt::Key_Return); }, 1},
        {"Enter in the list", [](TFrmSelectUser& w) { QTest::keyClick(w.Login, Qt::Key_Enter); }, 1},
        {"Escape in the password edit", [](TFrmSelectUser& w) { QTest::keyClick(w.Pass, Qt::Key_Escape); }, 2},
        {"Escape in the list", [](TFrmSelectUser& w) { QTest::keyClick(w.Login, Qt::Key_Escape); }, 2},
        {"Выбрать", [](TFrmSelectUser& w) { w.SelectBtn->click(); }, 1},
        {"Отмена", [](TFrmSelectUser& w) { w.CancelBtn->click(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so neither the result nor the visibility carries over.
        TFrmSelectUser w;
        w.Login->addItems({"a", "b"});
        // open() returns at once, where exec() would block before the key or click could be sent.
        w.open();
        c.act(w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), c.result);
    }
}

TEST(FrmSelectUserWindow, ChooserFillsTheListAndKeepsThePassword)
{
    TFrmSelectUser w;
    // The chooser is given no window and works on the one this global points to; the pointer is
    // reset at the end, before w is destroyed.
    FrmSelectUser = &w;
    // An old entry shows that choose() replaces the list instead of adding to it.
    w.Login->addItem("left over");
    w.Pass->setText("typed before");
    QStringList seen;
    // Neither a row nor the -1 of "no current row", so a runner that was never called cannot pass
    // for either.
    int selected = -2;
    // Runs while choose() is still waiting for its result, so it sees the list as just filled. It
    // then acts as the user: picks the second row and confirms with 1.
    setModalRunner([&](QWidget* shown) {
        EXPECT_EQ(shown, &w);
        for (int i = 0; i < w.Login->count(); ++i)
            seen << w.Login->item(i)->text();
        selected = w.Login->currentRow();
        w.Login->setCurrentRow(1);
        return 1;
    });
    WindowUserChooser chooser;
    int index = -1;
    QString password;
    EXPECT_TRUE(chooser.choose({"anna", "zed"}, &index, &password));
    EXPECT_EQ(seen, QStringList({"anna", "zed"}));
    EXPECT_EQ(selected, 0); // the first login is selected
    EXPECT_EQ(index, 1);
    EXPECT_EQ(password, "typed before"); // the edit keeps what it holds

    // Cancel.
    setModalRunner([](QWidget*) { return 2; });
    // A result of 2 makes choose() return false.
    EXPECT_FALSE(chooser.choose({"anna"}, &index, &password));
    setModalRunner(nullptr);
    FrmSelectUser = nullptr;
}

TEST(FrmProgramcodeWindow, ShowsAndCopiesTheIdentity)
{
    ClearCurrentUser();
    // The code shown is the disk identity directly followed by the user identity, with no
    // separator.
    CurDiskIdent = "0A1B2C3D";
    CurUserIdent = "12345a67_RU";
    TFrmProgramcode w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Код программы"));
    w.show();
    EXPECT_EQ(w.fPcode->text(), "0A1B2C3D12345a67_RU");
    EXPECT_TRUE(w.fPcode->isReadOnly());
    w.hide();
    CurUserIdent = "9a9_RU"; // read anew each time the window shows
    w.show();
    EXPECT_EQ(w.fPcode->text(), "0A1B2C3D9a9_RU");

    // A known text on the clipboard, so the check after the click cannot pass on an earlier copy.
    QApplication::clipboard()->setText("before");
    QPushButton* copy = nullptr;
    QPushButton* close = nullptr;
    // The buttons are found by their captions; a changed caption leaves its pointer null and stops
    // the test at the assertions below.
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Скопировать в буфер обмена"))
            copy = b;
        if (b->text() == QStringLiteral("Закрыть"))
            close = b;
    }
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(close, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "0A1B2C3D9a9_RU");
    EXPECT_EQ(w.fPcode->cursorPosition(), 0);
    close->click();
    EXPECT_FALSE(w.isVisible());
    ClearCurrentUser();
}

// Both windows open over the main window's middle.
TEST(LoginWindows, CentredOnTheMainWindow)
{
    QWidget main;
    // The middle of this rectangle is (439, 299): QRect ends at 759 and 509, and the halves are
    // rounded down.
    main.setGeometry(120, 90, 640, 420);
    main.show();
    ClearCurrentUser();
    CurDiskIdent = "0A1B2C3D";
    CurUserIdent = "12345a67_RU";
    // Both windows are children of main but live on the stack; declared after it, they are
    // destroyed first, so main does not try to delete them.
    TFrmSelectUser select(&main);
    select.Login->addItems({"anna", "zed"});
    TFrmProgramcode code(&main);
    for (QDialog* w : {static_cast<QDialog*>(&select), static_cast<QDialog*>(&code)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->show();
        const QPoint offset = w->geometry().center() - main.geometry().center();
        // The sum of the horizontal and vertical distance, which leaves room for one pixel of
        // rounding each way when the sizes are odd and even.
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        w->hide();
    }
    ClearCurrentUser();
}

namespace {

// Takes the first login with no password, counting the times it was asked.
class FirstLogin : public UserChooser {
public:
    int asked = 0;
    bool choose(const QStringList&, int* index, QString* password) override
    {
        ++asked;
        *index = 0;
        password->clear();
        return true;
    }
};

// Counts the paints of one widget.
class Paints : public QObject {
public:
    // Sees only the events sent to this widget itself, so paints of its children are not counted.
    explicit Paints(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // Lets the event go on, so the widget still paints while it is being counted.
        return false;
    }
};

} // namespace

// The main window is drawn again once the user-selection window is gone, and
// only then: a login that asks nothing leaves the window as it was.
TEST(LoginWindows, TheMainWindowIsDrawnAgainOnlyAfterAChoice)
{
    const struct {
        const char* what;
        // A null pointer leaves the fixture's users as they are; the other cases cut them down
        // before the login.
        const char* sql;
        bool asks;
    } cases[] = {
        {"two users without a password: asked", nullptr, true},
        {"one user without a password", "delete from users where id = 2", false},
        {"no user: the first is made", "delete from users", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::SectionFixture f;
        if (c.sql)
            f.folder.sql(c.sql);
        ClearCurrentUser();
        FirstLogin chooser;
        f.main->setUserChooser(&chooser);
        f.main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.main.get()));
        // The paints caused by showing the window must be over before counting starts, or the
        // cases without a question would count them too.
        QApplication::processEvents();
        const Paints paints(f.main.get());
        // No events are processed between this call and the check of the count, so the repaint has
        // to happen inside UserLogin; one merely scheduled for later would not be counted.
        ASSERT_TRUE(f.main->UserLogin());
        EXPECT_EQ(chooser.asked > 0, c.asks);
        // The same user results whether picked from the list, alone in the table or newly made.
        EXPECT_EQ(CurUserLogin, "1");
        EXPECT_EQ(paints.count > 0, c.asks) << paints.count;
        // The chooser is destroyed before the fixture, so the main window must let go of it first.
        f.main->setUserChooser(nullptr);
    }
}
