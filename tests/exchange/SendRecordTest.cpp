// The record of the sending: an ad changed after its post is never marked
// by that post, a post cut short is not made again without the user's word,
// a restore from a copy keeps the site numbers of the ads sent since, and a
// record that cannot be read is told and may be set aside.
#include "exchange/SendRecordRuns.h"

#include "exchange/SendRecord.h"
#include "sections/Backups.h"
#include "sections/Records.h"
#include "sections/SectionSql.h"
#include "sections/ReserveUnit.h"
#include "support/BackupHelpers.h"
#include "support/OtherProgram.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vxtest;

namespace {

// The NOTE field of every car ad post the gate received, in order.
QStringList postedNotes(const TestGate& gate)
{
    QStringList notes;
    for (const GateRequest& r : gate.requests("ad"))
        notes << QString::fromLatin1(QByteArray::fromPercentEncoding(
            field(r.body, "ID") + ":" + field(r.body, "ACT") + ":" + field(r.body, "NOTE")));
    return notes;
}

// The ad as the only, selected row of the car grid, saved as its dialog saves
// it (a waiting new ad keeps its "add").
void saveInDialog(const QString& id, const QString& note)
{
    vx::SectionRows[0] = {QStringList{QStringLiteral("x"), id, QStringLiteral("y")}};
    vx::RowSel[0].currRow = 1;
    ASSERT_TRUE(vx::SaveNotice(0, "note", "\"" + note + "\""));
}


} // namespace

// A sent ad changed afterwards (by its dialog, or by a plug-in restoring an
// older history copy) while the mark of its post is still kept, or while the
// post's answer is on its way: the mark gives the row its site number, but
// the row goes on waiting, the next sending posts the change as a change,
// and only then is the row marked.
TEST(SendRecord, AChangedAdIsMarkedOnlyByThePostOfItsChange)
{
    enum class Change { DialogSave, HistoryRestore };
    struct Case {
        const char* name;
        Change change;
        bool kept; // the mark kept for later, or written as the answer comes
    };
    for (const Case& c : {Case{"dialog save over a kept mark", Change::DialogSave, true},
             Case{"history restore over a kept mark", Change::HistoryRestore, true},
             Case{"dialog save while the answer comes", Change::DialogSave, false},
             Case{"history restore while the answer comes", Change::HistoryRestore, false}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        vx::InitRestoreRecipes();
        const QString a = f.addAd(0);
        ASSERT_NO_FATAL_FAILURE(saveInDialog(a, "Original"));
        ASSERT_NO_FATAL_FAILURE(saveInDialog(a, "Posted"));
        const QString original = f.folder.scalar(
            "select id from autobase_res where par_id = " + a + " and note = 'Original' order by id limit 1");
        ASSERT_FALSE(original.isEmpty());
        const auto change = [&] {
            if (c.change == Change::DialogSave)
                saveInDialog(a, "Corrected");
            else
                ASSERT_TRUE(vx::RestoreNotice(0, original.toLongLong()));
        };
        const QString changedNote = c.change == Change::DialogSave ? "Corrected" : "Original";
        const QString changedAct = c.change == Change::DialogSave ? "update_photo" : "update_p";

        f.gate.script("ad", QJsonObject{{"hang", true}});
        auto t = f.makeThread();
        t->DbWaitMs = 200;
        t->Resume();
        ASSERT_TRUE(f.gate.waitHung(1));
        if (c.kept) {
            f.dm.DB1.exec("BEGIN IMMEDIATE");
            f.gate.release();
            ASSERT_TRUE(runToEnd(f, *t));
            f.dm.DB1.exec("ROLLBACK");
            ASSERT_EQ(keptMarks(f), 1);
            ASSERT_NO_FATAL_FAILURE(change());
            // The start writes the kept mark, without a word.
            ScriptedMessages boxes;
            vx::MeetSendRecordAtStart(f.dm.DB1, false);
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
        } else {
            ASSERT_NO_FATAL_FAILURE(change());
            f.gate.release();
            ASSERT_TRUE(runToEnd(f, *t));
        }
        if (c.kept) {
            const QString number = siteNumberOf(f.gate, a);
            ASSERT_FALSE(number.isEmpty());
            EXPECT_EQ(f.value("autobase", a, "local_value"), "0") << "marked sent by the post of the older text";
            EXPECT_EQ(f.value("autobase", a, "id_tnv"), number);
            EXPECT_EQ(f.value("autobase", a, "note"), changedNote);
            auto next = f.makeThread();
            ASSERT_TRUE(runToEnd(f, *next));
        }
        // Changed while its answer came, the ad goes again in the pass of
        // the changed ads of the same sending.
        EXPECT_EQ(postedNotes(f.gate), (QStringList{a + ":add:Posted", a + ":" + changedAct + ":" + changedNote}))
            << f.lines().join("\n").toStdString();
        EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
        EXPECT_EQ(f.value("autobase", a, "id_tnv"), siteNumberOf(f.gate, a));
        EXPECT_EQ(keptMarks(f), 0);

        auto third = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *third));
        EXPECT_EQ(f.gate.requests("ad").size(), 2);
    }
}

