// The update of the reference tables without its window: what is asked of the
// gate and in which order, how each answer is read and applied, and how
// hostile or broken statements leave the database as it was.
#include "exchange/HandbookFixture.h"

#include "platform/Codec.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace vxtest;

namespace {

// Taken from the program's own list when the test program starts, so that the order compared below
// is the order the update walks. The first test pins its size and both ends.
const QStringList AllTables = [] {
    QStringList names;
    for (const vx::HandbookTable& t : vx::HandbookTables())
        names << t.name;
    return names;
}();

// The part of the address that lists a table's columns, built by SQLite: one piece for each
// column, joined with an empty separator. A table with the columns id and name gives
// "&fields[]=id&fields[]=name". For a table the database lacks there are no rows, and group_concat
// yields NULL.
QString columnsOf(TestFolder& folder, const QString& table)
{
    return folder.scalar(QStringLiteral("select group_concat('&fields[]=' || name, '') from pragma_table_info('%1')").arg(table));
}

} // namespace

TEST(HandbookRequests, EveryTableInOrderEachAfterTheDispatcher)
{
    HandbookFixture f;
    f.dispatcherHere();
    // One table of the list is taken away to show that a missing table does not end the run: its
    // request still goes out, without fields, and the tables after it are still updated.
    f.folder.sql(QStringLiteral("DROP TABLE s_compl"));
    RecordingView view;
    vx::HandbookUpdate update(f.dm.DB1, view);
    update.UpdateAllHandbooks();

    EXPECT_FALSE(update.stop);
    EXPECT_TRUE(view.boxes.isEmpty());
    EXPECT_EQ(AllTables.size(), 36);
    EXPECT_EQ(AllTables.first(), "s_typeauto");
    EXPECT_EQ(AllTables.last(), "s_typemotoparts_category");

    const QList<GateRequest> all = f.gate.requests();
    // Two requests for each of the 36 tables make 72. The dispatcher's POST has the even index 2i
    // and the table's GET the odd index after it, so s_firms, second in the list with i = 1, is
    // found at all[3]. The size is asserted because the loop indexes up to 71.
    ASSERT_EQ(all.size(), 72);
    for (int i = 0; i < 36; ++i) {
        const GateRequest& post = all[2 * i];
        const GateRequest& get = all[2 * i + 1];
        EXPECT_EQ(post.kind, "dispatcher") << i;
        EXPECT_EQ(post.method, "POST");
        EXPECT_TRUE(post.body.isEmpty());
        EXPECT_EQ(get.kind, "handbook") << i;
        EXPECT_EQ(get.method, "GET");
        // The dispatcher's own answer names the table address.
        EXPECT_EQ(get.path, "/vxgate/handbook.php");
        const QString table = AllTables[i];
        const QString fields = table == "s_compl" ? QString() : columnsOf(f.folder, table);
        EXPECT_EQ(QString::fromLatin1(get.target),
            "/vxgate/handbook.php?ver_protocol=1.0.0&extended=full&act=data_get&answer_type=plain&lang=RU"
            "&answer_data_type=insert&table_name=" + table + fields + "&unknown_value=no")
            << table.toStdString();
    }
    // Column order as the table has them.
    EXPECT_TRUE(all[3].target.contains("&table_name=s_firms&fields[]=id&fields[]=name&fields[]=name_en&fields[]=name_ru"
                                       "&fields[]=name_jp&fields[]=type_of_firm&unknown_value=no"));
    // The dispatcher's paths are kept.
    EXPECT_EQ(vx::InfoGet("COMMON", "NOTICE_PATH", ""), f.gate.noticeUrl());
    EXPECT_EQ(vx::InfoGet("COMMON", "NEWS_PATH", ""), f.gate.url("/vxgate/news.php"));
    EXPECT_EQ(vx::InfoGet("HANDBOOK", "UPDATE_PATH", ""), f.gate.handbookUrl());
    EXPECT_TRUE(vx::InfoGet("COMMON", "DISPATHER_PATH", "").startsWith(f.gate.url("/vxgate/gate.php?for=vxoffline")));
    // An empty block runs nothing and marks its table done; a table the
    // database lacks is asked for but never marked.
    EXPECT_EQ(HandbookFixture::mark("s_typeauto"), "1");
    // A mark has three states: "1" once the table's answer has been applied, "0" when the table
    // was asked for but not finished, and no entry at all when the run did not come to it.
    EXPECT_EQ(HandbookFixture::mark("s_compl"), "0");
    EXPECT_EQ(HandbookFixture::mark("s_typemotoparts_category"), "1");
}

