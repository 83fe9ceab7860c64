// The program's connection is the one plug-ins are handed: a plug-in may use
// it from a thread of its own while the windows' thread runs the program's
// statements on it, and each of those keeps its own change count and error
// text.
#include "sections/DM.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace vx;

namespace {

// What a plug-in does on the handle it was given: a statement that changes
// several rows, one the connection refuses, and a read of every row.
struct PluginWork {
    int changes = 0;
    int refusals = 0;
    int wrong = 0;
    void round(sqlite3* db, qint64 towns)
    {
        if (sqlite3_exec(db, "update plugin_rows set v = v + 1", nullptr, nullptr, nullptr) == SQLITE_OK)
            ++changes;
        else
            ++wrong;
        if (sqlite3_exec(db, "select * from no_such_plugin_table", nullptr, nullptr, nullptr) == SQLITE_ERROR)
            ++refusals;
        else
            ++wrong;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select id, name from s_town", -1, &st, nullptr) != SQLITE_OK) {
            ++wrong;
            return;
        }
        qint64 n = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            n += sqlite3_column_text(st, 1) != nullptr;
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE || n != towns)
            ++wrong;
    }
};

} // namespace

TEST(SharedConnection, APluginThreadUsesTheHandleWhileTheProgramRunsItsStatements)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    db.exec("create table plugin_rows (id integer primary key, v integer);"
            "insert into plugin_rows (v) values (1), (2), (3), (4), (5);"
            "create table program_rows (id integer primary key, v integer);"
            "insert into program_rows (v) values (1);");
    const qint64 towns = Field(db.select("select count(*) from s_town")->data.value(0).value(0)).asInteger();
    ASSERT_GT(towns, 0);

    std::atomic<bool> done {false};
    std::atomic<int> pluginRounds {0};
    PluginWork plugin;
    std::thread pluginThread([&] {
        while (!done.load()) {
            plugin.round(db.handle(), towns);
            ++pluginRounds;
        }
    });
    // The program goes on until the plug-in has had its share of rounds.
    QStringList wrong;
    int rounds = 0;
    while (rounds < 300 || (pluginRounds.load() < 300 && rounds < 100000)) {
        ++rounds;
        try {
            const int changed = db.exec("update program_rows set v = v + 1");
            if (changed != 1)
                wrong << QStringLiteral("update changed %1").arg(changed);
            try {
                db.select("select * from no_such_program_table");
                wrong << QStringLiteral("a missing table was read");
            } catch (const SqlError& e) {
                if (!QString::fromUtf8(e.what()).endsWith("no such table: no_such_program_table"))
                    wrong << QString::fromUtf8(e.what());
            }
            RowReader reader(db, "select id, name from s_town order by id");
            qint64 n = 0;
            while (reader.next()) {
                QByteArrayView bytes;
                reader.bytes(1, &bytes);
                n += !bytes.isNull();
            }
            if (n != towns)
                wrong << QStringLiteral("%1 towns read").arg(n);
        } catch (const std::exception& e) {
            wrong << QString::fromUtf8(e.what());
        }
        if (wrong.size() > 20)
            break;
    }
    done = true;
    pluginThread.join();

    EXPECT_TRUE(wrong.isEmpty()) << wrong.join('\n').toStdString();
    EXPECT_EQ(plugin.wrong, 0);
    EXPECT_EQ(plugin.changes, pluginRounds.load());
    EXPECT_EQ(plugin.refusals, pluginRounds.load());
    EXPECT_EQ(Field(db.select("select v from program_rows")->data.value(0).value(0)).asInteger(), 1 + rounds);
    EXPECT_EQ(Field(db.select("select sum(v) from plugin_rows")->data.value(0).value(0)).asInteger(),
        15 + 5 * plugin.changes);
}
