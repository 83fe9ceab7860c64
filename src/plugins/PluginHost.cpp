/*
 * Bridges loaded plug-ins and the main window. When the manager starts a plug-in, one shared
 * record and a table of pointers into it are filled from the window, the current user and the
 * selection, and the table's address is handed over. In the other direction, plug-ins call the two
 * host functions, which find the current host under a mutex and pass the request through deliver
 * to the user-interface thread. There handle picks the application or main-window handler by
 * target id. A host must exist for requests to have an effect; without one they are dropped.
 */
#include "plugins/PluginHost.h"

#include "mainwindow/Users.h"
#include "mainwindow/Volumes.h"
#include "platform/Paths.h"
#include "mainwindow/MyDialogs.h"
#include "sections/DM.h"
#include "sections/Records.h"
#include "sections/Rights.h"
#include "sections/SectionModel.h"

#include <QMetaObject>
#include <QThread>

#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vx {

namespace {

// What plug-ins hold addresses of: it lives until the program ends.
RNecInfo g_info{};
VxPlugInfoBlock g_block{};
// Plug-ins receive the address of this variable, not its value, so it must outlive the call that
// fills it.
void** g_blockVar = nullptr;
sqlite3* g_connection = nullptr;
const char* g_skinText = nullptr;

// The host receiving the requests; guarded so that a post from another
// thread never meets a host being freed.
std::mutex g_hostMutex;
PluginHost* g_host = nullptr;

// Queues while the mutex is held, which is short because the request is handled later from the
// event loop.
void postMessage(uint64_t target, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    if (g_host)
        g_host->deliver(target, msg, wParam, lParam, false);
}

// From another thread this returns once the request is queued, without waiting for it to be
// handled. On the host's thread the handling is finished on return.
void sendMessage(uint64_t target, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    PluginHost* host = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_hostMutex);
        if (!g_host)
            return;
        if (QThread::currentThread() != g_host->thread()) {
            g_host->deliver(target, msg, wParam, lParam, true);
            return;
        }
        // The lock ends before delivery because a handler may run plug-in code that posts again;
        // locking this non-recursive mutex a second time on the same thread would deadlock.
        host = g_host;
    }
    // On the host's own thread the host cannot go away meanwhile.
    host->deliver(target, msg, wParam, lParam, true);
}

const VxHostApi g_hostApi = {sizeof(VxHostApi), VX_PLUGIN_API_VERSION, &postMessage, &sendMessage};

} // namespace

PluginHost::PluginHost(PluginHostWindow& window, TVXPlug& manager, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_manager(manager)
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    g_host = this;
}

PluginHost::~PluginHost()
{
    std::lock_guard<std::mutex> lock(g_hostMutex);
    // A newer host may have taken over the pointer, and freeing the older one must not disconnect
    // it.
    if (g_host == this)
        g_host = nullptr;
}

RNecInfo& PluginHost::Info() { return g_info; }
VxPlugInfoBlock& PluginHost::Block() { return g_block; }
const VxHostApi& PluginHost::HostApi() { return g_hostApi; }

void PluginHost::deliver(quint64 target, quint32 msg, quint64 wParam, qint64 lParam, bool sent)
{
    if (msg != VX_WM_USER)
        return;
    // The application window's requests are only seen when posted.
    if (sent && target == ApplicationId)
        return;
    // Sent requests run inside the caller's stack here, so they can overtake posted ones still
    // waiting in the queue.
    if (sent && QThread::currentThread() == thread()) {
        handle(target, msg, wParam, lParam);
        return;
    }
    // Queued on this object: requests arrive in order, and those still
    // waiting when the host is freed are dropped with it.
    QMetaObject::invokeMethod(this, [this, target, msg, wParam, lParam] { handle(target, msg, wParam, lParam); },
        Qt::QueuedConnection);
}

void PluginHost::handle(quint64 target, quint32 msg, quint64 wParam, qint64 lParam)
{
    if (target == ApplicationId)
        PluginMessage({target, msg, wParam, lParam});
    else if (target == MainFormId && msg == VX_WM_USER)
        WMUser(wParam, lParam);
}

