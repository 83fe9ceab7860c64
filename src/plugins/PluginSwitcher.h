#pragma once
// The plug-in manager: finds the plug-in libraries, has their descriptions
// read in a helper process (PluginDescriber.h), sorts them into kinds, starts
// them and unloads them. It knows nothing of the
// program: a start asks InfoFunc for the block the plug-in receives, the
// program passes its messages to DoMessage (handled by OnMessage), and every
// moment the event loop is about to wait calls OnIdle, whose handler calls
// RelayIdle. Every call into a plug-in's code goes through callInto, so that
// a library is never unloaded under a running call. Everything runs on the
// user-interface thread.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "plugins/PluginDescriber.h"
#include "plugins/VxPlugin.h"

class QMenu;
class QObject;
class QWidget;

namespace vx {

class DescriptionCache;

// A lasting 8-bit (UTF-8) copy of a text for a plug-in: a fresh copy at
// every call, valid until the program ends (a plug-in may keep it, and what
// one plug-in does to its copy no other sees).
const char* PluginText(const QString& text);

enum TModuleType : quint8 { tmtCasual = 0, tmtInfo = 1, tmtExec = 2, tmtUndefined = 3 };
enum TMenuStyle : quint8 { msIncluded = 0, msGrouped = 1 };

// A version: up to four "."-separated whole numbers; a missing or unreadable
// part counts as 0, parts after the fourth are ignored.
struct RVXModuleInfo {
    quint32 BuildMain = 0;
    quint32 MajorMain = 0;
    quint32 MinorMain = 0;
    quint32 BuildModule = 0;
    static RVXModuleInfo parse(const QString& version);
    // <0, 0, >0: the first differing number decides.
    static int compare(const RVXModuleInfo& a, const RVXModuleInfo& b);
};

// The host's copy of one found plug-in's description.
class TVXInfoObj {
public:
    QString FNameModule, FTypeModule, FVersionModule, FOwnerModule, FTagModule, FTableModule, FIconModule;
    const QString& NameModule() const { return FNameModule; }
    const QString& TypeModule() const { return FTypeModule; }
    const QString& VersionModule() const { return FVersionModule; }
    const QString& OwnerModule() const { return FOwnerModule; }
    const QString& TagModule() const { return FTagModule; }
    const QString& TableModule() const { return FTableModule; }
    const QString& IconModule() const { return FIconModule; }
    RVXModuleInfo DetailVersion() const { return RVXModuleInfo::parse(FVersionModule); }
    QString Text() const;
};

// One entry of a kind list: the library's full path and its description.
struct TPluginEntry {
    QString path;
    TVXInfoObj info;
};

// One started plug-in.
struct TLoadedPlugInfo {
    void* LibHandle = nullptr;
    int ListIndex = -1;
    TModuleType ModuleType = tmtUndefined;
};

// A message as the relay hands it on: its target (an opaque window id), the
// code and both parameters.
struct TPluginMsg {
    quint64 target = 0;
    quint32 msg = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
};

class TVXPlug {
public:
    // Called at a start, before "Initalize"; its result is what "Initalize"
    // receives (nullptr: the plug-in is unloaded without being called).
    using TVXPlugInfo = std::function<void*(TModuleType kind, const QString& name, int index,
        const QVector<TPluginEntry>& list, void* handle)>;
    using TPluginMessage = std::function<void(const TPluginMsg&)>;
    using TPluginIdle = std::function<void()>;

    // Hangs the idle calls (DoIdle) on the moments the user-interface
    // thread's event loop is about to wait; they stop with the manager.
    TVXPlug();
    ~TVXPlug(); // started plug-ins stay loaded
    TVXPlug(const TVXPlug&) = delete;
    TVXPlug& operator=(const TVXPlug&) = delete;

