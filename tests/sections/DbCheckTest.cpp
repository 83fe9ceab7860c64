#include "sections/DbCheck.h"
#include "sections/DM.h"
#include "support/OtherProgram.h"
#include "support/QtPrinters.h"
#include "support/StoppedWrites.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

using namespace vx;

// A write cut short (the program or the machine stopped in the middle of a
// transaction) leaves pages of the write in the file and the old pages in
// its journal; in write-ahead-log mode, committed changes wait in the log.
// Either file is sound once the journal is rolled back or the log applied,
// as SQLite does for any connection that may write; it is not damaged.
TEST(DbCheck, AWriteCutShortIsFinishedNotCalledDamage)
{
    struct Case {
        const char* what;
        void (*leave)(const vxtest::TestFolder&, const vxtest::TestFolder&);
    } cases[] = {
        {"a rollback journal", vxtest::leaveWriteCutShort},
        {"a write-ahead log", vxtest::leaveLogToApply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder source;
        vxtest::TestFolder crashed(false);
        ASSERT_NO_FATAL_FAILURE(c.leave(source, crashed));
        // What the source holds after its own connection ended the work.
        const QString towns = source.scalar("select group_concat(name, '|') from s_town");
        ASSERT_FALSE(towns.isEmpty());

        const DbFileCheck check = CheckDatabaseFile(crashed.dbPath(), 2000);
        EXPECT_EQ(check.state, DbFileState::Sound) << check.detail.toStdString();
        EXPECT_EQ(crashed.scalar("select group_concat(name, '|') from s_town"), towns);
        EXPECT_FALSE(crashed.exists("db/data.vdb-journal"));
    }
}

namespace {

// Bytes this thread has read from files so far.
qint64 bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

struct Looked {
    DbFileCheck check;
    qint64 read = 0;        // bytes read meanwhile
    QList<int> progress;    // what the look told of its progress
};

Looked look(const QString& path)
{
    Looked l;
    const qint64 before = bytesReadByThisThread();
    l.check = CheckDatabaseFile(path, 2000, [&l](int percent) { l.progress << percent; });
    l.read = bytesReadByThisThread() - before;
    return l;
}

// Makes the program's database large: many ads' worth of rows.
void growLarge(const vxtest::TestFolder& folder)
{
    folder.sql("CREATE TABLE bulk (id INTEGER PRIMARY KEY, note TEXT);"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000)"
               " INSERT INTO bulk (note) SELECT hex(randomblob(250)) FROM n;"
               "CREATE INDEX bulk_note ON bulk (note);");
}

qint64 pageSizeOf(const vxtest::TestFolder& folder) { return folder.scalar("PRAGMA page_size").toLongLong(); }

// A page of the file overwritten with what no page holds.
void spoilPage(const QString& path, qint64 page, qint64 pageSize)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray garbage(int(pageSize), '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 37 + 11) & 0xff);
    ASSERT_TRUE(f.seek((page - 1) * pageSize));
    ASSERT_EQ(f.write(garbage), pageSize);
}

} // namespace

// After a run that ended cleanly, the look costs the same whatever the
// file's size; after any other run it reads the file whole and tells how far
// it got.
TEST(DbCheck, AfterACleanCloseTheLookCostsTheSameWhateverTheSize)
{
    ASSERT_GE(bytesReadByThisThread(), 0) << "no I/O accounting here";
    vxtest::TestFolder small;
    vxtest::TestFolder large;
    growLarge(large);
    const qint64 largeSize = QFileInfo(large.dbPath()).size();
    ASSERT_GT(largeSize, 20 * QFileInfo(small.dbPath()).size());

    NoteCleanClose(small.dbPath());
    NoteCleanClose(large.dbPath());
    const Looked smallLook = look(small.dbPath());
    const Looked largeLook = look(large.dbPath());
    EXPECT_EQ(smallLook.check.state, DbFileState::Sound) << smallLook.check.detail.toStdString();
    EXPECT_EQ(largeLook.check.state, DbFileState::Sound) << largeLook.check.detail.toStdString();
    EXPECT_LE(largeLook.read, smallLook.read + 64 * 1024) << "small " << smallLook.read;
    EXPECT_TRUE(largeLook.progress.isEmpty());

    // The run that starts now has not ended: the next look reads it all.
    ForgetCleanClose(large.dbPath());
    const Looked whole = look(large.dbPath());
    EXPECT_EQ(whole.check.state, DbFileState::Sound) << whole.check.detail.toStdString();
    EXPECT_GE(whole.read, largeSize);
    ASSERT_FALSE(whole.progress.isEmpty());
    for (int i = 1; i < whole.progress.size(); ++i)
        EXPECT_LT(whole.progress[i - 1], whole.progress[i]);
    EXPECT_GE(whole.progress.last(), 45);
    EXPECT_LE(whole.progress.last(), 99);
}