void PluginHost::PluginMessage(const TPluginMsg& msg)
{
    if (msg.msg != VX_WM_USER || msg.target != ApplicationId)
        return;
    switch (msg.lParam) {
    // wParam carries the library handle to unload.
    case VX_REQ_UNLOAD:
        m_window.UpdateFace();
        m_manager.UnloadLib(reinterpret_cast<void*>(static_cast<quintptr>(msg.wParam)));
        m_window.UpdateFace();
        break;
    // The sections are loaded first, then the seven grids filled from them, and the visible tab
    // refreshed last.
    case VX_REQ_RELOAD:
        m_window.LoadAllSections(QStringLiteral(" "));
        for (int k : {0, 1, 2, 4, 5, 3, 6})
            m_window.FillSectionGrid(k, -1);
        m_window.RefreshSectionView(m_window.ActiveTab());
        break;
    default:
        break;
    }
}

void PluginHost::WMUser(quint64 wParam, qint64 lParam)
{
    switch (lParam) {
    // wParam is the history id. The section is the one current when the request is handled, which
    // for a posted request may differ from the one at posting time.
    case VX_REQ_RESTORE:
        m_window.RestoreNotice(CurrentSection, static_cast<qint64>(wParam));
        break;
    case VX_REQ_ERROR:
        SkinMessageDlg(QStringLiteral("Error ocurred"), ftCustom, {bOK});
        break;
    case VX_REQ_STATUS: {
        if (!m_window.SplashShown())
            break;
        void* watcher = nullptr;
        if (!m_manager.ExecuteLoaded(QStringLiteral("DbWatcher"), &watcher) || !watcher)
            break;
        QString text;
        // Tells a watcher lacking the entry point, where nothing is drawn, from one that answered
        // with an empty text.
        bool asked = false;
        try {
            m_manager.callInto(watcher, [&] {
                if (auto status = reinterpret_cast<VxRestructStatusFn>(m_manager.symbol(watcher, "get_restruct_status"))) {
                    text = QString::fromUtf8(status());
                    asked = true;
                }
            });
        } catch (...) {
            break; // a watcher that throws has no status to show
        }
        if (!asked)
            break;
        m_window.DrawSplashStatus(text);
        break;
    }
    case VX_REQ_FRONT:
        m_window.BringToFront();
        break;
    case VX_REQ_MINIMIZE:
        m_window.Minimize();
        break;
    default:
        break;
    }
}

void PluginHost::PluginIdle() { m_manager.RelayIdle(); }

bool PluginHost::RunNamed(const QString& name, const QString& right)
{
    if (!right.isEmpty() && !CheckRight(right, true))
        return false;
    return m_manager.Run(name, tmtExec);
}

// Gives -1 when there is no user, valid section, row or selected id, and the plug-in still starts.
// An id that is not a number throws instead, which makes PluginInfo refuse the start: "42" gives
// 42, "4x" throws.
qint32 PluginHost::noticeIndex() const
{
    if (!m_window.UserEnter() || CurrentSection < 0 || CurrentSection >= SectionCount
        || SectionRows[CurrentSection].isEmpty())
        return -1;
    const QString id = SelectedAdId(CurrentSection);
    if (id.isEmpty())
        return -1;
    bool ok = false;
    const int value = id.toInt(&ok);
    if (!ok)
        throw std::runtime_error("the selected ad has no id");
    return value;
}