    void AddMask(const QString& mask);
    // Scans the folders of PATH (read, never written), the include folders
    // not on it, then the program folder; has the descriptions read by the
    // helper program, sorts them into kinds and drops older versions.
    // Refusals go to the log file. It waits for the descriptions no longer
    // than the describing's waitMs: those still coming are taken as they
    // come, by the event loop (OnListsChanged tells of each change), by a
    // start by name that finds no plug-in of that name, or by
    // FinishDescribing.
    void Load(const QStringList& includeFolders);
    // A Load in two halves, for a start that has other work while the
    // descriptions are read: BeginLoad returns once the describing is under
    // way, EndLoad waits as Load does. A start of a plug-in or its menu ends
    // a load begun and not ended.
    void BeginLoad(const QStringList& includeFolders);
    void EndLoad();
    // True while descriptions of the last Load are still coming.
    bool StillDescribing() const { return !m_pending.empty(); }
    // Waits for the descriptions still coming and takes them.
    void FinishDescribing();
    // Has the helper begin reading the descriptions a Load with these
    // folders would ask for, in the background; that Load takes the outcome
    // when it asks for the same files. Writes nothing and shows nothing.
    void DescribeAhead(const QStringList& includeFolders) const;
    // Starts the entry at that index of the kind's list; an index outside the
    // list or an entry already started does nothing. A start that fails
    // unloads the library again and writes a line to the log. True when the
    // plug-in ran and stays loaded.
    bool Run(int listIndex, TModuleType kind);
    // Starts the last entry of the kind whose name equals name, without regard
    // to case; nothing when none matches once every description is in.
    bool Run(const QString& name, TModuleType kind);
    // Removes a started plug-in from the loaded list and unloads its library,
    // once every call into it has returned. An unknown handle is ignored.
    void UnloadLib(void* handle);
    // The casual plug-ins grouped by type; a click starts one.
    QMenu* CreateMenu(const QString& caption, TMenuStyle style, bool sorted, QWidget* parent);
    // True, with its handle, when an exec plug-in of that name is started.
    bool ExecuteLoaded(const QString& name, void** handle) const;
    // The description of an entry as lasting text copies (PluginText; a
    // NULL text gives ""), Var_array cleared. False for no such entry.
    bool GetInfo(TModuleType kind, int index, TPluginInfo* info) const;
    void DoMessage(const TPluginMsg& msg);
    // Calls OnIdle; a call made while one is under way does nothing.
    void DoIdle();
    // The idle relay: calls "MyIdle" of every started plug-in that exports it,
    // in LoadedList order, each inside callInto. A plug-in whose unload waits
    // for its calls to return gets none; one whose "MyIdle" threw gets a log
    // line and no further idle calls until it is unloaded.
    void RelayIdle();
    // Unloads every started plug-in (each as UnloadLib does).
    void CloseAll();

    const QVector<TPluginEntry>& list(TModuleType kind) const; // casual, info, exec; else empty
    const QVector<TPluginEntry>& Casuals() const { return m_casuals; }
    const QVector<TPluginEntry>& Executes() const { return m_executes; }
    const QVector<TPluginEntry>& Structures() const { return m_structures; }
    const QVector<TPluginEntry>& Informs() const { return m_informs; }
    const QVector<TLoadedPlugInfo>& LoadedList() const { return m_loaded; }

    // Calls fn inside a call into the plug-in of that handle: an unload asked
    // for meanwhile waits until the outermost such call has returned.
    // An exception fn throws passes on.
    void callInto(void* handle, const std::function<void()>& fn);
    // An export of a started plug-in; nullptr when the handle is not started
    // or the library lacks it. Call it inside callInto.
    void* symbol(void* handle, const char* name) const;
    // True while a call into the plug-in of that handle is under way.
    bool inCall(void* handle) const { return m_depth.value(handle) > 0; }

    // Where refusals are written, and the start files beside it: by default
    // "plugin_log.txt" in the data folder of the program folder (DataDirFor,
    // platform/Paths.h); emptied by Load. Set, it is the only place of the
    // start files too.
    void setLogFile(const QString& path) { m_logFile = path; }
    // The program folder (the program's own by default): scanned last; its
    // data folder holds the log and the start files.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    // The helper program that reads the descriptions (PluginDescriber.h):
    // this one's, else the default set here, else "VxPluginInfo" beside the
    // running program.
    void setDescriber(const QString& path) { m_describer = path; }
    static void setDefaultDescriber(const QString& path);
    // How long the helper may take over one library before it is refused,
    // and so blocked from the next start on.
    void setDescribeTimeout(int ms) { m_describeTimes.fileMs = ms; }
    // How long a Load waits for the descriptions before it goes on.
    void setDescribeWait(int ms) { m_describeTimes.waitMs = ms; }
    // Beside the log file: the start file lists the libraries whose loading
    // or "Initalize" is under way ("starting <path>") and those whose
    // description got no answer in time ("describing <path>"); a library
    // left in it is added to the blocked file at the next Load, with a
    // message, and not read while its line stays there. The start and
    // blocked files of the program folder and of the user's folder are both
    // read, each no further than its first MiB.
    QString startFile() const;
    QString blockedFile() const;
    // Beside them: the descriptions read cleanly, each with the identity of
    // its library's file then (DescriptionCache.h). A library whose file is
    // unchanged is not read again.
    QString descriptionsFile() const;