// The program is killed while the gate holds its answer to a post it took.
// The next sending leaves that ad alone and names it; the user is asked,
// named the ad, and only on "Да" is it posted again.
TEST(SendRecord, APostCutShortIsMadeAgainOnlyOnTheUsersWord)
{
    SendFixture f;
    const QString a = f.addAd(0);
    ASSERT_NO_FATAL_FAILURE(killSending(f, false));
    const QString b = f.addAd(0);
    ASSERT_EQ(f.gate.requests("ad").size(), 1);

    // On its own, the sending posts the others only, and names the ad.
    auto t = f.makeThread();
    ASSERT_TRUE(runToEnd(f, *t));
    EXPECT_EQ(posts(f.gate), (QStringList{a + "/add", b + "/add"}));
    const QStringList named = f.lines().filter("Раздел: Автомобили, объявление № " + a);
    ASSERT_EQ(named.size(), 1) << f.lines().join("\n").toStdString();
    EXPECT_TRUE(named.first().contains("проверьте его на сайте")) << named.first().toStdString();
    EXPECT_EQ(f.value("autobase", a, "local_value"), "0");

    // "Нет": still left alone; "Да": posted once more.
    ScriptedMessages boxes;
    boxes.answers = {vx::mrNo, vx::mrYes};
    QSet<QString> yes, held;
    EXPECT_TRUE(vx::ConfirmInDoubtAds(f.dm.DB1, &yes, &held));
    EXPECT_TRUE(yes.isEmpty());
    EXPECT_EQ(held, QSet<QString>{vx::RecordKey("autobase", a)});
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.contains("Раздел: Автомобили, объявление № " + a))
        << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(boxes.shown[0].text.contains("№ " + b));
    EXPECT_EQ(boxes.shown[0].buttons, vx::TMsgDlgButtons({vx::bYes, vx::bNo}));
    EXPECT_EQ(boxes.shown[0].defaultButton, vx::bNo);
    auto refused = f.makeThread();
    ASSERT_TRUE(runToEnd(f, *refused));
    EXPECT_EQ(f.gate.requests("ad").size(), 2);

    EXPECT_TRUE(vx::ConfirmInDoubtAds(f.dm.DB1, &yes, &held));
    EXPECT_EQ(yes, QSet<QString>{vx::RecordKey("autobase", a)});
    auto again = f.makeThread();
    again->Resend = yes;
    ASSERT_TRUE(runToEnd(f, *again));
    EXPECT_EQ(posts(f.gate), (QStringList{a + "/add", b + "/add", a + "/add"}));
    EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
    EXPECT_EQ(f.value("autobase", a, "id_tnv"), siteNumberOf(f.gate, a));
    boxes.shown.clear();
    EXPECT_FALSE(vx::ConfirmInDoubtAds(f.dm.DB1, &yes, &held));
    EXPECT_TRUE(boxes.shown.isEmpty()) << "nothing is in doubt any more";
}

