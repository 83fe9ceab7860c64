#pragma once
// The one database connection and the query slots on it.
//
// A slot's "open" runs a SELECT and keeps every row in memory (the client set,
// for counting) together with a forward cursor over the same rows standing on
// the first one; its "execute" runs any statement. Each call replaces what the
// slot held before; errors are swallowed and the caller judges the result by
// the row count. A failed open leaves the client set closed: asking a closed
// set for its count throws DatasetClosedError.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_mutex;
struct sqlite3_stmt;
struct sqlite3_value;

namespace vx {

// An error of the SQLite engine: "SQLite3 Error %d - %s".
class SqlError : public std::runtime_error {
public:
    SqlError(int code, const QString& message);
    int code() const { return m_code; }
    // The engine's own words ("database is locked").
    const QString& reason() const { return m_reason; }

private:
    int m_code;
    QString m_reason;
};

class DatasetClosedError : public std::runtime_error {
public:
    DatasetClosedError();
};

class FieldNotFoundError : public std::runtime_error {
public:
    explicit FieldNotFoundError(const QString& name);
};

// A value that does not read as the type asked for.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);
};

// One value of a result row.
class Field {
public:
    Field() = default;
    explicit Field(QVariant v) : m_value(std::move(v)) {}
    bool isNull() const { return !m_value.isValid() || m_value.isNull(); }
    // Text form: NULL gives "", numbers their decimal form ("," as separator).
    QString asString() const;
    // Integer form; throws ConversionError for text that is no whole number.
    qint64 asInteger() const;
    const QVariant& value() const { return m_value; }

private:
    QVariant m_value;
};

// Every row of a finished SELECT.
struct Rows {
    QStringList columns;
    QStringList declaredTypes;
    QVector<QVector<QVariant>> data;
    int columnIndex(const QString& name) const; // case-insensitive; -1 when absent
};

// The in-memory result of an open: counting and browsing.
class ClientSet {
public:
    ClientSet() = default;
    explicit ClientSet(std::shared_ptr<const Rows> rows) : m_rows(std::move(rows)) {}
    bool Active() const { return m_rows != nullptr; }
    int RecordCount() const; // throws DatasetClosedError when closed
    const Rows& rows() const;

private:
    std::shared_ptr<const Rows> m_rows;
};

// A forward cursor over rows, standing on the first one after an open.
class Query {
public:
    Query() = default;
    explicit Query(std::shared_ptr<const Rows> rows) : m_rows(std::move(rows)) {}
    bool Active() const { return m_rows != nullptr; }
    bool Eof() const;
    bool IsEmpty() const;
    void Next();
    void First() { m_pos = 0; }
    int FieldCount() const;
    QString FieldName(int i) const;
    // The field of the current row; throws FieldNotFoundError for an unknown
    // name and DatasetClosedError when the query holds no result.
    Field FieldByName(const QString& name) const;
    Field FieldByIndex(int i) const;

private:
    std::shared_ptr<const Rows> m_rows;
    int m_pos = 0;
};

class StatementCache;

class Database {
public:
    // Who uses the connection: any thread at any moment (the program's own,
    // whose handle plug-ins get: serialized, every call under the
    // connection's mutex), or one thread at a time (a connection a thread
    // opens for itself: no mutex).
    enum class Use { AnyThread, OneThread };
    explicit Database(Use use = Use::AnyThread);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file for reading and writing; never creates one. A
    // file that is not a database is refused.
    // Double-quoted string literals are enabled. Used by any thread, the
    // connection is serialized, and every statement run here holds the
    // connection's mutex until its error text and change count are read.
    bool open(const QString& path, QString* error = nullptr);
    // The same, making the file when there is none.
    bool openOrCreate(const QString& path, QString* error = nullptr);
    // The flags open() opens the file with: reading and writing, and the
    // mutex the connection's use asks for.
    int openFlags() const;
    // Takes a connection already open on the file with openFlags() (the look
    // at the file leaves one, its schema read) and sets it up as open() does;
    // closes it when refused.
    bool adopt(sqlite3* db, const QString& path, QString* error = nullptr);
    void close();
    // How long a statement waits for a lock another connection holds before
    // it is refused as busy (BusyWaitMs after open).
    static constexpr int BusyWaitMs = 5000;
    void setBusyWait(int ms);
    int busyWait() const { return m_busyMs; }
    bool isOpen() const { return m_db != nullptr; }
    QString fileName() const { return m_path; }
    sqlite3* handle() const { return m_db; }
    // Differs from one opening of any connection to the next (0 while
    // closed): a connection kept beside this one tells by it that this one
    // was opened anew, perhaps on another file.
    quint64 opening() const { return m_opening; }

