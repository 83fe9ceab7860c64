// The users plug-in shipped with the program, started by the real main
// window and login window through the plug-in host: users added, their
// passwords and rights set as the login and the rights check read them, and
// the refusals that keep someone able to manage users.
#include "mainwindow/FormSelectUser.h"
#include "mainwindow/VxOffline.h"
#include "platform/ProgramIcon.h"
#include "sections/Rights.h"
#include "support/QtPrinters.h"

#include "../adforms/CarFixture.h"
#include "../mainwindow/ProgramStart.h"
#include "../mainwindow/ShownSections.h"
#include "HostPlugins.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace vx;
using namespace vxtest;

namespace {

// Answers the plug-in's modal windows in turn, as a user would: each step
// waits until the window it names is the active modal one, then acts on it.
// A step that acts may open further windows; the steps after it answer them.
class ModalScript {
public:
    struct Step {
        QString window; // objectName, or "box" for a message box
        std::function<void(QWidget*)> act;
    };
    explicit ModalScript(std::deque<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
        m_clock.start();
    }
    ~ModalScript() { m_timer.stop(); }
    bool finished() const { return m_steps.empty() && !m_failed; }
    QStringList boxes; // the texts of the message boxes answered

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (m_clock.elapsed() > 60000 && w) { // a window nobody expected: end it
            m_failed = true;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        if (m_steps.empty() || !w || !w->isVisible())
            return;
        auto* box = qobject_cast<QMessageBox*>(w);
        const QString name = box ? QStringLiteral("box") : w->objectName();
        if (name != m_steps.front().window)
            return;
        const Step step = m_steps.front();
        m_steps.pop_front();
        if (box)
            boxes << box->text();
        // Acted on after this call: an act may run a modal loop of its own,
        // and a timer does not fire again while its own call runs.
        QPointer<QWidget> target(w);
        QMetaObject::invokeMethod(
            &m_timer,
            [step, target] {
                if (target)
                    step.act(target);
            },
            Qt::QueuedConnection);
    }

    std::deque<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_failed = false;
};

template <typename T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget* w, const char* button)
{
    if (auto* b = child<QPushButton>(w, button))
        b->click();
}

void answer(QWidget* box, QMessageBox::StandardButton which)
{
    static_cast<QMessageBox*>(box)->button(which)->click();
}

// Presses the box's button that reads the given text.
void answer(QWidget* box, const QString& text)
{
    for (QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons())
        if (b->text() == text)
            return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

// Fills the add or password form and confirms it.
ModalScript::Step form(const QString& login, const QString& password)
{
    return {QStringLiteral("FrmUserEdit"), [=](QWidget* w) {
                if (!login.isNull())
                    child<QLineEdit>(w, "EdLogin")->setText(login);
                if (!password.isNull()) {
                    child<QLineEdit>(w, "EdPass")->setText(password);
                    child<QLineEdit>(w, "EdPass2")->setText(password);
                }
                click(w, "BtnOk");
            }};
}

void selectUser(QWidget* users, const QString& login)
{
    auto* list = child<QListWidget>(users, "UserList");
    const auto found = list->findItems(login, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << login.toStdString();
    list->setCurrentItem(found.first());
}

// Ticks or clears read and write of a right (by ident) for the selected user.
void setRight(QWidget* users, const QString& ident, bool on)
{
    auto* grid = child<QTableWidget>(users, "RightsGrid");
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)->text() == ident) {
            grid->item(r, 2)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            grid->item(r, 3)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            return;
        }
    ADD_FAILURE() << "no right " << ident.toStdString();
}

bool rightShown(QWidget* users, const QString& ident)
{
    auto* grid = child<QTableWidget>(users, "RightsGrid");
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)->text() == ident)
            return grid->item(r, 2)->checkState() == Qt::Checked && grid->item(r, 3)->checkState() == Qt::Checked;
    return false;
}

// The real main window, its plug-in host and the shipped users plug-in in the
// program's "Plug-ins/" folder; Qt's own modal loops, as the plug-in runs them.
struct UsersPlugin : ShownSections {
    UsersPlugin()
        : plugins(folder.file("Plug-ins") + '/')
    {
        setModalRunner(nullptr);
        copyPluginFrom(QFileInfo(QStringLiteral(VX_PROGRAM)).absolutePath() + "/Plug-ins/users.vxp");
        main->CreatePlugins();
        main->PlugManager->Load({plugins});
    }
    ~UsersPlugin()
    {
        main->PluginServices.reset();
        main->PlugManager.reset();
    }
    void copyPluginFrom(const QString& path)
    {
        QDir().mkpath(plugins);
        EXPECT_TRUE(QFile::copy(path, plugins + QStringLiteral("users.vxp"))) << path.toStdString();
    }
    // Runs the menu command and lets the plug-in's unload request be handled.
    void menuCommand()
    {
        main->N5Click();
        drainQueue();
    }
    QString user(const QString& login) { return folder.scalar("select id from users where login = '" + login + "'"); }

