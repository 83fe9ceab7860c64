// The plug-in manager on real plug-in libraries (tests/vxp/mgr): the scan and
// its refusals, kinds and versions, starts and unloads, the menu and the idle
// calls. Each test copies the libraries it needs into a folder of its own.
#include "plugins/PluginSwitcher.h"

#include "platform/Clock.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScriptedMessages.h"
#include "vxp/mgr/TestRecord.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace vx;

namespace {

QString built(const QString& file)
{
    return QStringLiteral(VX_TEST_PLUGIN_DIR "/") + file;
}

// True once the process of that number is gone (or waits only to be reaped).
bool processGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// True while some code holds the library at path loaded.
bool resident(const QString& path)
{
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

// The test's own hold on a plug-in library: the same file gives the same
// handle as the manager's, and its record outlives the manager's unload.
class Held {
public:
    explicit Held(const QString& path)
        : m_handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void release()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
    }
    void* handle() const { return m_handle; }
    const VxTestRecord& record() const
    {
        static const VxTestRecord none{};
        const auto fn = reinterpret_cast<VxTestRecordFn>(m_handle ? dlsym(m_handle, "vx_test_record") : nullptr);
        return fn ? *fn() : none;
    }

private:
    void* m_handle;
};

class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)); }
};

struct InfoCall {
    TModuleType kind;
    QString name;
    int index;
    int listSize;
    void* handle;
};

// Plays the program's part at a start: hands out a block of 13 slots whose
// slot 10 carries the hooks through which a test acts from inside the
// plug-in's calls.
class TestHost {
public:
    void* slotArray[VX_BLOCK_SLOTS] = {};
    void* first = slotArray; // the variable holding slot 0's address
    bool giveBlock = true;
    QList<InfoCall> calls;
    std::function<void(const char*)> onInitalize, onRun, onIdle;
    QStringList idled;

    void attach(TVXPlug& manager)
    {
        m_hooks = {&TestHost::initalized, &TestHost::ran, &TestHost::idle, this};
        slotArray[VX_TEST_SLOT_HOOKS] = &m_hooks;
        manager.InfoFunc = [this](TModuleType kind, const QString& name, int index, const QVector<TPluginEntry>& list,
                               void* handle) -> void* {
            calls.append({kind, name, index, int(list.size()), handle});
            return giveBlock ? &first : nullptr;
        };
    }
    void* block() { return &first; }

private:
    static void initalized(void* c, const char* name)
    {
        auto* h = static_cast<TestHost*>(c);
        if (h->onInitalize)
            h->onInitalize(name);
    }
    static void ran(void* c, const char* name)
    {
        auto* h = static_cast<TestHost*>(c);
        if (h->onRun)
            h->onRun(name);
    }
    static void idle(void* c, const char* name)
    {
        auto* h = static_cast<TestHost*>(c);
        h->idled << QString::fromUtf8(name);
        if (h->onIdle)
            h->onIdle(name);
    }
    VxTestHooks m_hooks{};
};

// The names of the test plug-ins whose "GetInfo" ran while it lives, in
// call order, in whatever process it ran.
class GetInfoCalls {
public:
    explicit GetInfoCalls(const QString& dir)
        : m_path(dir + QStringLiteral("/getinfo_calls.txt"))
    {
        QFile::remove(m_path);
        qputenv("VX_TEST_GETINFO_LOG", QFile::encodeName(m_path));
    }
    ~GetInfoCalls() { qunsetenv("VX_TEST_GETINFO_LOG"); }
    QStringList names() const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString m_path;
};

QStringList fileNames(const QVector<TPluginEntry>& list)
{
    QStringList names;
    for (const TPluginEntry& e : list)
        names << QFileInfo(e.path).fileName();
    return names;
}

// A manager looking only at folders of the test: PATH, the program folder and
// the log file are the test's own, and PATH is given back afterwards.
class PluginManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_oldPath = qgetenv("PATH");
        m_hadPath = qEnvironmentVariableIsSet("PATH");
        qputenv("PATH", "");
        setClock(&m_clock);
        manager = std::make_unique<TVXPlug>();
        manager->AddMask(QStringLiteral("*.vxp"));
        manager->setProgramFolder(folder(QStringLiteral("program")));
        manager->setLogFile(logPath());
        host.attach(*manager);
    }
    void TearDown() override
    {
        if (manager)
            manager->CloseAll();
        manager.reset();
        setClock(nullptr);
        if (m_hadPath)
            qputenv("PATH", m_oldPath);
        else
            qunsetenv("PATH");
    }

    // A folder below the test's own, created when missing; ends with "/".
    QString folder(const QString& name) const
    {
        const QString path = m_tmp.path() + QLatin1Char('/') + name + QLatin1Char('/');
        QDir().mkpath(path);
        return path;
    }
    // Copies a built plug-in into a folder, under another name when given.
    QString put(const QString& file, const QString& folderName = QStringLiteral("Plug-ins"), const QString& as = {}) const
    {
        const QString target = folder(folderName) + (as.isEmpty() ? file : as);
        EXPECT_TRUE(QFile::copy(built(file), target)) << target.toStdString();
        return target;
    }
    void load() { manager->Load({folder(QStringLiteral("Plug-ins"))}); }
    QString logPath() const { return m_tmp.path() + QStringLiteral("/plugin_log.txt"); }
    // Makes the manager's describer one that counts its runs, then is the
    // real one; how many runs so far.
    std::function<int()> countDescriberRuns()
    {
        const QString runs = m_tmp.path() + QStringLiteral("/runs");
        const QString counting = m_tmp.path() + QStringLiteral("/counting-describer");
        QFile script(counting);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho run >> '%1'\nexec '%2' \"$@\"\n")
                         .arg(runs, QStringLiteral(VX_PLUGIN_INFO))
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        manager->setDescriber(counting);
        return [runs] {
            QFile f(runs);
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
        };
    }
    QStringList logLines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_tmp;
    FixedClock m_clock;
    std::unique_ptr<TVXPlug> manager;
    TestHost host;
    vxtest::ScriptedMessages messages;

private:
    QByteArray m_oldPath;
    bool m_hadPath = false;
};

// ---------------------------------------------------------------- versions

TEST(PluginVersion, ParsesUpToFourWholeNumbers)
{
    struct Case {
        const char* text;
        quint32 n[4];
    } cases[] = {
        {"1.2.3.4", {1, 2, 3, 4}},
        {"2.5", {2, 5, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"1.x.3", {1, 0, 3, 0}},
        {"-1.2", {0, 2, 0, 0}},
        {"4294967295.4294967296", {4294967295u, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RVXModuleInfo v = RVXModuleInfo::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(v.BuildMain, c.n[0]) << c.text;
        EXPECT_EQ(v.MajorMain, c.n[1]) << c.text;
        EXPECT_EQ(v.MinorMain, c.n[2]) << c.text;
        EXPECT_EQ(v.BuildModule, c.n[3]) << c.text;
    }
}

TEST(PluginVersion, FirstDifferingNumberDecides)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.10.0.0", "1.2.0.0", 1},
        {"2.0.0.0", "1.5.0.0", 1},
        {"1.5.0.0", "2.0.0.0", -1},
        {"1.0.0.9", "1.0.1.0", -1},
        {"1.2", "1.2.0.0", 0},
    };
    for (const Case& c : cases) {
        const RVXModuleInfo a = RVXModuleInfo::parse(QString::fromLatin1(c.a));
        const RVXModuleInfo b = RVXModuleInfo::parse(QString::fromLatin1(c.b));
        const int ab = RVXModuleInfo::compare(a, b);
        const int ba = RVXModuleInfo::compare(b, a);
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign) << c.a << " against " << c.b;
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign) << c.b << " against " << c.a;
    }
}