    // Runs every statement of the text; the rows are those of the first
    // statement that has result columns. Throws SqlError. A text of one
    // statement keeps its prepared statement for the next call of the same
    // text (at most StatementsKept of them, the least recently used given
    // up first); a call meeting it in use (on another thread, or by a call
    // made while it steps) prepares one of its own. A kept statement is reset
    // and its bindings cleared after each call: it holds no transaction.
    std::shared_ptr<Rows> select(const QString& sql, const QVariantList& binds = {});
    // Runs every statement of the text. Returns the rows its INSERT, UPDATE
    // and DELETE statements changed (not those of triggers). Throws SqlError.
    int exec(const QString& sql, const QVariantList& binds = {});

    // A scalar SQL function of one argument over UTF-8 text.
    using ScalarFunction = std::function<QVariant(const QVariant&)>;
    bool createFunction(const QString& name, ScalarFunction fn);

    static constexpr int StatementsKept = 32;
    // The prepared statements kept now (none while closed).
    int statementsKept() const;

private:
    bool openWith(const QString& path, int flags, QString* error);

    Use m_use;
    sqlite3* m_db = nullptr;
    QString m_path;
    int m_busyMs = BusyWaitMs;
    quint64 m_opening = 0;
    std::vector<std::unique_ptr<ScalarFunction>> m_functions;
    std::unique_ptr<StatementCache> m_statements;
};

// Puts the connection's file into write-ahead logging, which the file keeps:
// readers, in this program or in another, never keep a writer out and are
// never kept out by one. Each commit is flushed to the disk (synchronous
// FULL), and the log beside the file is cut back to a few MB after a large
// transaction. A file still in rollback-journal mode is switched here, which
// needs every other connection gone: another program's reader is waited for
// up to waitMs. False, with the engine's error, when the file stays as it was.
bool UseWriteAheadLog(Database& db, int waitMs, QString* error = nullptr, int* code = nullptr);
// The same settings of a connection for a file already in write-ahead logging.
// Commits of the connection no longer wait for the disk (they reach it with
// a later flushed commit or the log's next checkpoint); what they write must
// be kept elsewhere until then. False where the engine refused it.
bool SetCommitUnflushed(Database& db);
void SetCommitFlush(Database& db);

// Runs every statement of the text on a connection the caller owns (as
// Database::select does). Throws SqlError, also for a null connection.
std::shared_ptr<Rows> SelectOn(sqlite3* db, const QString& sql);

// Holds a serialized connection's own mutex (nothing for a null connection
// or one opened without it): no other thread's statement on that connection
// runs meanwhile, so a statement's error text and change count read under it
// are its own. Recursive: the connection's calls made meanwhile take it too.
class ConnectionLock {
public:
    explicit ConnectionLock(sqlite3* db);
    ~ConnectionLock();
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

// One call of a scalar SQL function: SQLite's argument (text as its UTF-8
// bytes, numbers, NULL) given to fn, and fn's result (or its exception)
// handed back to SQLite.
void RunScalarFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, const Database::ScalarFunction& fn);

