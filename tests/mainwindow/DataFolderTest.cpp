// An installed program folder: the start, the logs, the photo copies and the
// plug-in log all use the user's own data folder; the program folder is
// only read.
#include "adforms/common/PhotoList.h"
#include "exchange/UnitServerAnswerParser.h"
#include "exchange/UnitTransmit.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "platform/Paths.h"
#include "sections/DM.h"
#include "support/EnvValue.h"
#include "support/OwnerRightsOnly.h"
#include "support/QtPrinters.h"
#include "support/StoppedWrites.h"
#include "support/Pictures.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include "ProgramStart.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using namespace vx;

namespace {

// Every file and folder under a folder with a hash of its content, one a line.
std::string contents(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        const QByteArray bytes = QFileInfo(path).isDir() ? QByteArray("folder") : f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        files << path.mid(root.size()) + ' ' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    }
    files.sort();
    return files.join('\n').toStdString();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DataFolder, AnInstalledProgramWritesOnlyInTheUsersFolder)
{
    vxtest::TestFolder program;
    program.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    program.writeFile(QLatin1String(InstalledMark), "");
    // Logs a portable run left in the program folder are not the user's: they stay.
    program.writeFile("xml_log.txt", "portable");
    QTemporaryDir home;
    const vxtest::EnvValue xdg("XDG_DATA_HOME", home.filePath("xdg"));
    const QString data = home.filePath("xdg/vxoffline/");
    // The user's own plug-in folder, with a library that is none: refused, in the user's log.
    QDir().mkpath(data + "Plug-ins");
    {
        QFile junk(data + "Plug-ins/junk.vxp");
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
    }
    // The traffic logs of the user's last run go.
    {
        QFile old(data + "send_log.txt");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const auto before = contents(program.path());

    vxtest::ScriptedMessages boxes;
    setModalRunner([](QWidget*) { return 2; });
    ClearCurrentUser();
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        EXPECT_EQ(CurUserLogin, "1");
        EXPECT_FALSE(QFileInfo::exists(data + "send_log.txt"));
        // The database and settings are the user's copies.
        EXPECT_TRUE(readAll(data + "VxOffline.ini").contains("DISPATHER_PATH="));
        EXPECT_EQ(SettingsFilePath(), data + "VxOffline.ini");

        EXPECT_EQ(TFrmMain::PluginFolders(), QStringList({program.path() + "Plug-ins/", data + "Plug-ins/"}));
        EXPECT_TRUE(readAll(data + "plugin_log.txt").contains(QFile::encodeName(data + "Plug-ins/junk.vxp")));

        WriteToLogSQ(QStringLiteral("probe"));
        EXPECT_TRUE(readAll(data + "sq_log.txt").contains("probe"));
        AppendExchangeLog(QStringLiteral("xml_log.txt"), "answer");
        EXPECT_TRUE(readAll(data + "xml_log.txt").contains("answer"));
        EXPECT_TRUE(HandbookTracePath().startsWith(data));

        const QString picture = vxtest::writeJpeg(home.filePath("picture.jpg"), 40, 30);
        const QString copy = CopyPhoto(picture, 0);
        EXPECT_TRUE(copy.startsWith(data + "photo/auto/")) << copy.toStdString();
        EXPECT_TRUE(QFileInfo::exists(copy));
        w->close();
    }
    setModalRunner(nullptr);
    ClearCurrentUser();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("|").toStdString();
    EXPECT_EQ(contents(program.path()), before);
    // Nobody logged in on the shipped database (read last: a read of a file
    // in write-ahead-log mode makes its log and index beside it).
    EXPECT_EQ(program.scalar("select count(*) from users"), "0");
}

namespace {

void setMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

const char* Towns = "select group_concat(name, '|') from s_town";

} // namespace