// Of the versions of one plug-in (owner, name and type alike without regard
// to case) the newest stays, of equal ones the last found.
TEST_F(PluginManager, KeepsTheNewestVersion)
{
    struct Case {
        QStringList files; // found in this order
        QStringList kept;  // their positions that stay, in list order
    } cases[] = {
        {{"mgr_ver_1_2.vxp", "mgr_ver_1_10.vxp"}, {"2"}},
        {{"mgr_ver_1_10.vxp", "mgr_ver_1_2.vxp"}, {"1"}},
        {{"mgr_ver_2_0.vxp", "mgr_ver_1_5.vxp"}, {"1"}},
        {{"mgr_ver_1_5.vxp", "mgr_ver_2_0.vxp"}, {"2"}},
        {{"mgr_ver_1_2.vxp", "mgr_ver_1_2.vxp"}, {"2"}},
        {{"mgr_ver_1_2.vxp", "mgr_ver_3_upper.vxp", "mgr_ver_1_10.vxp"}, {"2"}},
        {{"mgr_ver_9_reports.vxp", "mgr_ver_1_2.vxp", "mgr_ver_1_5.vxp"}, {"1", "3"}},
    };
    int row = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("versions%1").arg(row++);
        for (int i = 0; i < c.files.size(); ++i)
            put(c.files[i], name, QStringLiteral("%1.vxp").arg(i + 1));
        manager->Load({folder(name)});
        QStringList expected;
        for (const QString& k : c.kept)
            expected << k + QStringLiteral(".vxp");
        EXPECT_EQ(fileNames(manager->Casuals()), expected) << c.files.join(QLatin1Char(' ')).toStdString();
    }
}

// ---------------------------------------------------------------- the scan

TEST_F(PluginManager, SortsDescriptionsIntoKinds)
{
    enum Kind { Casual, Exec, Struct, Info };
    struct Case {
        const char* file;
        Kind kind;
    } cases[] = {
        {"mgr_casual.vxp", Casual},     // any other owner word
        {"mgr_struct.vxp", Struct},     // "Struct"
        {"mgr_exec_type.vxp", Exec},    // type "EXEC", owner "tools"
        {"mgr_exec_owner.vxp", Exec},   // owner "Exec"
        {"mgr_info.vxp", Info},         // owner "INFO"
        {"mgr_nulls.vxp", Casual},      // every text NULL
        {"mgr_name_4095.vxp", Casual},  // the longest name allowed
    };
    for (const Case& c : cases)
        put(QString::fromLatin1(c.file));
    load();
    const QVector<TPluginEntry>* lists[] = {&manager->Casuals(), &manager->Executes(), &manager->Structures(),
        &manager->Informs()};
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(fileNames(*lists[k]).count(QString::fromLatin1(c.file)), k == c.kind ? 1 : 0)
                << c.file << " in list " << k;
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(manager->list(tmtUndefined).isEmpty());

    // The texts are copied as they stand; NULL ones read as empty.
    for (const TPluginEntry& e : manager->Casuals()) {
        const TVXInfoObj& i = e.info;
        if (e.path.endsWith(QLatin1String("mgr_casual.vxp"))) {
            EXPECT_EQ(QStringList({i.NameModule(), i.TypeModule(), i.VersionModule(), i.OwnerModule(), i.TagModule(),
                          i.TableModule(), i.IconModule()}),
                QStringList({"Notes", "Tools", "1.0", "user", "tag", "cars", "notes.png"}));
        } else if (e.path.endsWith(QLatin1String("mgr_nulls.vxp"))) {
            EXPECT_TRUE(i.NameModule().isEmpty() && i.TypeModule().isEmpty() && i.VersionModule().isEmpty()
                && i.OwnerModule().isEmpty() && i.TagModule().isEmpty() && i.TableModule().isEmpty()
                && i.IconModule().isEmpty());
        } else {
            EXPECT_EQ(i.NameModule(), QString(4095, QLatin1Char('n')));
        }
    }

    // A struct plug-in can never be started.
    for (TModuleType kind : {tmtCasual, tmtInfo, tmtExec, tmtUndefined})
        EXPECT_FALSE(manager->Run(QStringLiteral("Layout"), kind));
    EXPECT_TRUE(host.calls.isEmpty());
}

// A file that is no plug-in, or whose description cannot be read safely, is
// left out with a line in the log, and the scan goes on.
TEST_F(PluginManager, RefusesWhatIsNoSoundPluginWithALogLine)
{
    struct Case {
        const char* file;
        const char* reason; // a part of its log line
    } cases[] = {
        {"mgr_junk.vxp", "не загружается"},
        {"mgr_no_getinfo.vxp", "нет функции GetInfo"},
        {"mgr_info_null.vxp", "GetInfo вернула NULL"},
        {"mgr_info_unreadable.vxp", "не читается"},
        {"mgr_tag_unreadable.vxp", "Tag не читается"},
        {"mgr_name_4096.vxp", "Name не заканчивается"},
        {"mgr_getinfo_throws.vxp", "GetInfo: исключение: no description"},
    };
    // The log is new at every scan.
    QFile old(logPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("a line of the previous start\n");
    old.close();

    for (const Case& c : cases)
        put(QString::fromLatin1(c.file));
    put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("zz_after.vxp"));
    load();

    EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("zz_after.vxp")});
    EXPECT_TRUE(manager->Executes().isEmpty() && manager->Structures().isEmpty() && manager->Informs().isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), int(std::size(cases))) << lines.join(QLatin1Char('\n')).toStdString();
    for (const Case& c : cases) {
        const QString prefix = QStringLiteral("14.03.2026 09:26:53 ") + folder(QStringLiteral("Plug-ins"))
            + QString::fromLatin1(c.file) + QStringLiteral(": ");
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
        ASSERT_NE(line, lines.end()) << c.file;
        EXPECT_TRUE(line->contains(QString::fromUtf8(c.reason))) << line->toStdString();
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A library that ends the process reading its description (a crash or an
// abort in its constructor or in "GetInfo") is refused alone, with a log line
// naming the stage and the signal; the files after it are read, each once.
// What a library prints cannot pass for the reader's answers.
TEST_F(PluginManager, DescriptionThatEndsItsProcessRefusesThatLibraryAlone)
{
    struct Case {
        const char* file;
        const char* as;
        const char* reason; // a part of its log line
    } refused[] = {
        {"mgr_load_segv.vxp", "2_load_segv.vxp", "загрузка: процесс описания завершен сигналом SIGSEGV"},
        {"mgr_load_abort.vxp", "3_load_abort.vxp", "загрузка: процесс описания завершен сигналом SIGABRT"},
        {"mgr_getinfo_segv.vxp", "4_info_segv.vxp", "GetInfo: процесс описания завершен сигналом SIGSEGV"},
        {"mgr_getinfo_abort.vxp", "5_info_abort.vxp", "GetInfo: процесс описания завершен сигналом SIGABRT"},
    };
    put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("1_notes.vxp"));
    for (const Case& c : refused)
        put(QString::fromLatin1(c.file), QStringLiteral("Plug-ins"), QString::fromLatin1(c.as));
    put(QStringLiteral("mgr_getinfo_prints.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("6_prints.vxp"));
    put(QStringLiteral("mgr_menu_clean.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("7_clean.vxp"));
    const GetInfoCalls calls(m_tmp.path());
    load();

    EXPECT_EQ(fileNames(manager->Casuals()), QStringList({"1_notes.vxp", "6_prints.vxp", "7_clean.vxp"}));
    ASSERT_EQ(manager->Casuals().size(), 3);
    EXPECT_EQ(manager->Casuals()[1].info.NameModule(), QStringLiteral("Printer"));
    EXPECT_EQ(manager->Casuals()[1].info.TypeModule(), QStringLiteral("Tools"));
    QStringList called = calls.names(); // each once, in any order: helpers run at once
    called.sort();
    EXPECT_EQ(called, QStringList({"Clean", "InfoAbort", "InfoSegv", "Notes", "Printer"}));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), int(std::size(refused))) << lines.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("14.03.2026 09:26:53 ") + folder(QStringLiteral("Plug-ins"))
            + QString::fromLatin1(refused[i].as) + QStringLiteral(": ")))
            << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QString::fromUtf8(refused[i].reason))) << lines[i].toStdString();
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A library whose "GetInfo" never returns is refused once its time is up,
// and the scan goes on.
TEST_F(PluginManager, DescriptionThatNeverEndsIsRefusedWhenItsTimeIsUp)
{
    const QString hang = put(QStringLiteral("mgr_getinfo_hang.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("1.vxp"));
    put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("2.vxp"));
    manager->setDescribeTimeout(500);
    load();
    EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("2.vxp")});
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(hang + QStringLiteral(": GetInfo: нет ответа за 500 мс"))) << lines[0].toStdString();
}

