#include "mainwindow/FormMain.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "platform/Clock.h"
#include "sections/Backups.h"
#include "sections/DbCheck.h"
#include "sections/DM.h"
#include "support/BackupHelpers.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include "ProgramStart.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace vx;

namespace {

using vxtest::SetClock;
using vxtest::spoilMiddlePage;

// No modal window may wait during these tests.
class NoModalWindows {
public:
    NoModalWindows()
    {
        setModalRunner([](QWidget*) { return 2; });
    }
    ~NoModalWindows() { setModalRunner(nullptr); }
};

QDateTime dayAt(int day, int hour) { return QDateTime(QDate(2026, 3, day), QTime(hour, 0)); }

const char* DayOf = "select value_ from def where name = 'test_day'";

void markDay(const vxtest::TestFolder& folder, int day)
{
    folder.sql(QString("DELETE FROM def WHERE name = 'test_day';"
                       "INSERT INTO def (name, value_) VALUES ('test_day', '%1')")
                   .arg(day));
}

QString offerText(const QString& copy, const QString& made)
{
    return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                          "Последняя резервная копия: %1 от %2.\r\n"
                          "Изменения, сделанные после %2, будут потеряны. Поврежденный файл останется в папке базы данных.\r\n"
                          "Восстановить базу данных из этой копии? Иначе программа будет закрыта")
        .arg(QDir::toNativeSeparators(copy), made);
}

QString noCopyText(const vxtest::TestFolder& folder)
{
    return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                          "Резервных копий базы данных в папке %1 нет.\r\n"
                          "Восстановите файл %2 из своей копии. Программа будет закрыта")
        .arg(QDir::toNativeSeparators(folder.file("db/backups/")), QDir::toNativeSeparators(folder.dbPath()));
}

} // namespace

// The start finds the database damaged and offers the newest copy that
// reads whole, with its date and what is lost. "Да": the damaged file is
// kept beside it, the copy takes its place and the program starts on it.
// "Нет": the program ends and the file stays as it was.
TEST(BackupStart, ADamagedDatabaseIsRestoredFromTheNewestSoundCopy)
{
    for (const int answer : {int(mrYes), int(mrNo)}) {
        SCOPED_TRACE(answer);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        DatabaseBackups backups(folder.dbPath());
        for (int day = 1; day <= 3; ++day) {
            ASSERT_NO_FATAL_FAILURE(markDay(folder, day));
            ASSERT_EQ(backups.make(dayAt(day, 9)), "");
        }
        // The newest copy went bad on the disk since; a day's work is lost.
        ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(backups.list().first().path));
        ASSERT_NO_FATAL_FAILURE(markDay(folder, 4));
        ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(folder.dbPath()));
        const QByteArray damaged = folder.readFile("db/data.vdb");
        const QString second = backups.list().at(1).path;

        SetClock clock;
        clock.at = dayAt(5, 10);
        vxtest::ScriptedMessages boxes;
        boxes.answers = {answer};
        NoModalWindows modal;
        ClearCurrentUser();
        {
            ProgramEntry entry;
            if (answer == mrYes) {
                TFrmMain* w = vxtest::startAndActivate(entry);
                ASSERT_TRUE(w);
                EXPECT_TRUE(w->StartUpOk);
                EXPECT_TRUE(w->isVisible());
                w->close();
            } else {
                EXPECT_EQ(entry.start(), ProgramEntry::Stage::DatabaseDamaged);
            }
        }
        ClearCurrentUser();
        ASSERT_GE(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.first().text, offerText(second, "02.03.2026 09:00"));
        EXPECT_EQ(boxes.shown.first().type, ftConfirmation);
        EXPECT_EQ(boxes.shown.first().buttons, TMsgDlgButtons({bYes, bNo}));
        if (answer == mrYes) {
            const QString kept = folder.dbPath() + ".damaged-20260305-100000";
            EXPECT_EQ(boxes.texts().mid(1),
                QStringList({"База данных восстановлена из резервной копии от 02.03.2026 09:00.\r\n"
                             "Поврежденный файл сохранен как "
                    + QDir::toNativeSeparators(kept)}));
            EXPECT_EQ(folder.readFile("db/data.vdb.damaged-20260305-100000"), damaged);
            // The empty log the start's read left went, not along with it.
            EXPECT_FALSE(QFileInfo::exists(kept + "-wal"));
            // The restored file holds the users' passwords: its owner's alone.
            struct stat restored {};
            ASSERT_EQ(::stat(QFile::encodeName(folder.dbPath()).constData(), &restored), 0);
            EXPECT_EQ(restored.st_mode & 07777, 0600u);
            EXPECT_EQ(folder.scalar("PRAGMA quick_check"), "ok");
            EXPECT_EQ(folder.scalar(DayOf), "2");
        } else {
            EXPECT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(folder.readFile("db/data.vdb"), damaged);
            // Beside it, at most the empty log and the index that any read of
            // a file in write-ahead-log mode makes.
            QStringList others = QDir(folder.file("db")).entryList(QDir::Files);
            others.removeAll("data.vdb");
            others.removeAll("data.vdb-shm");
            if (others.removeAll("data.vdb-wal") > 0) {
                EXPECT_EQ(QFileInfo(folder.dbPath() + "-wal").size(), 0);
            }
            EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
        }
    }
}