    QString plugins;
};

// Logs in as the user through the real login (selection answered by script).
class OneChoice : public UserChooser {
public:
    OneChoice(QString login, QString password)
        : m_login(std::move(login))
        , m_password(std::move(password))
    {
    }
    bool choose(const QStringList& logins, int* index, QString* password) override
    {
        *index = static_cast<int>(logins.indexOf(m_login));
        *password = m_password;
        return *index >= 0;
    }

private:
    QString m_login, m_password;
};

bool logIn(const QString& login, const QString& password)
{
    ClearCurrentUser();
    OneChoice chooser(login, password);
    return UserLogin(chooser);
}

const QString ManageRefused = QStringLiteral("Вы не имеете прав на совершение операции: \"Управление пользователями\"");

} // namespace

// A user added with every right but one: logged in with the password set,
// that right's command is refused with the right's description; given back,
// the command runs.
TEST(UsersPluginRun, ARightTakenAwayIsRefusedUntilGivenBack)
{
    UsersPlugin f;
    {
        ModalScript script({{QStringLiteral("FrmUsers"),
                                [&](QWidget* w) {
                                    click(w, "BtnAdd"); // answered by the next step
                                    selectUser(w, QStringLiteral("Вера"));
                                    for (const QString& ident : f.folder.scalar("select group_concat(ident, ',') from users_point").split(','))
                                        setRight(w, ident, ident != QLatin1String("manag_users"));
                                    QDir().mkpath(QStringLiteral("/tmp/shots"));
                                    w->grab().save(QStringLiteral("/tmp/shots/users-window.png"));
                                    click(w, "BtnClose");
                                }},
            form(QStringLiteral("Вера"), QStringLiteral("пароль 1"))});
        f.menuCommand();
        EXPECT_TRUE(script.finished());
    }
    const QString vera = f.user(QStringLiteral("Вера"));
    ASSERT_FALSE(vera.isEmpty());

    // Her login: the password as set, compared exactly.
    EXPECT_FALSE(logIn(QStringLiteral("Вера"), QStringLiteral("Пароль 1")));
    ASSERT_TRUE(logIn(QStringLiteral("Вера"), QStringLiteral("пароль 1")));
    EXPECT_EQ(CurUserId, vera);
    EXPECT_TRUE(CheckRight(QStringLiteral("adv_add"), false));
    f.boxes.shown.clear();
    f.menuCommand(); // refused before the plug-in is started
    EXPECT_EQ(f.boxes.texts(), QStringList{ManageRefused});

    // The first user gives the right back.
    ASSERT_TRUE(logIn(QStringLiteral("1"), QString()));
    {
        ModalScript script({{QStringLiteral("FrmUsers"), [&](QWidget* w) {
                                 selectUser(w, QStringLiteral("Вера"));
                                 EXPECT_FALSE(rightShown(w, QStringLiteral("manag_users")));
                                 EXPECT_TRUE(rightShown(w, QStringLiteral("adv_add")));
                                 setRight(w, QStringLiteral("manag_users"), true);
                                 click(w, "BtnClose");
                             }}});
        f.menuCommand();
        EXPECT_TRUE(script.finished());
    }
    ASSERT_TRUE(logIn(QStringLiteral("Вера"), QStringLiteral("пароль 1")));
    f.boxes.shown.clear();
    {
        bool opened = false;
        ModalScript script({{QStringLiteral("FrmUsers"), [&](QWidget* w) {
                                 opened = true;
                                 click(w, "BtnClose");
                             }}});
        f.menuCommand();
        EXPECT_TRUE(opened);
    }
    EXPECT_TRUE(f.boxes.texts().isEmpty());
}

