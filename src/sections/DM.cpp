/*
 * Runs SQL text on SQLite connections and hands results on either as complete row sets or one row
 * at a time. A Database owns a connection and a cache of its prepared statements; its select and
 * exec go through run, which locks the connection, binds, steps and collects. Query and ClientSet
 * are views over a shared row set, and QuerySlot fills them while turning exceptions into a stored
 * error text and a hook call. RowReader instead keeps its own statement open and steps it on
 * demand. Engine failures in both paths pass through one function, which also tells a process-wide
 * watch for file damage.
 */
#include "sections/DM.h"

#include "platform/Format.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace vx {

namespace {

// Stored text as it stands: QString::fromUtf8 would drop a leading
// byte-order mark, and the text read would then differ from the one stored.
QString utf8Text(const char* data, qsizetype size)
{
    // The size is tested first, so the three bytes are read only when they are there. The bytes EF
    // BB BF 41 take the decoder below and give two characters, the mark and "A".
    if (size < 3 || uchar(data[0]) != 0xEF || uchar(data[1]) != 0xBB || uchar(data[2]) != 0xBF)
        return QString::fromUtf8(data, size);
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}

} // namespace

// The prepared statements of one connection kept for the next run of the
// same text. A statement taken out is its taker's alone until it is given
// back: a second run of the text meanwhile (on another thread, or made while
// the first one steps) finds none and prepares its own. Its mutex is never
// held while the connection's is taken (statements are finalized outside
// it), so a runner holding the connection's lock may take and give freely.
class StatementCache {
public:
    // The statement is a bare pointer without an owning destructor. Moving an entry copies that
    // pointer, so the entry moved from has to be dropped or overwritten and must not be finalized
    // as well.
    struct Entry {
        QByteArray sql;
        sqlite3_stmt* st = nullptr;
        // The result's names as read at the statement's last run, and its
        // count of preparations then: a statement prepared again (the schema
        // changed) reads them anew.
        QStringList columns;
        QStringList declaredTypes;
        // Minus one matches no count of preparations, so the names are read at the statement's
        // first run.
        int prepared = -1;
        // Value of the cache's clock when the statement was last given back; the smallest one
        // marks the entry that makes room.
        quint64 used = 0;
    };

    // From here on statements of this connection can be kept and taken. Before it, or after
    // clear(), m_db is null: take() finds nothing for an open connection and give() finalizes what
    // it gets.
    void attach(sqlite3* db)
    {
        const std::lock_guard lock(m_mutex);
        m_db = db;
    }

    // Finalizes every kept statement; those given back later are finalized
    // then.
    void clear()
    {
        // The entries are swapped out under the mutex and finalized after it is released, because
        // finalizing takes the connection's mutex. Nulling m_db in the same hold makes a statement
        // still in use elsewhere end in give() instead of returning to the list.
        std::vector<Entry> gone;
        {
            const std::lock_guard lock(m_mutex);
            gone.swap(m_entries);
            m_db = nullptr;
        }
        for (Entry& e : gone)
            sqlite3_finalize(e.st);
    }

    bool take(sqlite3* db, const QByteArray& sql, Entry* out)
    {
        const std::lock_guard lock(m_mutex);
        if (db != m_db)
            return false;
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->sql.size() == sql.size() && it->sql == sql) {
                *out = std::move(*it);
                // Erasing the entry does not finalize anything, so the statement now belongs to
                // the caller alone, who has to give it back or finalize it.
                m_entries.erase(it);
                return true;
            }
        }
        return false;
    }

    // Keeps a statement that was reset and had its bindings cleared; one of
    // another connection (this one was closed or opened anew meanwhile) or
    // of a text kept already is finalized.
    void give(Entry&& e)
    {
        // Holds the one statement to finalize once the mutex is released: the given one by
        // default, none when it is kept with room to spare, or the evicted one when the list is
        // full.
        sqlite3_stmt* finalize = e.st;
        {
            const std::lock_guard lock(m_mutex);
            // Two runs of the same text at once each prepare a statement; the first one given back
            // stays and the second is finalized here, so a text has one entry at most.
            const bool kept = std::any_of(m_entries.begin(), m_entries.end(),
                [&](const Entry& k) { return k.sql == e.sql; });
            if (m_db && sqlite3_db_handle(e.st) == m_db && !kept) {
                finalize = nullptr;
                e.used = ++m_clock;
                // A full list replaces its least recently returned entry. With stamps 5, 3 and 9
                // the entry stamped 3 goes, and its pointer is saved before the new entry
                // overwrites it.
                if (int(m_entries.size()) >= Database::StatementsKept) {
                    auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                        [](const Entry& a, const Entry& b) { return a.used < b.used; });
                    finalize = oldest->st;
                    *oldest = std::move(e);
                } else {
                    m_entries.push_back(std::move(e));
                }
            }
        }
        if (finalize)
            sqlite3_finalize(finalize);
    }

    int size()
    {
        const std::lock_guard lock(m_mutex);
        return int(m_entries.size());
    }

