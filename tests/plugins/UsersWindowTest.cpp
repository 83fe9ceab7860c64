// The users plug-in's window, driven directly over a test database: the
// users anyone can log in as, and Enter and Space (a focused button takes its
// own keys; Enter in the list of users or in the rights opens nothing).
#include "../../plugins/users/UsersWindow.h"

#include "support/ButtonKeys.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using namespace vxtest;

namespace {

// Ends every modal window the users window opens, keeping its title (a
// message box: its text).
class ModalsEnded {
public:
    ModalsEnded()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || d == m_last)
                return;
            m_last = d;
            auto* box = qobject_cast<QMessageBox*>(d);
            seen << (box ? box->text() : d->windowTitle());
            d->reject();
        });
        m_timer.start();
    }
    QStringList seen;

private:
    QTimer m_timer;
    QPointer<QDialog> m_last;
};

} // namespace

// The window run by the first user, who is selected: each button opens its
// own form or tells why it will not act; "Закрыть" closes.
TEST(KeysOnButtons, UsersWindow)
{
    TestFolder folder;
    folder.sql("insert into users (id, login, pass) values (1, '1', 'a'), (2, '2', 'b');");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(folder.dbPath().toUtf8().constData(), &db), SQLITE_OK);
    std::unique_ptr<users::Store> store;
    std::unique_ptr<users::UsersWindow> w;
    std::unique_ptr<ModalsEnded> modals;
    const KeyWindow window{
        [&]() -> QWidget* {
            w.reset();
            store = std::make_unique<users::Store>(db);
            w = std::make_unique<users::UsersWindow>(*store, 1, nullptr);
            w->show();
            modals = std::make_unique<ModalsEnded>();
            return w.get();
        },
        [&] {
            QStringList done = modals->seen;
            if (!w->isVisible())
                done << "closed";
            return done;
        },
        [&] {
            modals.reset();
            w.reset();
        },
        {},
    };
    ExpectKeyTable(window,
        {
            {"BtnAdd", {"Новый пользователь"}},
            {"BtnRename", {"Переименование пользователя"}},
            {"BtnPassword", {"Пароль пользователя «1»"}},
            {"BtnDelete", {"Нельзя удалить пользователя «1»: под ним выполнен вход."}},
            {"BtnClose", {"closed"}},
        },
        {
            {"UserList", {}},
            {"RightsGrid", {}},
        });
    EXPECT_EQ(folder.scalar("select group_concat(id || login || pass) from users"), "11a,22b");
    sqlite3_close(db);
}

// A user who holds every right and has no password is pointed out: anyone
// can log in as that user. Each case: the users' passwords, the rights given
// to the second user, and the warning shown (empty: none).
TEST(UsersWindow, PointsOutTheUsersAnyoneCanLogInAs)
{
    const QString all = "select id from users_point";
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        QString rights; // a query of users_point ids given to the second user
        QString warning;
    } cases[] = {
        {"the first user without a password", "", "b", all,
            "Пользователь «1» обладает всеми правами, а пароля у него нет: войти под ним может любой. Задайте ему "
            "пароль кнопкой «Пароль...»."},
        {"both with passwords", "a", "b", all, ""},
        {"the second holds every right", "a", "", all,
            "Пользователь «Вера» обладает всеми правами, а пароля у него нет: войти под ним может любой. Задайте ему "
            "пароль кнопкой «Пароль...»."},
        {"the second lacks one right", "a", "", "select id from users_point where ident <> 'prog_tuning'", ""},
        {"the second has the rights of a new user", "a", "",
            "select id from users_point where ident not in ('handbook_update', 'manag_users', 'prog_tuning')", ""},
        {"the second has no right", "a", "", "select id from users_point where id < 0", ""},
        {"both", "", "", all,
            "Пользователи «1», «Вера» обладают всеми правами, а паролей у них нет: войти под ними может любой. "
            "Задайте им пароли кнопкой «Пароль...»."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        folder.sql(QString("insert into users (id, login, pass) values (1, '1', '%1'), (2, 'Вера', '%2');"
                           "insert into users_rule (id_users, id_users_point, bit_read, bit_write) "
                           "select 2, id, 'y', 'y' from (%3);")
                       .arg(c.first, c.second, c.rights));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(folder.dbPath().toUtf8().constData(), &db), SQLITE_OK);
        {
            users::Store store(db);
            users::UsersWindow w(store, 1, nullptr);
            w.show();
            EXPECT_EQ(w.OpenWarning->isVisible() ? w.OpenWarning->text().toStdString() : std::string(),
                c.warning.toStdString());
        }
        sqlite3_close(db);
    }
}