// A damaged page is found whenever the file may have been harmed since the
// last clean close, and an error met by the short look sends the look on to
// read the whole file.
TEST(DbCheck, ADamagedPageIsFoundUnlessTheFileIsAsACleanCloseLeftIt)
{
    struct Case {
        const char* what;
        bool noteFirst;    // the clean close noted before the harm
        bool forget;       // a run started after the note (and never ended)
        const char* other; // another program's change after the note
        bool defPage;      // the harm is on the page of the table def, not in the middle
    } cases[] = {
        {"a run that did not end cleanly", true, true, nullptr, false},
        {"written by another program after a clean close", true, false, "UPDATE def SET value_ = value_", false},
        {"a page the short look reads, harmed before the note", false, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        growLarge(folder);
        const qint64 pageSize = pageSizeOf(folder);
        const qint64 size = QFileInfo(folder.dbPath()).size();
        const qint64 page = c.defPage ? folder.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'def'").toLongLong()
                                      : size / pageSize / 2;
        ASSERT_GT(page, 1);
        if (c.noteFirst)
            NoteCleanClose(folder.dbPath());
        if (c.forget)
            ForgetCleanClose(folder.dbPath());
        if (c.other)
            folder.sql(c.other);
        ASSERT_NO_FATAL_FAILURE(spoilPage(folder.dbPath(), page, pageSize));
        if (!c.noteFirst)
            NoteCleanClose(folder.dbPath());
        const Looked l = look(folder.dbPath());
        EXPECT_EQ(l.check.state, DbFileState::Damaged) << l.check.detail.toStdString();
        // Found by reading the whole file.
        EXPECT_GE(l.read, size);
    }
}

namespace {

// Bytes of schema the connection holds: above 0 once it has read the schema.
int schemaBytes(sqlite3* db)
{
    int used = 0, highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_SCHEMA_USED, &used, &highest, 0);
    return used;
}

} // namespace

// The look hands its connection on to the program only for a sound file:
// with the schema the short look read (not read a second time), opened as
// the program opens its own, and holding no lock.
TEST(DbCheck, TheLookHandsOnItsConnectionOnlyForASoundFile)
{
    struct Case {
        const char* what;
        bool cleanClose;
        const char* other; // another program's transaction during the look
        DbFileState state;
    } cases[] = {
        {"after a clean close", true, nullptr, DbFileState::Sound},
        {"after a run that did not end cleanly", false, nullptr, DbFileState::Sound},
        {"beside another program's reader", true, "BEGIN; SELECT count(*) FROM def", DbFileState::Sound},
        {"while another program writes", true, "BEGIN IMMEDIATE", DbFileState::InUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        {
            // What the measure below tells: a connection that has read
            // nothing holds no schema.
            sqlite3* fresh = nullptr;
            ASSERT_EQ(sqlite3_open_v2(folder.dbPath().toUtf8().constData(), &fresh, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            EXPECT_EQ(schemaBytes(fresh), 0);
            sqlite3_close(fresh);
        }
        if (c.cleanClose)
            NoteCleanClose(folder.dbPath());
        Database program; // the program's own kind: any thread, serialized
        KeptConnection kept {program.openFlags()};
        DbFileCheck check;
        {
            std::optional<vxtest::OtherProgram> other;
            if (c.other)
                other.emplace(folder.dbPath(), c.other);
            check = CheckDatabaseFile(folder.dbPath(), 300, {}, &kept);
        }
        EXPECT_EQ(check.state, c.state) << check.detail.toStdString();
        if (c.state != DbFileState::Sound) {
            EXPECT_EQ(kept.db, nullptr);
            continue;
        }
        ASSERT_NE(kept.db, nullptr);
        if (c.cleanClose) {
            EXPECT_GT(schemaBytes(kept.db), 0);
        }
        EXPECT_NE(sqlite3_db_mutex(kept.db), nullptr);
        EXPECT_EQ(sqlite3_db_readonly(kept.db, "main"), 0);
        EXPECT_NE(sqlite3_get_autocommit(kept.db), 0);
        ASSERT_TRUE(program.adopt(kept.db, folder.dbPath()));
        EXPECT_EQ(program.busyWait(), Database::BusyWaitMs);
        // No lock is held: another program takes the write lock at once,
        // and the program writes once it is gone.
        { const vxtest::OtherProgram writer(folder.dbPath(), "BEGIN IMMEDIATE"); }
        EXPECT_EQ(program.exec("UPDATE def SET value_ = value_ WHERE name = 'hb_update'"), 1);
    }
}

// A change cut short that a connection free to write still left unfinished
// is not blamed on rights the user has: the text names no right to give.
TEST(DbCheck, AChangeLeftUnfinishedWhereWritingIsFreeAsksForNoRights)
{
    vxtest::TestFolder folder;
    const QString file = QDir::toNativeSeparators(folder.dbPath());
    EXPECT_EQ(DatabaseProblemText(DbFileState::Unfinished, folder.dbPath()),
        "Последнее изменение базы данных " + file + " было прервано, и завершить его не удалось.\r\n"
        "Запустите Vx Offline снова; если это сообщение повторится, восстановите файл " + file
            + " из резервной копии. Программа будет закрыта");
}