// A portable program folder the user may not write: the program works on a
// copy of its database in the user's own folder, made through SQLite with
// the changes still in its log, and says so (the first time, with no start
// before it to speak of); when the folder may be written again, it says that
// it is back on the folder's own database and where the other one is. A
// start on the same database as the last says nothing.
TEST(DataFolder, APortableProgramIsNeverSwitchedBetweenDatabasesWithoutAWord)
{
    vxtest::TestFolder source;
    vxtest::TestFolder program;
    ASSERT_NO_FATAL_FAILURE(vxtest::leaveLogToApply(source, program));
    program.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    const QString towns = source.scalar(Towns);
    ASSERT_TRUE(towns.startsWith("x"));
    QTemporaryDir home;
    const vxtest::EnvValue xdg("XDG_DATA_HOME", home.filePath("xdg"));
    const QString copy = home.filePath("xdg/vxoffline/db/data.vdb");
    const QString own = program.dbPath();

    struct Start {
        const char* what;
        bool writable; // the program folder
        QStringList told;
        bool lastStart; // what is told speaks of the last start
    } starts[] = {
        {"the folder cannot be written", false, {OtherDatabaseText(copy, {own, false}, program.path(), true)}, false},
        {"again so", false, {}, false},
        {"the folder can be written again", true, {OtherDatabaseText(own, {copy, true}, program.path(), false)}, true},
        {"again so", true, {}, false},
        {"the folder cannot be written once more", false, {OtherDatabaseText(copy, {own, true}, program.path(), true)},
            true},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        ASSERT_NO_FATAL_FAILURE(setMode(program.path(), s.writable ? 0755 : 0555));
        vxtest::ScriptedMessages boxes;
        setModalRunner([](QWidget*) { return 2; });
        ClearCurrentUser();
        {
            const vxtest::OwnerRightsOnly asAnyUser;
            ProgramEntry entry;
            TFrmMain* w = vxtest::startAndActivate(entry);
            ASSERT_TRUE(w);
            EXPECT_EQ(DtModMain()->DB1.fileName(), s.writable ? own : copy);
            w->close();
        }
        setModalRunner(nullptr);
        ClearCurrentUser();
        EXPECT_EQ(boxes.texts(), s.told) << boxes.texts().join("|").toStdString();
        EXPECT_EQ(boxes.texts().join("|").contains("При прошлом запуске"), s.lastStart);
        for (const auto& b : boxes.shown)
            EXPECT_EQ(b.type, ftWarning);
        ASSERT_NO_FATAL_FAILURE(setMode(program.path(), 0755));
    }
    // The copy holds what was committed into the log beside the original.
    EXPECT_EQ(vxtest::TestFolder(home.filePath("xdg/vxoffline")).scalar(Towns), towns);
    EXPECT_EQ(program.scalar(Towns), towns);
}

// A database file the user may not read, in a program folder the user may
// or may not write: the same true message, naming that file.
TEST(DataFolder, AnUnreadableDatabaseGetsTheNoAccessTextWhereverItsFolder)
{
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "a folder the user may write" : "a folder the user may not write");
        vxtest::TestFolder program;
        program.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        QTemporaryDir home;
        const vxtest::EnvValue xdg("XDG_DATA_HOME", home.filePath("xdg"));
        ASSERT_NO_FATAL_FAILURE(setMode(program.dbPath(), 0200));
        ASSERT_NO_FATAL_FAILURE(setMode(program.path(), writable ? 0755 : 0555));
        vxtest::ScriptedMessages boxes;
        setModalRunner([](QWidget*) { return 2; });
        {
            const vxtest::OwnerRightsOnly asAnyUser;
            ProgramEntry entry;
            EXPECT_EQ(entry.start(), ProgramEntry::Stage::DatabaseUnusable);
        }
        setModalRunner(nullptr);
        ASSERT_NO_FATAL_FAILURE(setMode(program.path(), 0755));
        ASSERT_NO_FATAL_FAILURE(setMode(program.dbPath(), 0644));
        EXPECT_EQ(boxes.texts(),
            QStringList({QStringLiteral("Нет доступа к базе данных %1: нет прав на чтение файла или его папки.\r\n"
                                        "Разрешите доступ и запустите Vx Offline снова. Программа будет закрыта")
                             .arg(QDir::toNativeSeparators(program.dbPath()))}));
        ClearCurrentUser();
    }
}