qint32 PluginHost::debrisIndex(sqlite3* db) const
{
    // Having no volumes is a normal state and gives -1; a current volume or chapter out of range
    // throws and stops the start.
    if (Volumes.isEmpty())
        return -1;
    if (CurrentVolume < 0 || CurrentVolume >= Volumes.size())
        throw std::runtime_error("no current volume");
    const QVector<RVolum>& chapters = Volumes[CurrentVolume];
    const int c = ActiveChapter(CurrentVolume);
    if (c < 0 || c >= chapters.size())
        throw std::runtime_error("no active chapter");
    const RVolum& chapter = chapters[c];
    // A named chapter's code joins value, the digit 2 and name: value "5" with name "7" is looked
    // up as "527", while an empty name leaves "5".
    const QString code = chapter.name.isEmpty() ? chapter.value : chapter.value + QLatin1Char('2') + chapter.name;
    if (!db)
        throw std::runtime_error("no database");
    const ConnectionLock lock(db); // the error text is this statement's
    sqlite3_stmt* st = nullptr;
    // The code is bound, so a quote in it cannot change the statement.
    if (sqlite3_prepare_v2(db, "select id from s_debris where value_ = ?", -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const QByteArray utf8 = code.toUtf8();
    sqlite3_bind_text(st, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    // No row of that code reads as 0, as an empty result's field does.
    qint32 id = 0;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        id = sqlite3_column_int(st, 0);
    // Finalized before the result is checked, so the statement is freed on the throwing path too;
    // rc keeps the outcome of the step.
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    return id;
}

void* PluginHost::PluginInfo(TModuleType, const QString& name, int index, const QVector<TPluginEntry>& list,
    void* handle)
{
    // Standard exceptions from the helpers below become nullptr, so they do not reach the manager
    // and the plug-in does not start.
    try {
        RNecInfo& info = g_info;
        info.ApplicationHandle = ApplicationId;
        info.LibraryHandle = handle;
        if (index < 0 || index >= list.size())
            return nullptr;
        const TVXInfoObj& d = list[index].info;
        TPluginInfo& p = info.PlInfo;
        // The record is reused for every start, so clearing it keeps entries of the previous
        // plug-in, such as unused Var_array places, from showing through.
        std::memset(&p, 0, sizeof p);
        p.Name = PluginText(d.NameModule());
        p.ModuleType = PluginText(d.TypeModule());
        p.ModuleVersion = PluginText(d.VersionModule());
        p.Owner = PluginText(d.OwnerModule());
        p.UseTable = PluginText(d.TableModule());
        p.ModuleIcon = PluginText(d.IconModule());
        // Tag carries the skin file name here, not the tag from the plug-in's own description.
        p.Tag = PluginText(m_window.SkinFileName());
        p.Var_array[0] = const_cast<char*>(PluginText(PluginUserId));
        p.Var_array[1] = const_cast<char*>(PluginText(DataDir()));

        info.UserInfo.User_ID = PluginText(CurUserIdent);
        info.UserInfo.Disk_ID = PluginText(CurDiskIdent);
        info.UserInfo.Main_ID = PluginText(CurUserId);

        g_connection = m_window.Connection();
        // The plug-in gets the address of the variable holding the connection. A later start
        // refreshes that variable, so holders of the address see the new connection as well.
        info.ConnectPoint = &g_connection;
        g_skinText = PluginText(m_window.StyleSheet());
        info.SkinPnt = &g_skinText;
        info.MainFormHandle = MainFormId;
        // This and debrisIndex may throw; both run before the block is touched, so a refused start
        // leaves the block's slots as they were.
        info.NoticeIndex = noticeIndex();

        const bool history = name.compare(QLatin1String("HISTORY"), Qt::CaseInsensitive) == 0;
        if (history)
            info.GrComplex = m_gridFactory ? m_gridFactory(CurrentSection) : nullptr;
        info.S_Debris_Index = debrisIndex(g_connection);

        g_block.RefCount = 1;
        g_block.Length = VX_BLOCK_SLOTS;
        // Slots hold addresses of fields, not their values: the notice slot, for example, must be
        // read as a pointer to a qint32.
        void** s = g_block.Slots;
        std::memset(s, 0, sizeof g_block.Slots);
        s[VX_SLOT_INFO] = &info;
        s[VX_SLOT_LIBRARY] = &info.LibraryHandle;
        s[VX_SLOT_PLINFO] = &info.PlInfo;
        s[VX_SLOT_CONNECTION] = info.ConnectPoint;
        s[VX_SLOT_USER] = &info.UserInfo;
        s[VX_SLOT_SKIN] = info.SkinPnt;
        s[VX_SLOT_NOTICE] = &info.NoticeIndex;
        // For "History" the slot is set even if the factory gave no grid; it then points to a null
        // field. For other plug-ins the slot itself is null.
        s[VX_SLOT_GRID] = history ? static_cast<void*>(&info.GrComplex) : nullptr;
        s[VX_SLOT_HOST] = const_cast<VxHostApi*>(&g_hostApi);
        s[VX_SLOT_MAINFORM] = &info.MainFormHandle;
        s[VX_SLOT_DEBRIS] = &info.S_Debris_Index;
        g_blockVar = s;
        // Two steps lead to a field's address: reading the returned address gives the first slot's
        // address, and reading a slot gives the field's.
        return &g_blockVar;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace vx