// The database is put back from a copy made before a sending: the ads sent
// since get their site numbers and marks back, and the next sending posts
// none of them again. One changed since the copy was made gets its number
// and goes as a change, never as a new ad.
TEST(SendRecord, ARestoreKeepsTheSiteNumbersOfTheAdsSentSince)
{
    SendFixture f;
    const QString a = f.addAd(0), b = f.addAd(0);
    const QString changed = f.addAd(0);
    SetClock clock;
    clock.at = QDateTime::currentDateTime();
    vx::DatabaseBackups backups(f.folder.dbPath());
    ASSERT_EQ(backups.make(clock.at.addSecs(-3600)), "");
    f.folder.sql("update autobase set note = 'After the copy' where id = " + changed);
    auto t = f.makeThread();
    ASSERT_TRUE(runToEnd(f, *t));
    ASSERT_EQ(f.gate.requests("ad").size(), 3);
    // At the sending's end every acceptance is in its row, on the disk, and
    // the record says so.
    EXPECT_EQ(keptMarks(f), 0);

    f.dm.DB1.close();
    ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(f.folder.dbPath()));
    ScriptedMessages boxes;
    boxes.answers = {vx::mrYes};
    ASSERT_EQ(f.main->SetupDB(), vx::DbFileState::Sound) << boxes.texts().join("\n").toStdString();
    ASSERT_TRUE(boxes.texts().first().startsWith("База данных повреждена")) << boxes.texts().join("\n").toStdString();
    for (const QString& id : {a, b}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(f.value("autobase", id, "local_value"), "1");
        EXPECT_EQ(f.value("autobase", id, "id_tnv"), siteNumberOf(f.gate, id));
    }
    EXPECT_EQ(f.value("autobase", changed, "local_value"), "0");
    EXPECT_EQ(f.value("autobase", changed, "id_tnv"), siteNumberOf(f.gate, changed));

    auto next = f.makeThread();
    ASSERT_TRUE(runToEnd(f, *next));
    EXPECT_EQ(posts(f.gate).mid(3), QStringList{changed + "/update_photo"});
}

// A record that cannot be read: the sending stops and says which file, why,
// and what it stops; the start offers to set it aside, naming the risk; on
// "Да" it goes under a new name and the sending works again.
TEST(SendRecord, AnUnreadableRecordIsToldAndMayBeSetAside)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        QString reason; // a part of the reason given
    };
    const auto write = [](const QByteArray& bytes) {
        return [bytes](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
    };
    const QList<Case> cases{
        {"an earlier version's file cut short", write("{\"marks\":[{\"table\":\"autobase\",\"id\":\"1\",\"val"),
            "содержимое повреждено"},
        {"garbage", write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n\n"), "содержимое повреждено"},
        {"a table of no section",
            write("{\"k\":\"acc\",\"t\":\"users\",\"i\":\"1\",\"v\":\"1\",\"n\":\"5\",\"d\":false,\"f\":\"x\",\"a\":false}\n"),
            "таблица \"users\""},
        {"a named pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
            "не обычный файл"},
        {"a link to /dev/zero", [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
            "ссылка"},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, "не обычный файл"},
        {"another database", [](const QString& path) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE autobase (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(db);
         }, "это не файл отметок"},
        {"no right to read", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("{}\n");
             file.close();
             ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
         }, "нет права на чтение"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The superuser reads any file whatever its rights.
        if (QString(c.name) == "no right to read" && ::geteuid() == 0)
            continue;
        SendFixture f;
        const QString a = f.addAd(0);
        const QString path = vx::TSendRecord::PathOf(f.folder.dbPath());
        ASSERT_NO_FATAL_FAILURE(c.make(path));

        auto t = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *t));
        EXPECT_TRUE(f.gate.requests("ad").isEmpty());
        const QStringList told = f.lines().filter("Не удается прочитать файл отметок об отправке объявлений "
            + QDir::toNativeSeparators(path) + ": ");
        ASSERT_EQ(told.size(), 1) << f.lines().join("\n").toStdString();
        EXPECT_TRUE(told.first().contains(c.reason)) << told.first().toStdString();
        EXPECT_TRUE(told.first().endsWith("Передача остановлена.")) << told.first().toStdString();

        ScriptedMessages boxes;
        boxes.answers = {vx::mrNo, vx::mrYes};
        EXPECT_FALSE(vx::OfferSetAsideUnreadableRecord(f.folder.dbPath()));
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
        ASSERT_TRUE(vx::OfferSetAsideUnreadableRecord(f.folder.dbPath()));
        ASSERT_EQ(boxes.shown.size(), 2);
        EXPECT_EQ(boxes.shown[0].type, vx::ftConfirmation);
        EXPECT_EQ(boxes.shown[0].defaultButton, vx::bNo);
        EXPECT_TRUE(boxes.shown[0].text.contains(c.reason)) << boxes.shown[0].text.toStdString();
        EXPECT_TRUE(boxes.shown[0].text.contains("могут быть размещены на сайте повторно"));
        // A new record stands in its place.
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        const QStringList aside = QDir(f.folder.file("db")).entryList({"data.vdb-sent.unread-*"},
            QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1);

        auto next = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *next));
        EXPECT_EQ(posts(f.gate), QStringList{a + "/add"});
        EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
    }
}