// A SELECT read one row at a time: only the current row is held. The text is
// run as Database::select runs it (every statement, the rows of the first
// one that has result columns), but the statements after that one run only
// when its rows are done. Every step may throw SqlError.
class RowReader {
public:
    RowReader(Database& db, const QString& sql, const QVariantList& binds = {});
    // The same on a connection the caller owns (as SelectOn runs it).
    RowReader(sqlite3* db, const QString& sql, const QVariantList& binds = {});
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& name) const; // case-insensitive; -1 when absent
    // The connection the rows come from: a caller that reads many columns of
    // a row may hold its ConnectionLock from the step to the last column, so
    // that each column's read finds the lock already taken.
    sqlite3* connection() const { return m_db; }
    // Moves to the next row (the first one at the first call); false when
    // the rows are done.
    bool next();
    // The text of a column of the current row, as Field::asString gives it.
    QString text(int column) const;
    // The value of a column of the current row, as Database::select gives it.
    QVariant value(int column) const;
    // The bytes of a column of the current row whose text is exactly those
    // bytes read as UTF-8 (text, blobs, whole numbers; empty for NULL), valid
    // until the next step; false for a floating-point number, whose text
    // differs from SQLite's.
    bool bytes(int column, QByteArrayView* bytes) const;
    // The bytes of the listed columns of the current row as bytes() gives
    // them, read under one hold of the connection's lock, each at its
    // column's place in cells and exact (both as long as the row has
    // columns; the places of other columns are left as they are): exact[c]
    // is false where bytes() would be (a floating-point number).
    void rowBytes(const std::vector<int>& columns, std::vector<QByteArrayView>& cells, std::vector<char>& exact) const;
    // The text of such bytes, as text() gives it.
    static QString textOf(QByteArrayView bytes);

private:
    void prepareNext(); // up to the first statement with result columns
    void runRest();     // the statements after it

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
    QByteArray m_sql;
    const char* m_tail = nullptr;
    const char* m_end = nullptr;
    QVariantList m_binds;
    int m_nextBind = 0;
    QStringList m_columns;
    bool m_done = false;
};

// One query slot: a query, and for opens its in-memory result.
class QuerySlot {
public:
    explicit QuerySlot(Database* db = nullptr) : m_db(db) {}
    void attach(Database* db) { m_db = db; }

    // Bind values go to the statements' parameters in order.
    void open(const QString& sql, const QVariantList& binds = {});
    void exec(const QString& sql);
    // Drops whatever the slot holds.
    void release();

    Query& query() { return m_query; }
    const ClientSet& clientSet() const { return m_client; }
    // The message of the last swallowed error; empty after a success.
    const QString& lastError() const { return m_lastError; }

private:
    Database* m_db;
    Query m_query;
    ClientSet m_client;
    QString m_lastError;
};

// Told of every error a query slot swallows (the statement, the error, the
// engine's code or 0), on the thread of the slot; none by default. Returns
// the hook it replaces.
using SwallowedError = std::function<void(const QString& sql, const QString& error, int code)>;
SwallowedError setSwallowedErrorHook(SwallowedError hook);

// The data module: the connection and the program's query slots.
class TDtModMain {
public:
    TDtModMain();
    Database DB1;
    QuerySlot SQ1, SQ2, SQ3;
    QuerySlot SDataPump; // the section-load slot
    // The windows' thread's own connection to DB1's file, on which a section
    // is read again (after a filter, a search or a sort); opened when first
    // needed, anew once DB1 is opened anew (SectionReaderOf: the opening of
    // DB1 it was opened for). Closed before DB1: the last connection to
    // close copies the log into the file.
    Database SectionReader {Database::Use::OneThread};
    quint64 SectionReaderOf = 0;
};

// Damage met on the program's database file while it runs: a statement on
// any connection to the watched file (the program's own, a reader thread's)
// that the engine refuses as damaged (SQLITE_CORRUPT, SQLITE_NOTADB) is told
// to the hook, the first time only, on the thread that met it. The watch
// holds for the run: nothing but a new watch forgets it.
void WatchForDamage(const QString& path); // an empty path watches nothing
bool DamageMet();
using DamageHook = std::function<void(const QString& path, const QString& error)>;
DamageHook setDamageHook(DamageHook hook);
// A failure of the engine on the connection, told to the watch; the runner
// of statements calls it for every error it raises.
void NoteStatementError(sqlite3* db, int code, const QString& message);

// The program's data module (set by the program entry or by a test).
TDtModMain* DtModMain();
void setDtModMain(TDtModMain* dm);

} // namespace vx