TEST(HandbookRequests, DispatcherSettingsDecideTheAddress)
{
    // The address for the tables is the dispatcher's update_path when its answer can be used, and
    // the fallback path /vqoffline/gate.php otherwise. The first four cases end at the fallback
    // and store no UPDATE_PATH. In the third the answer does name an update_path, but its first
    // line is "error", so that address must not be taken.
    struct Case {
        const char* name;
        const char* dispatcher;     // [COMMON] DISPATHER_PATH: "" missing, "gate" the links address, else as it is
        QJsonArray answers;         // of the dispatcher, by path "/moved/gate.php" for the redirect
        int dispatcherPosts;        // before the first table
        const char* firstTablePath; // of the first table request
        const char* firstTableQueryStart;
        const char* updatePathKey;  // [HANDBOOK] UPDATE_PATH afterwards ("<none>" missing)
    };
    const QString redirect = "/moved/gate.php";
    // In the redirect case the table query starts with via=moved& because the address given by the
    // dispatcher already ends in a query, and the program's own parameters are put after it. The
    // stored UPDATE_PATH keeps that query as well.
    const Case cases[] = {
        {"no dispatcher address", "", {}, 0, "/vqoffline/gate.php", "ver_protocol=1.0.0", "<none>"},
        {"dispatcher switched off", "1", {}, 0, "/vqoffline/gate.php", "ver_protocol=1.0.0", "<none>"},
        {"an answer that is not ok", "gate",
            QJsonArray{QJsonObject{{"body", "error\r\nupdate_path=http://127.0.0.1:1/x?\r\n"}}}, 1, "/vqoffline/gate.php",
            "ver_protocol=1.0.0", "<none>"},
        {"the dispatcher fails", "gate", QJsonArray{QJsonObject{{"close", true}}}, 1, "/vqoffline/gate.php",
            "ver_protocol=1.0.0", "<none>"},
        {"a redirect is followed", "gate",
            QJsonArray{QJsonObject{{"status", 302}, {"body", ""}, {"headers", QJsonObject{{"Location", "REDIRECT"}}}}}, 1,
            "/vqoffline/gate.php", "via=moved&ver_protocol=1.0.0", "BASE/vqoffline/gate.php?via=moved&"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandbookFixture f;
        const QString dispatcher = QString::fromLatin1(c.dispatcher);
        if (dispatcher == "gate")
            f.dispatcherHere();
        else if (!dispatcher.isEmpty())
            vx::InfoSave("COMMON", "DISPATHER_PATH", dispatcher);
        QJsonArray answers;
        for (const QJsonValue& v : c.answers) {
            QJsonObject a = v.toObject();
            if (a.contains("headers"))
                a["headers"] = QJsonObject{{"Location", f.gate.url(redirect)}};
            answers.append(a);
        }
        if (!answers.isEmpty())
            f.gate.script("dispatcher", answers);
        f.gate.script(redirect, QJsonObject{{"body", "ok\r\nupdate_path=" + f.gate.url("/vqoffline/gate.php?via=moved&") + "\r\n"}});
        // One table is enough: an empty answer stops the run after it.
        f.gate.script("handbook", QJsonObject{{"body", ""}});
        RecordingView view;
        vx::HandbookUpdate update(f.dm.DB1, view);
        update.UpdateAllHandbooks();

        EXPECT_EQ(f.gate.requests("dispatcher").size(), c.dispatcherPosts);
        const QList<GateRequest> tables = f.gate.requests("handbook");
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(tables[0].path, c.firstTablePath);
        EXPECT_TRUE(tables[0].query.startsWith(c.firstTableQueryStart)) << tables[0].query.toStdString();
        QString key = QString::fromLatin1(c.updatePathKey);
        key.replace("BASE", f.gate.base());
        EXPECT_EQ(vx::InfoGet("HANDBOOK", "UPDATE_PATH", "<none>"), key);
    }
}

TEST(HandbookAnswers, EachAnswerIsReadAndAppliedAsTheGateMeantIt)
{
    const QString seedTypes = "1:легковая,2:внедорожник,3:микроавтобус,4:минивэн,5:грузовик,6:автобус";
    struct Case {
        const char* name;
        QJsonObject answer;
        QString rows;      // of s_typeauto afterwards; "seed": unchanged
        const char* mark;  // s_typeauto_download
        bool nextAsked;    // s_firms requested afterwards (else the answer counted as none)
    };
    // The values stand in double quotes. A quote inside a value comes with a backslash before it,
    // which has to become SQL's doubled quote before the line can run.
    const QString insert = "INSERT INTO s_typeauto (id, name) VALUES (\"%1\", \"%2\")";
    auto ins = [&](int id, const QString& name) { return insert.arg(id).arg(name); };
    const Case cases[] = {
        {"a Russian block with an escaped quote",
            HandbookFixture::statements({"DELETE FROM s_typeauto", ins(7, "Седан \\\"люкс\\\""), ins(8, "Кабриолет")}),
            "7:Седан \"люкс\",8:Кабриолет", "1", true},
        {"markers in capitals: the start is found, the end is not",
            HandbookFixture::block("@DATA_START\r\nDELETE FROM s_typeauto\r\n@DATA_END\r\n"), "seed", "0", true},
        {"the start marker in capitals",
            HandbookFixture::block("@Data_Start\r\nDELETE FROM s_typeauto\r\n@data_end\r\n"), "", "1", true},
        {"the end before the start",
            HandbookFixture::block("@data_end\r\nDELETE FROM s_typeauto\r\n@data_start\r\n"), "seed", "0", true},
        {"no start marker: the first line is not data",
            HandbookFixture::block("DELETE FROM s_typeauto\r\n" + ins(11, "одиннадцатая") + "\r\n@data_end\r\n"),
            seedTypes + ",11:одиннадцатая", "1", true},
        {"the last of two blocks counts",
            HandbookFixture::block("@data_start\r\n" + ins(9, "старый") + "\r\n@data_start\r\n" + ins(10, "новый")
                + "\r\n@data_end\r\n"),
            seedTypes + ",10:новый", "1", true},
        {"an empty body", QJsonObject{{"body", ""}}, "seed", "0", false},
        {"a refused connection", QJsonObject{{"close", true}}, "seed", "0", false},
        {"a missing script's page",
            [] {
                // The body is a good block that would empty the table, so unchanged rows prove
                // that the status alone turns the answer down.
                QJsonObject a = HandbookFixture::statements({"DELETE FROM s_typeauto"});
                a["status"] = 404;
                return a;
            }(),
            "seed", "0", false},
        {"a proxy asking for credentials",
            [] {
                QJsonObject a = HandbookFixture::statements({"DELETE FROM s_typeauto"});
                a["status"] = 407;
                return a;
            }(),
            "seed", "0", false},
        {"base64 in lines of 76 characters",
            HandbookFixture::block("@data_start\r\nDELETE FROM s_typeauto\r\n" + ins(4, "Длинное название типа кузова, "
                "которое занимает не одну строку base64") + "\r\n@data_end\r\n", true),
            "4:Длинное название типа кузова, которое занимает не одну строку base64", "1", true},
        {"LF line ends",
            HandbookFixture::block("@data_start\nDELETE FROM s_typeauto\n" + ins(5, "пикап") + "\n@data_end\n"),
            "5:пикап", "1", true},
        {"CR line ends",
            HandbookFixture::block("@data_start\rDELETE FROM s_typeauto\r" + ins(5, "пикап") + "\r@data_end\r"),
            "5:пикап", "1", true},
        {"blank lines and a transaction of the gate's own",
            HandbookFixture::statements({"", "BEGIN TRANSACTION;", "DELETE FROM s_typeauto", "   ", ins(6, "фургон"),
                "COMMIT;", "END", ""}),
            "6:фургон", "1", true},
    };
    // A new fixture for each case gives back the seed rows. In the last case the gate's own BEGIN,
    // COMMIT and END must be passed over: SQLite refuses an END with no transaction open, and a
    // COMMIT would end the update's own transaction halfway.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandbookFixture f;
        f.gate.script("handbook:s_typeauto", c.answer);
        // The next table fails to come, so the run ends after it.
        f.gate.script("handbook:s_firms", QJsonObject{{"body", ""}});
        RecordingView view;
        vx::HandbookUpdate update(f.dm.DB1, view);
        update.UpdateAllHandbooks();

        EXPECT_EQ(f.rows("s_typeauto"), c.rows == "seed" ? seedTypes : c.rows);
        EXPECT_EQ(HandbookFixture::mark("s_typeauto"), c.mark);
        EXPECT_TRUE(view.statuses.contains("Обновление справочника \"Типы автомобилей\""));
        EXPECT_EQ(view.statuses.last(), "Обновление справочника завершено.");
        EXPECT_EQ(update.caption, c.nextAsked ? "\"Фирмы\"" : "\"Типы автомобилей\"");
        // One box: for this table's answer, or for the next table's.
        ASSERT_EQ(view.boxes.size(), 1);
        EXPECT_EQ(view.boxes[0].first, "Не удалось получить обновление справочников.\r\n Проверьте настройки подключения.");
        EXPECT_EQ(view.boxes[0].second, vx::ftInformation);
        EXPECT_EQ(f.requestedTables(), c.nextAsked ? QStringList({"s_typeauto", "s_firms"}) : QStringList({"s_typeauto"}));
        EXPECT_TRUE(update.stop);
        // An answer that does not come stops the run but is no failure; failure is kept for
        // statements that could not be carried out, with their line and reason.
        EXPECT_FALSE(update.failure.has_value());
        // Each answer read, even an empty one, lets the window be closed.
        EXPECT_EQ(view.answersRead, f.requestedTables().size());
    }
}