// No copy to offer: none made, or only copies that do not read (beside
// what a copy cut short left). The message says which, and the program
// ends as before.
TEST(BackupStart, WithoutASoundCopyTheStartSaysSoAndEnds)
{
    struct Case {
        const char* what;
        int spoilt; // copies made, each then spoilt
        QString (*told)(const vxtest::TestFolder&);
    } cases[] = {
        {"no copy", 0, noCopyText},
        {"the only copy spoilt", 1,
            [](const vxtest::TestFolder& folder) {
                return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                                      "Единственная резервная копия %1 тоже повреждена.\r\n"
                                      "Восстановите файл %2 из своей копии. Программа будет закрыта")
                    .arg(QDir::toNativeSeparators(folder.file("db/backups/data-20260301-090000.vdb")),
                        QDir::toNativeSeparators(folder.dbPath()));
            }},
        {"every copy spoilt", 2,
            [](const vxtest::TestFolder& folder) {
                return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                                      "Все резервные копии в папке %1 тоже повреждены.\r\n"
                                      "Восстановите файл %2 из своей копии. Программа будет закрыта")
                    .arg(QDir::toNativeSeparators(folder.file("db/backups/")), QDir::toNativeSeparators(folder.dbPath()));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        if (c.spoilt > 0) {
            DatabaseBackups backups(folder.dbPath());
            for (int day = 1; day <= c.spoilt; ++day)
                ASSERT_EQ(backups.make(dayAt(day, 9)), "");
            for (const BackupCopy& copy : backups.list())
                ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(copy.path));
            ASSERT_TRUE(QFile::copy(folder.dbPath(), backups.folder() + "data-20260305-090000.vdb.tmp"));
        }
        ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(folder.dbPath()));
        const QByteArray damaged = folder.readFile("db/data.vdb");
        vxtest::ScriptedMessages boxes;
        NoModalWindows modal;
        {
            ProgramEntry entry;
            EXPECT_EQ(entry.start(), ProgramEntry::Stage::DatabaseDamaged);
        }
        EXPECT_EQ(boxes.texts(), QStringList({c.told(folder)}));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.first().type, ftError);
        EXPECT_EQ(folder.readFile("db/data.vdb"), damaged);
    }
}