// Whatever a library does while its description is read, the Load ends in
// about the time one library may take, each faulty library is refused or
// noted with a log line naming it, and the others keep their own
// descriptions: a child left holding the reader's output is stopped and
// waited for by nobody, and answers written for other files count for none.
TEST_F(PluginManager, DescriptionsEndInTimeWhateverTheLibrariesDo)
{
    struct Case {
        const char* file;
        const char* as;
        const char* name;   // described under this name, or nullptr when refused
        const char* reason; // a part of its log line, or nullptr for none
    } cases[] = {
        {"mgr_getinfo_hang.vxp", "1_hang.vxp", nullptr, "GetInfo: нет ответа за 1500 мс"},
        {"mgr_getinfo_forks.vxp", "2_forks.vxp", "Forker", "процессы, запущенные модулем (1), остановлены"},
        {"mgr_getinfo_closes.vxp", "3_closes.vxp", nullptr, "GetInfo: процесс описания завершился с кодом 0"},
        {"mgr_getinfo_closes_hangs.vxp", "4_closes_hangs.vxp", nullptr, "GetInfo: нет ответа за 1500 мс"},
        {"mgr_getinfo_forges.vxp", "5_forges.vxp", nullptr, "отвергнут: запись о другом файле"},
        {"mgr_casual.vxp", "6_notes.vxp", "Notes", nullptr},
        {"mgr_menu_clean.vxp", "7_clean.vxp", "Clean", nullptr},
        {"mgr_menu_sales.vxp", "8_sales.vxp", "Sales", nullptr},
    };
    for (const Case& c : cases)
        put(QString::fromLatin1(c.file), QStringLiteral("Plug-ins"), QString::fromLatin1(c.as));
    const QString children = m_tmp.path() + QStringLiteral("/children.txt");
    qputenv("VX_TEST_CHILD_LOG", QFile::encodeName(children));
    const auto begun = std::chrono::steady_clock::now();
    load();
    const auto took = std::chrono::steady_clock::now() - begun;
    qunsetenv("VX_TEST_CHILD_LOG");
    // A fault bound, far below the time of two hanging libraries in a row.
    EXPECT_LT(took, std::chrono::seconds(10));

    QStringList described;
    for (const TPluginEntry& e : manager->Casuals())
        described << QFileInfo(e.path).fileName() + QLatin1Char('=') + e.info.NameModule();
    QStringList expected;
    for (const Case& c : cases)
        if (c.name)
            expected << QString::fromLatin1(c.as) + QLatin1Char('=') + QString::fromLatin1(c.name);
    EXPECT_EQ(described, expected);
    const QStringList lines = logLines();
    for (const Case& c : cases) {
        QStringList own;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("14.03.2026 09:26:53 ") + folder(QStringLiteral("Plug-ins"))
                    + QString::fromLatin1(c.as) + QStringLiteral(": ")))
                own << line;
        if (!c.reason) {
            EXPECT_TRUE(own.isEmpty()) << c.as << ": " << own.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        ASSERT_EQ(own.size(), 1) << c.as << "\n" << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(own[0].contains(QString::fromUtf8(c.reason))) << own[0].toStdString();
    }
    EXPECT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());

    // The child the library left is gone (or waits only to be reaped).
    QFile f(children);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t child = f.readAll().trimmed().toInt();
    ASSERT_GT(child, 0);
    const auto stopped = [child] { return processGone(child); };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stopped() && std::chrono::steady_clock::now() < limit)
        QThread::msleep(20);
    EXPECT_TRUE(stopped());
}

// A library that starts a daemon while its description is read (a session
// of its own, a double fork, as a daemon detaches itself) leaves nothing
// running, at every Load, and the log says so; one that also ends the
// process watching over the reading gets its daemon away, and the log says
// it may have stayed instead of claiming it was stopped.
TEST_F(PluginManager, ProcessesALibraryStartsWhileDescribedAreStoppedOrToldToHaveStayed)
{
    struct Case {
        const char* file;
        const char* name;   // described under this name, or nullptr when refused
        const char* told;   // a part of its log line
        bool stopped;       // its daemon is stopped
    } cases[] = {
        {"mgr_getinfo_daemon.vxp", "Daemon", "описание прочитано, но процессы, запущенные модулем (1), остановлены", true},
        {"mgr_getinfo_daemon_kills.vxp", nullptr, "они могли остаться", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QDir(folder(QStringLiteral("Plug-ins"))).removeRecursively();
        const QString path = put(QString::fromLatin1(c.file));
        const QString children = m_tmp.path() + QStringLiteral("/daemons.txt");
        QFile::remove(children);
        qputenv("VX_TEST_CHILD_LOG", QFile::encodeName(children));
        const auto unset = qScopeGuard([] { qunsetenv("VX_TEST_CHILD_LOG"); });
        for (int start = 0; start < (c.stopped ? 2 : 1); ++start) {
            SCOPED_TRACE(start);
            load();
            QStringList described;
            for (const TPluginEntry& e : manager->Casuals())
                described << e.info.NameModule();
            EXPECT_EQ(described, c.name ? QStringList{QString::fromLatin1(c.name)} : QStringList());
            const QStringList lines = logLines();
            ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("14.03.2026 09:26:53 ") + path + QStringLiteral(": ")));
            EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.told))) << lines[0].toStdString();
            EXPECT_FALSE(lines[0].contains(QStringLiteral("остановлены")) && !c.stopped) << lines[0].toStdString();
        }
        QFile f(children);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> pids = f.readAll().split('\n');
        int daemons = 0;
        for (const QByteArray& text : pids) {
            const pid_t daemon = text.trimmed().toInt();
            if (daemon <= 0)
                continue;
            ++daemons;
            if (c.stopped) {
                // Stopped before the Load returned: nothing to wait for.
                EXPECT_TRUE(processGone(daemon)) << daemon;
            } else {
                EXPECT_FALSE(processGone(daemon)) << daemon;
                ::kill(daemon, SIGKILL);
            }
        }
        EXPECT_EQ(daemons, c.stopped ? 2 : 1);
    }
}

