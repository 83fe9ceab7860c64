// The power cut and the full disk of the tests' file system, on small real
// databases in each way the engine keeps its commits: what a cut leaves is
// always an intact database holding a prefix of the commits, every commit a
// sync made durable among them and none begun after the cut; a write that
// fails leaves the transaction out and the earlier ones in.
#include "support/CutVfs.h"

#include "sections/DM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>
#include <vector>

namespace {

using vxtest::CutVfs;

// A connection of its own (through the default file system), closed at the end.
class Connection {
public:
    explicit Connection(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int exec(const QString& sql) { return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
    QString scalar(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        QString value;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return value;
    }
    bool inTransaction() const { return !sqlite3_get_autocommit(m_db); }
    void close()
    {
        if (m_db) {
            EXPECT_EQ(sqlite3_close(m_db), SQLITE_OK);
        }
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// How a database keeps its commits.
struct Mode {
    const char* name;
    const char* journal;
    const char* synchronous;
    bool durableAtCommit; // a commit that returned survives any later cut
};

const Mode modes[] = {
    {"log, flushed commits", "WAL", "FULL", true},
    {"log, unflushed commits", "WAL", "NORMAL", false},
    {"journal deleted, not its folder flushed", "DELETE", "FULL", false},
    {"journal deleted, its folder flushed", "DELETE", "EXTRA", true},
    {"journal cut to nothing", "TRUNCATE", "FULL", true},
};

// A database with a table of rows and the number of the last row added, in
// the mode's way of keeping commits (the folder ends with "/").
QString makeDatabase(const QString& folder, const Mode& mode, const char* file = "a.db")
{
    const QString path = folder + QLatin1String(file);
    Connection c(path);
    EXPECT_EQ(c.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(QLatin1String(mode.journal))), SQLITE_OK);
    EXPECT_EQ(c.exec(QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, pad BLOB);"
                                    "CREATE TABLE last(v INTEGER); INSERT INTO last VALUES (0)")),
        SQLITE_OK);
    return path;
}

// A copy of a file (QFile::copy would wait for the disk each time).
void copyFile(const QString& from, const QString& to)
{
    QFile in(from), out(to);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(in.readAll()), in.size());
}

// A fresh copy of a database in a folder of its own.
struct Copy {
    explicit Copy(const QString& database) { copyFile(database, path()); }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString path() const { return folder() + QStringLiteral("a.db"); }
    QTemporaryDir dir;
};

void setUp(Connection& c, const Mode& mode)
{
    // No checkpoint within a commit: its sync points are the commit's own.
    EXPECT_EQ(c.exec(QStringLiteral("PRAGMA journal_mode = %1; PRAGMA synchronous = %2; PRAGMA wal_autocheckpoint = 0")
                         .arg(QLatin1String(mode.journal), QLatin1String(mode.synchronous))),
        SQLITE_OK);
}

// Commit i: row i, over a few pages, and i as the last row.
int commit(Connection& c, int i)
{
    return c.exec(QStringLiteral("BEGIN; INSERT INTO t VALUES (%1, randomblob(1500 + %1 * 700));"
                                 "UPDATE last SET v = %1; COMMIT")
                      .arg(i));
}

struct Commit {
    bool begunBeforeCut;
    bool returnedBeforeCut;
    int syncsAtReturn;
};

// Eight commits in two sessions, a checkpoint after every second one (the
// log is written into the file and started over within a series), the log
// deleted at each session's end.
std::vector<Commit> series(const QString& path, const Mode& mode, const CutVfs& vfs)
{
    std::vector<Commit> commits;
    for (int session = 0; session < 2; ++session) {
        Connection c(path);
        setUp(c, mode);
        for (int k = 0; k < 4; ++k) {
            Commit done{!vfs.cutHappened(), false, 0};
            EXPECT_EQ(commit(c, int(commits.size()) + 1), SQLITE_OK);
            done.returnedBeforeCut = !vfs.cutHappened();
            done.syncsAtReturn = vfs.syncCount();
            commits.push_back(done);
            if (k % 2) {
                EXPECT_EQ(c.exec(QStringLiteral("PRAGMA wal_checkpoint")), SQLITE_OK);
            }
        }
    }
    return commits;
}

// The database is intact and holds commits 1 to k: k.
int commitsHeld(const QString& path)
{
    Connection c(path);
    EXPECT_EQ(c.scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
    const QString k = c.scalar("SELECT v FROM last");
    EXPECT_EQ(c.scalar("SELECT count(*) || ' ' || coalesce(max(id), 0) FROM t"), k + QLatin1Char(' ') + k);
    return k.toInt();
}

} // namespace

TEST(CutVfs, EveryCutOfASeriesLeavesAnIntactPrefixOfWhatWasDurable)
{
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        QTemporaryDir fixture;
        const QString original = makeDatabase(fixture.path() + QLatin1Char('/'), mode);
        int total = 0;
        {
            Copy copy(original);
            CutVfs vfs(copy.folder());
            series(copy.path(), mode, vfs);
            total = vfs.syncCount();
        }
        ASSERT_GT(total, 4);
        bool lostAReturnedCommit = false;
        for (int n = 1; n <= total + 1; ++n)
            for (CutVfs::When when : {CutVfs::BeforeSync, CutVfs::AfterSync}) {
                SCOPED_TRACE("cut at sync " + std::to_string(n) + (when == CutVfs::BeforeSync ? " before" : " after"));
                Copy copy(original);
                CutVfs vfs(copy.folder());
                vfs.armCutAtSync(n, when);
                const std::vector<Commit> commits = series(copy.path(), mode, vfs);
                EXPECT_EQ(vfs.cutHappened(), n <= total);
                const int lastDurable = !vfs.cutHappened() ? vfs.syncCount() : when == CutVfs::AfterSync ? n : n - 1;
                vfs.powerCut();
                const int held = commitsHeld(copy.path());
                int durable = 0, begun = 0, returned = 0;
                for (const Commit& c : commits) {
                    if (c.returnedBeforeCut && durable == returned
                        && (mode.durableAtCommit || c.syncsAtReturn < lastDurable))
                        ++durable;
                    begun += c.begunBeforeCut;
                    returned += c.returnedBeforeCut;
                }
                EXPECT_GE(held, durable);
                // The commit the power went in before a sync of its own is lost.
                EXPECT_LE(held, when == CutVfs::BeforeSync ? returned : begun);
                lostAReturnedCommit = lostAReturnedCommit || held < returned;
            }
        EXPECT_EQ(lostAReturnedCommit, !mode.durableAtCommit);
    }
}