private:
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::vector<Entry> m_entries;
    quint64 m_clock = 0;
};

// what() carries the composed text, such as "SQLite3 Error 1 - no such table: x", while the code
// and the engine's bare message are kept apart for callers that need them.
SqlError::SqlError(int code, const QString& message)
    : std::runtime_error(QStringLiteral("SQLite3 Error %1 - %2").arg(code).arg(message).toStdString())
    , m_code(code)
    , m_reason(message)
{
}

DatasetClosedError::DatasetClosedError()
    : std::runtime_error("Cannot perform this operation on a closed dataset")
{
}

FieldNotFoundError::FieldNotFoundError(const QString& name)
    : std::runtime_error(QStringLiteral("Field '%1' not found").arg(name).toStdString())
{
}

ConversionError::ConversionError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString())
{
}

// The stored type picks the conversion: reals go through FloatToStr rather than QVariant's own
// formatting, and blobs are read as UTF-8 text. Null gives a null string, not an error.
QString Field::asString() const
{
    if (isNull())
        return QString();
    switch (m_value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(m_value.toLongLong());
    case QMetaType::Double:
        return FloatToStr(m_value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = m_value.toByteArray();
        return utf8Text(bytes.constData(), bytes.size());
    }
    default:
        return m_value.toString();
    }
}

// Null counts as 0 and a real loses its fraction, so 2.9 gives 2 and -2.9 gives -2. Text has to be
// a whole number once trimmed: " 42 " gives 42, while "4.5" throws ConversionError.
qint64 Field::asInteger() const
{
    if (isNull())
        return 0;
    if (m_value.typeId() == QMetaType::LongLong)
        return m_value.toLongLong();
    if (m_value.typeId() == QMetaType::Double)
        return static_cast<qint64>(m_value.toDouble());
    const QString t = asString().trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        throw ConversionError(t);
    return v;
}