// Two hundred quick libraries are all described, however long that takes
// on a loaded machine: a file waiting for its turn is never refused for the
// time. What comes after the Load has returned is taken by the event loop
// (the lists change once more, and say so) or by a start by name; a library
// that hangs among them is still refused at its own time and remembered.
TEST_F(PluginManager, EveryQuickLibraryIsDescribedAndOnlyTheOneThatHangsIsRefused)
{
    QStringList quick;
    for (int i = 0; i < 200; ++i)
        quick << QFileInfo(put(QStringLiteral("mgr_named_by_file.vxp"), QStringLiteral("Plug-ins"),
                              QStringLiteral("q%1.vxp").arg(i, 3, 10, QLatin1Char('0'))))
                     .fileName();
    const QString hang = put(QStringLiteral("mgr_getinfo_hang.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("m_hang.vxp"));
    const QString starter = put(QStringLiteral("mgr_start_ok.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("z_start.vxp"));
    manager->setDescribeTimeout(500);
    manager->setDescribeWait(0); // whatever is not in at once comes later
    int changes = 0;
    manager->OnListsChanged = [&] { ++changes; };
    load();
    const bool late = manager->StillDescribing();

    // A start by name waits for a description still coming.
    EXPECT_TRUE(manager->Run(QStringLiteral("Starter"), tmtExec));
    EXPECT_EQ(fileNames(manager->Executes()), QStringList{QStringLiteral("z_start.vxp")});
    ASSERT_EQ(manager->LoadedList().size(), 1);
    EXPECT_EQ(manager->LoadedList()[0].ListIndex, 0);

    // The rest comes through the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->StillDescribing(); }, 180000));
    EXPECT_EQ(fileNames(manager->Casuals()), quick);
    EXPECT_EQ(manager->LoadedList()[0].ListIndex, 0);
    if (late) {
        EXPECT_GE(changes, 1);
    }
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(hang + QStringLiteral(": GetInfo: нет ответа за 500 мс"))) << lines[0].toStdString();
    QFile start(manager->startFile());
    ASSERT_TRUE(start.open(QIODevice::ReadOnly));
    EXPECT_EQ(start.readAll(), (QStringLiteral("describing ") + hang + QLatin1Char('\n')).toUtf8());
}

// A load begun returns with nothing described yet, the helper at work; its
// end, a start by name or the plug-in menu takes the descriptions as a
// whole Load would have.
TEST_F(PluginManager, ALoadBegunIsEndedWhereAPlugInIsFirstNeeded)
{
    put(QStringLiteral("mgr_start_ok.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("z_start.vxp"));
    put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("zz_notes.vxp"));
    manager->setDescribeWait(600000); // the end waits for every description
    const struct {
        const char* what;
        std::function<void()> end;
    } enders[] = {
        {"its end", [&] { manager->EndLoad(); }},
        {"a start by name", [&] { EXPECT_TRUE(manager->Run(QStringLiteral("Starter"), tmtExec)); }},
        {"the plug-in menu", [&] { delete manager->CreateMenu(QStringLiteral("Расширения"), msIncluded, false, nullptr); }},
    };
    for (const auto& e : enders) {
        SCOPED_TRACE(e.what);
        // Nothing kept from the round before: every description is read.
        QFile::remove(manager->descriptionsFile());
        manager->BeginLoad({folder(QStringLiteral("Plug-ins"))});
        EXPECT_TRUE(manager->Casuals().isEmpty());
        EXPECT_TRUE(manager->Executes().isEmpty());
        e.end();
        EXPECT_FALSE(manager->StillDescribing());
        EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("zz_notes.vxp")});
        EXPECT_EQ(fileNames(manager->Executes()), QStringList{QStringLiteral("z_start.vxp")});
        manager->CloseAll();
    }
}

// Twenty libraries that hang cost the describing about the time of one,
// and the library after them is read.
TEST_F(PluginManager, ManyHangingLibrariesCostTheTimeOfOne)
{
    QStringList hanging;
    for (int i = 0; i < 20; ++i)
        hanging << put(QStringLiteral("mgr_getinfo_hang.vxp"), QStringLiteral("Plug-ins"),
            QStringLiteral("hang%1.vxp").arg(i, 2, 10, QLatin1Char('0')));
    put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("zz_notes.vxp"));
    const auto begun = std::chrono::steady_clock::now();
    load();
    manager->FinishDescribing();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10)); // a fault bound
    EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("zz_notes.vxp")});
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), hanging.size()) << lines.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < hanging.size(); ++i)
        EXPECT_TRUE(lines[i].contains(hanging[i] + QStringLiteral(": "))) << lines[i].toStdString();
}

// A library whose description got no answer in time is blocked as one whose
// "Initalize" ended a start: from the next Load on it is not read, with one
// message naming it and the file to take its line out of; without its line
// it is read again.
TEST_F(PluginManager, LibraryWhoseDescriptionGotNoAnswerIsSkippedFromTheNextLoad)
{
    const QString hang = put(QStringLiteral("mgr_getinfo_hang.vxp"));
    put(QStringLiteral("mgr_casual.vxp"));
    manager->setDescribeTimeout(500);
    const GetInfoCalls calls(m_tmp.path());
    load();
    EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("mgr_casual.vxp")});
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].contains(hang + QStringLiteral(": GetInfo: нет ответа за 500 мс")));
    EXPECT_TRUE(messages.shown.isEmpty());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        load();
        EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("mgr_casual.vxp")});
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("14.03.2026 09:26:53 ") + hang + QStringLiteral(": ")));
        EXPECT_TRUE(lines[0].contains(manager->blockedFile())) << lines[0].toStdString();
        ASSERT_EQ(messages.shown.size(), 1); // only at the first Load after it
        EXPECT_EQ(messages.shown[0].text.toStdString(),
            (QStringLiteral("Модуль расширения ") + hang
                + QStringLiteral(" при прошлом запуске не ответил, пока читалось его описание, и больше не "
                                 "загружается.\nЧтобы разрешить его снова, удалите его строку из файла ")
                + manager->blockedFile() + QStringLiteral("."))
                .toStdString());
    }
    EXPECT_EQ(calls.names().count(QStringLiteral("InfoHang")), 1);
    EXPECT_FALSE(QFile::exists(manager->startFile()));

    QFile blocked(manager->blockedFile());
    ASSERT_TRUE(blocked.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocked.readAll(), (hang + QLatin1Char('\n')).toUtf8());
    blocked.close();
    ASSERT_TRUE(blocked.open(QIODevice::WriteOnly | QIODevice::Truncate));
    blocked.close();
    load();
    EXPECT_EQ(calls.names().count(QStringLiteral("InfoHang")), 2);
}

// The blocked file is read no further than its first MiB, however large it
// is; the log says so.
TEST_F(PluginManager, BlockedFileIsReadNoFurtherThanItsFirstMiB)
{
    const QString first = put(QStringLiteral("mgr_casual.vxp"));
    const QString late = put(QStringLiteral("mgr_menu_clean.vxp"));
    {
        QFile blocked(manager->blockedFile());
        ASSERT_TRUE(blocked.open(QIODevice::WriteOnly));
        blocked.write((first + QLatin1Char('\n')).toUtf8());
        ASSERT_TRUE(blocked.resize(300 << 20)); // zeros, without a line end
        ASSERT_TRUE(blocked.seek(blocked.size()));
        blocked.write((QLatin1Char('\n') + late + QLatin1Char('\n')).toUtf8());
    }
    const auto begun = std::chrono::steady_clock::now();
    load();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10)); // a fault bound
    EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("mgr_menu_clean.vxp")});
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.filter(first + QStringLiteral(": не загружается")).size() == 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(manager->blockedFile() + QStringLiteral(": прочитано только начало")).size() == 1)
        << lines.join('\n').toStdString();
}

// Where the program folder cannot be written, the start files and the log
// are kept in the user's own folder: a start that ends the program in
// "Initalize" is remembered there, and its library is skipped at the next
// Load. What the program folder's own blocked file lists stays blocked.
TEST_F(PluginManager, StartFilesGoToTheUsersFolderWhereTheProgramFolderCannotBeWritten)
{
    const QString program = folder(QStringLiteral("locked"));
    const QString crashed = put(QStringLiteral("mgr_start_ok.vxp"));
    const QString listed = put(QStringLiteral("mgr_menu_clean.vxp"));
    put(QStringLiteral("mgr_casual.vxp"));
    {
        QFile own(program + QStringLiteral("plugin_blocked.txt"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write((listed + QLatin1Char('\n')).toUtf8());
    }
    const vxtest::ReadOnlyFolder locked(program);
    if (!locked.made())
        GTEST_SKIP() << "no folder can be made unwritable here";
    TVXPlug plugins;
    plugins.AddMask(QStringLiteral("*.vxp"));
    plugins.setProgramFolder(program);
    host.attach(plugins);
    const QString user = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/vxoffline");
    ASSERT_FALSE(qEnvironmentVariable("XDG_DATA_HOME").isEmpty());
    const auto cleanup = qScopeGuard([&user] { QDir(user).removeRecursively(); });
    EXPECT_EQ(plugins.startFile(), user + QStringLiteral("/plugin_start.txt"));
    EXPECT_EQ(plugins.blockedFile(), user + QStringLiteral("/plugin_blocked.txt"));

    plugins.Load({folder(QStringLiteral("Plug-ins"))});
    EXPECT_EQ(fileNames(plugins.Executes()), QStringList{QStringLiteral("mgr_start_ok.vxp")});
    EXPECT_EQ(fileNames(plugins.Casuals()), QStringList{QStringLiteral("mgr_casual.vxp")});
    QByteArray seen;
    host.onInitalize = [&](const char*) {
        QFile f(plugins.startFile());
        if (f.open(QIODevice::ReadOnly))
            seen = f.readAll();
    };
    ASSERT_TRUE(plugins.Run(QStringLiteral("Starter"), tmtExec));
    EXPECT_EQ(seen, (QStringLiteral("starting ") + crashed + QLatin1Char('\n')).toUtf8());
    plugins.CloseAll();

    // As a start that ended inside it leaves the file.
    QFile left(plugins.startFile());
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write((QStringLiteral("starting ") + crashed + QLatin1Char('\n')).toUtf8());
    left.close();
    plugins.Load({folder(QStringLiteral("Plug-ins"))});
    EXPECT_TRUE(plugins.Executes().isEmpty());
    EXPECT_EQ(fileNames(plugins.Casuals()), QStringList{QStringLiteral("mgr_casual.vxp")});
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text.toStdString(),
        (QStringLiteral("Модуль расширения ") + crashed
            + QStringLiteral(" в прошлый раз завершил программу аварийно при запуске и больше не загружается.\n"
                             "Чтобы разрешить его снова, удалите его строку из файла ")
            + plugins.blockedFile() + QStringLiteral("."))
            .toStdString());
    QFile log(user + QStringLiteral("/plugin_log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(crashed + QStringLiteral(": не загружается"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(listed + QStringLiteral(": не загружается: он в списке файла ") + program
        + QStringLiteral("plugin_blocked.txt")))
        << lines.toStdString();
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("plugin_log.txt")));
}

