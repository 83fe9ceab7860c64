#include "sections/Backups.h"

#include "mainwindow/MyDialogs.h"
#include "mainwindow/Settings.h"
#include "platform/Clock.h"
#include "sections/DM.h"
#include "sections/DbCheck.h"
#include "support/BackupHelpers.h"
#include "support/QtPrinters.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace vx;

namespace {

using vxtest::SetClock;
using vxtest::spoilMiddlePage;

QDateTime dayAt(int day, int hour) { return QDateTime(QDate(2026, 3, day), QTime(hour, 0)); }

// The first column of the first row of a query on a file of its own.
QString scalarIn(const QString& path, const char* query)
{
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

const char* DayOf = "select value_ from def where name = 'test_day'";

void markDay(Database& db, int day)
{
    db.exec("DELETE FROM def WHERE name = 'test_day'");
    db.exec("INSERT INTO def (name, value_) VALUES ('test_day', ?)", {QString::number(day)});
}

// Lets the program's events run until the copy under way has been reported.
void waitForCopy(DailyBackup& daily)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !daily.running(); }, 120000)) << "the copy did not end";
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void cutInHalf(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(f.size() / 2));
}

} // namespace

// A copy at the first start of a day, or at the close when the program ran
// into a new day; never a second one the same day. The newest seven stay,
// and each holds the database as it was on its day.
TEST(Backups, OnePerDayAndTheNewestSevenKept)
{
    vxtest::TestFolder folder;
    vxtest::ScriptedMessages boxes;
    SetClock clock;
    Database program; // the program's connection, open meanwhile
    ASSERT_TRUE(program.open(folder.dbPath()));
    DailyBackup daily(folder.dbPath());
    for (int day = 1; day <= 10; ++day) {
        SCOPED_TRACE(day);
        markDay(program, day);
        if (day % 2) {
            // Started this morning: the start copies, a second start and
            // the close do not.
            clock.at = dayAt(day, 9);
            daily.atStart();
            ASSERT_NO_FATAL_FAILURE(waitForCopy(daily));
            clock.at = dayAt(day, 12);
            daily.atStart();
            EXPECT_FALSE(daily.running());
            clock.at = dayAt(day, 18);
            daily.atClose();
        } else {
            // Running since yesterday: the close copies, once.
            clock.at = dayAt(day, 1);
            daily.atClose();
            clock.at = dayAt(day, 2);
            daily.atClose();
        }
        const QList<BackupCopy> copies = daily.backups().list();
        ASSERT_EQ(copies.size(), std::min(day, DatabaseBackups::Kept));
        EXPECT_EQ(copies.first().made, dayAt(day, day % 2 ? 9 : 1));
        EXPECT_EQ(scalarIn(copies.first().path, DayOf), QString::number(day));
    }
    QStringList days;
    for (const BackupCopy& c : daily.backups().list())
        days << QString::number(c.made.date().day()) + ":" + scalarIn(c.path, DayOf);
    EXPECT_EQ(days, QStringList({"10:10", "9:9", "8:8", "7:7", "6:6", "5:5", "4:4"}));
    EXPECT_EQ(filesIn(daily.backups().folder()).size(), DatabaseBackups::Kept); // nothing else is left there
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(folder.scalar("PRAGMA quick_check"), "ok");
}

