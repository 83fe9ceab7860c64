#include "exchange/HandbookUpdate.h"

#include "exchange/GatePaths.h"
#include "exchange/UnitTransmit.h"
#include "mainwindow/Settings.h"
#include "platform/Codec.h"
#include "sections/DM.h"
#include "sections/ReserveUnit.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <string>

namespace vx {

namespace {

const QString Refused = QStringLiteral("недопустимая команда");

// The processor time this thread has used.
std::chrono::nanoseconds threadTime()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

QString quoted(const char* name) { return QLatin1Char('"') + QString::fromUtf8(name) + QLatin1Char('"'); }

} // namespace

const std::vector<HandbookTable>& HandbookTables()
{
    static const std::vector<HandbookTable> tables = [] {
        const std::pair<const char*, const char*> list[] = {
            {"s_typeauto", "Типы автомобилей"},
            {"s_firms", "Фирмы"},
            {"s_marks", "Марки"},
            {"s_color", "Цвета"},
            {"s_driving_gear", "Типы привода"},
            {"s_typepower", "Типы спецтехники"},
            {"s_typemoto", "Типы мототехники"},
            {"s_typewater", "Типы водной техники"},
            {"s_name_engine", "Типы двигателей"},
            {"s_name_helm", "Положение руля"},
            {"s_name_trans", "Типы трансмиссий"},
            {"s_town", "Города"},
            {"s_month", "Календарь"},
            {"s_typecurrency", "Типы валют"},
            {"s_presence", "Наличие"},
            {"s_typetuning", "Типы тюнинга"},
            {"s_typetyre", "Типы шин"},
            {"s_typetyre_size01", "Типоразмеры шин #1"},
            {"s_typetyre_size02", "Типоразмеры шин #2"},
            {"s_typetyre_size03", "Типоразмеры шин #3"},
            {"s_typetyre_weather", "Типы шин(сезон)"},
            {"s_length", "Типы длины"},
            {"s_sound_class", "Автозвук. Виды"},
            {"s_sound_options", "Автозвук. Опции систем"},
            {"s_sound_size", "Автозвук. Размеры"},
            {"s_sound_type", "Автозвук. Типы"},
            {"s_typetuning_category", "Категории тюнинга"},
            {"s_typetyre_category", "Категории шин"},
            {"s_typetyre_pcd", "P.C.D."},
            {"s_typebazaar", "Автозвук. Типы"},
            {"s_pos_FR", "Положение запчасти. Перед / Зад"},
            {"s_pos_RL", "Положение запчасти. Право / Лево"},
            {"s_pos_UL", "Положение запчасти. Верх / Низ"},
            {"s_compl", "Комплектность"},
            {"s_typemotoparts", "Мотозапчасти"},
            {"s_typemotoparts_category", "Категории мотозапчастей"},
        };
        std::vector<HandbookTable> out;
        for (const auto& [name, caption] : list)
            out.push_back({QString::fromLatin1(name), quoted(caption)});
        return out;
    }();
    return tables;
}

QString HandbookCaption(const QString& table)
{
    for (const HandbookTable& t : HandbookTables())
        if (t.name == table)
            return t.caption;
    return QString();
}

bool IsHandbookTable(const QString& name)
{
    for (const HandbookTable& t : HandbookTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---- the request ----

QString HandbookFieldList(Database& db, const QString& table)
{
    QString fields;
    try {
        const auto rows = db.select(QStringLiteral("pragma table_info(\"") + table + QStringLiteral("\")"));
        const int name = rows->columnIndex(QStringLiteral("name"));
        for (const auto& row : rows->data)
            fields += QStringLiteral("&fields[]=") + row.value(name).toString();
    } catch (const std::exception&) {
        // A table name the database cannot read has no columns to ask for.
    }
    return fields;
}

QString HandbookBaseAddress()
{
    const QString stored = InfoGet(QStringLiteral("HANDBOOK"), QStringLiteral("UPDATE_PATH"), QString());
    if (!stored.isEmpty())
        return stored;
    return GateHost() + QStringLiteral("/vqoffline/gate.php?");
}

QString HandbookRequestAddress(const QString& base, const QString& table, const QString& fields)
{
    return base + QStringLiteral("ver_protocol=1.0.0&extended=full&act=data_get&answer_type=plain&lang=") + QStringLiteral("RU")
        + QStringLiteral("&answer_data_type=insert") + QStringLiteral("&table_name=") + table + fields
        + QStringLiteral("&unknown_value=no");
}

// ---- the answer ----

QStringList HandbookBlock::data() const
{
    if (end <= start)
        return {};
    return lines.mid(start + 1, end - start - 1);
}

HandbookBlock ReadHandbookBlock(const QByteArray& answer)
{
    HandbookBlock block;
    const QString text = codec::fromCp1251(QByteArray::fromBase64(answer));
    // Lines end with CR LF, LF or CR; the text's last line end closes its
    // last line and opens no new one.
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && p[i] != QLatin1Char('\r') && p[i] != QLatin1Char('\n'))
            continue;
        if (i == n && from == n && !block.lines.isEmpty())
            break;
        if (i == n && n == 0)
            break;
        block.lines.append(text.mid(from, i - from));
        if (i + 1 < n && p[i] == QLatin1Char('\r') && p[i + 1] == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    static const QString start = QStringLiteral("@data_start");
    static const QString end = QStringLiteral("@data_end");
    for (int i = 0; i < block.lines.size(); ++i) {
        const QString& line = block.lines[i];
        if (line.size() == start.size() && line.compare(start, Qt::CaseInsensitive) == 0)
            block.start = i;
        if (line == end)
            block.end = i;
    }
    return block;
}

QString HandbookStatement(const QString& line)
{
    QString s = line;
    return s.replace(QStringLiteral("\\\""), QStringLiteral("\"\""));
}

// ---- the applier ----

const QString LineTooLong = QStringLiteral("строка выполняется слишком долго");
const QString RunTooLong = QStringLiteral("обновление выполняется слишком долго");
const QString TableTooLarge = QStringLiteral("справочник вырос сверх предела");

namespace {

// Virtual-machine steps between two looks at a line's time: a real line
// takes fewer and never looks at the clock. Kept small, since one step of a
// costly line (an aggregate growing a value) may itself take long.
constexpr int StepsBetweenLooks = 100;
// Lines between two looks at the run's time from outside the lines: a line
// too short to be looked at while it runs takes microseconds.
constexpr int LinesBetweenLooks = 32;

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The number a pragma gives; -1 when it fails.
qint64 pragmaValue(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        return -1;
    const Statement statement(raw);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(statement.get(), 0);
}

// While it lives, the database may grow by at most so many bytes from its
// size at the start: a statement that would grow it further fails as on a
// full disk.
class GrowthBound {
public:
    GrowthBound(sqlite3* db, qint64 bytes)
        : m_db(db)
    {
        const qint64 pages = pragmaValue(db, "PRAGMA main.page_count");
        const qint64 pageSize = pragmaValue(db, "PRAGMA main.page_size");
        m_previous = pragmaValue(db, "PRAGMA main.max_page_count");
        if (pages < 0 || pageSize <= 0 || m_previous < 0)
            return;
        const qint64 limit = pages + (bytes + pageSize - 1) / pageSize;
        if (limit < m_previous)
            m_set = pragmaValue(db, "PRAGMA main.max_page_count = " + QByteArray::number(limit)) == limit;
    }
    ~GrowthBound()
    {
        if (m_set)
            pragmaValue(m_db, "PRAGMA main.max_page_count = " + QByteArray::number(m_previous));
    }
    GrowthBound(const GrowthBound&) = delete;
    GrowthBound& operator=(const GrowthBound&) = delete;

    // Whether a statement that ended with this result met the bound: the
    // database was "full" while its disk has room.
    bool metBy(int result) const
    {
        if (!m_set || result != SQLITE_FULL)
            return false;
        const char* file = sqlite3_db_filename(m_db, "main");
        if (!file || !*file)
            return true;
        const QStorageInfo disk(QFileInfo(QString::fromUtf8(file)).absolutePath());
        return !disk.isValid() || disk.bytesAvailable() > DiskRoom;
    }

private:
    // More room than a full disk leaves: a write the disk refused is at most
    // a few pages, or the cache of a few MB written out at once.
    static constexpr qint64 DiskRoom = qint64(16) << 20;

    sqlite3* m_db;
    qint64 m_previous = -1;
    bool m_set = false;
};

// What a line may take: its own processor time, the thread's processor time
// at which the run's budget is spent, and the growth of the database.
struct LineBounds {
    std::chrono::milliseconds budget;
    std::chrono::nanoseconds runDeadline;
    const GrowthBound& growth;
};

// While it lives, the connection prepares and runs statements only under the
// gate's authorizer, with the value limit lowered and the line's time
// watched, and no other thread uses the connection: it holds the
// connection's mutex where the connection has one, so the sending thread or
// anything else waits and never runs under the authorizer or the limits.
// Removed on every way out.
class GateStatementGuard {
public:
    GateStatementGuard(sqlite3* db, const LineBounds& bounds)
        : m_db(db)
        , m_mutex(sqlite3_db_mutex(db))
        , m_budget(bounds.budget)
        , m_runDeadline(bounds.runDeadline)
    {
        if (m_mutex)
            sqlite3_mutex_enter(m_mutex);
        sqlite3_set_authorizer(m_db, &GateStatementGuard::authorize, this);
        m_lengthLimit = sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, HandbookApplier::ValueLimit);
        sqlite3_progress_handler(m_db, StepsBetweenLooks, &GateStatementGuard::progress, this);
    }
    ~GateStatementGuard()
    {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, m_lengthLimit);
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        if (m_mutex)
            sqlite3_mutex_leave(m_mutex);
    }
    GateStatementGuard(const GateStatementGuard&) = delete;
    GateStatementGuard& operator=(const GateStatementGuard&) = delete;

    bool refused = false; // the authorizer said no to something
    bool writes = false;  // the statement writes a table of the list
    bool overran = false; // the line was ended by its budget
    bool runOut = false;  // the line was ended by the run's budget

private:
    static bool mainDatabase(const char* name) { return !name || std::strcmp(name, "main") == 0; }
    static bool listed(const char* table)
    {
        // Called for every table and column a statement names: no text is
        // made for the look-up.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> lower;
            for (const HandbookTable& t : HandbookTables())
                lower.push_back(t.name.toLower().toStdString());
            return lower;
        }();
        if (!table)
            return false;
        for (const std::string& name : names)
            if (sqlite3_stricmp(name.c_str(), table) == 0)
                return true;
        return false;
    }

    // Functions that reach outside the database or make values of any size.
    // printf and format give NULL, not an error, for a value past the limit:
    // a reference line carries its values as literals and needs neither.
    static bool forbiddenFunction(const char* name)
    {
        if (!name)
            return true;
        const QByteArray f = QByteArray(name).toLower();
        return f == "load_extension" || f == "fts3_tokenizer" || f == "zeroblob" || f == "randomblob"
            || f == "printf" || f == "format" || f == "readfile" || f == "writefile" || f == "edit"
            || f.startsWith("sqlite_");
    }

    // Every hundred steps of a statement: ends it once the line has used its
    // budget, or the run its own. The line's time counts from the first look,
    // a few microseconds in. Reads nothing of the connection, and lets no
    // events run: nothing may use the connection while one of its statements
    // runs this handler.
    static int progress(void* self)
    {
        auto* guard = static_cast<GateStatementGuard*>(self);
        const std::chrono::nanoseconds now = threadTime();
        if (now >= guard->m_runDeadline) {
            guard->runOut = true;
            return 1;
        }
        if (!guard->m_started) {
            guard->m_started = now;
            return 0;
        }
        if (now - *guard->m_started < guard->m_budget)
            return 0;
        guard->overran = true;
        return 1;
    }

    static int authorize(void* self, int action, const char* a1, const char* a2, const char* dbName, const char*)
    {
        auto* guard = static_cast<GateStatementGuard*>(self);
        bool allowed = false;
        switch (action) {
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            allowed = listed(a1) && mainDatabase(dbName);
            if (allowed)
                guard->writes = true;
            break;
        case SQLITE_READ:
            allowed = listed(a1) && mainDatabase(dbName);
            break;
        case SQLITE_SELECT:
            allowed = true;
            break;
        case SQLITE_FUNCTION:
            allowed = !forbiddenFunction(a2);
            break;
        default:
            // Schema changes, triggers, ATTACH and DETACH, PRAGMA, ANALYZE,
            // REINDEX, transactions and savepoints, recursive queries and
            // virtual tables.
            allowed = false;
        }
        if (!allowed)
            guard->refused = true;
        return allowed ? SQLITE_OK : SQLITE_DENY;
    }

    sqlite3* m_db;
    sqlite3_mutex* m_mutex;
    std::chrono::milliseconds m_budget;
    std::chrono::nanoseconds m_runDeadline;
    std::optional<std::chrono::nanoseconds> m_started;
    int m_lengthLimit = 0;
};

bool skipped(const QString& line)
{
    // Only a line starting with B, C or E may be the frame of a transaction.
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    if (i == line.size())
        return true;
    const char16_t first = line[i].toUpper().unicode();
    if (first != u'B' && first != u'C' && first != u'E')
        return false;
    static const QRegularExpression frame(
        QStringLiteral("^\\s*(BEGIN\\b.*|(COMMIT|END)(\\s+TRANSACTION)?\\s*;?\\s*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return frame.match(line).hasMatch();
}

// Runs one line; the reason when it is refused or fails.
std::optional<QString> runLine(sqlite3* db, const QString& line, const LineBounds& bounds)
{
    const QByteArray sql = HandbookStatement(line).toUtf8();
    // A plug-in's statement on the same connection meanwhile would meet the
    // guard, and could leave its error text in place of this line's.
    const ConnectionLock lock(db);
    GateStatementGuard guard(db, bounds);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, &tail);
    Statement statement(raw);
    if (rc != SQLITE_OK) {
        if (guard.refused)
            return Refused;
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
    if (!statement) // only blanks and comments
        return std::nullopt;
    // Nothing but blanks and comments may follow the statement.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        const int nextRc = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
        Statement second(next);
        if (nextRc != SQLITE_OK || second)
            return Refused;
    }
    if (guard.refused || !guard.writes)
        return Refused;
    int step = SQLITE_ROW;
    while (step == SQLITE_ROW)
        step = sqlite3_step(statement.get());
    if (guard.overran)
        return LineTooLong;
    if (guard.runOut)
        return RunTooLong;
    if (bounds.growth.metBy(step))
        return TableTooLarge;
    if (step != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return std::nullopt;
}

} // namespace

std::optional<HandbookFailure> HandbookApplier::apply(const QStringList& data, const Progress& progress)
{
    m_stopped = false;
    sqlite3* db = m_db.handle();
    // However the lines end, the time they took comes off the run's.
    struct Spending {
        HandbookApplier& applier;
        std::chrono::nanoseconds began = threadTime();
        ~Spending() { applier.runLeft -= threadTime() - began; }
    } spending{*this};
    const std::chrono::nanoseconds runDeadline = spending.began + runLeft;
    std::optional<GrowthBound> growth;
    int run = 0;
    for (int i = 0; i < data.size(); ++i) {
        if (progress)
            progress(i);
        if (stop && stop->load()) {
            m_stopped = true;
            return std::nullopt;
        }
        if (skipped(data[i]))
            continue;
        if (!db)
            return HandbookFailure{i + 1, QStringLiteral("база данных не открыта")};
        if (!growth)
            growth.emplace(db, growthLimit);
        if (run++ % LinesBetweenLooks == 0 && threadTime() >= runDeadline)
            return HandbookFailure{i + 1, RunTooLong};
        if (std::optional<QString> reason = runLine(db, data[i], {m_budget, runDeadline, *growth}))
            return HandbookFailure{i + 1, *reason};
    }
    return std::nullopt;
}

// ---- progress ----

ProgressThrottle::ProgressThrottle(std::function<void(int)> show, int intervalMs)
    : m_show(std::move(show))
    , m_interval(intervalMs)
{
}

void ProgressThrottle::operator()(int index)
{
    if (m_clock.isValid() && m_clock.elapsed() < m_interval)
        return;
    m_clock.start();
    if (m_show)
        m_show(index);
}

// ---- the run ----

QString HandbookRefusalText(const QString& caption, const HandbookFailure& failure)
{
    return QStringLiteral("Обновление справочника ") + caption + QStringLiteral(" отклонено (строка ")
        + QString::number(failure.line) + QStringLiteral(" данных): ") + failure.reason
        + QStringLiteral(".\r\nСправочники оставлены без изменений.");
}

namespace {

const QString Handbook = QStringLiteral("HANDBOOK");
QString markKey(const QString& table) { return table + QStringLiteral("_download"); }

// A line refused or failing ends the run.
struct RunRefused {
    QString caption;
    HandbookFailure failure;
};

} // namespace

void HandbookUpdate::UpdateAllHandbooks()
{
    stop = false;
    failure.reset();
    m_marked.clear();
    // Without the HTTP library no table can be asked for: the user is told
    // which library is missing, not to check the connection settings.
    if (const QString missing = ExchangeLibraryProblem(false); !missing.isEmpty()) {
        stop = true;
        m_view.message(missing, ftError);
        return;
    }
    m_runLeft = runBudget;
    QString refusal;
    try {
        DbSavepoint run(m_db);
        try {
            for (const HandbookTable& t : HandbookTables()) {
                if (stop)
                    break;
                UpdateHandbook(t.name);
            }
            run.commit();
        } catch (const RunRefused& r) {
            failure = r.failure;
            refusal = HandbookRefusalText(r.caption, r.failure);
        }
    } catch (const std::exception& e) {
        // The database itself failed (the transaction could not begin or be
        // kept): nothing of the run stays.
        failure = HandbookFailure{0, QString::fromUtf8(e.what())};
        refusal = QStringLiteral("Обновление справочников не произведено: ") + QString::fromUtf8(e.what())
            + QStringLiteral(".\r\nСправочники оставлены без изменений.");
    }
    if (!failure)
        return;
    // The transaction is rolled back: so are the marks the run set.
    for (const QString& table : std::as_const(m_marked))
        InfoSave(Handbook, markKey(table), QStringLiteral("0"));
    m_marked.clear();
    stop = true;
    m_view.message(refusal, ftError);
}

void HandbookUpdate::UpdateHandbook(const QString& table)
{
    const QString tableCaption = HandbookCaption(table);
    InfoSave(Handbook, markKey(table), QStringLiteral("0"));
    m_view.status(QStringLiteral("Загружается обновление с сервера"));
    m_view.processEvents();

    const QString fields = HandbookFieldList(m_db, table);
    m_view.answer({});
    // A stop during either request ends it and leaves this table as it was.
    const RequestWait wait{m_view.heartbeat(), &stop};
    UpdateGatePaths(wait);
    if (stop)
        return;

    const QString address = HandbookRequestAddress(HandbookBaseAddress(), table, fields);
    QByteArray answer;
    int httpStatus = 0;
    // An error page (a proxy asking for credentials, a missing script) is no
    // answer of the gate.
    if (!HttpGetLogged(address, answer, &httpStatus, wait) || httpStatus >= 400)
        answer.clear();
    if (stop)
        return;
    if (answer.isEmpty()) {
        m_view.message(QStringLiteral("Не удалось получить обновление справочников.\r\n Проверьте настройки подключения."),
            ftInformation);
        stop = true;
    }
    const HandbookBlock block = ReadHandbookBlock(answer);
    m_view.answer(block.lines);
    m_view.answerRead();

    m_view.status(QStringLiteral("Обновление справочника ") + tableCaption);
    caption = tableCaption;
    m_view.gaugeShown(true);
    m_view.processEvents();

    // A table the database lacks has nothing to take the statements.
    if (block.end > block.start && !fields.isEmpty()) {
        const QStringList data = block.data();
        m_view.gaugeRange(qMax(0, int(data.size()) - 1));
        // A stop between the lines leaves the table as it was.
        DbSavepoint lines(m_db);
        HandbookApplier applier(m_db, lineBudget);
        applier.stop = &stop;
        applier.runLeft = m_runLeft;
        applier.growthLimit = growthLimit;
        const std::optional<HandbookFailure> refused = applier.apply(data, [this](int i) { m_view.progress(i); });
        m_runLeft = applier.runLeft;
        if (refused)
            throw RunRefused{tableCaption, *refused};
        if (applier.stopped())
            return;
        lines.commit();
        InfoSave(Handbook, markKey(table), QStringLiteral("1"));
        m_marked << table;
        m_view.gaugeRange(1);
        m_view.gaugeValue(0);
    }
    m_view.status(QStringLiteral("Обновление справочника завершено."));
    m_view.processEvents();
}

} // namespace vx