TEST(CutVfs, ACutAtTheSyncAfterSomeCommitsLeavesWhatTheModeMadeDurable)
{
    const struct {
        const Mode& mode;
        bool commitsSync;
        int held; // of the three commits before the cut
    } cases[] = {
        // The cut comes at the log's checkpoint, when the connection closes.
        {modes[0], true, 3},
        {modes[1], false, 0},
        // The cut comes at the fourth commit's first sync; a deleted journal
        // comes back unless its folder was flushed, and undoes its commit.
        {modes[2], true, 2},
        {modes[3], true, 3},
        {modes[4], true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.name);
        QTemporaryDir fixture;
        Copy copy(makeDatabase(fixture.path() + QLatin1Char('/'), c.mode));
        CutVfs vfs(copy.folder());
        {
            Connection db(copy.path());
            setUp(db, c.mode);
            EXPECT_EQ(commit(db, 1), SQLITE_OK);
            // (A log's first commit flushes the log's start in every mode.)
            const int syncs = vfs.syncCount();
            for (int i = 2; i <= 3; ++i)
                EXPECT_EQ(commit(db, i), SQLITE_OK);
            EXPECT_EQ(vfs.syncCount() > syncs, c.commitsSync);
            vfs.armCutAtSync(vfs.syncCount() + 1, CutVfs::BeforeSync);
            EXPECT_EQ(commit(db, 4), SQLITE_OK);
        }
        EXPECT_TRUE(vfs.cutHappened());
        vfs.powerCut();
        EXPECT_EQ(commitsHeld(copy.path()), c.held);
    }
}

TEST(CutVfs, AFullDiskAtAnyWriteOfATransactionLeavesItOut)
{
    for (const Mode& mode : {modes[0], modes[2]})
        for (bool onlyThatWrite : {true, false}) {
            SCOPED_TRACE(std::string(mode.name) + (onlyThatWrite ? ", one write fails" : ", every write from one on"));
            QTemporaryDir fixture;
            const QString original = makeDatabase(fixture.path() + QLatin1Char('/'), mode);
            {
                Connection c(original);
                for (int i = 1; i <= 3; ++i)
                    ASSERT_EQ(commit(c, i), SQLITE_OK);
            }
            struct Attempt {
                int rc;
                int first; // the transaction's first write and its last
                int last;
            };
            // The transaction on a copy, failing from the write failAt (0: none).
            const auto attempt = [&](const Copy& copy, int failAt) {
                CutVfs vfs(copy.folder());
                if (failAt)
                    onlyThatWrite ? vfs.failWrite(failAt) : vfs.failWritesFrom(failAt);
                Connection c(copy.path());
                // A small cache: the transaction's pages go to the file before its commit.
                EXPECT_EQ(c.exec(QStringLiteral("PRAGMA cache_size = 2; PRAGMA wal_autocheckpoint = 0")), SQLITE_OK);
                Attempt a{0, vfs.writeCount() + 1, 0};
                a.rc = c.exec(QStringLiteral("BEGIN; INSERT INTO t VALUES (4, randomblob(20000));"
                                             "UPDATE t SET pad = randomblob(3000) WHERE id = 2;"
                                             "UPDATE last SET v = 4; COMMIT"));
                a.last = vfs.writeCount();
                if (c.inTransaction())
                    c.exec(QStringLiteral("ROLLBACK"));
                return a;
            };
            Attempt whole{};
            {
                Copy copy(original);
                whole = attempt(copy, 0);
                EXPECT_EQ(commitsHeld(copy.path()), 4);
            }
            ASSERT_EQ(whole.rc, SQLITE_OK);
            ASSERT_GT(whole.last, whole.first);
            for (int n = whole.first; n <= whole.last; ++n) {
                SCOPED_TRACE("write " + std::to_string(n));
                Copy copy(original);
                EXPECT_EQ(attempt(copy, n).rc, SQLITE_FULL);
                EXPECT_EQ(commitsHeld(copy.path()), 3);
            }
        }
}

