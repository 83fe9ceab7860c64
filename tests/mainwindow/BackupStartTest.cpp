#include "mainwindow/FormMain.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "platform/Clock.h"
#include "sections/Backups.h"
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
            if (others.removeAll("data.vdb-wal") > 0)
                EXPECT_EQ(QFileInfo(folder.dbPath() + "-wal").size(), 0);
            EXPECT_TRUE(others.isEmpty()) << others.join(", ").toStdString();
        }
    }
}

// No copy to offer (none made, or only what a copy cut short left and one
// that does not read): the message says so and the program ends as before.
TEST(BackupStart, WithoutASoundCopyTheStartSaysSoAndEnds)
{
    for (const bool leftovers : {false, true}) {
        SCOPED_TRACE(leftovers);
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        if (leftovers) {
            DatabaseBackups backups(folder.dbPath());
            ASSERT_EQ(backups.make(dayAt(1, 9)), "");
            ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(backups.list().first().path));
            ASSERT_TRUE(QFile::copy(folder.dbPath(), backups.folder() + "data-20260302-090000.vdb.tmp"));
        }
        ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(folder.dbPath()));
        const QByteArray damaged = folder.readFile("db/data.vdb");
        vxtest::ScriptedMessages boxes;
        NoModalWindows modal;
        {
            ProgramEntry entry;
            EXPECT_EQ(entry.start(), ProgramEntry::Stage::DatabaseDamaged);
        }
        EXPECT_EQ(boxes.texts(), QStringList({noCopyText(folder)}));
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
