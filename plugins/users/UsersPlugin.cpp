// The users plug-in: lists the local users, adds, renames and deletes them,
// sets their passwords and their rights. The program starts it by name from
// its main menu (after its own check of the right to manage users) and from
// the login window, where nobody is logged in yet: there it first asks for
// the password of a user who holds that right.
#include "VxPlugin.h"

#include "UsersStore.h"
#include "UsersWindow.h"

#include <QApplication>
#include <QWidget>

#include <sqlite3.h>

namespace {

void** g_slots = nullptr;
void* g_library = nullptr;
uint64_t g_application = 0;

template <typename T>
T* slot(int index)
{
    return g_slots ? static_cast<T*>(g_slots[index]) : nullptr;
}

// Asks the program to unload this library once the current call is over.
void askUnload()
{
    const auto* host = slot<const VxHostApi>(VX_SLOT_HOST);
    if (host && host->post_message)
        host->post_message(g_application, VX_WM_USER, reinterpret_cast<uint64_t>(g_library), VX_REQ_UNLOAD);
}

qint64 loggedInUser()
{
    const auto* user = slot<const TUserInfo>(VX_SLOT_USER);
    if (!user || !user->Main_ID)
        return 0;
    bool ok = false;
    const qint64 id = QString::fromUtf8(user->Main_ID).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

extern "C" {

VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void)
{
    static TPluginInfo info = {"users", "exec", "1.0.0.0", "exec", "", "users", "", {}};
    return &info;
}

VX_PLUGIN_EXPORT int32_t Initalize(void*** block)
{
    if (!block || !*block)
        return 0;
    g_slots = *block;
    const auto* info = slot<const RNecInfo>(VX_SLOT_INFO);
    auto* const* connection = slot<sqlite3* const>(VX_SLOT_CONNECTION);
    if (!info || !connection || !*connection || !slot<const VxHostApi>(VX_SLOT_HOST))
        return 0;
    g_library = info->LibraryHandle;
    g_application = info->ApplicationHandle;
    return 1;
}

VX_PLUGIN_EXPORT void Run(void)
{
    sqlite3* db = *slot<sqlite3* const>(VX_SLOT_CONNECTION);
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    {
        users::Store store(db);
        // From the login window nobody is logged in: a manager's password
        // opens the window, and only for this one showing.
        qint64 self = loggedInUser();
        if (self == 0)
            self = users::AskManager(store, parent);
        if (self != 0) {
            users::UsersWindow window(store, self, parent);
            window.exec();
        }
    }
    askUnload();
}

} // extern "C"