TEST(HandbookAnswers, BlockReaderFindsTheLastMarkers)
{
    struct Case {
        const char* text;
        int start, end;
        QStringList data;
    };
    const Case cases[] = {
        {"@data_start\r\na\r\nb\r\n@data_end\r\n", 0, 3, {"a", "b"}},
        {"x\r\n@DATA_start\r\na\r\n@data_end", 1, 3, {"a"}},
        {"@data_start\r\n@data_end\r\n", 0, 1, {}},
        {"a\r\nb\r\n", 0, 0, {}},
        {"", 0, 0, {}},
        {"@data_start\n\na\n@data_end\n", 0, 3, {"", "a"}},
    };
    for (const Case& c : cases) {
        const vx::HandbookBlock b = vx::ReadHandbookBlock(vx::codec::toCp1251(QString::fromUtf8(c.text)).toBase64());
        EXPECT_EQ(b.start, c.start) << c.text;
        EXPECT_EQ(b.end, c.end) << c.text;
        EXPECT_EQ(b.data(), c.data) << c.text;
    }
    // A backslash before a quote becomes a second quote, which is how SQL writes a quote inside a
    // quoted text; a backslash before another character, as in d\e, stays as it is.
    EXPECT_EQ(vx::HandbookStatement("VALUES (\"a \\\"b\\\" c\", \"d\\e\")"), "VALUES (\"a \"\"b\"\" c\", \"d\\e\")");
}

