#include "mainwindow/FormMain.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "platform/Clock.h"
#include "sections/Backups.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DbCheck.h"
#include "sections/DM.h"
#include "sections/SectionModel.h"
#include "support/BackupHelpers.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include "ProgramStart.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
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

namespace {

constexpr int CarAds = 60;

// A run of the program started at the hour the clock is set to, its boxes
// kept, no modal window waiting; no user chosen before it nor after it.
struct RunAt {
    explicit RunAt(const QDateTime& at)
    {
        clock.at = at;
        main = vxtest::startAndActivate(entry);
    }
    struct NoUser {
        NoUser() { ClearCurrentUser(); }
        ~NoUser() { ClearCurrentUser(); }
    };
    SetClock clock;
    NoModalWindows modal;
    vxtest::ScriptedMessages boxes;
    NoUser noUser;
    ProgramEntry entry;
    TFrmMain* main = nullptr;
};

// The last leaf of a table (the page of its highest row ids): the right-most
// child of every interior page from the root down.
qint64 lastLeafOf(const vxtest::TestFolder& folder, const QString& table)
{
    const qint64 pageSize = folder.scalar("PRAGMA page_size").toLongLong();
    qint64 page = folder.scalar(QString("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table)).toLongLong();
    QFile f(folder.dbPath());
    if (page < 2 || !f.open(QIODevice::ReadOnly))
        return 0;
    for (;;) {
        if (!f.seek((page - 1) * pageSize))
            return 0;
        const QByteArray header = f.read(12);
        if (header.size() < 12)
            return 0;
        if (header.at(0) != 0x05) // no interior page of a table
            return page;
        page = qFromBigEndian<quint32>(header.constData() + 8);
    }
}

// The car ads a plain walk through their table in the order of their ids
// reads before the damage stops it.
int adsReadBeforeTheDamage(const QString& path)
{
    sqlite3* db = nullptr;
    int read = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id, note FROM autobase ORDER BY id", -1, &st, nullptr) == SQLITE_OK) {
            read = 0;
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                ++read;
            if ((rc & 0xff) != SQLITE_CORRUPT)
                read = -1; // the walk met no damage
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return read;
}

// A database with the car ads of the user, and a table of padBytes the
// program never reads; a run on day 1, the day's copy made before it, ends
// cleanly; then the last page of `spoilt` goes bad on the disk, unseen by
// the short look of the next start.
void cleanlyClosedThenSpoilt(const vxtest::TestFolder& folder, qint64 padBytes, const QString& spoilt)
{
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    QString ads;
    for (int id = 1; id <= CarAds; ++id)
        ads += QString("%1(%2, 'D1U1', 'add', '0', '0', '%3')")
                   .arg(id > 1 ? ", " : "")
                   .arg(id)
                   .arg(QString(400, QChar('a' + id % 26)));
    folder.sql("UPDATE def SET value_ = '0' WHERE name = 'active_vol';"
               "INSERT INTO users (id, login, pass, disk_ident, user_ident) VALUES (1, '1', '', 'D1', 'U1');"
               "INSERT INTO autobase (id, id_user, local_param, local_value, saled, note) VALUES "
        + ads + ";CREATE TABLE pad (x BLOB);" + QString("INSERT INTO pad VALUES (zeroblob(%1));").arg(padBytes));
    ASSERT_EQ(DatabaseBackups(folder.dbPath()).make(dayAt(1, 9)), "");
    {
        RunAt run(dayAt(1, 10));
        ASSERT_TRUE(run.main);
        run.main->close();
    }
    ASSERT_TRUE(folder.exists("db/data.vdb.closed"));
    const qint64 page = lastLeafOf(folder, spoilt);
    ASSERT_GT(page, 1);
    const qint64 pageSize = folder.scalar("PRAGMA page_size").toLongLong();
    ASSERT_NO_FATAL_FAILURE(spoilPageKeepingTimes(folder.dbPath(), page, pageSize));
    NoteCleanClose(folder.dbPath());
    ASSERT_EQ(CheckDatabaseFile(folder.dbPath(), 2000).state, DbFileState::Sound);
}

} // namespace

// The last page of the car ads went bad after a clean close: the section
// shows the ads read before it, and its count says that the section was not
// read whole. So on the program's own connection, and where a file big
// enough has the sections read at once on connections of their own.
TEST(BackupStart, ASectionMetWithDamageShowsTheAdsThatRead)
{
    const struct {
        const char* what;
        qint64 padBytes;
    } cases[] = {
        {"one connection", 0},
        {"several at once", SectionsAtOnceFromBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        ASSERT_NO_FATAL_FAILURE(cleanlyClosedThenSpoilt(folder, c.padBytes, "autobase"));
        const int read = adsReadBeforeTheDamage(folder.dbPath());
        ASSERT_GT(read, 0);
        ASSERT_LT(read, CarAds);
        RunAt run(dayAt(1, 11));
        ASSERT_TRUE(run.main);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.boxes.shown.isEmpty(); }, 120000));
        EXPECT_EQ(run.boxes.texts(), QStringList({DamageMetText(folder.dbPath())}));
        ASSERT_EQ(CurrentSection, 0);
        TSectionGrid* grid = run.main->SectionGrids[0];
        QStringList ids, expected;
        for (int r = 0; r < grid->rowCount(); ++r)
            ids << grid->text(r, IdCols[0]);
        for (int id = 1; id <= read; ++id)
            expected << QString::number(id);
        EXPECT_EQ(ids.join(",").toStdString(), expected.join(",").toStdString());
        QString count = CountLabelText(read);
        count.insert(count.size() - 1, ", раздел прочитан не полностью");
        EXPECT_EQ(run.main->Sections[0].countLabel->text().toStdString(), count.toStdString());
        run.main->close();
    }
}