// Where a sending stops on the database's refusal, the line says what
// happened and what to do, SQLite's own words after it.
TEST(SendRecord, StopLinesSayWhatHappenedAndWhatToDo)
{
    struct Case {
        int code;
        const char* raw;
        QString text;
    };
    const Case cases[] = {
        {SQLITE_BUSY, "database is locked",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. База данных занята: в нее "
            "сейчас записывает другая программа. Закройте другие программы, открывшие эту базу данных, например "
            "вторую копию Vx Offline или программу просмотра баз данных, и начните передачу снова "
            "(database is locked)."},
        {SQLITE_READONLY, "attempt to write a readonly database",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. База данных доступна только "
            "для чтения. Нужно право записи в файл базы данных и в его папку (attempt to write a readonly database)."},
        {SQLITE_FULL, "database or disk is full",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. На диске нет места. "
            "Освободите место на диске и начните передачу снова (database or disk is full)."},
        {SQLITE_CORRUPT, "database disk image is malformed",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. База данных повреждена. "
            "Перезапустите программу: она проверит базу данных и предложит восстановить ее из резервной копии "
            "(database disk image is malformed)."},
        {SQLITE_IOERR_WRITE, "disk I/O error",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. Файл базы данных не читается "
            "или не записывается. Проверьте диск и права на файл базы данных и его папку и начните передачу снова "
            "(disk I/O error)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(vx::DatabaseRefusedText(c.code, c.raw), c.text);
    }
    EXPECT_EQ(vx::KeptMarkText("15", SQLITE_BUSY, "database is locked"),
        "Объявление № 15 принято сервером, но отметка об отправке пока не записана в базу данных. Она сохранена и "
        "будет записана до следующей передачи. Передача остановлена. База данных занята: в нее сейчас записывает "
        "другая программа. Закройте другие программы, открывшие эту базу данных, например вторую копию Vx Offline "
        "или программу просмотра баз данных, и начните передачу снова (database is locked).");
    // A connection of the sending's own that cannot be opened: the engine's
    // words stay in brackets, the program's own never get there.
    const struct {
        const char* name;
        QString error;
        QString text;
    } opens[] = {
        {"the engine refused the file", "SQLite3 Error 26 - file is not a database",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. База данных повреждена. "
            "Перезапустите программу: она проверит базу данных и предложит восстановить ее из резервной копии "
            "(file is not a database)."},
        {"the engine could not open the file", "SQLite3 Error 14 - unable to open database file",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. Файл базы данных не читается "
            "или не записывается. Проверьте диск и права на файл базы данных и его папку и начните передачу снова "
            "(unable to open database file)."},
        {"no file to open", "",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. Ошибка базы данных. Начните "
            "передачу снова; если ошибка повторится, перезапустите программу."},
        {"the program's own refusal", "SQL functions not registered",
            "Передача остановлена: отметки об отправке нельзя записать в базу данных. Ошибка базы данных. Начните "
            "передачу снова; если ошибка повторится, перезапустите программу."},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(vx::OpenRefusedText(o.error), o.text);
    }
}

// An earlier version's record, its lines written as that version wrote them
// (compact, keys in order), cut short at every byte as a crash during an
// addition left it: every cut reads, and keeps every line written whole
// before it. The upgrade converts what it reads.
TEST(SendRecord, AnEarlierRecordCutAtAnyByteReadsWithAllItsWholeLines)
{
    const auto line = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; };
    const QList<QByteArray> lines{
        line({{"k", "out"}, {"t", "autobase"}, {"i", "3"}, {"s", 0}, {"f", "f3"}, {"w", 1765000000}}),
        line({{"k", "acc"}, {"t", "autobase"}, {"i", "3"}, {"v", "1"}, {"n", "100003"}, {"d", false}, {"f", "f3"},
            {"a", false}, {"w", 1765000001}}),
        line({{"k", "out"}, {"t", "basetyre"}, {"i", "4"}, {"s", 8}, {"f", "f4"}, {"w", 1765000002}}),
        line({{"k", "done"}, {"t", "autobase"}, {"i", "3"}}),
        line({{"k", "end"}, {"t", "basetyre"}, {"i", "4"}}),
    };
    ASSERT_TRUE(lines.first().startsWith("{\"f\":")) << "written with sorted keys, as the earlier version did";
    const QByteArray whole = lines.join();
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const QByteArray bytes = whole.left(cut);
        // The lines whole before the cut (one whole but for its line end
        // counts as whole too).
        qsizetype wholeUpTo = bytes.lastIndexOf('\n') + 1;
        if (QJsonDocument::fromJson(bytes.mid(wholeUpTo)).isObject())
            wholeUpTo = bytes.size();
        QVector<vx::REarlierEntry> read, expected;
        QString why;
        ASSERT_TRUE(vx::ReadEarlierRecord(bytes, &read, &why)) << why.toStdString();
        ASSERT_TRUE(vx::ReadEarlierRecord(bytes.left(wholeUpTo), &expected, &why));
        EXPECT_EQ(read, expected);
    }
    QVector<vx::REarlierEntry> all;
    QString why;
    ASSERT_TRUE(vx::ReadEarlierRecord(whole, &all, &why));
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].accepted);
    EXPECT_EQ(all[0].mark.siteId, "100003");
    EXPECT_FALSE(all[0].out);
    EXPECT_FALSE(all[1].out) << "its post was answered";

    // Converted at the first opening, and read as it said.
    vxtest::TestFolder folder;
    const QString dbPath = folder.file("data.vdb");
    folder.writeFile("data.vdb-sent", whole.left(whole.size() - 20));
    vx::TSendRecord record(dbPath);
    ASSERT_TRUE(record.Open(&why)) << why.toStdString();
    const QVector<vx::RAcceptance> accepted = record.AcceptancesAfter(0);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted[0].mark.siteId, "100003");
    const QVector<vx::RPostOut> out = record.InDoubt();
    ASSERT_EQ(out.size(), 1) << "the line settling it was cut short";
    EXPECT_EQ(out[0].ad.table, "basetyre");
    EXPECT_TRUE(out[0].newAd());
}