// The program started one day and closed the next: the start made the first
// day's copy, the close makes the second's.
TEST(BackupStart, TheStartAndTheCloseOfTheProgramMakeTheDaysCopies)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    SetClock clock;
    clock.at = dayAt(1, 23);
    vxtest::ScriptedMessages boxes;
    NoModalWindows modal;
    ClearCurrentUser();
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_TRUE(entry.dailyBackup());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !entry.dailyBackup()->running(); }, 120000));
        EXPECT_EQ(DatabaseBackups(folder.dbPath()).list().size(), 1);
        clock.at = dayAt(2, 1);
        // The last window closed ends the loop, as in the program.
        QTimer::singleShot(0, w, [w] { w->close(); });
        EXPECT_EQ(entry.exec(), 0);
    }
    ClearCurrentUser();
    QStringList made;
    for (const BackupCopy& c : DatabaseBackups(folder.dbPath()).list())
        made << c.made.toString("dd.MM HH");
    EXPECT_EQ(made, QStringList({"02.03 01", "01.03 23"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

namespace {

// The page of the table spoilt in place, the file's times then set back as
// they were: as a disk spoils a file, without a write the system would note.
void spoilPageKeepingTimes(const QString& path, qint64 page, qint64 pageSize)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((page - 1) * pageSize));
        ASSERT_EQ(f.write(QByteArray(int(pageSize), '\x5a')), pageSize);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// A page of a section's table went bad on the disk after a clean close: the
// short look at the start does not read it. The section's load meets it and
// says so at once; that run leaves no clean-close note, so the next start
// reads the file whole and offers the copy in its place.
TEST(BackupStart, DamageMetAfterACleanCloseIsToldAndOfferedAtTheNextStart)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    DatabaseBackups backups(folder.dbPath());
    ASSERT_NO_FATAL_FAILURE(markDay(folder, 1));
    ASSERT_EQ(backups.make(dayAt(1, 9)), "");
    ASSERT_NO_FATAL_FAILURE(markDay(folder, 2));
    SetClock clock;
    clock.at = dayAt(1, 10); // the day's copy is there: none is made meanwhile
    NoModalWindows modal;
    ClearCurrentUser();
    {
        // A run that ends cleanly.
        vxtest::ScriptedMessages boxes;
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        w->close();
    }
    ClearCurrentUser();
    ASSERT_TRUE(folder.exists("db/data.vdb.closed"));
    const qint64 pageSize = folder.scalar("PRAGMA page_size").toLongLong();
    const qint64 page = folder.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'autobase'").toLongLong();
    ASSERT_GT(page, 1);
    ASSERT_NO_FATAL_FAILURE(spoilPageKeepingTimes(folder.dbPath(), page, pageSize));
    // What the short look compares is as the close left it but for the
    // change time, which no one can set back: the note is made anew.
    NoteCleanClose(folder.dbPath());
    ASSERT_EQ(CheckDatabaseFile(folder.dbPath(), 2000).state, DbFileState::Sound);

    {
        vxtest::ScriptedMessages boxes;
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.isEmpty(); }, 120000));
        w->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.texts(), QStringList({DamageMetText(folder.dbPath())}));
        EXPECT_EQ(boxes.shown.first().type, ftError);
    }
    ClearCurrentUser();
    EXPECT_FALSE(folder.exists("db/data.vdb.closed"));
    EXPECT_TRUE(folder.exists("db/data.vdb.damage"));

    {
        vxtest::ScriptedMessages boxes;
        boxes.answers = {mrYes};
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_GE(boxes.shown.size(), 2) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.shown.first().text, offerText(backups.list().first().path, "01.03.2026 09:00"));
        EXPECT_TRUE(boxes.shown.at(1).text.startsWith("База данных восстановлена из резервной копии от 01.03.2026 09:00."));
        EXPECT_EQ(boxes.shown.size(), 2) << boxes.texts().join("|").toStdString();
        w->close();
    }
    ClearCurrentUser();
    EXPECT_EQ(folder.scalar("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(folder.scalar(DayOf), "1");
    // Read whole and sound: the next start may take the short look again.
    EXPECT_FALSE(folder.exists("db/data.vdb.damage"));
    EXPECT_TRUE(folder.exists("db/data.vdb.closed"));
}