// A run of a damaged database tells it once: the watch over the program's
// database tells the damage that a section's load or the day's copy at the
// start meets first (the copy reads the database itself), and the close,
// which tries no copy of a database this run found damaged, says nothing
// more. Damage first met by the close's copy is told by the close, without
// asking to close the program, which is closing.
TEST(BackupStart, ARunTellsADamagedDatabaseOnce)
{
    const QString closeText = QStringLiteral(
        "Не удалось сделать резервную копию: база данных %1 повреждена, часть ее не читается.\r\n"
        "При следующем запуске программа проверит файл и предложит восстановить его из резервной копии.");
    const struct {
        const char* what;
        const char* spoilt;
        QDateTime start, close;
        QString told;
    } cases[] = {
        {"a section and the start's copy", "autobase", dayAt(2, 10), dayAt(2, 11), DamageMetText("%1")},
        {"the start's copy", "pad", dayAt(2, 10), dayAt(2, 11), DamageMetText("%1")},
        {"the close's copy", "pad", dayAt(1, 11), dayAt(2, 1), closeText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::TestFolder folder;
        ASSERT_NO_FATAL_FAILURE(cleanlyClosedThenSpoilt(folder, 20000, c.spoilt));
        RunAt run(c.start);
        TFrmMain* w = run.main;
        ASSERT_TRUE(w);
        ASSERT_TRUE(run.entry.dailyBackup());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.entry.dailyBackup()->running(); }, 120000));
        QCoreApplication::processEvents();
        run.clock.at = c.close;
        // "Файл → Выход" ends the loop, and the close follows.
        QTimer::singleShot(0, w, [w] { w->N20->trigger(); });
        EXPECT_EQ(run.entry.exec(), 0);
        EXPECT_EQ(run.boxes.texts().join("|").toStdString(),
            c.told.arg(QDir::toNativeSeparators(folder.dbPath())).toStdString());
        if (!run.boxes.shown.isEmpty()) {
            EXPECT_EQ(run.boxes.shown.first().type, ftError);
        }
        EXPECT_TRUE(DamageNoted(folder.dbPath()));
    }
}