// A copy of the database is made, then an ad is added and sent: the site
// has it under its number. The database is damaged, and the offer to put
// the copy back names that ad (section, number, site number). After "Да",
// the next new ad takes an id of its own, never the lost one's, and goes to
// the site as a new ad beside it.
TEST(SendRecord, ARestoreNamesTheAdsTheCopyLacksAndANewAdNeverTakesTheirIds)
{
    SendFixture f;
    const QString kept = f.addAd(0);
    SetClock clock;
    clock.at = QDateTime::currentDateTime();
    vx::DatabaseBackups backups(f.folder.dbPath());
    ASSERT_EQ(backups.make(clock.at.addSecs(-3600)), "");
    const QString lost = f.addAd(0);
    auto t = f.makeThread();
    ASSERT_TRUE(runToEnd(f, *t));
    const QString number = siteNumberOf(f.gate, lost);
    ASSERT_FALSE(number.isEmpty());

    f.dm.DB1.close();
    ASSERT_NO_FATAL_FAILURE(spoilMiddlePage(f.folder.dbPath()));
    ScriptedMessages boxes;
    boxes.answers = {vx::mrYes};
    ASSERT_EQ(f.main->SetupDB(), vx::DbFileState::Sound) << boxes.texts().join("\n").toStdString();
    ASSERT_FALSE(boxes.shown.isEmpty());
    const QString offer = boxes.shown.first().text;
    EXPECT_TRUE(offer.contains("Раздел: Автомобили, объявление № " + lost + ", номер на сайте " + number))
        << offer.toStdString();
    EXPECT_FALSE(offer.contains("объявление № " + kept + ",")) << "the copy has it";
    EXPECT_EQ(boxes.texts().filter("объявление № " + lost).size(), 1) << "named once";
    ASSERT_EQ(f.folder.scalar("select count(*) from autobase where id = " + lost), "0");

    QString hash;
    ASSERT_TRUE(vx::CreateNotice(0, "id_user|local_param|local_value|saled|photo",
        "\"D1U1\"|\"add\"|\"0\"|\"0\"|\"\"", hash));
    const QString fresh = f.folder.scalar("select id from autobase where hash = '" + hash + "'");
    EXPECT_GT(fresh.toLongLong(), lost.toLongLong());
    auto next = f.makeThread();
    ASSERT_TRUE(runToEnd(f, *next));
    EXPECT_EQ(posts(f.gate).mid(2), QStringList{fresh + "/add"});
    EXPECT_EQ(siteNumberOf(f.gate, lost), number) << "the lost ad stays as it was on the site";
}