// Renaming, a new password and deleting, as the login then reads them.
TEST(UsersPluginRun, RenamePasswordAndDeleteReachTheLogin)
{
    UsersPlugin f;
    ModalScript script({{QStringLiteral("FrmUsers"),
                           [&](QWidget* w) {
                               selectUser(w, QStringLiteral("2"));
                               click(w, "BtnRename");
                               selectUser(w, QStringLiteral("Пётр"));
                               click(w, "BtnPassword");
                               click(w, "BtnAdd");
                               selectUser(w, QStringLiteral("&#1040;"));
                               click(w, "BtnDelete");
                               click(w, "BtnClose");
                           }},
        form(QStringLiteral("Пётр"), QString()), form(QString(), QStringLiteral("&#1040;\"'")),
        form(QStringLiteral("&#1040;"), QStringLiteral("x")),
        {QStringLiteral("box"), [](QWidget* box) { answer(box, QStringLiteral("Да")); }}});
    f.menuCommand();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.boxes, QStringList{QStringLiteral("Удалить пользователя «&#1040;»?")});
    EXPECT_EQ(f.folder.scalar("select group_concat(login, ',') from (select login from users order by id)"),
        QStringLiteral("1,Пётр"));
    // A password that looks like a reference is stored so that it reads back as typed.
    EXPECT_FALSE(logIn(QStringLiteral("Пётр"), QStringLiteral("А\"'")));
    EXPECT_TRUE(logIn(QStringLiteral("Пётр"), QStringLiteral("&#1040;\"'")));
}