// Without its helper program no library is read, and each says why.
TEST_F(PluginManager, WithoutTheDescriberEveryLibraryIsRefusedWithTheReason)
{
    const QString one = put(QStringLiteral("mgr_casual.vxp"));
    const QString two = put(QStringLiteral("mgr_start_ok.vxp"));
    const QString missing = folder(QStringLiteral("nowhere")) + QStringLiteral("VxPluginInfo");
    manager->setDescriber(missing);
    load();
    EXPECT_TRUE(manager->Casuals().isEmpty() && manager->Executes().isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(one + QStringLiteral(": описание не прочитано: не запускается ") + missing))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(two + QStringLiteral(": описание не прочитано"))) << lines[1].toStdString();
}

// Descriptions read ahead (as the program does while it builds its windows)
// are what the next Load takes for the files it asks for; the reading ahead
// writes and shows nothing, and skips what the start file blocks. Of the
// files a Load asks for, only those not read ahead are described anew.
TEST_F(PluginManager, DescriptionsReadAheadServeTheLoadOfTheSameFiles)
{
    const auto runCount = countDescriberRuns();
    put(QStringLiteral("mgr_casual.vxp"));
    const QString crashed = put(QStringLiteral("mgr_start_ok.vxp"));
    QFile start(manager->startFile());
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.write((QStringLiteral("starting ") + crashed + QLatin1Char('\n')).toUtf8());
    start.close();

    manager->DescribeAhead({folder(QStringLiteral("Plug-ins"))});
    EXPECT_TRUE(QFile::exists(manager->startFile()));
    EXPECT_FALSE(QFile::exists(manager->blockedFile()));
    EXPECT_TRUE(messages.shown.isEmpty());
    load();
    EXPECT_EQ(runCount(), 1);
    EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("mgr_casual.vxp")});
    EXPECT_TRUE(manager->Executes().isEmpty());
    EXPECT_EQ(messages.shown.size(), 1); // the blocked library, told by the Load

    // A file more since: the outcome ahead is not the Load's. (Nothing kept
    // from the Load before, so that the reading ahead has a file to read.)
    QFile::remove(manager->descriptionsFile());
    manager->DescribeAhead({folder(QStringLiteral("Plug-ins"))});
    put(QStringLiteral("mgr_idle_a.vxp"));
    load();
    EXPECT_EQ(runCount(), 3);
    QStringList described = fileNames(manager->Casuals()) + fileNames(manager->Executes())
        + fileNames(manager->Informs()) + fileNames(manager->Structures());
    described.sort();
    EXPECT_EQ(described, QStringList({QStringLiteral("mgr_casual.vxp"), QStringLiteral("mgr_idle_a.vxp")}));
}

// A library whose file is as it was when its description was read is not
// read again: the kept description serves the next Load. A file changed in
// any way, a kept file that is not whole, a library refused or one whose
// helper had more to tell are read again.
TEST_F(PluginManager, ADescriptionReadCleanlyServesWhileItsFileIsUnchanged)
{
    const auto runCount = countDescriberRuns();
    const QString notes = put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("notes.vxp"));
    const struct Case {
        const char* what;
        std::function<void()> change;
        bool readAgain;
        QStringList casuals, executes;
    } cases[] = {
        {"the file as it was", [] {}, false, {QStringLiteral("notes.vxp")}, {}},
        {"another library under its name",
            [&] {
                QFile::remove(notes);
                put(QStringLiteral("mgr_start_ok.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("notes.vxp"));
            },
            true, {}, {QStringLiteral("notes.vxp")}},
        {"the file as it was again", [] {}, false, {}, {QStringLiteral("notes.vxp")}},
        {"its time of change moved",
            [&] {
                QFile f(notes);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)), QFileDevice::FileModificationTime));
            },
            true, {}, {QStringLiteral("notes.vxp")}},
        {"the kept file cut short",
            [&] {
                QFile kept(manager->descriptionsFile());
                ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
                ASSERT_GT(kept.size(), 20);
                ASSERT_TRUE(kept.resize(kept.size() - 7));
            },
            true, {}, {QStringLiteral("notes.vxp")}},
        {"the kept file of another kind",
            [&] {
                QFile kept(manager->descriptionsFile());
                ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
                kept.write(QByteArray(64, 'x'));
            },
            true, {}, {QStringLiteral("notes.vxp")}},
    };
    int runs = 0;
    load();
    ASSERT_EQ(runCount(), ++runs);
    ASSERT_TRUE(QFile::exists(manager->descriptionsFile()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        load();
        if (c.readAgain)
            ++runs;
        EXPECT_EQ(runCount(), runs);
        EXPECT_EQ(fileNames(manager->Casuals()), c.casuals);
        EXPECT_EQ(fileNames(manager->Executes()), c.executes);
        EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
    }

    // Refused, or described with a note: read at every Load, the log line
    // each time.
    put(QStringLiteral("mgr_getinfo_throws.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("a_throws.vxp"));
    put(QStringLiteral("mgr_getinfo_forks.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("b_forks.vxp"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        load();
        runs += 2;
        EXPECT_EQ(runCount(), runs);
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("a_throws.vxp: GetInfo: исключение"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("b_forks.vxp: описание прочитано, но"))) << lines[1].toStdString();
        EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("b_forks.vxp")});
    }
}