// (The engine takes an empty file for no database at all; the program may not.)
TEST(CutVfs, AFileMadeSinceTheLastSyncPointIsGone)
{
    for (CutVfs::When when : {CutVfs::BeforeSync, CutVfs::AfterSync}) {
        SCOPED_TRACE(when == CutVfs::BeforeSync ? "before" : "after");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.db"));
        CutVfs vfs(dir.path());
        vfs.armCutAtSync(1, when);
        makeDatabase(dir.path() + QLatin1Char('/'), modes[0], "new.db");
        EXPECT_TRUE(vfs.cutHappened());
        vfs.powerCut();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).isEmpty(), when == CutVfs::BeforeSync);
        if (when == CutVfs::AfterSync) {
            Connection c(path);
            EXPECT_EQ(c.scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
        }
    }
}

TEST(CutVfs, OnlyTheFilesUnderItsFolderAreCounted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cut")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cut-not")));
    const QString inside = makeDatabase(dir.path() + QStringLiteral("/cut/"), modes[1]);
    const QString outside = makeDatabase(dir.path() + QStringLiteral("/cut-not/"), modes[1]);
    CutVfs vfs(dir.path() + QStringLiteral("/cut"));
    {
        Connection c(outside);
        setUp(c, modes[1]);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(commit(c, i), SQLITE_OK);
        EXPECT_EQ(vfs.writeCount(), 0);
        EXPECT_EQ(vfs.syncCount(), 0);
        Connection in(inside);
        EXPECT_EQ(commit(in, 1), SQLITE_OK);
        EXPECT_GT(vfs.writeCount(), 0);
    }
    // The commits outside were never synced, and stay.
    vfs.powerCut();
    EXPECT_EQ(commitsHeld(outside), 3);
}

TEST(CutVfs, ConnectionsOfTheProgramGoThroughIt)
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir.path() + QLatin1Char('/'), modes[0]);
    CutVfs vfs(dir.path());
    vx::Database db;
    ASSERT_TRUE(db.open(path));
    vx::SetCommitFlush(db);
    db.exec(QStringLiteral("UPDATE last SET v = 1"));
    EXPECT_GT(vfs.syncCount(), 0);
    EXPECT_GT(vfs.writeCount(), 0);
}

TEST(CutVfs, ThreadsOnTwoDatabasesShareOneCountAndOneCut)
{
    QTemporaryDir fixture;
    const QString folder = fixture.path() + QLatin1Char('/');
    const QString files[] = {makeDatabase(folder, modes[0], "a.db"), makeDatabase(folder, modes[0], "a.db-sent")};
    struct Run {
        int syncs = 0;
        int writes = 0;
        std::vector<Commit> commits[2];
    };
    // Each database's series on a thread of its own, from fresh copies.
    const auto run = [&](std::initializer_list<int> which, int cutAt) {
        QTemporaryDir dir;
        const QString to = dir.path() + QLatin1Char('/');
        for (const QString& f : files)
            copyFile(f, to + QFileInfo(f).fileName());
        Run r;
        CutVfs vfs(to);
        vfs.armCutAtSync(cutAt);
        std::vector<std::thread> threads;
        for (int d : which)
            threads.emplace_back([&, d] { r.commits[d] = series(to + QFileInfo(files[d]).fileName(), modes[0], vfs); });
        for (std::thread& t : threads)
            t.join();
        r.syncs = vfs.syncCount();
        r.writes = vfs.writeCount();
        vfs.powerCut();
        for (int d : which) {
            SCOPED_TRACE(files[d].toStdString());
            const int held = commitsHeld(to + QFileInfo(files[d]).fileName());
            int returned = 0, begun = 0;
            for (const Commit& c : r.commits[d]) {
                returned += c.returnedBeforeCut;
                begun += c.begunBeforeCut;
            }
            EXPECT_GE(held, returned);
            EXPECT_LE(held, begun);
        }
        return r;
    };
    const Run a = run({0}, 0), b = run({1}, 0), both = run({0, 1}, 0);
    EXPECT_EQ(both.syncs, a.syncs + b.syncs);
    EXPECT_EQ(both.writes, a.writes + b.writes);
    for (int n = 1; n <= both.syncs; n += 3)
        run({0, 1}, n);
}
