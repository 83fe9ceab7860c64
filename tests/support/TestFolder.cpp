/*
 * Sets up a program folder for a test, makes it the program's own through vx::setProgramDir, and
 * gives direct access to its files and database. The settled path in m_path is what file() and
 * dbPath() build on, so the other methods work from it. A database is made once per test program
 * and copied into each folder that wants one. sql() and scalar() open a connection of their own
 * for each call and close it before they return.
 */
#include "support/TestFolder.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vxtest {

void makeDatabase(const QString& path)
{
    // The shipped schema and seed are built into a database once per test
    // program; every folder gets a copy of that file.
    static QTemporaryDir pristineDir;
    // The static runs this once. A failed build is remembered as an empty string, so later calls
    // fail at the assertion below without running the maker again.
    static const QString pristine = [] {
        const QString file = pristineDir.filePath(QStringLiteral("data.vdb"));
        const QString res = QStringLiteral(VX_RESOURCES_DIR);
        const int rc = QProcess::execute(QStringLiteral(VX_MAKEDB),
            {res + "/db/schema.sql", res + "/db/seed.sql", file});
        return rc == 0 && QFileInfo::exists(file) ? file : QString();
    }();
    // A failed assertion leaves this function only; the TestFolder constructor goes on and still
    // sets the program folder.
    ASSERT_FALSE(pristine.isEmpty()) << "making the test database failed";
    // As the maker, never over a database that is there already.
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::copy(pristine, path)) << "copying the test database failed";
}

TestFolder::TestFolder(bool withDatabase)
    : m_dir(std::make_unique<QTemporaryDir>())
    , m_path(m_dir->path() + "/")
{
    QDir d(m_dir->path());
    d.mkpath(QStringLiteral("db"));
    d.mkpath(QStringLiteral("Skins/first"));
    d.mkpath(QStringLiteral("Plug-ins"));
    QFile::copy(QStringLiteral(VX_RESOURCES_DIR) + "/Skins/first/skin.ini", file(QStringLiteral("Skins/first/skin.ini")));
    if (withDatabase)
        makeDatabase(dbPath());
    vx::setProgramDir(path());
}

// m_dir stays null, so nothing is deleted at the end. "/tmp/a" and "/tmp/a/" both become
// "/tmp/a/".
TestFolder::TestFolder(const QString& existing)
    : m_path(QDir(existing).absolutePath() + "/")
{
    vx::setProgramDir(path());
}

TestFolder::~TestFolder()
{
    // Runs before m_dir is destroyed, so the program folder is unset before its files go.
    vx::setProgramDir(QString());
}

QString TestFolder::path() const { return m_path; }
QString TestFolder::file(const QString& relative) const { return path() + relative; }

void TestFolder::writeFile(const QString& relative, const QByteArray& bytes) const
{
    QDir().mkpath(QFileInfo(file(relative)).absolutePath());
    QFile f(file(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray TestFolder::readFile(const QString& relative) const
{
    QFile f(file(relative));
    // A file that can't be opened reads like an empty one; exists() tells them apart.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TestFolder::exists(const QString& relative) const { return QFileInfo::exists(file(relative)); }

void TestFolder::sql(const QString& text) const
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing database fails the test instead of being made empty.
    ASSERT_EQ(sqlite3_open_v2(dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Lets statements write text in double quotes, as in name = "x".
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, text.toUtf8().constData(), nullptr, nullptr, &err);
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    // Checked last, because a failed assertion returns at once and would skip the freeing and
    // closing above.
    ASSERT_EQ(rc, SQLITE_OK) << msg.toStdString();
}

QString TestFolder::scalar(const QString& query) const
{
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            // The text belongs to the statement, so it is copied before the finalize. NULL, no row
            // and a failed query all give an empty string.
            out = t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString();
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

RuntimeFolder::RuntimeFolder(const QString& path)
    : m_old(qgetenv("XDG_RUNTIME_DIR"))
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", path.toUtf8());
}

RuntimeFolder::~RuntimeFolder()
{
    // Null means the variable was not set; one set to an empty value is put back as empty.
    if (m_old.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_old);
}

} // namespace vxtest
