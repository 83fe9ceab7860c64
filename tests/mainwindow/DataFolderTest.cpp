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
#include "support/EnvValue.h"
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