// The questions that can post an ad a second time, in their real window:
// Enter and Escape say "Нет"; only a click on "Да" says yes.
TEST(SendRecord, EnterNeverSaysYesToAQuestionThatCanPostAnAdTwice)
{
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"ads in doubt", vx::InDoubtQuestion({"Раздел: Автомобили, объявление № 5"})},
        {"an unreadable record set aside", vx::SetAsideRecordQuestion("/tmp/data.vdb-sent", "его содержимое повреждено",
                                               "/tmp/data.vdb-sent.unread-20261214-120000")},
    };
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(key)));
            std::unique_ptr<vx::TMessageForm> form(
                vx::CreateMessageForm(c.text, vx::ftConfirmation, {vx::bYes, vx::bNo}, vx::bNo));
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
            QWidget* target = form->focusWidget() ? form->focusWidget() : form.get();
            EXPECT_EQ(target->objectName(), "No");
            QTest::keyClick(target, key);
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(form->result(), vx::mrNo);
        }
    }
}

// The program is killed while the gate holds its answer to a change or a
// deletion: that places nothing twice on the site, so the next sending sends
// it again on its own; nothing is asked, and no line names it in doubt.
TEST(SendRecord, AChangeOrADeletionCutShortIsSimplySentAgain)
{
    struct Case {
        const char* localParam;
        const char* act;
    };
    for (const Case& c : {Case{"update", "update"}, Case{"del", "del"}}) {
        SCOPED_TRACE(c.localParam);
        SendFixture f;
        const QString a = f.addAd(0, "D1U1", c.localParam, "0", "0", "100077");
        ASSERT_NO_FATAL_FAILURE(killSending(f, false));

        ScriptedMessages boxes;
        QSet<QString> yes, held;
        EXPECT_FALSE(vx::ConfirmInDoubtAds(f.dm.DB1, &yes, &held));
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
        auto t = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *t));
        EXPECT_EQ(posts(f.gate), (QStringList{a + "/" + c.act, a + "/" + c.act}));
        EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
        EXPECT_TRUE(f.lines().filter("прервалась").isEmpty()) << f.lines().join("\n").toStdString();
    }
}

// Another program holds the record of the sending open: a reader keeps
// nothing out, and the sending goes as ever; a writer keeps the sending from
// noting its posts, so it posts nothing, says which file it could not write,
// and the next sending, once the other program is gone, posts every ad once.
TEST(SendRecord, AnotherProgramHoldingTheRecord)
{
    struct Case {
        const char* name;
        const char* statements;
        bool posts;
    };
    for (const Case& c : {Case{"a reader", "BEGIN; SELECT count(*) FROM posts", true},
             Case{"a writer", "BEGIN IMMEDIATE", false}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString a = f.addAd(0), b = f.addAd(0);
        {
            ScriptedMessages boxes;
            vx::MeetSendRecordAtStart(f.dm.DB1, false);
            vx::MeetSendRecordAtStart(f.dm.DB1, false);
            ASSERT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
        }
        const QString path = vx::TSendRecord::PathOf(f.folder.dbPath());
        {
            OtherProgram other(path, c.statements);
            auto t = f.makeThread();
            ASSERT_TRUE(runToEnd(f, *t));
            if (c.posts) {
                EXPECT_EQ(posts(f.gate), (QStringList{a + "/add", b + "/add"}));
            } else {
                EXPECT_TRUE(posts(f.gate).isEmpty());
                EXPECT_FALSE(f.lines().filter(QDir::toNativeSeparators(path)).isEmpty())
                    << f.lines().join("\n").toStdString();
            }
        }
        auto next = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *next));
        EXPECT_EQ(posts(f.gate), (QStringList{a + "/add", b + "/add"}));
        EXPECT_EQ(f.value("autobase", a, "local_value"), "1");
        EXPECT_EQ(f.value("autobase", b, "local_value"), "1");
    }
}