// Folders in order: PATH, the include folders not on it, the program folder;
// a folder's files in name order; a file met twice is read once. Empty and
// relative PATH entries are skipped, and PATH stays as it was.
TEST_F(PluginManager, ScansFoldersInOrderAndEachFileOnce)
{
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    const QString program = folder(QStringLiteral("program"));
    const QString pathA = put(QStringLiteral("mgr_idle_a.vxp"), QStringLiteral("b"), QStringLiteral("2.vxp"));
    const QString pathB = put(QStringLiteral("mgr_idle_b.vxp"), QStringLiteral("b"), QStringLiteral("1.vxp"));
    const QString pathC = put(QStringLiteral("mgr_idle_c.vxp"), QStringLiteral("a"));
    const QString pathD = put(QStringLiteral("mgr_start_ok.vxp"), QStringLiteral("program"));
    put(QStringLiteral("mgr_watch_a.vxp"), QStringLiteral("relative"));
    put(QStringLiteral("mgr_watch_b.vxp"), QStringLiteral("."), QStringLiteral("current.vxp"));

    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_tmp.path()));
    const QByteArray path = QFile::encodeName(QStringLiteral("::relative:%1:%2:%3").arg(b, a, b));
    qputenv("PATH", path);
    const GetInfoCalls calls(m_tmp.path());
    manager->Load({a, program, program});
    QDir::setCurrent(oldCurrent);

    EXPECT_EQ(qgetenv("PATH"), path);
    QStringList found;
    for (const TPluginEntry& e : manager->Executes())
        found << e.path;
    EXPECT_EQ(found, QStringList({pathB, pathA, pathC, pathD}));
    QStringList called = calls.names(); // each once, in any order: helpers run at once
    called.sort();
    EXPECT_EQ(called, QStringList({"Starter", "idle_a", "idle_b", "idle_c"}));
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(PluginManager, MaskMatchesInAnyCase)
{
    put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("casual.VXP"));
    put(QStringLiteral("mgr_info.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("info.Vxp"));
    put(QStringLiteral("mgr_struct.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("struct.vxp.bak"));
    put(QStringLiteral("mgr_exec_owner.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("exec.so"));
    folder(QStringLiteral("Plug-ins/folder.vxp"));
    load();
    EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("casual.VXP")});
    EXPECT_EQ(fileNames(manager->Informs()), QStringList{QStringLiteral("info.Vxp")});
    EXPECT_TRUE(manager->Structures().isEmpty());
    EXPECT_TRUE(manager->Executes().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(PluginManager, GetInfoGivesLastingCopies)
{
    put(QStringLiteral("mgr_casual.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("1.vxp"));
    put(QStringLiteral("mgr_nulls.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("2.vxp"));
    load();
    ASSERT_EQ(manager->Casuals().size(), 2);

    TPluginInfo info;
    std::fill(std::begin(info.Var_array), std::end(info.Var_array), &info);
    ASSERT_TRUE(manager->GetInfo(tmtCasual, 0, &info));
    TPluginInfo empty;
    ASSERT_TRUE(manager->GetInfo(tmtCasual, 1, &empty));
    for (int i : {-1, 2})
        EXPECT_FALSE(manager->GetInfo(tmtCasual, i, &empty)) << i;
    EXPECT_FALSE(manager->GetInfo(tmtExec, 0, &empty));
    EXPECT_FALSE(manager->GetInfo(tmtUndefined, 0, &empty));
    manager.reset(); // the copies outlive the manager

    EXPECT_STREQ(info.Name, "Notes");
    EXPECT_STREQ(info.ModuleType, "Tools");
    EXPECT_STREQ(info.ModuleVersion, "1.0");
    EXPECT_STREQ(info.Owner, "user");
    EXPECT_STREQ(info.Tag, "tag");
    EXPECT_STREQ(info.UseTable, "cars");
    EXPECT_STREQ(info.ModuleIcon, "notes.png");
    EXPECT_TRUE(std::all_of(std::begin(info.Var_array), std::end(info.Var_array), [](void* p) { return !p; }));
    for (const char* text : {empty.Name, empty.ModuleType, empty.ModuleVersion, empty.Owner, empty.Tag,
             empty.UseTable, empty.ModuleIcon})
        EXPECT_STREQ(text, "");
    EXPECT_STREQ(PluginText(QStringLiteral("Заметки")), "Заметки");
}

// ---------------------------------------------------------------- starts

TEST_F(PluginManager, StartsOrUnloadsWithALogLine)
{
    struct Case {
        const char* file;
        bool block;        // what the program hands out
        bool started;      // loaded afterwards
        int initalized;    // calls of "Initalize"
        int ran;           // calls of "Run"
        const char* log;   // a part of the log line, or nullptr for none
    } cases[] = {
        {"mgr_start_ok.vxp", true, true, 1, 1, nullptr},
        {"mgr_start_ok.vxp", false, false, 0, 0, "нет сведений"},
        {"mgr_start_no_init.vxp", true, false, 0, 0, "нет функции Initalize"},
        {"mgr_start_init_zero.vxp", true, false, 1, 0, "Initalize вернула 0"},
        {"mgr_start_init_throws.vxp", true, false, 1, 0, "Initalize: исключение: cannot start"},
        {"mgr_start_no_run.vxp", true, false, 1, 0, "нет функции Run"},
        {"mgr_start_run_throws.vxp", true, false, 1, 1, "Run: исключение: cannot run"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QStringLiteral("start%1").arg(row++);
        const QString path = put(QString::fromLatin1(c.file), name);
        manager->Load({folder(name)});
        ASSERT_EQ(manager->Executes().size(), 1);
        host.calls.clear();
        host.giveBlock = c.block;
        Held held(path);

        EXPECT_EQ(manager->Run(manager->Executes()[0].info.NameModule(), tmtExec), c.started);

        ASSERT_EQ(host.calls.size(), 1);
        EXPECT_EQ(host.calls[0].kind, tmtExec);
        EXPECT_EQ(host.calls[0].name, manager->Executes()[0].info.NameModule());
        EXPECT_EQ(host.calls[0].index, 0);
        EXPECT_EQ(host.calls[0].listSize, 1);
        EXPECT_EQ(host.calls[0].handle, held.handle());
        EXPECT_EQ(held.record().initalize_calls, c.initalized);
        EXPECT_EQ(held.record().run_calls, c.ran);
        if (c.initalized) {
            EXPECT_EQ(static_cast<void*>(held.record().block), host.block());
        }
        ASSERT_EQ(manager->LoadedList().size(), c.started ? 1 : 0);
        if (c.started) {
            EXPECT_EQ(manager->LoadedList()[0].LibHandle, held.handle());
            EXPECT_EQ(manager->LoadedList()[0].ListIndex, 0);
            EXPECT_EQ(manager->LoadedList()[0].ModuleType, tmtExec);
        }
        held.release();
        EXPECT_EQ(resident(path), c.started);

        const QStringList lines = logLines();
        if (c.log) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("14.03.2026 09:26:53 ") + path + QStringLiteral(": ")))
                << lines[0].toStdString();
            EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.log))) << lines[0].toStdString();
        } else {
            EXPECT_TRUE(lines.isEmpty());
        }
        manager->CloseAll();
        EXPECT_FALSE(resident(path));
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

// "Initalize" runs with the library listed in the start file; a library left
// there (the start ended the program in it) is blocked from the next Load on:
// one message naming it and the blocked file, a log line at each Load, and
// read again once its line is gone from the blocked file.
TEST_F(PluginManager, LibraryThatEndedAStartInInitalizeIsSkippedFromTheNextLoad)
{
    const QString path = put(QStringLiteral("mgr_start_ok.vxp"));
    put(QStringLiteral("mgr_casual.vxp"));
    load();
    const QString startFile = manager->startFile();
    EXPECT_EQ(QFileInfo(startFile).absolutePath(), QFileInfo(logPath()).absolutePath());
    QByteArray seen;
    host.onInitalize = [&](const char*) {
        QFile f(startFile);
        if (f.open(QIODevice::ReadOnly))
            seen = f.readAll();
    };
    ASSERT_TRUE(manager->Run(QStringLiteral("Starter"), tmtExec));
    EXPECT_EQ(seen, (QStringLiteral("starting ") + path + QLatin1Char('\n')).toUtf8());
    EXPECT_FALSE(QFile::exists(startFile));
    manager->CloseAll();

    // As a start that ended inside it leaves the file.
    QFile left(startFile);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write((QStringLiteral("starting ") + path + QLatin1Char('\n')).toUtf8());
    left.close();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        load();
        EXPECT_TRUE(manager->Executes().isEmpty());
        EXPECT_EQ(fileNames(manager->Casuals()), QStringList{QStringLiteral("mgr_casual.vxp")});
        EXPECT_FALSE(QFile::exists(startFile));
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("14.03.2026 09:26:53 ") + path + QStringLiteral(": ")));
        EXPECT_TRUE(lines[0].contains(manager->blockedFile())) << lines[0].toStdString();
        ASSERT_EQ(messages.shown.size(), 1); // only at the first Load after it
        EXPECT_TRUE(messages.shown[0].text.contains(path)) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(manager->blockedFile()));
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("разрешить")));
        EXPECT_FALSE(manager->Run(QStringLiteral("Starter"), tmtExec));
    }
    QFile blocked(manager->blockedFile());
    ASSERT_TRUE(blocked.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocked.readAll(), (path + QLatin1Char('\n')).toUtf8());
    blocked.close();

    ASSERT_TRUE(blocked.open(QIODevice::WriteOnly | QIODevice::Truncate));
    blocked.close();
    load();
    EXPECT_EQ(fileNames(manager->Executes()), QStringList{QStringLiteral("mgr_start_ok.vxp")});
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(messages.shown.size(), 1);
}

