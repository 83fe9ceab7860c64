// The reference-table update under the gate's guard: any bytes taken as the
// decoded text of a table's answer (Windows-1251 lines, the statements
// between "@data_start" and "@data_end"), applied to a database from the
// shipped schema and seed inside the run's savepoint, as an update does.
// Whatever the lines are: nothing outside the 36 reference tables changes,
// the rollback (as after a refused line) gives back every table as it was,
// and no file appears in the database's folder.
#include "exchange/HandbookUpdate.h"
#include "sections/DM.h"
#include "sections/ReserveUnit.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "handbook_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}

bool runScript(sqlite3* db, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return sqlite3_exec(db, file.readAll().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Every table's rows as text, the reference tables apart from the rest
// (the schema among the rest).
struct Dump {
    std::string reference;
    std::string other;
};

void appendRows(sqlite3* db, const std::string& table, std::string& out)
{
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        fail("cannot read", table);
    out += table + ":\n";
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            out += text ? std::string(text, size_t(sqlite3_column_bytes(s, c))) : std::string("<null>");
            out += '|';
        }
        out += '\n';
    }
    sqlite3_finalize(s);
}

enum class Part { Reference, Other, Both };

Dump dumpOf(sqlite3* db, Part part = Part::Both)
{
    Dump d;
    if (part != Part::Reference)
        appendRows(db, "sqlite_master", d.other);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const bool reference = vx::IsHandbookTable(QString::fromStdString(name));
        if (part == Part::Both || reference == (part == Part::Reference))
            appendRows(db, name, reference ? d.reference : d.other);
    }
    sqlite3_finalize(s);
    return d;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    vx::Database db;
    Dump pristine;
    QStringList files;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("data.vdb"));
        sqlite3* raw = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &raw) != SQLITE_OK)
            fail("cannot make the database");
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
        const QString res = QStringLiteral(VX_RESOURCES_DIR);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        if (!runScript(raw, res + QStringLiteral("/db/schema.sql")) || !runScript(raw, res + QStringLiteral("/db/seed.sql"))
            || sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("cannot run the schema and seed");
        sqlite3_close(raw);
        if (!db.open(path))
            fail("cannot open the database");
        // Every input's savepoint is rolled back: no need to wait for the disk.
        sqlite3_exec(db.handle(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        pristine = dumpOf(db.handle());
        files = entries();
    }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

// A line may take this much processor time here, so that an input of many
// slow lines stays within the fuzzer's limit per input.
constexpr std::chrono::milliseconds Budget{50};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* f = new Fixture;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The answer as the gate sends it: the text in base64.
    const vx::HandbookBlock block = vx::ReadHandbookBlock(text.toBase64());
    bool refused = false;
    try {
        vx::DbSavepoint run(f->db);
        refused = vx::HandbookApplier(f->db, Budget).apply(block.data()).has_value();
        if (dumpOf(f->db.handle(), Part::Other).other != f->pristine.other)
            fail("a table outside the reference tables changed");
        // Never kept: the next input starts from the same tables.
    } catch (const std::exception& e) {
        fail("the database failed:", e.what());
    }
    if (!sqlite3_get_autocommit(f->db.handle()))
        fail(refused ? "a transaction stayed open after a refused block" : "a transaction stayed open");
    if (dumpOf(f->db.handle(), Part::Reference).reference != f->pristine.reference)
        fail(refused ? "a refused block was not rolled back" : "the rollback did not restore the tables");
    if (f->entries() != f->files)
        fail("a file appeared in the folder:", f->entries().join(QLatin1Char(' ')).toStdString());
    return 0;
}