namespace {

// The place of the name in the list, its letter case aside; -1 when absent.
// Names that differ in length never match, and most names of a row do: only
// those of the same length are compared.
int nameIndex(const QStringList& names, const QString& name)
{
    // The first match wins, so of two result columns with the same name only the left one can be
    // reached by name.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].size() == name.size() && names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

int Rows::columnIndex(const QString& name) const { return nameIndex(columns, name); }

int ClientSet::RecordCount() const
{
    if (!m_rows)
        throw DatasetClosedError();
    return m_rows->data.size();
}

const Rows& ClientSet::rows() const
{
    if (!m_rows)
        throw DatasetClosedError();
    return *m_rows;
}

// A query without rows attached counts as ended and empty, so a loop over Eof() and Next() simply
// does nothing after a failed open. The position stops at the row count and never passes it.
bool Query::Eof() const { return !m_rows || m_pos >= m_rows->data.size(); }
bool Query::IsEmpty() const { return !m_rows || m_rows->data.isEmpty(); }
void Query::Next()
{
    if (!Eof())
        ++m_pos;
}
int Query::FieldCount() const { return m_rows ? m_rows->columns.size() : 0; }
QString Query::FieldName(int i) const { return m_rows ? m_rows->columns.value(i) : QString(); }

// The checks run in this order: a closed query throws, then an unknown name throws, and only then
// does a position past the last row give a null field. A wrong column name therefore shows up even
// when the result is empty.
Field Query::FieldByName(const QString& name) const
{
    if (!m_rows)
        throw DatasetClosedError();
    const int c = m_rows->columnIndex(name);
    if (c < 0)
        throw FieldNotFoundError(name);
    if (Eof())
        return Field();
    return Field(m_rows->data[m_pos][c]);
}

Field Query::FieldByIndex(int i) const
{
    if (!m_rows)
        throw DatasetClosedError();
    // Same order of checks as by name: a bad index throws even when there is no current row.
    if (i < 0 || i >= m_rows->columns.size())
        throw FieldNotFoundError(QString::number(i));
    if (Eof())
        return Field();
    return Field(m_rows->data[m_pos][i]);
}

Database::Database(Use use)
    : m_use(use)
    , m_statements(std::make_unique<StatementCache>())
{
}

Database::~Database() { close(); }

int Database::statementsKept() const { return m_statements->size(); }

// The full-mutex mode gives the connection a mutex that ConnectionLock can hold. In the no-mutex
// mode there is none, the lock does nothing, and the connection must not be used by two threads at
// once. Without the create flag a missing file is an error.
int Database::openFlags() const
{
    return SQLITE_OPEN_READWRITE | (m_use == Use::AnyThread ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
}

bool Database::open(const QString& path, QString* error) { return openWith(path, openFlags(), error); }

bool Database::openOrCreate(const QString& path, QString* error)
{
    return openWith(path, openFlags() | SQLITE_OPEN_CREATE, error);
}

bool Database::openWith(const QString& path, int flags, QString* error)
{
    // The former connection is closed before the new one is tried, so after a failed open the
    // object is closed and does not fall back to the earlier file.
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed. The handle is null when memory ran out; the text then comes from the code, and
        // closing null does nothing.
        if (error)
            *error = QStringLiteral("SQLite3 Error %1 - %2").arg(rc).arg(
                QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return false;
    }
    return adopt(db, path, error);
}

// Takes over the handle: on success the object owns it, and on a refused file it is closed here,
// so the caller must not close it in either case. A null handle returns false without setting an
// error text.
bool Database::adopt(sqlite3* db, const QString& path, QString* error)
{
    close();
    if (!db)
        return false;
    // Results carry the primary code only, so the comparisons and reported numbers below see 11
    // for a corrupt file rather than one of its extended variants.
    sqlite3_extended_result_codes(db, 0);
    // Lets a double-quoted word that matches no column be read as a string literal, in queries as
    // well as in schema statements. Without it such SQL fails with an unknown column.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
    sqlite3_busy_timeout(db, BusyWaitMs);
    // The file is read only at the first statement: a file that is no
    // database at all is refused here rather than by every later statement.
    const int probe = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Only these two results refuse the file. Another failure of the probe, such as a lock held by
    // another process, still lets the opening succeed, and later statements meet it themselves.
    if (probe == SQLITE_NOTADB || probe == SQLITE_CORRUPT) {
        if (error)
            *error = QStringLiteral("SQLite3 Error %1 - %2").arg(probe).arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    // Shared by all connections of the process, so each successful opening gets a number of its
    // own, starting at 1. Zero is left for a closed connection, which lets a holder notice that a
    // connection was reopened in between.
    static std::atomic<quint64> openings {0};
    m_db = db;
    m_statements->attach(db);
    m_path = path;
    m_busyMs = BusyWaitMs;
    m_opening = ++openings;
    return true;
}

// The value is remembered while closed too, but the next opening starts again from BusyWaitMs, so
// a different wait has to be set after opening.
void Database::setBusyWait(int ms)
{
    m_busyMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void SetCommitFlush(Database& db)
{
    // The log is cut back to this size when it is next started over.
    db.exec(QStringLiteral("PRAGMA synchronous = FULL; PRAGMA journal_size_limit = 4194304"));
}

bool SetCommitUnflushed(Database& db)
{
    try {
        db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

// Returns true only when the journal is in write-ahead mode and the flush setting went through.
// The engine may decline the mode without an error, which is reported with code 0; a real failure
// carries its SQLite code.
bool UseWriteAheadLog(Database& db, int waitMs, QString* error, int* code)
{
    // The caller's wait is put back at the end on both the normal and the SqlError path, so waitMs
    // applies to this switch alone.
    const int wait = db.busyWait();
    db.setBusyWait(waitMs);
    bool wal = false;
    try {
        const auto rows = db.select(QStringLiteral("PRAGMA journal_mode = WAL"));
        wal = !rows->data.isEmpty() && rows->data.first().value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        if (!wal) {
            if (error)
                *error = QStringLiteral("journal mode stays ") + (rows->data.isEmpty() ? QString() : rows->data.first().value(0).toString());
            if (code)
                *code = 0;
        }
        SetCommitFlush(db);
    } catch (const SqlError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        if (code)
            *code = e.code();
        wal = false;
    }
    db.setBusyWait(wait);
    return wal;
}
void Database::close()
{
    // The order matters: kept statements are finalized first, as an unfinished statement would
    // hold the connection open past sqlite3_close_v2. The functions go after the connection, which
    // holds bare pointers to them. Calling this on a closed object is harmless, and the openings
    // rely on that.
    m_statements->clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_functions.clear();
    m_path.clear();
    m_opening = 0;
}

namespace {

// The type of the stored value decides, not the column's declared type, so one column can give
// different QVariant types from row to row. Field's conversions switch on the types produced here.
QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(utf8Text(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
    }
}

// Types outside the listed cases are bound as their text, so a bool arrives as "true" or "false"
// and not as 1 or 0. SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because the
// local arrays end with this call.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// ---- damage met while the program runs ----

struct DamageWatch {
    // Guards path and hook. The met flag is atomic so that DamageMet() can read it without waiting
    // for this mutex.
    std::mutex mutex;
    QString path; // canonical
    DamageHook hook;
    std::atomic<bool> met {false};
};

DamageWatch& damageWatch()
{
    static DamageWatch watch;
    return watch;
}

// The error raised for a failure of the engine, told to the watch first.
SqlError failure(sqlite3* db, int code, const QString& message)
{
    NoteStatementError(db, code, message);
    return SqlError(code, message);
}

// Nothing but blanks and semicolons.
bool blank(const char* p, const char* end)
{
    // A comment is not blank: "SELECT 1; " counts as a single statement and is kept in the cache,
    // whereas "SELECT 1; -- x" is prepared anew at every run.
    for (; p < end; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f' && *p != '\v')
            return false;
    return true;
}

// One prepared statement of a run: kept for the next run of its text when it
// came from the cache or is its text's only statement, finalized otherwise.
class RunStatement {
public:
    explicit RunStatement(StatementCache* cache) : m_cache(cache) {}
    // Runs at the end of each turn of run's loop and also when an exception leaves it, while the
    // connection's lock is still held. The reset ends the statement's hold on the database, and
    // clearing the bindings keeps old values out of the next run.
    ~RunStatement()
    {
        if (!m_entry.st)
            return;
        if (!m_keep) {
            sqlite3_finalize(m_entry.st);
            return;
        }
        sqlite3_reset(m_entry.st);
        sqlite3_clear_bindings(m_entry.st);
        m_cache->give(std::move(m_entry));
    }
    RunStatement(const RunStatement&) = delete;
    RunStatement& operator=(const RunStatement&) = delete;

    sqlite3_stmt* st() const { return m_entry.st; }
    // A statement that failed is not kept: the next run prepares the text
    // anew, as it did before it was ever kept.
    void drop() { m_keep = false; }
    bool take(sqlite3* db, const QByteArray& sql)
    {
        // A statement that came from the cache goes back there unless drop() is called.
        m_keep = m_cache && m_cache->take(db, sql, &m_entry);
        return m_keep;
    }
    void prepared(sqlite3_stmt* st, const QByteArray* keepAs)
    {
        m_entry.st = st;
        if (keepAs && m_cache) {
            m_keep = true;
            m_entry.sql = *keepAs;
        }
    }
    // The result's names, read after the first step (a statement prepared
    // again at its step may have other columns than before it).
    void names(QStringList* columns, QStringList* declaredTypes)
    {
        sqlite3_stmt* st = m_entry.st;
        // The counter is read without resetting it, so it only grows during the statement's life.
        // A difference from the noted value means the engine compiled the statement again and its
        // columns may have changed.
        const int prepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!m_keep || m_entry.prepared != prepared) {
            m_entry.columns.clear();
            m_entry.declaredTypes.clear();
            const int cols = sqlite3_column_count(st);
            for (int c = 0; c < cols; ++c) {
                m_entry.columns << QString::fromUtf8(sqlite3_column_name(st, c));
                const char* decl = sqlite3_column_decltype(st, c);
                m_entry.declaredTypes << (decl ? QString::fromUtf8(decl) : QString());
            }
            m_entry.prepared = prepared;
        }
        *columns = m_entry.columns;
        *declaredTypes = m_entry.declaredTypes;
    }

private:
    StatementCache* m_cache;
    StatementCache::Entry m_entry;
    bool m_keep = false;
};

// Runs every statement of the text, collecting the rows of the first one that
// has result columns. Bind values go to the statements in order. changed, when
// given, receives the rows the text's INSERT, UPDATE and DELETE statements
// changed. With a cache, a text of one statement is run with the statement
// kept for it.
std::shared_ptr<Rows> run(sqlite3* db, const QString& sql, const QVariantList& binds, int* changed = nullptr,
    StatementCache* cache = nullptr)
{
    if (!db)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is not open"));
    // Held for the whole text, so that the error message and the change counts read below belong
    // to these statements and not to another thread's. The mutex is recursive: an SQL function
    // called from a step may run SQL on the same connection.
    const ConnectionLock lock(db);
    if (changed)
        *changed = 0;
    auto rows = std::make_shared<Rows>();
    bool haveRows = false;
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    const char* end = tail + text.size();
    int nextBind = 0;
    bool first = true;
    while (tail && tail < end) {
        RunStatement statement(cache);
        const bool firstTurn = std::exchange(first, false);
        if (firstTurn && statement.take(db, text)) {
            // The cached statement covers the whole text, so the loop ends after this turn.
            tail = end;
        } else {
            sqlite3_stmt* st = nullptr;
            const char* next = nullptr;
            const int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &st, &next);
            if (rc != SQLITE_OK)
                throw failure(db, rc, QString::fromUtf8(sqlite3_errmsg(db)));
            // Only a text whose first statement is followed by nothing but blanks may be cached,
            // since the cache is looked up by the full text and a hit skips everything after it.
            const bool only = firstTurn && next && blank(next, end);
            tail = next;
            if (!st)
                continue; // blank or comment
            statement.prepared(st, only ? &text : nullptr);
        }
        sqlite3_stmt* st = statement.st();
        const int params = sqlite3_bind_parameter_count(st);
        // The position in the list runs on across statements: with two placeholders in the first
        // and one in the second, three values are split two and one. Placeholders beyond the list
        // stay NULL, and surplus values are ignored.
        for (int p = 1; p <= params && nextBind < binds.size(); ++p)
            bindValue(st, p, binds[nextBind++]);
        // Only a statement that changed rows (itself or by its triggers)
        // moves the total; its own count is then the connection's last one.
        const int totalBefore = sqlite3_total_changes(db);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            statement.drop();
            throw failure(db, rc, QString::fromUtf8(sqlite3_errmsg(db)));
        }
        // Later statements with result columns are still stepped to their end, so their effects
        // happen, but their rows are discarded.
        const bool collect = !haveRows && sqlite3_column_count(st) > 0;
        int cols = 0;
        if (collect) {
            haveRows = true;
            statement.names(&rows->columns, &rows->declaredTypes);
            cols = int(rows->columns.size());
        }
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            if (collect) {
                QVector<QVariant> r;
                r.reserve(cols);
                for (int c = 0; c < cols; ++c)
                    r << columnValue(st, c);
                rows->data << std::move(r);
            }
        }
        if (rc != SQLITE_DONE) {
            statement.drop();
            throw failure(db, rc, QString::fromUtf8(sqlite3_errmsg(db)));
        }
        // sqlite3_changes keeps its value through statements that change nothing. After an UPDATE
        // of 3 rows and a SELECT it still says 3, and without the comparison the total would come
        // out as 6.
        if (changed && sqlite3_total_changes(db) != totalBefore)
            *changed += sqlite3_changes(db);
    }
    return rows;
}

void callScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    RunScalarFunction(ctx, argc, argv, *static_cast<Database::ScalarFunction*>(sqlite3_user_data(ctx)));
}

} // namespace

// Text and blobs both reach the function as raw bytes, and a null or absent argument as an invalid
// QVariant. On the way back a byte array becomes text, not a blob, and types other than integers
// and bytes, doubles included, are returned as their string.
void RunScalarFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv, const Database::ScalarFunction& fn)
{
    QVariant arg;
    if (argc > 0) {
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            arg = QVariant(static_cast<qlonglong>(sqlite3_value_int64(argv[0])));
            break;
        case SQLITE_FLOAT:
            arg = QVariant(sqlite3_value_double(argv[0]));
            break;
        case SQLITE_BLOB:
            arg = QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0])));
            break;
        default:
            arg = QVariant(QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0])));
        }
    }
    QVariant out;
    // An exception must not unwind through the engine's C frames, so it becomes an error of the
    // SQL statement that called the function.
    try {
        out = fn(arg);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
        return;
    }
    if (!out.isValid() || out.isNull()) {
        sqlite3_result_null(ctx);
    } else if (out.typeId() == QMetaType::QByteArray) {
        const QByteArray b = out.toByteArray();
        sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    } else if (out.typeId() == QMetaType::LongLong || out.typeId() == QMetaType::Int) {
        sqlite3_result_int64(ctx, out.toLongLong());
    } else {
        const QByteArray b = out.toString().toUtf8();
        sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
}