// The copy is made on a thread of its own: the start goes on while it is
// under way, and the windows' events keep running.
TEST(Backups, TheStartDoesNotWaitForTheCopy)
{
    vxtest::TestFolder folder;
    vxtest::ScriptedMessages boxes;
    SetClock clock;
    clock.at = dayAt(5, 9);
    DailyBackup daily(folder.dbPath());
    QSemaphore copied, release;
    bool onOtherThread = false;
    daily.backups().afterCopy = [&](const QString&) {
        onOtherThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        copied.release();
        release.acquire();
    };
    daily.atStart();
    ASSERT_TRUE(copied.tryAcquire(1, 120000));
    bool served = false;
    QMetaObject::invokeMethod(&daily, [&] { served = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return served; }, 120000));
    EXPECT_TRUE(daily.running());
    EXPECT_TRUE(daily.backups().list().isEmpty()); // not yet a copy before its check
    release.release();
    ASSERT_NO_FATAL_FAILURE(waitForCopy(daily));
    EXPECT_TRUE(onOtherThread);
    EXPECT_EQ(daily.backups().list().size(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A copy whose check fails, one cut short, and what a process stopped in
// the middle of a copy left: none is ever listed or offered, and the next
// copy clears them away.
TEST(Backups, ACutCopyIsNeverKept)
{
    struct Case {
        const char* what;
        void (*spoil)(const QString& temp);
    } cases[] = {
        {"a page of the copy does not read", spoilMiddlePage},
        {"the copy cut short", cutInHalf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        DatabaseBackups backups(folder.dbPath());
        ASSERT_EQ(backups.make(dayAt(1, 9)), "");
        const QList<BackupCopy> before = backups.list();
        ASSERT_EQ(before.size(), 1);
        backups.afterCopy = c.spoil;
        bool databaseDamaged = true;
        const QString error = backups.make(dayAt(2, 9), nullptr, &databaseDamaged);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(databaseDamaged); // only the copy went wrong
        EXPECT_EQ(filesIn(backups.folder()), QStringList({QFileInfo(before.first().path).fileName()}));
        ASSERT_TRUE(backups.newestSound());
        EXPECT_EQ(backups.newestSound()->path, before.first().path);
    }

    // A process stopped while copying leaves the copy under its temporary
    // name, with or without SQLite's files beside it.
    vxtest::TestFolder folder;
    DatabaseBackups backups(folder.dbPath());
    ASSERT_EQ(backups.make(dayAt(1, 9)), "");
    const QString first = backups.list().first().path;
    const QString stopped = backups.folder() + "data-20260302-090000.vdb.tmp";
    ASSERT_TRUE(QFile::copy(first, stopped));
    ASSERT_NO_FATAL_FAILURE(cutInHalf(stopped));
    folder.writeFile("db/backups/data-20260302-090000.vdb.tmp-journal", "journal");
    // Whole but never checked and renamed: still no copy.
    ASSERT_TRUE(QFile::copy(first, backups.folder() + "data-20260303-090000.vdb.tmp"));
    ASSERT_EQ(backups.list().size(), 1);
    EXPECT_EQ(backups.list().first().path, first);
    EXPECT_EQ(backups.newestSound()->path, first);
    ASSERT_EQ(backups.make(dayAt(4, 9)), "");
    EXPECT_EQ(filesIn(backups.folder()), QStringList({"data-20260301-090000.vdb", "data-20260304-090000.vdb"}));
}

// Only a file named as a copy is one: the database's name, "-", the day and
// time it was made (eight digits, "-", six digits) and the database's
// extension, nothing before or after; a copy cut short is the same name with
// ".tmp" and whatever SQLite put after it, and only that is cleared away.
TEST(Backups, OnlyFilesNamedAsCopiesAreCopies)
{
    const struct Case {
        const char* name;
        bool copy;
        bool cut;
    } cases[] = {
        {"data-20260305-101112.vdb", true, false},
        {"data-20260305-101112.vdb.tmp", false, true},
        {"data-20260305-101112.vdb.tmp-journal", false, true},
        {"data-20260305-101112.vdb.tmpx", false, true},
        {"data-20260305-101112.vdbx", false, false},
        {"data-20260305-101112.vd", false, false},
        {"data-20260305-101112", false, false},
        {"data-2026030-101112.vdb", false, false},
        {"data-202603051-01112.vdb", false, false},
        {"data-20260305_101112.vdb", false, false},
        {"data-2026030a-101112.vdb", false, false},
        {"data-20260305-101112.VDB", false, false},
        {"DATA-20260305-101112.vdb", false, false},
        {"xdata-20260305-101112.vdb", false, false},
        {"data-20261305-101112.vdb", false, false}, // no 13th month
        {"data-20260305-101112.vdb.bak.tmp", false, false},
    };
    vxtest::TestFolder folder;
    DatabaseBackups backups(folder.dbPath());
    for (const Case& c : cases)
        folder.writeFile(QStringLiteral("db/backups/") + QLatin1String(c.name), "x");
    QStringList copies;
    for (const BackupCopy& copy : backups.list())
        copies << QFileInfo(copy.path).fileName();
    EXPECT_EQ(copies, QStringList{"data-20260305-101112.vdb"});
    // A new copy clears the ones cut short, and only those.
    ASSERT_EQ(backups.make(dayAt(6, 9)), "");
    const QStringList left = filesIn(backups.folder());
    for (const Case& c : cases)
        EXPECT_EQ(left.contains(QLatin1String(c.name)), !c.cut) << c.name;
}

// A folder the copy cannot be written to: each failure is written to the
// log, the user is told once, and the program goes on. A copy that succeeds
// again ends it: the next failure is told again.
TEST(Backups, AFolderThatCannotBeWrittenIsLoggedAndToldOnce)
{
    struct Case {
        const char* what;
        const char* readOnly; // made read-only, relative to the program folder
    } cases[] = {
        {"the backups folder", "db/backups"},
        {"the database folder, without a backups folder", "db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        const QString told = BackupFailedText(folder.file("db/backups/"));
        vxtest::ScriptedMessages boxes;
        SetClock clock;
        if (QByteArray(c.readOnly) == "db/backups")
            QDir().mkpath(folder.file(c.readOnly));
        int logged = 0;
        const auto logEntries = [&] { return QString::fromUtf8(folder.readFile("sq_log.txt")).count("backup copy not made"); };
        {
            vxtest::ReadOnlyFolder readOnly(folder.file(c.readOnly));
            if (!readOnly.made())
                GTEST_SKIP() << "no folder can be made read-only here";
            for (int start = 1; start <= 3; ++start) {
                SCOPED_TRACE(start);
                clock.at = dayAt(start, 9);
                DailyBackup daily(folder.dbPath());
                daily.atStart();
                ASSERT_NO_FATAL_FAILURE(waitForCopy(daily));
                clock.at = dayAt(start, 18);
                daily.atClose();
                logged += 2;
                EXPECT_EQ(logEntries(), logged);
                EXPECT_EQ(boxes.texts(), QStringList({told}));
            }
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown.first().type, ftWarning);
        }
        // Writable again: the copy is made, and a later failure is news.
        clock.at = dayAt(4, 9);
        {
            DailyBackup daily(folder.dbPath());
            daily.atStart();
            ASSERT_NO_FATAL_FAILURE(waitForCopy(daily));
        }
        EXPECT_EQ(DatabaseBackups(folder.dbPath()).list().size(), 1);
        EXPECT_EQ(logEntries(), logged);
        EXPECT_EQ(boxes.shown.size(), 1);
        {
            vxtest::ReadOnlyFolder readOnly(folder.file("db/backups"));
            clock.at = dayAt(5, 9);
            DailyBackup daily(folder.dbPath());
            daily.atStart();
            ASSERT_NO_FATAL_FAILURE(waitForCopy(daily));
        }
        EXPECT_EQ(boxes.texts(), QStringList({told, told}));
    }
}

// A restore: the damaged file and its journals are kept beside it under a
// new name (an empty journal, which holds nothing, is removed), the copy
// takes its place whole, for its owner alone as the seeded database is (it
// holds the users' passwords), and no log of the damaged file is left to be
// played into the copy. A second restore the same second keeps the first
// damaged file too.
TEST(Backups, ARestoreKeepsTheDamagedFileAndItsJournals)
{
    struct Case {
        const char* what;
        QList<std::pair<const char*, QByteArray>> beside; // files beside the damaged one
        QStringList keptBeside; // suffixes kept with it
    };
    const QList<Case> cases = {
        {"a log with changes and its index", {{"-wal", "a log of the damaged file"}, {"-shm", "its index"}}, {"-wal"}},
        {"the empty log and the index any read of a WAL file leaves", {{"-wal", ""}, {"-shm", "its index"}}, {}},
        {"a journal of a write cut short", {{"-journal", "a journal of the damaged file"}}, {"-journal"}},
        {"an empty journal", {{"-journal", ""}}, {}},
        {"the incoming file of a restore cut short, readable by all", {{".restoring", "half a copy"}}, {}},
    };
    // Files are made readable by all unless asked otherwise.
    struct Umask {
        mode_t before = ::umask(022);
        ~Umask() { ::umask(before); }
    } readableByAll;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        {
            Database program;
            ASSERT_TRUE(program.open(folder.dbPath()));
            markDay(program, 1);
        }
        DatabaseBackups backups(folder.dbPath());
        ASSERT_EQ(backups.make(dayAt(1, 9)), "");
        ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(folder.dbPath()));
        const QByteArray damaged = folder.readFile("db/data.vdb");
        for (const auto& [suffix, bytes] : c.beside) {
            folder.writeFile(QStringLiteral("db/data.vdb") + suffix, bytes);
            ASSERT_EQ(::chmod(QFile::encodeName(folder.dbPath() + suffix).constData(), 0644), 0);
        }

        QString kept, error;
        ASSERT_TRUE(backups.restore(backups.list().first(), dayAt(2, 10), &kept, &error)) << error.toStdString();
        const QString keptName = "data.vdb.damaged-20260302-100000";
        EXPECT_EQ(kept, folder.file("db/" + keptName));
        EXPECT_EQ(folder.readFile("db/" + keptName), damaged);
        QStringList expected = {"data.vdb", keptName};
        for (const auto& [suffix, bytes] : c.beside) {
            if (c.keptBeside.contains(suffix)) {
                EXPECT_EQ(folder.readFile("db/" + keptName + suffix), bytes) << suffix;
                expected << keptName + suffix;
            }
        }
        expected.sort();
        EXPECT_EQ(filesIn(folder.file("db")), expected);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.dbPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(folder.scalar("PRAGMA quick_check"), "ok");
        EXPECT_EQ(folder.scalar(DayOf), "1");

        ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(folder.dbPath()));
        ASSERT_TRUE(backups.restore(backups.list().first(), dayAt(2, 10), &kept, &error)) << error.toStdString();
        EXPECT_EQ(kept, folder.file("db/" + keptName + "-2"));
        EXPECT_EQ(folder.readFile("db/" + keptName), damaged);
    }
}