// A library left in the start file is never lost on its way to the blocked
// file: while the blocked file cannot be written (a folder stands in its
// place), the line stays in the start file, the library stays refused and the
// log says why; once it can, the line is added after what the blocked file
// held, and only then does the start file go. No temporary file stays behind.
TEST_F(PluginManager, ALibraryLeftInTheStartFileIsKeptUntilTheBlockedFileHoldsIt)
{
    const QString path = put(QStringLiteral("mgr_start_ok.vxp"));
    put(QStringLiteral("mgr_casual.vxp"));
    const QString startFile = manager->startFile();
    const QString blockedFile = manager->blockedFile();
    const QByteArray left = (QStringLiteral("starting ") + path + QLatin1Char('\n')).toUtf8();
    {
        QFile f(startFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(left);
    }
    const auto leftovers = [&] {
        return QDir(QFileInfo(startFile).absolutePath())
            .entryList({QStringLiteral("plugin_*.tmp-*")}, QDir::Files | QDir::Hidden);
    };
    ASSERT_TRUE(QDir().mkpath(blockedFile));

    load();
    EXPECT_TRUE(manager->Executes().isEmpty());
    EXPECT_FALSE(manager->Run(QStringLiteral("Starter"), tmtExec));
    QFile start(startFile);
    ASSERT_TRUE(start.open(QIODevice::ReadOnly));
    EXPECT_EQ(start.readAll(), left);
    start.close();
    const QStringList lines = logLines();
    EXPECT_EQ(lines.filter(blockedFile + QStringLiteral(": не записан")).size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(path + QStringLiteral(": не загружается")).size(), 1) << lines.join('\n').toStdString();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(path));
    EXPECT_TRUE(messages.shown[0].text.contains(startFile)) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    ASSERT_TRUE(QDir(blockedFile).removeRecursively());
    {
        QFile f(blockedFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("/elsewhere/earlier.vxp"); // without a line end
    }
    load();
    EXPECT_TRUE(manager->Executes().isEmpty());
    EXPECT_FALSE(QFile::exists(startFile));
    QFile blocked(blockedFile);
    ASSERT_TRUE(blocked.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocked.readAll(), ("/elsewhere/earlier.vxp\n" + path + QLatin1Char('\n')).toUtf8());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[1].text.contains(blockedFile)) << messages.shown[1].text.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

    load();
    EXPECT_TRUE(manager->Executes().isEmpty());
    EXPECT_EQ(messages.shown.size(), 2);
}

// A start of a started plug-in does nothing; once unloaded it starts again.
TEST_F(PluginManager, StartsOnceAtATimeAndAgainAfterUnload)
{
    const QString path = put(QStringLiteral("mgr_start_ok.vxp"));
    load();
    Held held(path);
    ASSERT_TRUE(manager->Run(0, tmtExec));
    EXPECT_FALSE(manager->Run(0, tmtExec));
    EXPECT_FALSE(manager->Run(QStringLiteral("STARTER"), tmtExec));
    EXPECT_EQ(host.calls.size(), 1);
    EXPECT_EQ(held.record().initalize_calls, 1);
    EXPECT_EQ(manager->LoadedList().size(), 1);

    manager->UnloadLib(held.handle());
    EXPECT_TRUE(manager->LoadedList().isEmpty());
    EXPECT_TRUE(manager->Run(QStringLiteral("starter"), tmtExec));
    EXPECT_EQ(held.record().initalize_calls, 2);
    EXPECT_EQ(held.record().run_calls, 2);
    EXPECT_EQ(manager->LoadedList().size(), 1);
    EXPECT_TRUE(logLines().isEmpty());
}

// Indexes outside the list, unknown names and kinds without a list start
// nothing.
TEST_F(PluginManager, StartsNothingOutsideTheLists)
{
    put(QStringLiteral("mgr_start_ok.vxp"));
    put(QStringLiteral("mgr_casual.vxp"));
    load();
    ASSERT_EQ(manager->Executes().size(), 1);
    EXPECT_FALSE(manager->Run(-1, tmtExec));
    EXPECT_FALSE(manager->Run(1, tmtExec));
    EXPECT_FALSE(manager->Run(0, tmtUndefined));
    EXPECT_FALSE(manager->Run(0, tmtInfo));
    EXPECT_FALSE(manager->Run(QStringLiteral("Starte"), tmtExec));
    EXPECT_FALSE(manager->Run(QStringLiteral("Starter"), tmtCasual));
    EXPECT_FALSE(manager->Run(QStringLiteral("Notes"), tmtExec));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(manager->LoadedList().isEmpty());
}

// A library gone since the scan: a log line, nothing else.
TEST_F(PluginManager, LibraryGoneSinceTheScanOnlyLogs)
{
    const QString path = put(QStringLiteral("mgr_start_ok.vxp"));
    load();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(manager->Run(QStringLiteral("Starter"), tmtExec));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(manager->LoadedList().isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("14.03.2026 09:26:53 ") + path + QStringLiteral(": ")));
}