TEST(HandbookStops, AnEmptyAnswerKeepsTheTablesDone)
{
    HandbookFixture f;
    f.gate.script("handbook:s_typeauto", HandbookFixture::statements({"DELETE FROM s_typeauto",
                                             "INSERT INTO s_typeauto (id, name) VALUES (\"70\", \"новый\")"}));
    f.gate.script("handbook:s_firms", HandbookFixture::statements({"UPDATE s_firms SET name = \"ТОЙОТА\" WHERE id = \"1\""}));
    f.gate.script("handbook:s_marks", QJsonObject{{"body", ""}});
    RecordingView view;
    vx::HandbookUpdate update(f.dm.DB1, view);
    update.UpdateAllHandbooks();

    EXPECT_TRUE(update.stop);
    EXPECT_EQ(f.rows("s_typeauto"), "70:новый");
    EXPECT_EQ(f.folder.scalar("select name from s_firms where id = 1"), "ТОЙОТА");
    EXPECT_EQ(HandbookFixture::mark("s_typeauto"), "1");
    EXPECT_EQ(HandbookFixture::mark("s_firms"), "1");
    EXPECT_EQ(HandbookFixture::mark("s_marks"), "0");
    EXPECT_EQ(HandbookFixture::mark("s_color"), "<none>");
    EXPECT_EQ(f.requestedTables(), QStringList({"s_typeauto", "s_firms", "s_marks"}));
    // SQLite is in autocommit mode while no transaction is open. Zero here would mean that the run
    // left one behind, and the program's later writes would then go into it unnoticed.
    EXPECT_TRUE(sqlite3_get_autocommit(f.dm.DB1.handle()));
}