// A database in WAL mode whose last changes are still in its log: the copy
// holds them, and is one file that reads whole without a log beside it.
TEST(Backups, ACopyOfADatabaseInWalModeHoldsWhatIsInItsLog)
{
    vxtest::TestFolder folder;
    Database program;
    ASSERT_TRUE(program.open(folder.dbPath()));
    program.exec("PRAGMA journal_mode = WAL");
    program.exec("PRAGMA wal_autocheckpoint = 0");
    markDay(program, 7);
    ASSERT_TRUE(QFileInfo(folder.dbPath() + "-wal").size() > 0);
    DatabaseBackups backups(folder.dbPath());
    ASSERT_EQ(backups.make(dayAt(7, 9)), "");
    const QString copy = backups.list().value(0).path;
    EXPECT_EQ(filesIn(backups.folder()), QStringList({QFileInfo(copy).fileName()}));
    EXPECT_EQ(scalarIn(copy, DayOf), "7");
    EXPECT_EQ(scalarIn(copy, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(filesIn(backups.folder()), QStringList({QFileInfo(copy).fileName()}));
    // It holds the users' passwords: its owner's alone, as the database is.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The clock once ran ahead: copies named for days after today. Each new
// copy stays, the copies are ordered by when they were written, those named
// ahead count as the oldest (offered last, removed first), and the user is
// told once.
TEST(Backups, CopiesNamedForDaysAheadNeitherHideNorOutrankNewCopies)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    vxtest::ScriptedMessages boxes;
    SetClock clock;
    DatabaseBackups backups(folder.dbPath());
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    for (int day = 20; day < 20 + DatabaseBackups::Kept; ++day) {
        ASSERT_NO_FATAL_FAILURE(markDay(db, day));
        clock.at = dayAt(day, 9);
        ASSERT_EQ(backups.make(clock.at), "");
    }
    EXPECT_TRUE(backups.ahead().isEmpty());
    // The clock is put right.
    for (int day = 5; day <= 6; ++day) {
        SCOPED_TRACE(day);
        ASSERT_NO_FATAL_FAILURE(markDay(db, day));
        clock.at = dayAt(day, 18);
        DailyBackup daily(folder.dbPath());
        daily.atClose();
        const QList<BackupCopy> copies = backups.list();
        ASSERT_EQ(copies.size(), DatabaseBackups::Kept);
        EXPECT_EQ(copies.first().made, dayAt(day, 18));
        EXPECT_FALSE(copies.first().ahead);
        EXPECT_EQ(backups.ahead().size(), DatabaseBackups::Kept - (day - 4));
        ASSERT_TRUE(backups.newestSound());
        EXPECT_EQ(scalarIn(backups.newestSound()->path, DayOf), QString::number(day));
    }
    QStringList kept;
    for (const BackupCopy& c : backups.list())
        kept << c.made.toString("dd");
    EXPECT_EQ(kept, QStringList({"06", "05", "26", "25", "24", "23", "22"}));
    // Told at the first copy after the clock was put right (the oldest of
    // them had then made room for it), and not again.
    ASSERT_EQ(boxes.shown.size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(boxes.shown.first().type, ftWarning);
    EXPECT_EQ(boxes.shown.first().text.toStdString(),
        QStringLiteral("В папке %1 есть резервные копии, помеченные более поздней датой, чем сегодня: "
                       "data-20260326-090000.vdb, data-20260325-090000.vdb, data-20260324-090000.vdb, "
                       "data-20260323-090000.vdb, data-20260322-090000.vdb, data-20260321-090000.vdb.\r\n"
                       "Вероятно, часы компьютера тогда спешили. Эти копии считаются самыми старыми: "
                       "они не предлагаются первыми для восстановления и удаляются первыми. "
                       "Проверьте дату и время компьютера.")
            .arg(QDir::toNativeSeparators(backups.folder())).toStdString());
}

// The day's copy of a database that does not read whole: the message says
// the database is damaged (not the disk or the folder), and the next start
// reads it whole. At the start it asks to close the program and start it
// again; at the close, which is under way, it says what the next start does.
// Told once: the close after a start that met the damage tries no copy.
TEST(Backups, TheCopyOfADamagedDatabaseSaysTheDatabaseIsDamaged)
{
    const struct {
        const char* what;
        bool atStart;
        const char* next;
    } cases[] = {
        {"at the start", true,
            "Закройте программу и запустите ее снова: при запуске она проверит файл "
            "и предложит восстановить его из резервной копии."},
        {"at the close", false,
            "При следующем запуске программа проверит файл и предложит восстановить его из резервной копии."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        vxtest::ScriptedMessages boxes;
        SetClock clock;
        clock.at = dayAt(3, 18);
        ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(folder.dbPath()));
        NoteCleanClose(folder.dbPath());
        {
            DailyBackup daily(folder.dbPath());
            if (c.atStart) {
                daily.atStart();
                ASSERT_NO_FATAL_FAILURE(waitForCopy(daily));
            }
            daily.atClose();
        }
        EXPECT_EQ(boxes.texts(),
            QStringList({QStringLiteral("Не удалось сделать резервную копию: база данных %1 повреждена, часть ее не читается.\r\n")
                    .arg(QDir::toNativeSeparators(folder.dbPath()))
                + QString::fromUtf8(c.next)}));
        EXPECT_TRUE(DamageNoted(folder.dbPath()));
        EXPECT_FALSE(folder.exists("db/data.vdb.closed"));
        EXPECT_TRUE(DatabaseBackups(folder.dbPath()).list().isEmpty());
        EXPECT_EQ(CheckDatabaseFile(folder.dbPath(), 2000).state, DbFileState::Damaged);
    }
}
