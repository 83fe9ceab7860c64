#pragma once
// The program's side of the plug-in interface, without a window: the
// information record and pointer block a starting plug-in receives, the
// requests plug-ins post or send (the host table of slot 9), the idle relay
// and the plug-ins the program starts by name. The main window reaches it
// through PluginHostWindow; the plug-ins themselves are reached through the
// manager (TVXPlug).
#include "plugins/PluginSwitcher.h"
#include "plugins/VxPlugin.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

struct sqlite3;

namespace vx {

// What the host asks of the main window.
class PluginHostWindow {
public:
    virtual ~PluginHostWindow() = default;
    // State read when a plug-in starts.
    virtual bool UserEnter() const = 0;
    virtual QString SkinFileName() const = 0;
    virtual QString StyleSheet() const = 0; // the skin as the plug-in receives it
    virtual sqlite3* Connection() const = 0;
    // What the requests do.
    virtual void UpdateFace() = 0;
    virtual void LoadAllSections(const QString& mode) = 0;
    virtual void FillSectionGrid(int section, int mode) = 0;
    virtual int ActiveTab() const = 0;
    virtual void RefreshSectionView(int section) = 0;
    virtual void RestoreNotice(int section, qint64 historyId) = 0;
    virtual bool SplashShown() const = 0;
    virtual void DrawSplashStatus(const QString& text) = 0;
    virtual void BringToFront() = 0;
    virtual void Minimize() = 0;
};

// Builds the history grid of a section for the plug-in "History"; may give
// nullptr.
using HistoryGridFactory = std::function<VxHistoryGrid*(int section)>;

class PluginHost : public QObject {
    Q_OBJECT
public:
    // The message targets a plug-in finds in its information record.
    static constexpr quint64 ApplicationId = 0x5658'0001;
    static constexpr quint64 MainFormId = 0x5658'0002;

    // One host at a time receives the requests of the host table.
    PluginHost(PluginHostWindow& window, TVXPlug& manager, QObject* parent = nullptr);
    ~PluginHost() override;

    void setHistoryGridFactory(HistoryGridFactory factory) { m_gridFactory = std::move(factory); }

    // The manager's information function: fills the information record and
    // the pointer block for the plug-in at index of list and returns the
    // address of the variable holding the block's first slot; nullptr when
    // the plug-in must not start.
    void* PluginInfo(TModuleType kind, const QString& name, int index, const QVector<TPluginEntry>& list,
        void* handle);
    // A request to the application window (unload, reload).
    void PluginMessage(const TPluginMsg& msg);
    // A request to the main window.
    void WMUser(quint64 wParam, qint64 lParam);
    // "MyIdle" of every started plug-in, in loading order (the manager's
    // relay).
    void PluginIdle();
    // Starts the exec plug-in of that name when the user holds the right
    // (none needed when right is empty); a refusal is explained.
    bool RunNamed(const QString& name, const QString& right = QString());

    // Delivers a request as the host table does: posted ones are queued,
    // sent ones handled at once on the user-interface thread.
    void deliver(quint64 target, quint32 msg, quint64 wParam, qint64 lParam, bool sent);

    // The record, the block and the host table handed to plug-ins; they live
    // until the program ends.
    static RNecInfo& Info();
    static VxPlugInfoBlock& Block();
    static const VxHostApi& HostApi();

private:
    void handle(quint64 target, quint32 msg, quint64 wParam, qint64 lParam);
    qint32 noticeIndex() const;
    qint32 debrisIndex(sqlite3* db) const;

    PluginHostWindow& m_window;
    TVXPlug& m_manager;
    HistoryGridFactory m_gridFactory;
};

} // namespace vx