    TVXPlugInfo InfoFunc;
    TPluginMessage OnMessage;
    TPluginIdle OnIdle;
    // Called when descriptions that came after the Load changed the kind
    // lists (and so the indexes of the entries and the menu's items).
    std::function<void()> OnListsChanged;

private:
    bool RunModule(int index, TModuleType kind);
    int loadedIndex(void* handle) const;
    bool unloadPending(void* handle) const;
    void log(const QString& path, const QString& reason) const;
    QString logFile() const;
    QString programFolder() const;
    QStringList folders(const QStringList& includeFolders) const;
    QString describer() const;
    DescribeTimes describeTimes() const { return m_describeTimes; }
    // The folder the start files and the log are written in, and the
    // folders whose start files are read.
    QString startFolder() const;
    QStringList startFolders() const;
    struct StartLists {
        QHash<QString, QString> blocked; // a blocked library and the file listing it
        QStringList fresh;               // libraries left in a start file
        QHash<QString, QString> freshFrom; // of those, the start file listing each
        QSet<QString> freshStarting;     // of those, the ones whose loading or "Initalize" ended the program
        QStringList cut;                 // list files read only in part
    };
    StartLists startLists() const;
    // The blocked libraries with the files listing them, the ones left in
    // the start files added (with a message each); the start files go.
    QHash<QString, QString> blockedLibraries() const;
    // Lists libraries whose description got no answer in time in the start file.
    void rememberTimedOut(const QStringList& paths) const;
    // The files to describe in the folders, in Load's order, blocked or not.
    QStringList candidates(const QStringList& includeFolders) const;
    // Takes the outcomes come since, with their log lines; the kind lists
    // are built anew when one was described. True when they were.
    bool collect();
    // Once no description of the Load is still coming: writes what was kept
    // and lets it go.
    void saveKeptOnceDescribed();
    void buildLists();
    // Takes what came while the event loop runs; OnListsChanged on a change.
    void collectLate();

    QStringList m_masks;
    QVector<TPluginEntry> m_casuals, m_executes, m_structures, m_informs;
    QVector<TLoadedPlugInfo> m_loaded;
    QHash<void*, QString> m_loadedPaths; // the library of each started plug-in
    // The files the last Load had described, in its order, and their
    // outcomes as they came.
    QStringList m_described;
    std::vector<QByteArray> m_identities; // of their files when the Load began
    std::vector<std::optional<DescribeOutcome>> m_outcomes;
    // The kept descriptions, from the Load's beginning until its last
    // description came.
    std::unique_ptr<DescriptionCache> m_kept;
    size_t m_logged = 0; // the outcomes logged, in order
    // The describings still under way: each with, per file of its own, the
    // index of that file in m_described (-1: not asked for).
    struct Pending {
        std::shared_ptr<vx::Describing> describing;
        std::vector<int> files;
    };
    std::vector<Pending> m_pending;
    QString m_logFile;
    QString m_programFolder;
    QString m_describer;
    DescribeTimes m_describeTimes;
    QHash<void*, int> m_depth;     // calls into a plug-in under way
    QHash<void*, bool> m_unloadAsked; // unloads waiting for those calls
    bool m_loadBegun = false;         // BeginLoad without its EndLoad yet
    QSet<void*> m_idleRefused;        // started plug-ins whose "MyIdle" threw
    bool m_inIdle = false;
    // False once the manager is gone: code returning from a plug-in checks it
    // before touching the manager.
    std::shared_ptr<bool> m_alive;
    // The context of the manager's signal connections (idle, menu clicks):
    // they end with it.
    std::unique_ptr<QObject> m_context;
};

} // namespace vx
