#pragma once
// The floor of the SQL the program runs, stepped on a connection of the
// benchmark's own, shared by every benchmark that compares a query's figure
// with it.
#include "mainwindow/SectionViews.h"
#include "sections/DM.h"
#include "sections/SqlLower.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace vxbench {

// The statements prepared and stepped to their end, each column of each row
// read once.
//  - Plain (the floor): a connection opened as the program's section readers
//    open theirs (one thread, no mutex, the program's SQL functions, their
//    page cache), each column read once as text: what the fastest honest
//    reader of the rows does.
//  - Reload: the same on a connection opened as the one the program reads a
//    section again on (TDtModMain::SectionReader): the page cache of the
//    program's own connection instead of the readers' small one.
//  - Serialized: the earlier floor, beside it: a connection in SQLite's
//    serialized mode (every call takes the connection's lock) with the
//    program's lower(), each column's text read and then its byte count.
class ConnectionFloor {
public:
    enum class Kind { Plain, Reload, Serialized };

    explicit ConnectionFloor(const QString& db, Kind kind = Kind::Plain)
        : m_kind(kind)
        , m_db(kind == Kind::Serialized ? vx::Database::Use::AnyThread : vx::Database::Use::OneThread)
    {
        if (kind == Kind::Plain)
            vx::OpenReaderConnection(m_db, db);
        else if (kind == Kind::Reload)
            vx::OpenOwnConnection(m_db, db);
        else if (m_db.open(db))
            vx::RegisterSqlLower(m_db);
    }

    bool isOpen() const { return m_db.isOpen(); }

    // Milliseconds for all the statements; rows, when given, gets the rows of
    // each. -1 on failure.
    double ms(const QStringList& statements, std::vector<qint64>* rows = nullptr)
    {
        sqlite3* db = m_db.handle();
        if (!db)
            return -1;
        std::vector<QByteArray> utf8;
        for (const QString& s : statements)
            utf8.push_back(s.toUtf8());
        if (rows)
            rows->clear();
        const auto t0 = std::chrono::steady_clock::now();
        std::uintptr_t seen = 0;
        for (const QByteArray& sql : utf8) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(st);
                return -1;
            }
            const int cols = sqlite3_column_count(st);
            qint64 n = 0;
            int rc;
            if (m_kind != Kind::Serialized) {
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    ++n;
                    for (int c = 0; c < cols; ++c)
                        seen += reinterpret_cast<std::uintptr_t>(sqlite3_column_text(st, c));
                }
            } else {
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                    ++n;
                    for (int c = 0; c < cols; ++c) {
                        sqlite3_column_text(st, c);
                        seen += std::uintptr_t(sqlite3_column_bytes(st, c));
                    }
                }
            }
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE)
                return -1;
            if (rows)
                rows->push_back(n);
        }
        benchmark::DoNotOptimize(seen);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }

    double ms(const QString& select) { return ms(QStringList {select}); }

private:
    Kind m_kind;
    vx::Database m_db;
};

} // namespace vxbench