// The refusals that keep the program usable: the logged-in user is not
// deleted, and the first user, who holds every right, keeps them, the right
// to manage users included.
TEST(UsersPluginRun, RefusesToDeleteTheLoggedInUserOrTakeTheFirstUsersRights)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        QString message;
    };
    const Case cases[] = {
        {"delete the logged-in user",
            [](QWidget* w) {
                selectUser(w, QStringLiteral("1"));
                click(w, "BtnDelete");
            },
            QStringLiteral("Нельзя удалить пользователя «1»: под ним выполнен вход.")},
        {"take the right to manage users from the first user",
            [](QWidget* w) {
                selectUser(w, QStringLiteral("1"));
                auto* grid = child<QTableWidget>(w, "RightsGrid");
                const auto found = grid->findItems(QStringLiteral("manag_users"), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                grid->item(found.first()->row(), 2)->setCheckState(Qt::Unchecked); // "Чтение"
                EXPECT_TRUE(rightShown(w, QStringLiteral("manag_users")));
            },
            QStringLiteral("Право «Управление пользователями» нельзя отнять у первого пользователя: он обладает всеми "
                           "правами, и без него управлять пользователями будет некому.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsersPlugin f;
        const QString before = f.folder.scalar("select group_concat(id || login || ifnull(pass, '')) from users")
            + f.folder.scalar("select count(*) from users_rule");
        ModalScript script({{QStringLiteral("FrmUsers"),
                               [&](QWidget* w) {
                                   c.act(w);
                                   click(w, "BtnClose");
                               }},
            {QStringLiteral("box"), [](QWidget* box) { answer(box, QMessageBox::Ok); }}});
        f.menuCommand();
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(script.boxes, QStringList{c.message});
        EXPECT_EQ(f.folder.scalar("select group_concat(id || login || ifnull(pass, '')) from users")
                + f.folder.scalar("select count(*) from users_rule"),
            before);
        EXPECT_TRUE(CheckRight(QStringLiteral("manag_users"), false));
    }
}

// From the login window nobody is logged in: the window opens only for the
// password of a user who holds the right to manage users, and logs nobody in.
// A user added there is offered by the login at once.
TEST(UsersPluginRun, FromTheLoginOnlyAManagersPasswordOpensIt)
{
    struct Case {
        const char* name;
        QString login, password;
        bool opens;
    };
    const Case cases[] = {
        {"a wrong password", QStringLiteral("1"), QStringLiteral("wrong"), false},
        {"the password of a user without the right", QStringLiteral("2"), QStringLiteral("two"), false},
        {"the first user's password", QStringLiteral("1"), QStringLiteral("secret"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsersPlugin f;
        f.folder.sql("update users set pass = 'secret' where id = 1; update users set pass = 'two' where id = 2;");
        ClearCurrentUser();
        FrmSelectUser = nullptr;
        TFrmSelectUser login(f.main.get());
        FrmSelectUser = &login;
        const auto ask = [&](QWidget* w) {
            w->grab().save(QStringLiteral("/tmp/shots/users-login.png"));
            auto* box = child<QComboBox>(w, "CBLogin");
            box->setCurrentIndex(box->findText(c.login));
            child<QLineEdit>(w, "EdPass")->setText(c.password);
            click(w, "BtnOk");
        };
        QStringList listed;
        std::deque<ModalScript::Step> steps{
            {QStringLiteral("FrmSelectUser"), [](QWidget* w) { static_cast<TFrmSelectUser*>(w)->spSkinStdLabel1Click(); }},
            {QStringLiteral("FrmUsersLogin"), ask}};
        if (c.opens) {
            steps.push_back({QStringLiteral("FrmUsers"), [](QWidget* w) {
                                 click(w, "BtnAdd");
                                 click(w, "BtnClose");
                             }});
            steps.push_back(form(QStringLiteral("Зоя"), QStringLiteral("z")));
        } else {
            steps.push_back({QStringLiteral("box"), [](QWidget* box) { answer(box, QMessageBox::Ok); }});
        }
        steps.push_back({QStringLiteral("FrmSelectUser"), [&](QWidget* w) {
                             for (int i = 0; i < login.Login->count(); ++i)
                                 listed << login.Login->item(i)->text();
                             static_cast<QDialog*>(w)->reject();
                         }});
        ModalScript script(steps);
        WindowUserChooser chooser;
        EXPECT_FALSE(UserLogin(chooser)); // cancelled at the end
        drainQueue();
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(CurUserId.isEmpty());
        if (c.opens) {
            EXPECT_TRUE(script.boxes.isEmpty());
            EXPECT_EQ(listed, QStringList({"1", "2", "Зоя"}));
        } else {
            EXPECT_EQ(script.boxes,
                QStringList{QStringLiteral(
                    "Неверный пароль, или у пользователя нет права «Управление пользователями».")});
            EXPECT_EQ(listed, QStringList({"1", "2"}));
        }
        FrmSelectUser = nullptr;
    }
}

// The first start of a fresh folder makes the user "1" without a password,
// who holds every right: the window says that anyone can log in as him. A
// user added there with a password, typed as a user types it and ticking
// nothing, logs in at the next start through the login window and adds an
// ad; she holds the rights to work with ads and see their history, and not
// the three the form says she does not get.
TEST(UsersPluginRun, ANewUserLogsInAtTheNextStartAndAddsAnAd)
{
    TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    QDir().mkpath(folder.file("Plug-ins"));
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(VX_PROGRAM)).absolutePath() + "/Plug-ins/users.vxp",
        folder.file("Plug-ins/users.vxp")));
    // The windows of this walk are shown as the program shows them; nothing
    // else is expected to ask.
    const QStringList real{"FrmSelectUser", "FrmNewAuto"};
    setModalRunner([&](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w); d && real.contains(w->objectName()))
            return d->exec();
        ADD_FAILURE() << "unexpected window " << w->objectName().toStdString();
        return 2;
    });
    ClearCurrentUser();
    const auto reset = qScopeGuard([] {
        setModalRunner(nullptr);
        ClearCurrentUser();
    });
    ScriptedMessages boxes;
    // Types into the focused control, as the keyboard does.
    const auto typed = [](const QString& text) { keys(QApplication::focusWidget(), text); };
    const auto activated = [](QWidget* w) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    };
    QString note, warning;
    QStringList given, focus;
    {
        ProgramEntry entry;
        TFrmMain* main = startAndActivate(entry);
        ASSERT_TRUE(main);
        ASSERT_EQ(CurUserLogin, "1");
        ModalScript script({{QStringLiteral("FrmUsers"),
                               [&](QWidget* w) {
                                   activated(w);
                                   auto* label = child<QLabel>(w, "OpenWarning");
                                   warning = label->isVisible() ? label->text() : QString();
                                   child<QPushButton>(w, "BtnAdd")->setFocus();
                                   QTest::keyClick(child<QPushButton>(w, "BtnAdd"), Qt::Key_Return);
                                   selectUser(w, QStringLiteral("Вера"));
                                   for (const QString& ident : folder.scalar("select group_concat(ident) from users_point").split(','))
                                       if (rightShown(w, ident))
                                           given << ident;
                                   click(w, "BtnClose");
                               }},
            {QStringLiteral("FrmUserEdit"), [&](QWidget* w) {
                 activated(w);
                 note = child<QLabel>(w, "LblNote")->text();
                 focus << QApplication::focusWidget()->objectName();
                 typed(QStringLiteral("Вера"));
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                 focus << QApplication::focusWidget()->objectName();
                 typed(QStringLiteral("пароль 1"));
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                 typed(QStringLiteral("пароль 1"));
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
             }}});
        main->N5->trigger();
        drainQueue();
        EXPECT_TRUE(script.finished());
        main->close();
    }
    EXPECT_EQ(warning.toStdString(),
        "Пользователь «1» обладает всеми правами, а пароля у него нет: войти под ним может любой. Задайте ему "
        "пароль кнопкой «Пароль...».");
    EXPECT_EQ(focus, QStringList({"EdLogin", "EdPass"}));
    EXPECT_EQ(note.toStdString(),
        "Новый пользователь сразу получит права: «Просмотр объявлений», «Добавление объявлений», «Редактирование "
        "объявлений», «Удаление объявлений», «Передача объявлений на сайт», «Просмотр истории изменений».\n"
        "Права «Обновление справочников», «Управление пользователями», «Настройка программы» он получит, только если "
        "вы отметите их в таблице прав.");
    EXPECT_EQ(given, QStringList({"adv_view", "adv_add", "adv_edit", "adv_del", "adv_send_to_tornavel", "hist_view"}));
    const QString vera = folder.scalar("select id from users where login = 'Вера'");
    ASSERT_FALSE(vera.isEmpty());

    // The next start: two users, so the login window asks.
    ClearCurrentUser();
    ProgramEntry entry;
    ModalScript login({{QStringLiteral("FrmSelectUser"),
                          [&](QWidget* w) {
                              activated(w);
                              auto* list = child<QListWidget>(w, "Login");
                              list->setCurrentItem(list->findItems(QStringLiteral("Вера"), Qt::MatchExactly).value(0));
                              child<QLineEdit>(w, "Pass")->setFocus();
                              typed(QStringLiteral("пароль 1"));
                              QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                          }},
        {QStringLiteral("FrmNewAuto"), [&](QWidget* w) {
             auto* d = qobject_cast<TAdDialog*>(w);
             ASSERT_TRUE(d);
             cartest::fillValid(d);
             EXPECT_TRUE(d->SaveClick());
             if (d->isVisible())
                 d->reject();
         }}});
    TFrmMain* main = startAndActivate(entry);
    ASSERT_TRUE(main);
    ASSERT_EQ(CurUserLogin, "Вера");
    EXPECT_EQ(CurUserId, vera);
    struct Right {
        const char* ident;
        bool held;
    } rights[] = {{"adv_view", true}, {"adv_add", true}, {"adv_edit", true}, {"adv_del", true},
        {"adv_send_to_tornavel", true}, {"hist_view", true}, {"handbook_update", false}, {"manag_users", false},
        {"prog_tuning", false}};
    for (const Right& r : rights)
        EXPECT_EQ(CheckRight(QString::fromLatin1(r.ident), false), r.held) << r.ident;
    ASSERT_EQ(CurrentSection, 0);
    main->AddNoticeBtn->click();
    EXPECT_TRUE(login.finished());
    EXPECT_EQ(folder.scalar("select count(*) || ' ' || l_vxuser from autobase"), "1 " + vera);
    EXPECT_TRUE(boxes.texts().filter("Вы не имеете прав").isEmpty()) << boxes.texts().join('\n').toStdString();
    main->close();
}

