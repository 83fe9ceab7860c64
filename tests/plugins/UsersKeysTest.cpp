// Enter and Space in the users plug-in's window: a focused button takes its
// own keys; Enter in the list of users or in the rights opens nothing.
#include "../../plugins/users/UsersWindow.h"

#include "support/ButtonKeys.h"
#include "support/TestFolder.h"

#include <QApplication>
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
