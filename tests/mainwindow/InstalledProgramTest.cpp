// The program as `cmake --install` puts it under a prefix, started from the
// link on PATH by users with their own home folders: everything it writes
// goes to the user's own data folder, never under the prefix.
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Every file, folder and link under a folder, with what a write would change; one a line.
std::string snapshot(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        files << QStringLiteral("%1 mode %2 size %3 changed %4.%5")
                     .arg(path.mid(root.size()))
                     .arg(st.st_mode, 0, 8)
                     .arg(qlonglong(st.st_size))
                     .arg(qlonglong(st.st_mtim.tv_sec))
                     .arg(qlonglong(st.st_mtim.tv_nsec));
    }
    files.sort();
    return files.join('\n').toStdString();
}

QString scalar(const QString& database, const QString& query)
{
    sqlite3* db = nullptr;
    QString value;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

void exec(const QString& database, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A user of the machine: a home folder, its data folder and its runtime folder.
struct User {
    explicit User(const QString& home)
        : home(home)
    {
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString data() const { return home + "/xdg/vxoffline/"; }
    QString runtime() const { return home + "/run"; }
    QProcessEnvironment environment(const QString& ready) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/xdg");
        env.insert("XDG_RUNTIME_DIR", runtime());
        // The single-instance socket lies in the temporary folder, which the
        // users of a machine share; other tests' programs run meanwhile.
        env.insert("TMPDIR", runtime());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VX_TEST_READY_FILE", ready);
        return env;
    }
    QString home;
};

// The program's start until its loop runs (its database watcher, the probe,
// writes the file then): the car ads it read on its connection ("ads N") and
// the data folder it handed its plug-ins ("data F").
class Started {
public:
    Started(const QString& program, const User& user, const QString& ready)
        : m_ready(ready)
    {
        QFile::remove(ready);
        m_process.setProcessEnvironment(user.environment(ready));
        m_process.start(program, {});
    }
    // Empty when the program ended or never got so far.
    QString waitTold()
    {
        const auto begun = std::chrono::steady_clock::now();
        while (!QFileInfo::exists(m_ready) && m_process.state() != QProcess::NotRunning
            && std::chrono::steady_clock::now() - begun < std::chrono::minutes(5))
            m_process.waitForFinished(50); // returns at once when the program ends
        return QString::fromUtf8(readAll(m_ready));
    }
    // Closes the program the way the session does; its exit status.
    int close()
    {
        if (m_process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(120000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString said() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    QProcess& process() { return m_process; }

private:
    QString m_ready;
    QProcess m_process;
};

} // namespace

TEST(InstalledProgram, KeepsEachUsersDataInTheUsersOwnFolderAndWritesNothingUnderThePrefix)
{
    QTemporaryDir root;
    const QString prefix = root.filePath("prefix");
    QProcess install;
    install.start(QStringLiteral(VX_CMAKE_COMMAND), {"--install", QStringLiteral(VX_BUILD_DIR), "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QString program = prefix + "/bin/vxoffline";
    const QString folder = prefix + "/lib/vxoffline";
    ASSERT_TRUE(QFileInfo(program).isSymLink());
    ASSERT_TRUE(QFileInfo::exists(folder + "/db/data.vdb"));
    ASSERT_TRUE(QFileInfo::exists(folder + "/VxOffline.ini"));

    // What the installed program folder holds, read-only as a system folder.
    const vxtest::ReadOnlyFolder locked(folder);
    const auto installed = snapshot(prefix);

    const User first(root.filePath("first"));
    const User second(root.filePath("second"));
    // The probe, a plug-in of the user's own, tells what the program read.
    ASSERT_TRUE(QDir().mkpath(first.data() + "Plug-ins"));
    ASSERT_TRUE(QDir().mkpath(second.data() + "Plug-ins"));
    for (const User* user : {&first, &second})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_PLUGIN_DIR "/ads_probe.vxp"), user->data() + "Plug-ins/ads_probe.vxp"));
    const QString ready = root.filePath("ready");

    // The first start: the shipped empty database and settings are copied
    // into the user's folder, and the user "1" logs in there.
    {
        Started run(program, first, ready);
        EXPECT_EQ(run.waitTold(), "ads 0\ndata " + first.data() + "\n") << run.said().toStdString();
        // A second copy of the same user finds the first and ends.
        Started again(program, first, root.filePath("ready-again"));
        ASSERT_TRUE(again.process().waitForFinished(120000));
        EXPECT_EQ(again.process().exitCode(), 0) << again.said().toStdString();
        EXPECT_FALSE(QFileInfo::exists(root.filePath("ready-again")));
        EXPECT_EQ(run.close(), 0) << run.said().toStdString();
    }
    const QString database = first.data() + "db/data.vdb";
    ASSERT_TRUE(QFileInfo::exists(database));
    EXPECT_EQ(scalar(database, "SELECT login FROM users"), "1");
    EXPECT_TRUE(readAll(first.data() + "VxOffline.ini").contains("DISPATHER_PATH="));
    // The shipped settings came along: one program at a time.
    EXPECT_TRUE(readAll(first.data() + "VxOffline.ini").contains("ALONE_IN_THE_DARK=1"));

    // Ads saved there are read back at the next start.
    ASSERT_NO_FATAL_FAILURE(exec(database,
        "INSERT INTO autobase (id_user, hash, datein, model, saled, local_param, local_value) "
        "SELECT disk_ident || user_ident, 'H' || n, '40000', 'Corolla', '0', 'add', '0' "
        "FROM (SELECT disk_ident, user_ident FROM users ORDER BY id LIMIT 1), (SELECT 1 AS n UNION SELECT 2)"));
    {
        Started run(program, first, ready);
        EXPECT_EQ(run.waitTold(), "ads 2\ndata " + first.data() + "\n") << run.said().toStdString();
        EXPECT_EQ(run.close(), 0) << run.said().toStdString();
    }
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM users"), "1");
    // Another user starts from the empty database of their own.
    {
        Started run(program, second, ready);
        EXPECT_EQ(run.waitTold(), "ads 0\ndata " + second.data() + "\n") << run.said().toStdString();
        EXPECT_EQ(run.close(), 0) << run.said().toStdString();
    }
    EXPECT_EQ(scalar(second.data() + "db/data.vdb", "SELECT login FROM users"), "1");
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM autobase"), "2");

    EXPECT_EQ(snapshot(prefix), installed);
}