// Run starts the last exec plug-in of a name; ExecuteLoaded finds it.
TEST_F(PluginManager, ExecuteLoadedFindsTheStartedOneOfTheName)
{
    put(QStringLiteral("mgr_watch_a.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("1.vxp"));
    const QString last = put(QStringLiteral("mgr_watch_b.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("2.vxp"));
    put(QStringLiteral("mgr_casual.vxp"));
    load();
    ASSERT_EQ(manager->Executes().size(), 2);

    void* handle = &handle;
    EXPECT_FALSE(manager->ExecuteLoaded(QStringLiteral("Watcher"), &handle));
    EXPECT_EQ(handle, nullptr);

    Held held(last);
    ASSERT_TRUE(manager->Run(QStringLiteral("watcher"), tmtExec));
    EXPECT_EQ(host.calls.value(0).index, 1);
    for (const char* name : {"Watcher", "WATCHER", "watcher"}) {
        handle = nullptr;
        EXPECT_TRUE(manager->ExecuteLoaded(QString::fromLatin1(name), &handle)) << name;
        EXPECT_EQ(handle, held.handle()) << name;
    }
    ASSERT_TRUE(manager->Run(0, tmtCasual));
    handle = &handle;
    EXPECT_FALSE(manager->ExecuteLoaded(QStringLiteral("Notes"), &handle));
    EXPECT_EQ(handle, nullptr);
}

// ---------------------------------------------------------------- unloads

// An unload asked for while the plug-in's code runs waits until its
// outermost call has returned.
TEST_F(PluginManager, UnloadInsideACallWaitsForItsReturn)
{
    const QString path = put(QStringLiteral("mgr_start_ok.vxp"));
    load();
    Held held(path);

    int checks = 0;
    host.onRun = [&](const char*) {
        manager->UnloadLib(held.handle());
        EXPECT_EQ(manager->LoadedList().size(), 1);
        ++checks;
    };
    EXPECT_FALSE(manager->Run(0, tmtExec));
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(manager->LoadedList().isEmpty());
    EXPECT_TRUE(logLines().isEmpty()); // its own request, no failure

    // Asked for during "Initalize": "Run" is not called any more.
    host.onRun = nullptr;
    host.onInitalize = [&](const char*) { manager->UnloadLib(held.handle()); };
    EXPECT_FALSE(manager->Run(0, tmtExec));
    EXPECT_EQ(held.record().initalize_calls, 2);
    EXPECT_EQ(held.record().run_calls, 1);
    EXPECT_TRUE(manager->LoadedList().isEmpty());

    // Nested calls, the inner one leaving by an exception.
    host.onInitalize = nullptr;
    ASSERT_TRUE(manager->Run(0, tmtExec));
    void* h = held.handle();
    manager->callInto(h, [&] {
        EXPECT_THROW(manager->callInto(h,
                         [&] {
                             manager->UnloadLib(h);
                             throw std::runtime_error("leaves");
                         }),
            std::runtime_error);
        EXPECT_EQ(manager->LoadedList().size(), 1);
        EXPECT_NE(manager->symbol(h, "Run"), nullptr);
    });
    EXPECT_TRUE(manager->LoadedList().isEmpty());
    EXPECT_EQ(manager->symbol(h, "Run"), nullptr);
    held.release();
    EXPECT_FALSE(resident(path));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PluginManager, UnloadOfAnUnknownHandleIsIgnored)
{
    const QString path = put(QStringLiteral("mgr_start_ok.vxp"));
    load();
    ASSERT_TRUE(manager->Run(0, tmtExec));
    int other = 0;
    manager->UnloadLib(nullptr);
    manager->UnloadLib(&other);
    EXPECT_EQ(manager->LoadedList().size(), 1);
    EXPECT_TRUE(resident(path));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// ---------------------------------------------------------------- menu

TEST_F(PluginManager, MenuGroupsCasualsByTypeAndAClickStartsOne)
{
    put(QStringLiteral("mgr_menu_sales.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("1.vxp"));
    put(QStringLiteral("mgr_menu_stock.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("2.vxp"));
    put(QStringLiteral("mgr_menu_clean.vxp"), QStringLiteral("Plug-ins"), QStringLiteral("3.vxp"));
    put(QStringLiteral("mgr_start_ok.vxp"));
    load();
    const std::unique_ptr<QMenu> menu(manager->CreateMenu(QStringLiteral("Расширения"), msIncluded, false, nullptr));
    EXPECT_EQ(menu->title(), QStringLiteral("Расширения"));

    QStringList groups;
    QList<QStringList> items;
    for (QAction* a : menu->actions()) {
        ASSERT_NE(a->menu(), nullptr);
        groups << a->menu()->title();
        QStringList names;
        for (QAction* item : a->menu()->actions())
            names << item->text();
        items << names;
    }
    EXPECT_EQ(groups, QStringList({"Reports", "Tools"}));
    EXPECT_EQ(items, QList<QStringList>({{"Sales", "Stock"}, {"Clean"}}));

    QAction* stock = menu->actions().value(0)->menu()->actions().value(1);
    ASSERT_NE(stock, nullptr);
    stock->trigger();
    ASSERT_EQ(host.calls.size(), 1);
    EXPECT_EQ(host.calls[0].kind, tmtCasual);
    EXPECT_EQ(host.calls[0].name, QStringLiteral("Stock"));
    ASSERT_EQ(manager->LoadedList().size(), 1);
    EXPECT_EQ(manager->LoadedList()[0].ListIndex, 1);
    EXPECT_EQ(manager->LoadedList()[0].ModuleType, tmtCasual);
    stock->trigger(); // still started
    EXPECT_EQ(host.calls.size(), 1);

    manager->CloseAll();
    manager.reset();
    stock->trigger(); // the manager is gone
    EXPECT_EQ(host.calls.size(), 1);
}

TEST_F(PluginManager, MenuWithoutCasualsIsEmpty)
{
    put(QStringLiteral("mgr_start_ok.vxp"));
    load();
    const std::unique_ptr<QMenu> menu(manager->CreateMenu(QStringLiteral("Расширения"), msGrouped, true, nullptr));
    EXPECT_TRUE(menu->actions().isEmpty());
}

// ---------------------------------------------------------------- idle

// Every idle moment calls "MyIdle" of the started plug-ins in the order of
// their starts; no more once the manager is gone.
TEST_F(PluginManager, IdleCallsFollowTheLoadingOrder)
{
    put(QStringLiteral("mgr_idle_a.vxp"));
    put(QStringLiteral("mgr_idle_b.vxp"));
    put(QStringLiteral("mgr_idle_c.vxp"));
    const QString plain = put(QStringLiteral("mgr_start_ok.vxp"));
    load();
    int idles = 0;
    manager->OnIdle = [&] {
        ++idles;
        manager->RelayIdle();
    };
    for (const char* name : {"idle_b", "Starter", "idle_c", "idle_a"})
        ASSERT_TRUE(manager->Run(QString::fromLatin1(name), tmtExec)) << name;

    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    emit dispatcher->aboutToBlock();
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(host.idled, QStringList({"idle_b", "idle_c", "idle_a"}));

    // A plug-in that has itself unloaded from its idle call gets no more.
    host.idled.clear();
    void* c = nullptr;
    ASSERT_TRUE(manager->ExecuteLoaded(QStringLiteral("idle_c"), &c));
    host.onIdle = [&](const char* name) {
        if (QString::fromUtf8(name) == QLatin1String("idle_c"))
            manager->UnloadLib(c);
    };
    manager->DoIdle();
    manager->DoIdle();
    EXPECT_EQ(host.idled, QStringList({"idle_b", "idle_c", "idle_a", "idle_b", "idle_a"}));
    host.onIdle = nullptr;

    manager.reset();
    host.idled.clear();
    emit dispatcher->aboutToBlock();
    EXPECT_EQ(idles, 3);
    EXPECT_TRUE(host.idled.isEmpty());
    EXPECT_TRUE(resident(plain)); // started plug-ins stay loaded
    // Let them go: the test's folder is removed.
    for (const char* file : {"mgr_idle_a.vxp", "mgr_idle_b.vxp", "mgr_start_ok.vxp"}) {
        void* h = dlopen(QFile::encodeName(folder(QStringLiteral("Plug-ins")) + QLatin1String(file)).constData(),
            RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(h, nullptr) << file;
        dlclose(h);
        dlclose(h);
    }
}

// A plug-in whose "MyIdle" threw gets one log line and no idle call after it
// while it stays started; the others go on getting theirs.
TEST_F(PluginManager, IdleCallThatThrewIsNotRepeated)
{
    const QString thrower = put(QStringLiteral("mgr_idle_throws.vxp"));
    put(QStringLiteral("mgr_idle_a.vxp"));
    load();
    Held held(thrower);
    manager->OnIdle = [&] { manager->RelayIdle(); };
    ASSERT_TRUE(manager->Run(QStringLiteral("IdleThrows"), tmtExec));
    ASSERT_TRUE(manager->Run(QStringLiteral("idle_a"), tmtExec));

    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    for (int i = 0; i < 4; ++i)
        emit dispatcher->aboutToBlock();
    EXPECT_EQ(held.record().idle_calls, 1);
    EXPECT_EQ(host.idled, QStringList({"IdleThrows", "idle_a", "idle_a", "idle_a", "idle_a"}));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("14.03.2026 09:26:53 ") + thrower + QStringLiteral(": MyIdle: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("idle failed"))) << lines[0].toStdString();

    // Started again after its unload, it is called again.
    void* handle = nullptr;
    ASSERT_TRUE(manager->ExecuteLoaded(QStringLiteral("IdleThrows"), &handle));
    manager->UnloadLib(handle);
    ASSERT_TRUE(manager->Run(QStringLiteral("IdleThrows"), tmtExec));
    emit dispatcher->aboutToBlock();
    EXPECT_EQ(held.record().idle_calls, 2);
    EXPECT_EQ(logLines().size(), 2);
}

// An idle moment met inside an idle call (a window's own event loop) does
// not call the plug-ins again.
TEST_F(PluginManager, IdleCallsDoNotNest)
{
    put(QStringLiteral("mgr_idle_a.vxp"));
    load();
    ASSERT_TRUE(manager->Run(0, tmtExec));
    host.onIdle = [&](const char*) { emit QAbstractEventDispatcher::instance()->aboutToBlock(); };
    manager->OnIdle = [&] { manager->RelayIdle(); };
    manager->DoIdle();
    EXPECT_EQ(host.idled, QStringList{QStringLiteral("idle_a")});
}

} // namespace