// Works on a bare handle without a Database, so no statement is cached and the text is prepared at
// each call.
std::shared_ptr<Rows> SelectOn(sqlite3* db, const QString& sql)
{
    return run(db, sql, {});
}

ConnectionLock::ConnectionLock(sqlite3* db)
    : m_mutex(db ? sqlite3_db_mutex(db) : nullptr)
{
    if (m_mutex)
        sqlite3_mutex_enter(m_mutex);
}

ConnectionLock::~ConnectionLock()
{
    if (m_mutex)
        sqlite3_mutex_leave(m_mutex);
}

std::shared_ptr<Rows> Database::select(const QString& sql, const QVariantList& binds)
{
    return run(m_db, sql, binds, nullptr, m_statements.get());
}

int Database::exec(const QString& sql, const QVariantList& binds)
{
    int changed = 0;
    run(m_db, sql, binds, &changed, m_statements.get());
    return changed;
}

bool Database::createFunction(const QString& name, ScalarFunction fn)
{
    if (!m_db)
        return false;
    // The engine keeps the bare address of this object, so it lives on the heap, where growth of
    // m_functions cannot move it. It joins the list only once registered and stays until close(),
    // even if the name is registered again.
    auto holder = std::make_unique<ScalarFunction>(std::move(fn));
    const int rc = sqlite3_create_function_v2(m_db, name.toUtf8().constData(), 1, SQLITE_UTF8,
        holder.get(), callScalar, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return false;
    m_functions.push_back(std::move(holder));
    return true;
}

RowReader::RowReader(Database& db, const QString& sql, const QVariantList& binds)
    : RowReader(db.handle(), sql, binds)
{
}

RowReader::RowReader(sqlite3* db, const QString& sql, const QVariantList& binds)
    : m_db(db)
    , m_sql(sql.toUtf8())
    , m_binds(binds)
{
    if (!m_db)
        throw SqlError(SQLITE_MISUSE, QStringLiteral("database is not open"));
    // Both pointers lead into m_sql, which therefore must not change while the reader lives.
    m_tail = m_sql.constData();
    m_end = m_tail + m_sql.size();
    prepareNext();
}

RowReader::~RowReader()
{
    if (m_st)
        sqlite3_finalize(m_st);
}

// Statements without result columns are run to their end right here, so they take effect during
// construction. The first one with columns is left prepared but not stepped, for next() to walk
// through.
void RowReader::prepareNext()
{
    const ConnectionLock lock(m_db);
    while (m_tail && m_tail < m_end) {
        sqlite3_stmt* st = nullptr;
        const char* next = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, m_tail, static_cast<int>(m_end - m_tail), &st, &next);
        if (rc != SQLITE_OK)
            throw failure(m_db, rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_tail = next;
        if (!st)
            continue; // blank or comment
        const int params = sqlite3_bind_parameter_count(st);
        for (int p = 1; p <= params && m_nextBind < m_binds.size(); ++p)
            bindValue(st, p, m_binds[m_nextBind++]);
        const int cols = sqlite3_column_count(st);
        if (cols > 0) {
            m_st = st;
            for (int c = 0; c < cols; ++c)
                m_columns << QString::fromUtf8(sqlite3_column_name(st, c));
            return;
        }
        int step;
        while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) {
            // The message is copied before finalizing, which may replace the connection's last
            // error.
            const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(st);
            throw failure(m_db, step, msg);
        }
        sqlite3_finalize(st);
    }
    // Reached when no statement of the text returns columns; next() then reports the end at once.
    m_done = true;
}

