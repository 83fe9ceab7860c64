// The real program, started as a user starts it, ended by SIGTERM: it must
// close through its normal path and store its state.
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

bool waitFor(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms; waited += 100) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    return done();
}

// The program folder is the executable's folder: runs a copy inside the test folder.
void startProgram(const vxtest::TestFolder& folder, QProcess& p)
{
    const QString exe = folder.file("VxOffline");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VX_PROGRAM), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(exe, {});
}

} // namespace

TEST(ProgramRun, TerminationClosesThroughTheNormalPath)
{
    struct Case {
        int signal;
        int count; // a second signal while the first is handled changes nothing
    };
    for (const Case c : {Case{SIGTERM, 1}, Case{SIGINT, 1}, Case{SIGTERM, 2}}) {
        const int signal = c.signal;
        SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM x" : "SIGINT x") + std::to_string(c.count));
        vxtest::TestFolder folder;
        folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        folder.sql("DELETE FROM def WHERE name = 'active_vol'");
        QProcess p;
        ASSERT_NO_FATAL_FAILURE(startProgram(folder, p));
        ASSERT_TRUE(p.waitForStarted(10000));
        // The first start logs user "1" in.
        EXPECT_TRUE(waitFor([&] { return folder.scalar("select login from users") == "1"; }, 60000));
        QThread::msleep(500);
        for (int i = 0; i < c.count; ++i)
            ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_EQ(folder.scalar("select value_ from def where name = 'active_vol'"), "0");
        EXPECT_TRUE(folder.readFile("VxOffline.ini").contains("DISPATHER_PATH="));
    }
}

TEST(ProgramRun, MissingSkinEndsAtOnceWithTheReasonOnStandardError)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n[Path]\nSkin=Skins\\none\\skin.ini\n");
    const QByteArray database = folder.readFile("db/data.vdb");
    QProcess p;
    ASSERT_NO_FATAL_FAILURE(startProgram(folder, p));
    ASSERT_TRUE(p.waitForFinished(60000)); // no window waits for anyone
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("Skins/none/skin.ini"));
    EXPECT_EQ(folder.readFile("db/data.vdb"), database);
}

// "--version" and "--help" answer on the terminal with no display at all
// (no platform could be opened for a window) and end; nothing is written.
TEST(ProgramRun, VersionAndHelpAnswerWithoutADisplay)
{
    struct Case {
        const char* argument;
        const char* answer; // a part of standard output
    };
    for (const Case c : {Case{"--version", "Vx Offline 3.2.8\n"}, Case{"--help", "--version"}, Case{"-h", "--help"}}) {
        SCOPED_TRACE(c.argument);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("xdg"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VX_PROGRAM), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.answer))) << out.toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}