// The stop button or the close runs where the window lets its events run:
// once the second table's answer has been read, or between its lines. The
// run ends there; the first table keeps its rows, the second stays as it
// was, and no further table is asked for.
TEST(HandbookStops, AStopFromOutsideLeavesTheTableUnderWayAsItWas)
{
    struct Case {
        const char* name;
        int atLine; // -1: once the answer has been read
    };
    // Line indexes count from 0 and progress comes before the line is run. A stop at index 1
    // therefore finds the UPDATE already carried out, and one at index 2 the UPDATE and the first
    // DELETE; those changes have to be taken back.
    const Case cases[] = {{"once the answer has been read", -1}, {"after the first line", 1}, {"before the last line", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandbookFixture f;
        const QString firmsBefore = f.rows("s_firms");
        RecordingView view;
        vx::HandbookUpdate update(f.dm.DB1, view);
        f.gate.script("handbook:s_typeauto", HandbookFixture::statements({"DELETE FROM s_typeauto",
                                                 "INSERT INTO s_typeauto (id, name) VALUES (\"70\", \"новый\")"}));
        f.gate.script("handbook:s_firms", HandbookFixture::statements({"UPDATE s_firms SET name = \"ТОЙОТА\" WHERE id = \"1\"",
                                              "DELETE FROM s_firms WHERE id = 2", "DELETE FROM s_firms WHERE id = 3"}));
        const QString firms = "Обновление справочника \"Фирмы\"";
        int seen = 0;
        // The hooks are not told which table is under way, so the last status text shows it. They
        // are set after the update is made because they write to its stop flag.
        view.onEvents = [&] {
            if (c.atLine < 0 && view.statuses.last() == firms && ++seen == 1)
                update.stop = true;
        };
        view.onProgress = [&](int index) {
            if (index == c.atLine && view.statuses.last() == firms)
                update.stop = true;
        };
        update.UpdateAllHandbooks();

        EXPECT_TRUE(update.stop);
        EXPECT_FALSE(update.failure.has_value());
        EXPECT_EQ(f.requestedTables(), QStringList({"s_typeauto", "s_firms"}));
        EXPECT_EQ(f.rows("s_typeauto"), "70:новый");
        EXPECT_EQ(f.rows("s_firms"), firmsBefore);
        EXPECT_EQ(HandbookFixture::mark("s_typeauto"), "1");
        EXPECT_EQ(HandbookFixture::mark("s_firms"), "0");
        EXPECT_TRUE(view.boxes.isEmpty());
        EXPECT_TRUE(sqlite3_get_autocommit(f.dm.DB1.handle()));
    }
}

// The processor time of the run is counted over every table: each table's
// one costly line stays well within the budget, their sum does not. The run
// fails as at a refused line.
TEST(HandbookBounds, TheRunsBudgetSpansItsTables)
{
    HandbookFixture f;
    // The condition asks for a count below 0, so no row is changed, but SQLite has to work the
    // count out first. That costs processor time and leaves the database the same whichever table
    // the run ends at.
    for (const vx::HandbookTable& t : vx::HandbookTables())
        f.gate.script("handbook:" + t.name,
            HandbookFixture::statements({"UPDATE " + t.name + " SET id = id WHERE " + CostlyCount + " < 0"}));
    RecordingView view;
    vx::HandbookUpdate update(f.dm.DB1, view);
    // The line budget is set far out of reach, so the run budget has to be what ends the run. At a
    // tenth of a second or more for each line, 36 tables take at least 3.6 seconds, more than the
    // 2 allowed.
    update.lineBudget = std::chrono::minutes(10);
    update.runBudget = std::chrono::seconds(2);
    const QString before = f.dump();
    update.UpdateAllHandbooks();

    ASSERT_TRUE(update.failure.has_value());
    EXPECT_EQ(update.failure->reason, vx::RunTooLong);
    EXPECT_EQ(update.failure->line, 1);
    EXPECT_LT(f.requestedTables().size(), 36);
    ASSERT_EQ(view.boxes.size(), 1);
    EXPECT_TRUE(view.boxes[0].first.endsWith("(строка 1 данных): " + vx::RunTooLong + ".\r\nСправочники оставлены без изменений."))
        << view.boxes[0].first.toStdString();
    EXPECT_EQ(HandbookFixture::firstDifference(f.dump(), before), "");
    EXPECT_TRUE(update.stop);
}

TEST(HandbookApplierGuard, OtherStatementsOfTheConnectionAreNotGuarded)
{
    HandbookFixture f;
    vx::HandbookApplier applier(f.dm.DB1);
    // apply returns nothing when its lines went through, and otherwise the failing line, counted
    // from 1, with the reason.
    const auto refused = applier.apply({"DELETE FROM users"});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->line, 1);
    // The program's own statements afterwards: writes of any table, pragmas.
    EXPECT_NO_THROW(f.dm.DB1.exec("UPDATE users SET login = login"));
    EXPECT_NO_THROW(f.dm.DB1.select("pragma table_info(\"s_town\")"));
    // A line holding just a comment has nothing to run and must not count as a failure. The second
    // applier also shows that the first has left the connection usable.
    EXPECT_FALSE(vx::HandbookApplier(f.dm.DB1).apply({"-- a comment alone", "INSERT INTO s_town (id, name) VALUES (77, 'x') -- note"}).has_value());
    EXPECT_EQ(f.folder.scalar("select name from s_town where id = 77"), "x");
}