// Runs what follows the row-giving statement, with the bind values not yet used. That happens only
// after the last row was read, so a reader given up early leaves those statements unrun.
void RowReader::runRest()
{
    run(m_db, QString::fromUtf8(m_tail, m_end - m_tail), m_binds.mid(m_nextBind));
    m_tail = m_end;
}

int RowReader::columnIndex(const QString& name) const { return nameIndex(m_columns, name); }

// Cell values may be read only after a call that returned true: at the end or on failure the
// statement is finalized and its pointer nulled. Later calls return false, also after one that
// threw.
bool RowReader::next()
{
    if (m_done)
        return false;
    int rc;
    // The message is copied under the same lock as the step, before another thread can overwrite
    // it; the error is raised after the lock is released.
    QString msg;
    {
        const ConnectionLock lock(m_db);
        rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            msg = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    m_done = true;
    sqlite3_finalize(m_st);
    m_st = nullptr;
    if (rc != SQLITE_DONE)
        throw failure(m_db, rc, msg);
    runRest();
    return false;
}

QString RowReader::text(int i) const
{
    switch (sqlite3_column_type(m_st, i)) {
    case SQLITE_INTEGER:
        return QString::number(static_cast<qlonglong>(sqlite3_column_int64(m_st, i)));
    case SQLITE_FLOAT:
        return FloatToStr(sqlite3_column_double(m_st, i));
    case SQLITE_NULL:
        return QString();
    case SQLITE_BLOB:
        return utf8Text(static_cast<const char*>(sqlite3_column_blob(m_st, i)), sqlite3_column_bytes(m_st, i));
    default:
        return utf8Text(reinterpret_cast<const char*>(sqlite3_column_text(m_st, i)), sqlite3_column_bytes(m_st, i));
    }
}

QVariant RowReader::value(int i) const { return columnValue(m_st, i); }

namespace {

// The bytes of a result column's value (see RowReader::bytes); the caller
// holds the connection's lock, as the value is the statement's own.
bool columnBytes(sqlite3_stmt* st, int i, QByteArrayView* out)
{
    sqlite3_value* v = sqlite3_column_value(st, i);
    const int type = sqlite3_value_type(v);
    // A real is not handed out as bytes: the view is empty and false tells the caller to fetch the
    // value another way, such as text(), which formats it with FloatToStr.
    if (type == SQLITE_FLOAT) {
        *out = QByteArrayView();
        return false;
    }
    // Fetched before the length is asked for, because an integer is turned into text by this call
    // and the length is that of the text. The view points into the engine's memory and ends with
    // the next step. Null gives an empty view and true.
    const void* data = type == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
    *out = QByteArrayView(static_cast<const char*>(data), data ? sqlite3_value_bytes(v) : 0);
    return true;
}

} // namespace

bool RowReader::bytes(int i, QByteArrayView* out) const
{
    // The column's value is read under one hold of the connection's lock
    // (its type, its text made from a number, its length), not one per call.
    const ConnectionLock lock(m_db);
    return columnBytes(m_st, i, out);
}

void RowReader::rowBytes(const std::vector<int>& columns, std::vector<QByteArrayView>& cells,
    std::vector<char>& exact) const
{
    // One hold of the lock covers the row's cells. Results are stored under the column's own
    // number, not its place in the list: for columns 2 and 5 both vectors need at least 6
    // elements.
    const ConnectionLock lock(m_db);
    for (const int c : columns)
        exact[size_t(c)] = columnBytes(m_st, c, &cells[size_t(c)]);
}

QString RowReader::textOf(QByteArrayView bytes) { return utf8Text(bytes.data(), bytes.size()); }

namespace {
SwallowedError& swallowedHook()
{
    static SwallowedError hook;
    return hook;
}

// The hook gets the SQLite code for an engine error and 0 for other exceptions.
void tellSwallowed(const QString& sql, const std::exception& e)
{
    if (const SwallowedError& hook = swallowedHook()) {
        const auto* sqlError = dynamic_cast<const SqlError*>(&e);
        hook(sql, QString::fromUtf8(e.what()), sqlError ? sqlError->code() : 0);
    }
}
} // namespace

SwallowedError setSwallowedErrorHook(SwallowedError hook) { return std::exchange(swallowedHook(), std::move(hook)); }

void QuerySlot::release()
{
    m_query = Query();
    m_client = ClientSet();
}

// SQL failures do not reach the caller: both views are left without rows and m_lastError holds the
// text, so it has to be checked. On success both share one row set. A missing database takes the
// same route, as run throws for a null handle.
void QuerySlot::open(const QString& sql, const QVariantList& binds)
{
    release();
    m_lastError.clear();
    try {
        auto rows = std::shared_ptr<const Rows>(m_db ? m_db->select(sql, binds) : run(nullptr, sql, binds));
        m_query = Query(rows);
        m_client = ClientSet(rows);
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
        tellSwallowed(sql, e);
    }
}

// Replaces only the query view; the client set keeps the rows of the last open().
void QuerySlot::exec(const QString& sql)
{
    m_query = Query();
    m_lastError.clear();
    try {
        m_query = Query(std::shared_ptr<const Rows>(m_db ? m_db->select(sql) : run(nullptr, sql, {})));
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
        tellSwallowed(sql, e);
    }
}

// Starts the watch afresh, forgetting damage met earlier. The canonical path of a file that does
// not exist is empty, which turns the watch off just as an empty argument does.
void WatchForDamage(const QString& path)
{
    DamageWatch& watch = damageWatch();
    const std::lock_guard lock(watch.mutex);
    watch.path = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    watch.met = false;
}

bool DamageMet() { return damageWatch().met.load(); }

DamageHook setDamageHook(DamageHook hook)
{
    DamageWatch& watch = damageWatch();
    const std::lock_guard lock(watch.mutex);
    return std::exchange(watch.hook, std::move(hook));
}

void NoteStatementError(sqlite3* db, int code, const QString& message)
{
    // The low byte is the primary code, so extended codes count as well: 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    const int primary = code & 0xff;
    if (!db || (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB))
        return;
    DamageWatch& watch = damageWatch();
    DamageHook hook;
    QString path;
    {
        const std::lock_guard lock(watch.mutex);
        if (watch.path.isEmpty())
            return;
        // Only the connection's main file is compared, in canonical form, so different spellings
        // of one path match. In-memory and temporary databases have no name and are passed over.
        const char* name = sqlite3_db_filename(db, "main");
        if (!name || !*name || QFileInfo(QString::fromUtf8(name)).canonicalFilePath() != watch.path)
            return;
        // Only the first report since WatchForDamage goes on to the hook; later ones stop here.
        if (watch.met.exchange(true))
            return;
        hook = watch.hook;
        path = watch.path;
    }
    // Called from a copy after the watch's mutex is released, so the hook may itself use the
    // functions here that take it. The connection's lock can still be held by the failing run, so
    // a hook that waits for another thread using that connection would block.
    if (hook)
        hook(path, QStringLiteral("SQLite3 Error %1 - %2").arg(code).arg(message));
}

TDtModMain::TDtModMain()
    : SQ1(&DB1), SQ2(&DB1), SQ3(&DB1), SDataPump(&DB1)
{
}

namespace {
// The pointer is only lent: setting another one does not delete the former, and it is null until
// first set.
TDtModMain*& dmPointer()
{
    static TDtModMain* dm = nullptr;
    return dm;
}
} // namespace

TDtModMain* DtModMain() { return dmPointer(); }
void setDtModMain(TDtModMain* dm) { dmPointer() = dm; }

} // namespace vx
