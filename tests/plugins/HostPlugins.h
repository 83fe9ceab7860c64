#pragma once
// The host's test plug-ins (tests/vxp/host) as the tests reach them, and a
// small manager that starts them through a plug-in host.
#include "plugins/PluginHost.h"

#include "../vxp/host/HostRecord.h"

#include <QCoreApplication>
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

// One test plug-in file, opened by the test itself so its record stays
// readable whatever the host does with the library.
class Plugin {
public:
    explicit Plugin(const char* file)
        : path(pluginPath(file))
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

// A small manager over real libraries: starts them as the program's manager
// does (information call, "Initalize", "Run"), each call into a plug-in
// counted, and an unload asked for inside such a call kept until it returns.
class TestModules : public PluginModules {
public:
    PluginHost* host = nullptr;
    QVector<TPluginEntry> execs;
    QVector<void*> loaded;
    QVector<void*> pending;
    QStringList unloads;
    QHash<void*, int> depth;

    void add(const Plugin& plugin)
    {
        TVXInfoObj info;
        const TPluginInfo& d = plugin.description();
        info.FNameModule = QString::fromUtf8(d.Name);
        info.FTypeModule = QString::fromUtf8(d.ModuleType);
        info.FVersionModule = QString::fromUtf8(d.ModuleVersion);
        info.FOwnerModule = QString::fromUtf8(d.Owner);
        info.FTagModule = QString::fromUtf8(d.Tag);
        execs.push_back({plugin.path, info});
    }
    bool Run(const QString& name, TModuleType kind) override
    {
        int index = -1;
        for (int i = 0; i < execs.size(); ++i)
            if (execs[i].info.NameModule().compare(name, Qt::CaseInsensitive) == 0)
                index = i;
        if (index < 0)
            return false;
        void* h = dlopen(execs[index].path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!h || loaded.contains(h)) {
            if (h)
                dlclose(h);
            return false;
        }
        void* block = host->PluginInfo(kind, execs[index].info.NameModule(), index, execs, h);
        loaded << h;
        auto init = reinterpret_cast<VxInitalizeFn>(dlsym(h, "Initalize"));
        auto run = reinterpret_cast<VxRunFn>(dlsym(h, "Run"));
        int32_t ok = 0;
        if (block && init)
            CallInto(h, [&] { ok = init(static_cast<void***>(block)); });
        if (ok && run)
            CallInto(h, [&] { run(); });
        else
            UnloadLib(h);
        return true;
    }
    void UnloadLib(void* handle) override
    {
        if (!loaded.contains(handle))
            return;
        if (depth.value(handle) > 0) {
            if (!pending.contains(handle))
                pending << handle;
            return;
        }
        loaded.removeAll(handle);
        unloads << QString::fromUtf8(static_cast<TPluginInfo*>(
            reinterpret_cast<VxGetInfoFn>(dlsym(handle, "GetInfo"))())->Name);
        dlclose(handle);
    }
    bool ExecuteLoaded(const QString& name, void** handle) const override
    {
        *handle = nullptr;
        for (void* h : loaded) {
            auto info = reinterpret_cast<VxGetInfoFn>(dlsym(h, "GetInfo"));
            if (info && QString::fromUtf8(info()->Name).compare(name, Qt::CaseInsensitive) == 0) {
                *handle = h;
                return true;
            }
        }
        return false;
    }
    QVector<void*> LoadedHandles() const override { return loaded; }
    void CallInto(void* handle, const std::function<void()>& fn) override
    {
        ++depth[handle];
        fn();
        if (--depth[handle] == 0 && pending.removeAll(handle))
            UnloadLib(handle);
    }
    ~TestModules() override
    {
        for (void* h : loaded)
            dlclose(h);
    }
};

} // namespace vxtest