TEST(HandbookApplierGuard, TheLimitsOfAGateLineEndWithIt)
{
    HandbookFixture f;
    sqlite3* db = f.dm.DB1.handle();
    const int lengthLimit = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
    // The connection's own limit must lie well above the applier's, or the checks at the end could
    // not tell a restored limit from one left behind.
    ASSERT_GT(lengthLimit, 2 * vx::HandbookApplier::ValueLimit);
    // A short budget: the line below takes far more.
    vx::HandbookApplier applier(f.dm.DB1, std::chrono::milliseconds(1));
    // s_marks has 25 rows, so the join of seven yields 25 to the power of 7, about 6.1 billion
    // rows to count. That cannot be done within the budget of 1 ms, and the line has to be broken
    // off while it runs.
    const auto ended = applier.apply({"INSERT INTO s_marks (id, name) SELECT 6023, count(*) "
                                      "FROM s_marks a, s_marks b, s_marks c, s_marks d, s_marks e, s_marks f, s_marks g"});
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->reason, vx::LineTooLong);
    // hex writes two characters for each byte, so the 600000 letters become a value of 1200000
    // characters, past what a gate line may make. The reason is SQLite's own text here, not one of
    // the program's.
    const auto tooBig = applier.apply({"INSERT INTO s_marks (id, name) VALUES (6024, hex('" + QString(600000, 'x') + "'))"});
    ASSERT_TRUE(tooBig.has_value());
    EXPECT_EQ(tooBig->reason, "string or blob too big");

    // The program's own statements afterwards: long values, printf, and as
    // many steps as they need.
    EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1), lengthLimit);
    EXPECT_EQ(f.dm.DB1.select("select length(printf('%.*c', 3000000, 'x'))")->data.value(0).value(0).toInt(), 3000000);
    EXPECT_EQ(f.dm.DB1.select("select count(*) from s_marks a, s_marks b, s_marks c, s_marks d")->data.value(0).value(0).toInt(),
        25 * 25 * 25 * 25);
}