// Every window of the plug-in, its forms and boxes among them, shows the
// program's icon, which the program's start gives the application.
TEST(UsersPluginRun, ItsWindowsShowTheProgramsIcon)
{
    UsersPlugin f;
    QApplication::setWindowIcon(ProgramIcon());
    const QImage icon = ProgramIconImage(32).convertToFormat(QImage::Format_ARGB32);
    QStringList shown, others;
    const auto look = [&](QWidget* w) {
        const QString name = qobject_cast<QMessageBox*>(w) ? QStringLiteral("box") : w->objectName();
        shown << name;
        if (w->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32) != icon)
            others << name;
    };
    ModalScript script({{QStringLiteral("FrmUsers"),
                           [&](QWidget* w) {
                               look(w);
                               click(w, "BtnAdd");
                               click(w, "BtnClose");
                           }},
        {QStringLiteral("FrmUserEdit"),
            [&](QWidget* w) {
                look(w);
                child<QLineEdit>(w, "EdLogin")->setText(QStringLiteral("Зоя"));
                child<QLineEdit>(w, "EdPass")->setText(QStringLiteral("1"));
                child<QLineEdit>(w, "EdPass2")->setText(QStringLiteral("2"));
                click(w, "BtnOk");
            }},
        {QStringLiteral("box"), [&](QWidget* box) {
             look(box);
             answer(box, QMessageBox::Ok);
         }}});
    f.menuCommand();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown, QStringList({"FrmUsers", "FrmUserEdit", "box"}));
    EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
}
