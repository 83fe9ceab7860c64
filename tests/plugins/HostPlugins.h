#pragma once
// The host's test plug-ins (tests/vxp/host) as the tests reach them: copied
// into a "Plug-ins/" folder of their own, found and started there by the
// program's manager.
#include "plugins/PluginHost.h"

#include "../vxp/host/HostRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QHash>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>

namespace vxtest {

using namespace vx;

inline QString pluginPath(const char* file) { return QStringLiteral(VX_TEST_PLUGIN_DIR "/") + QString::fromLatin1(file); }

// Waits for a condition while the event loop runs; false after 30 s.
inline bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Lets every request queued so far be handled: a marker posted behind them
// arrives last.
inline void drainQueue()
{
    bool marker = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return marker; }));
}

// Copies a test plug-in into a folder (ending in "/"); its path there.
inline QString copyPlugin(const QString& dir, const char* file)
{
    QDir().mkpath(dir);
    const QString to = dir + QString::fromLatin1(file);
    if (!QFile::exists(to)) {
        EXPECT_TRUE(QFile::copy(pluginPath(file), to)) << file;
    }
    return to;
}

// A "Plug-ins/" folder and the program's manager over it, its log and its
// program folder inside a temporary folder.
class PluginFolder {
public:
    PluginFolder()
    {
        EXPECT_TRUE(root.isValid());
        dir = root.filePath(QStringLiteral("Plug-ins/"));
        QDir().mkpath(dir);
        QDir().mkpath(root.filePath(QStringLiteral("program")));
        manager.setProgramFolder(root.filePath(QStringLiteral("program")));
        manager.setLogFile(root.filePath(QStringLiteral("plugin_log.txt")));
        manager.AddMask(QStringLiteral("*.vxp"));
    }
    // Copies a test plug-in into the folder; its path there.
    QString add(const char* file) const { return copyPlugin(dir, file); }
    void load() { manager.Load({dir}); }
    // True while the manager holds that library started.
    bool loaded(void* handle) const
    {
        for (const TLoadedPlugInfo& entry : manager.LoadedList())
            if (entry.LibHandle == handle)
                return true;
        return false;
    }
    QVector<void*> loadedHandles() const
    {
        QVector<void*> handles;
        for (const TLoadedPlugInfo& entry : manager.LoadedList())
            handles << entry.LibHandle;
        return handles;
    }

    QTemporaryDir root;
    QString dir;
    TVXPlug manager;
};

// One test plug-in file, copied into a plug-in folder and opened there by
// the test itself, so its record stays readable whatever the manager does
// with the library (both open the same file: one library, one record).
class Plugin {
public:
    Plugin(const PluginFolder& folder, const char* file)
        : Plugin(folder.dir, file)
    {
    }
    Plugin(const QString& dir, const char* file)
        : path(copyPlugin(dir, file))
    {
        handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        if (handle)
            fn<HostResetFn>("host_reset")();
    }
    ~Plugin()
    {
        if (handle) {
            fn<HostResetFn>("host_reset")();
            dlclose(handle);
        }
    }
    template <class F>
    F fn(const char* name) const
    {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    HostRecord& record() const { return *fn<HostRecordFn>("host_record")(); }
    TPluginInfo& description() const { return *fn<VxGetInfoFn>("GetInfo")(); }
    void setRequests(const QVector<HostRequest>& requests) const
    {
        fn<HostSetRequestsFn>("host_set_requests")(requests.constData(), static_cast<int32_t>(requests.size()));
    }
    void makeRequests() const { fn<HostMakeRequestsFn>("host_make_requests")(); }
    void setHook(HostHook hook, void* context) const { fn<HostSetHookFn>("host_set_hook")(hook, context); }
    void setStatus(const char* text) const { fn<HostSetStatusFn>("host_set_status")(text); }

    QString path;
    void* handle = nullptr;
};

// The one-entry kind list of a plug-in as the manager would give it.
inline QVector<TPluginEntry> entryOf(const Plugin& plugin)
{
    TVXInfoObj info;
    const TPluginInfo& d = plugin.description();
    info.FNameModule = QString::fromUtf8(d.Name);
    info.FTypeModule = QString::fromUtf8(d.ModuleType);
    info.FVersionModule = QString::fromUtf8(d.ModuleVersion);
    info.FOwnerModule = QString::fromUtf8(d.Owner);
    info.FTagModule = QString::fromUtf8(d.Tag);
    return {{plugin.path, info}};
}

// Starts a plug-in as the program does: the manager reads its folders again
// (include folder dir) when it does not list the plug-in yet, so a test copies
// every plug-in it uses before the first start.
inline bool startPlugin(TVXPlug& manager, const QString& dir, const Plugin& plugin)
{
    const QString name = QString::fromUtf8(plugin.description().Name);
    bool listed = false;
    for (const TPluginEntry& e : manager.Executes())
        listed = listed || e.path == plugin.path;
    if (!listed)
        manager.Load({dir});
    return manager.Run(name, tmtExec);
}
inline bool startPlugin(PluginFolder& folder, const Plugin& plugin)
{
    return startPlugin(folder.manager, folder.dir, plugin);
}

} // namespace vxtest