// The data folder reached through a linked folder (a home folder on another
// disk, say): the record beside the database opens there as anywhere; only a
// link in the record's own place is refused.
TEST(SendRecord, TheRecordOpensThroughALinkedFolder)
{
    vxtest::TestFolder folder;
    const QString linked = folder.file("linked");
    ASSERT_TRUE(QFile::link(folder.file("db"), linked));
    vx::TSendRecord record(linked + "/data.vdb");
    QString why;
    ASSERT_TRUE(record.Open(&why)) << why.toStdString();
    record.Close();
    EXPECT_TRUE(QFileInfo(folder.file("db/data.vdb-sent")).isFile());
}

// The fingerprint the sending takes from the row it posts, where its send
// list ends with the table's own columns ("bs.*"), is the one the mark is
// checked against after the answer, in every such section, for ads
// differing in every column; a row that does not end with the table's
// columns (a send list naming some of them) gives none, so that the sending
// reads the table's row for it.
TEST(SendRecord, ThePostedRowGivesTheFingerprintOfItsTableRow)
{
    SendFixture f;
    const QRegularExpression allColumnsLast(R"(\bbs\.\*\s+from\s)", QRegularExpression::CaseInsensitiveOption);
    int fromPostedRow = 0;
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        const QString& table = vx::SectionTables[k];
        const bool allLast = allColumnsLast.match(vx::SelectLists[k].value(vx::SendSelect)).hasMatch();
        fromPostedRow += allLast;
        for (const QString& id : f.addDistinctAds(k)) {
            const auto sent = f.dm.DB1.select(vx::PendingRowByIdSql(k, vx::SendPass::Add), {"D1U1", id});
            ASSERT_EQ(sent->data.size(), 1);
            const QByteArray own = vx::RowFingerprint(f.dm.DB1, table, id);
            ASSERT_FALSE(own.isEmpty());
            EXPECT_EQ(vx::RowFingerprintAtEnd(f.dm.DB1, table, *sent, 0), allLast ? own : QByteArray());
            // The grid list names the row's columns otherwise.
            const auto grid = f.dm.DB1.select(vx::SelectLists[k].value(vx::GridSelect) + " WHERE "
                    + vx::WhereLists[k].value(vx::SectionWhere) + " bs.id = ?",
                {id});
            ASSERT_EQ(grid->data.size(), 1);
            EXPECT_TRUE(vx::RowFingerprintAtEnd(f.dm.DB1, table, *grid, 0).isEmpty());
            // The table's row alone gives the same, past the end of it none.
            const auto plain = f.dm.DB1.select("select * from " + table + " where id = ?", {id});
            EXPECT_EQ(vx::RowFingerprintAtEnd(f.dm.DB1, table, *plain, 0), own);
            EXPECT_TRUE(vx::RowFingerprintAtEnd(f.dm.DB1, table, *plain, 1).isEmpty());
        }
    }
    EXPECT_GT(fromPostedRow, 0);
    EXPECT_TRUE(allColumnsLast.match(vx::SelectLists[0].value(vx::SendSelect)).hasMatch());
}

// The fingerprint of a row is what the records of earlier sendings keep:
// SHA-1 over each column's lower-case name, kind, length and value, the
// sending state and the site number left out. A change of it would take
// every kept mark for a changed ad.
TEST(SendRecord, AFingerprintReadsAsTheRecordsOfEarlierSendingsKeepIt)
{
    SendFixture f;
    f.dm.DB1.exec("insert into autobase (id, id_user, local_param, local_value, saled, photo, note, pricein, volume) "
                  "values (7, 'D1U1', 'add', '0', '0', '', 'Тест ё', 1.5, 2)");
    const QByteArray kept = "8fe482d2ce597292e70e942a5fd2d30f664bcd3d";
    EXPECT_EQ(vx::RowFingerprint(f.dm.DB1, "autobase", "7"), kept);
    const auto sent = f.dm.DB1.select(vx::PendingRowByIdSql(0, vx::SendPass::Add), {"D1U1", "7"});
    EXPECT_EQ(vx::RowFingerprintAtEnd(f.dm.DB1, "autobase", *sent, 0), kept);
}
