#include "sections/DbCheck.h"

#include "sections/DM.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;

// One deadline for every lock the look waits for.
struct LockWait {
    Clock::time_point until;
};

int waitForLock(void* data, int)
{
    if (Clock::now() >= static_cast<LockWait*>(data)->until)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

class Connection {
public:
    Connection(const QString& path, int flags, LockWait* wait)
    {
        m_rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (m_db) {
            sqlite3_extended_result_codes(m_db, 1);
            sqlite3_busy_handler(m_db, waitForLock, wait);
        }
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int openCode() const { return m_rc; }
    QString message() const
    {
        if (!m_failure.isEmpty())
            return m_failure;
        return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(m_rc));
    }

    // Runs the text as every statement of the program is run; its rows go
    // to onRow (the first column as text). SQLITE_OK, or the failure's code.
    template <typename OnRow>
    int run(const char* sql, OnRow onRow)
    {
        try {
            const auto rows = SelectOn(m_db, QString::fromUtf8(sql));
            for (const QVector<QVariant>& row : rows->data)
                onRow(row.isEmpty() ? QString() : row.first().toString());
            return SQLITE_OK;
        } catch (const SqlError& e) {
            m_failure = QString::fromUtf8(e.what());
            return e.code();
        }
    }
    int run(const char* sql)
    {
        return run(sql, [](const QString&) {});
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_OK;
    QString m_failure; // of the last statement that failed
};

DbFileCheck refusal(int code, const QString& detail)
{
    return {StateOfSqlError(code), detail};
}

// The read-only part; SQLITE_READONLY (a journal to roll back) comes back
// as such for the caller to handle.
DbFileCheck readWhole(const QString& path, LockWait& wait, int* readOnlyCode)
{
    *readOnlyCode = SQLITE_OK;
    Connection c(path, SQLITE_OPEN_READONLY, &wait);
    if (c.openCode() != SQLITE_OK)
        return refusal(c.openCode(), c.message());
    QStringList problems;
    int rc = c.run("PRAGMA quick_check", [&](const QString& row) { problems << row; });
    if ((rc & 0xff) == SQLITE_READONLY) {
        *readOnlyCode = rc;
        return {};
    }
    if (rc != SQLITE_OK)
        return refusal(rc, c.message());
    if (problems != QStringList{QStringLiteral("ok")})
        return {DbFileState::Damaged, problems.join(QLatin1Char('\n'))};
    // An empty file reads as a database without tables.
    int tables = 0;
    rc = c.run("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'def' COLLATE NOCASE",
        [&](const QString& n) { tables = n.toInt(); });
    if (rc != SQLITE_OK)
        return refusal(rc, c.message());
    if (tables == 0)
        return {DbFileState::Damaged, QStringLiteral("no table def")};
    return {};
}

} // namespace

DbFileState StateOfSqlError(int code)
{
    switch (code & 0xff) {
    case SQLITE_OK:
        return DbFileState::Sound;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbFileState::InUse;
    default:
        return DbFileState::Damaged;
    }
}

DbFileCheck CheckDatabaseFile(const QString& path, int lockWaitMs)
{
    if (!QFileInfo(path).isFile())
        return {DbFileState::Missing, QString()};
    LockWait wait {Clock::now() + std::chrono::milliseconds(lockWaitMs)};
    int readOnly = SQLITE_OK;
    DbFileCheck check = readWhole(path, wait, &readOnly);
    if (readOnly != SQLITE_OK) {
        // A write cut short left its journal: a connection that may write
        // puts the file back as it was before that write, then it is read.
        Connection recover(path, SQLITE_OPEN_READWRITE, &wait);
        if (recover.openCode() != SQLITE_OK)
            return refusal(recover.openCode(), recover.message());
        const int rc = recover.run("SELECT count(*) FROM sqlite_master");
        if (rc != SQLITE_OK)
            return refusal(rc, recover.message());
        check = readWhole(path, wait, &readOnly);
        if (readOnly != SQLITE_OK)
            return {DbFileState::Damaged, QStringLiteral("the journal could not be rolled back")};
    }
    if (check.state != DbFileState::Sound)
        return check;
    // Another program that is writing holds the write lock: every change of
    // this one would wait for it. Taking the lock writes nothing.
    wait.until = std::max(wait.until, Clock::now() + std::chrono::milliseconds(std::min(lockWaitMs, 500)));
    Connection probe(path, SQLITE_OPEN_READWRITE, &wait);
    if (probe.openCode() != SQLITE_OK)
        return {};
    const int rc = probe.run("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK)
        probe.run("ROLLBACK");
    else if (StateOfSqlError(rc) == DbFileState::InUse)
        return refusal(rc, probe.message());
    return {};
}

QString DatabaseProblemText(DbFileState state, const QString& path)
{
    switch (state) {
    case DbFileState::Sound:
        return QString();
    case DbFileState::Missing:
        return QStringLiteral("Не найдена база данных. Программа будет закрыта");
    case DbFileState::InUse:
        return QStringLiteral("База данных используется другой программой.\r\n"
                              "Закройте ту программу и запустите Vx Offline снова. Программа будет закрыта");
    case DbFileState::Damaged:
        return QStringLiteral("База данных повреждена и не может быть прочитана.\r\n"
                              "Восстановите файл %1 из резервной копии. Программа будет закрыта")
            .arg(QDir::toNativeSeparators(path));
    }
    return QString();
}

} // namespace vx
