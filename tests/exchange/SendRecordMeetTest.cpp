// The record of the sending meeting the database, however the database came
// back and wherever the record came from: a copy put back by hand posts none
// of the ads sent since, a record of another database is told and set aside,
// the copy a read-only portable folder gets takes the record along, and the
// files of earlier versions are converted at the start.
#include "exchange/SendRecordRuns.h"

#include "exchange/SendRecord.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "sections/Backups.h"
#include "sections/DbCheck.h"
#include "sections/Records.h"
#include "support/BackupHelpers.h"
#include "support/EnvValue.h"
#include "support/OwnerRightsOnly.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/time.h>

using namespace vxtest;

namespace {

const char* const Beside[] = {"", "-wal", "-shm", "-journal"};

// The program closed, the database file replaced by hand with the copy (no
// log of the file that was there left beside it).
void putBack(SendFixture& f, const QString& copy)
{
    f.dm.DB1.close();
    const QString db = f.folder.dbPath();
    for (const char* s : Beside)
        QFile::remove(db + s);
    ASSERT_TRUE(QFile::copy(copy, db));
}

// A column of an ad as the program's connection reads it.
QString valueOf(vx::Database& db, const QString& id, const QString& column)
{
    const auto rows = db.select(QStringLiteral("select %1 from autobase where id = ?").arg(column), {id});
    return rows->data.isEmpty() ? QStringLiteral("<no row>") : vx::Field(rows->data.first()[0]).asString();
}

// The records a meeting set aside in the database's folder (not their logs).
QStringList setAside(const QString& folder)
{
    QStringList records;
    for (const QString& name : QDir(folder).entryList({"data.vdb-sent.other-*"}, QDir::Files))
        if (!name.endsWith("-wal") && !name.endsWith("-shm"))
            records << name;
    return records;
}

void setMode(const QString& path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

} // namespace

// The day's copy put back by hand while the program was closed: whenever the
// record next meets the database (the start, or a sending with no start
// before it), the ads sent since the copy was made get their marks and site
// numbers back and none is posted again. The start names in one box the ads
// the site has that the copy lacks, and a new ad takes an id above theirs.
TEST(SendRecordMeet, ACopyPutBackByHandPostsNoneOfTheAdsSentSince)
{
    struct Case {
        const char* name;
        bool sentBefore; // a sending before the copy was made: the copy knows its record
        bool atStart;    // met at the start; else by a sending with no start before it
    };
    for (const Case& c : {Case{"a copy of a database that had not sent, met at the start", false, true},
             Case{"a copy of a database that had not sent, met by a sending", false, false},
             Case{"a copy made after a sending, met at the start", true, true},
             Case{"a copy made after a sending, met by a sending", true, false}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        if (c.sentBefore) {
            f.addAd(0);
            auto first = f.makeThread();
            ASSERT_TRUE(runToEnd(f, *first));
        }
        const QString a = f.addAd(0), b = f.addAd(0);
        SetClock clock;
        clock.at = QDateTime::currentDateTime();
        vx::DatabaseBackups backups(f.folder.dbPath());
        ASSERT_EQ(backups.make(clock.at.addSecs(-3600)), "");
        ASSERT_EQ(backups.list().size(), 1);
        const QString copy = backups.list().first().path;
        // Added and sent after the copy was made: the site has it, the copy
        // lacks it.
        const QString lost = f.addAd(0);
        auto sending = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *sending));
        const qsizetype sent = f.gate.requests("ad").size();
        ASSERT_EQ(sent, c.sentBefore ? 4 : 3);
        const QString lostNumber = siteNumberOf(f.gate, lost);
        ASSERT_FALSE(lostNumber.isEmpty());

        ASSERT_NO_FATAL_FAILURE(putBack(f, copy));
        ASSERT_EQ(f.value("autobase", a, "local_value"), "0") << "the copy was made before the sending";
        ASSERT_EQ(f.folder.scalar("select count(*) from autobase where id = " + lost), "0");
        ScriptedMessages boxes;
        QStringList fresh;
        if (c.atStart) {
            ASSERT_EQ(f.main->SetupDB(), vx::DbFileState::Sound) << boxes.texts().join("\n").toStdString();
            for (const QString& id : {a, b}) {
                SCOPED_TRACE(id.toStdString());
                EXPECT_EQ(f.value("autobase", id, "local_value"), "1");
                EXPECT_EQ(f.value("autobase", id, "id_tnv"), siteNumberOf(f.gate, id));
            }
            ASSERT_EQ(boxes.shown.size(), 1) << boxes.texts().join("\n").toStdString();
            const ShownMessage& told = boxes.shown.first();
            EXPECT_EQ(told.type, vx::ftWarning);
            EXPECT_TRUE(told.text.startsWith("В базе данных нет объявлений, которые уже есть на сайте"))
                << told.text.toStdString();
            EXPECT_TRUE(told.text.contains("объявление № " + lost + ", номер на сайте " + lostNumber))
                << told.text.toStdString();
            EXPECT_EQ(told.text.count("объявление № "), 1) << told.text.toStdString();
            // A new ad never takes the id of one the site has.
            QString hash;
            ASSERT_TRUE(vx::CreateNotice(0, "model|local_param|local_value|id_user",
                "\"Camry\"|\"add\"|\"0\"|\"D1U1\"", hash));
            const QString id = f.folder.scalar("select id from autobase where hash = '" + hash + "'");
            EXPECT_GT(id.toLongLong(), lost.toLongLong());
            fresh << id + "/add";
        } else {
            ASSERT_TRUE(f.dm.DB1.open(f.folder.dbPath()));
        }

        auto next = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *next));
        EXPECT_EQ(posts(f.gate).mid(sent), fresh) << f.lines().join("\n").toStdString();
        for (const QString& id : {a, b}) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(f.value("autobase", id, "local_value"), "1");
            EXPECT_EQ(f.value("autobase", id, "id_tnv"), siteNumberOf(f.gate, id));
        }
        if (!c.atStart) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
            EXPECT_EQ(f.lines().filter("объявление № " + lost + ", номер на сайте " + lostNumber).size(), 1)
                << f.lines().join("\n").toStdString();
        }
    }
}

// A record copied beside another database than its own, holding an
// acceptance not yet in its row: whenever it meets this database (the start,
// or a sending with no start before it), it is told, set aside whole under a
// new name and never applied. This database's ads keep their state and are
// posted as the new ads they are, under site numbers of their own; the record
// set aside still serves its own database.
TEST(SendRecordMeet, ARecordOfAnotherDatabaseIsToldAndSetAsideNeverApplied)
{
    struct Case {
        const char* name;
        bool ownRecord; // this database met a record of its own before
        bool atStart;
    };
    for (const Case& c : {Case{"beside a database with a record of its own, met at the start", true, true},
             Case{"beside a database with a record of its own, met by a sending", true, false},
             Case{"beside a database that never met a record, met at the start", false, true},
             Case{"beside a database that never met a record, met by a sending", false, false}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        if (c.ownRecord) {
            f.addAd(0);
            auto first = f.makeThread();
            ASSERT_TRUE(runToEnd(f, *first));
        }
        // Another folder's database: its ad 1 sent, then its ad 2 taken by
        // the gate while its program's connection was writing, the mark kept
        // in its record.
        QTemporaryDir otherDir;
        const QString otherDb = otherDir.filePath("db/data.vdb");
        ASSERT_NO_FATAL_FAILURE(makeDatabase(otherDb));
        const QString otherAd = "2";
        QString otherNumber;
        {
            vx::Database other;
            ASSERT_TRUE(other.open(otherDb));
            const auto otherSending = [&] {
                auto t = f.makeThread();
                t->SqliteDBInt = &other;
                t->ProgramId = "D2U2";
                t->DbWaitMs = 200;
                return t;
            };
            other.exec("insert into autobase (id, id_user, local_param, local_value, saled, photo, note) values "
                       "(1, 'D2U2', 'add', '0', '0', '', 'Sent before')");
            auto sent = otherSending();
            ASSERT_TRUE(runToEnd(f, *sent));
            ASSERT_EQ(valueOf(other, "1", "local_value"), "1");
            other.exec("insert into autobase (id, id_user, local_param, local_value, saled, photo, note) values "
                       "(2, 'D2U2', 'add', '0', '0', '', 'Of the other folder')");
            f.gate.script("ad", QJsonObject{{"hang", true}});
            auto t = otherSending();
            t->Resume();
            ASSERT_TRUE(f.gate.waitHung(1));
            other.exec("BEGIN IMMEDIATE");
            f.gate.release();
            ASSERT_TRUE(runToEnd(f, *t));
            other.exec("ROLLBACK");
            otherNumber = siteNumberOf(f.gate, otherAd, "D2U2");
            ASSERT_FALSE(otherNumber.isEmpty());
            ASSERT_EQ(valueOf(other, otherAd, "local_value"), "0") << "the mark is kept in the record";
        }
        // Copied beside this database, in place of its own record.
        const QString dbFolder = f.folder.file("db/");
        const QString record = vx::TSendRecord::PathOf(f.folder.dbPath());
        for (const char* s : Beside)
            QFile::remove(record + s);
        ASSERT_TRUE(QFile::copy(vx::TSendRecord::PathOf(otherDb), record));
        const QString a = f.addAd(0), b = f.addAd(0);
        f.folder.sql("update autobase set note = 'Of this folder' where id in (" + a + ", " + b + ")");
        ASSERT_TRUE(a == otherAd || b == otherAd) << "an ad of this database has the id of the other's";
        const qsizetype before = f.gate.requests("ad").size();

        ScriptedMessages boxes;
        const auto untouched = [&] {
            for (const QString& id : {a, b}) {
                SCOPED_TRACE(id.toStdString());
                EXPECT_EQ(f.value("autobase", id, "local_value"), "0");
                EXPECT_EQ(f.value("autobase", id, "local_param"), "add");
                EXPECT_EQ(f.value("autobase", id, "id_tnv"), "");
            }
        };
        if (c.atStart) {
            f.dm.DB1.close();
            ASSERT_EQ(f.main->SetupDB(), vx::DbFileState::Sound) << boxes.texts().join("\n").toStdString();
            untouched();
            EXPECT_EQ(boxes.texts(), QStringList{vx::ForeignRecordText(record, dbFolder + setAside(dbFolder).value(0))});
            EXPECT_EQ(boxes.shown.value(0).type, vx::ftWarning);
        }
        auto t = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *t));
        EXPECT_EQ(posts(f.gate).mid(before), (QStringList{a + "/add", b + "/add"}))
            << f.lines().join("\n").toStdString();
        for (const QString& id : {a, b}) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(f.value("autobase", id, "local_value"), "1");
            EXPECT_EQ(f.value("autobase", id, "id_tnv"), siteNumberOf(f.gate, id, "D1U1"));
        }
        EXPECT_EQ(f.folder.scalar("select count(*) from autobase where id_tnv in ('" + siteNumberOf(f.gate, "1", "D2U2")
                      + "', '" + otherNumber + "')"),
            "0");
        ASSERT_EQ(setAside(dbFolder).size(), 1);
        const QString aside = dbFolder + setAside(dbFolder).first();
        if (!c.atStart) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
            EXPECT_EQ(f.lines().filter(vx::ForeignRecordText(record, aside)).size(), 1)
                << f.lines().join("\n").toStdString();
        }

        // Put back beside its own database, in place of the one there, the
        // record set aside gives it the mark it kept.
        for (const char* s : Beside)
            QFile::remove(vx::TSendRecord::PathOf(otherDb) + s);
        for (const char* s : {"", "-wal"})
            if (QFileInfo::exists(aside + s)) {
                ASSERT_TRUE(QFile::rename(aside + s, vx::TSendRecord::PathOf(otherDb) + s));
            }
        vx::Database other;
        ASSERT_TRUE(other.open(otherDb));
        vx::TSendRecord own(otherDb);
        QString why;
        ASSERT_TRUE(own.Open(&why)) << why.toStdString();
        vx::RMeeting meeting;
        ASSERT_TRUE(vx::MeetSendRecord(other, own, &meeting, 0, 0, &why)) << why.toStdString();
        EXPECT_TRUE(meeting.foreignAside.isEmpty());
        EXPECT_EQ(valueOf(other, otherAd, "local_value"), "1");
        EXPECT_EQ(valueOf(other, otherAd, "id_tnv"), otherNumber);
    }
}

// The program killed in its first sending, after the gate took an ad and
// before the mark got into its row (another connection writing): its record,
// copied with its log beside a database that never met a record, is another
// database's all the same. Met at the start or by a sending, it is told and
// set aside, and this database's ads go as new ads under numbers of their own.
TEST(SendRecordMeet, TheRecordOfAFirstSendingCutShortIsNeverAppliedToAnotherDatabase)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "met at the start" : "met by a sending");
        // The fixture's folder is the other one: its first sending killed.
        SendFixture f;
        const QString otherAd = f.addAd(0);
        ASSERT_NO_FATAL_FAILURE(killSending(f, true));
        const QString otherNumber = siteNumberOf(f.gate, otherAd);
        ASSERT_FALSE(otherNumber.isEmpty());

        // This database, of another installation, with an ad of the same id.
        QTemporaryDir thisDir;
        const QString thisDb = thisDir.filePath("db/data.vdb");
        ASSERT_NO_FATAL_FAILURE(makeDatabase(thisDb));
        vx::Database db;
        ASSERT_TRUE(db.open(thisDb));
        db.exec("insert into autobase (id_user, local_param, local_value, saled, photo, note) values "
                "('D3U3', 'add', '0', '0', '', 'Of this folder'), ('D3U3', 'add', '0', '0', '', 'Of this folder too')");
        ASSERT_EQ(valueOf(db, otherAd, "note"), "Of this folder");
        const QString otherRecord = vx::TSendRecord::PathOf(f.folder.dbPath());
        const QString record = vx::TSendRecord::PathOf(thisDb);
        for (const char* s : {"", "-wal"})
            if (QFileInfo::exists(otherRecord + s)) {
                ASSERT_TRUE(QFile::copy(otherRecord + s, record + s));
            }
        const QString dbFolder = thisDir.filePath("db/");

        ScriptedMessages boxes;
        if (atStart) {
            vx::MeetSendRecordAtStart(db, false);
            EXPECT_EQ(valueOf(db, otherAd, "id_tnv"), "");
            EXPECT_EQ(valueOf(db, otherAd, "local_param"), "add");
            EXPECT_EQ(boxes.texts(), QStringList{vx::ForeignRecordText(record, dbFolder + setAside(dbFolder).value(0))});
        }
        const qsizetype before = f.gate.requests("ad").size();
        auto t = f.makeThread();
        t->SqliteDBInt = &db;
        t->ProgramId = "D3U3";
        ASSERT_TRUE(runToEnd(f, *t));
        EXPECT_EQ(posts(f.gate).mid(before), (QStringList{"1/add", "2/add"})) << f.lines().join("\n").toStdString();
        for (const QString& id : {QString("1"), QString("2")}) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(valueOf(db, id, "local_value"), "1");
            EXPECT_EQ(valueOf(db, id, "id_tnv"), siteNumberOf(f.gate, id, "D3U3"));
            EXPECT_NE(valueOf(db, id, "id_tnv"), otherNumber);
        }
        ASSERT_EQ(setAside(dbFolder).size(), 1);
        if (!atStart) {
            EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
            EXPECT_EQ(f.lines().filter(vx::ForeignRecordText(record, dbFolder + setAside(dbFolder).first())).size(), 1)
                << f.lines().join("\n").toStdString();
        }
    }
}

// A portable program folder the user may not write: the program works on a
// copy of its database in the user's own folder, and the record of the
// sending goes with it, with its log (where a sending killed leaves its
// notes). An ad whose post was cut short is asked about there, never posted
// unasked.
TEST(SendRecordMeet, TheCopyOfAReadOnlyPortableFolderTakesTheRecordAlong)
{
    struct Case {
        const char* name;
        bool killed; // a sending killed; else the post noted going out, the record closed since
    };
    for (const Case& c : {Case{"a sending killed while the gate held its answer", true},
             Case{"a post noted going out, the record closed since", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const EnvValue xdg("XDG_DATA_HOME", home.filePath("xdg"));
        const QString copy = home.filePath("xdg/vxoffline/db/data.vdb");
        SendFixture f;
        const QString doubtful = f.addAd(0), waiting = f.addAd(0);
        const QString record = vx::TSendRecord::PathOf(f.folder.dbPath());
        if (c.killed) {
            ASSERT_NO_FATAL_FAILURE(killSending(f, false));
            ASSERT_EQ(posts(f.gate), QStringList{doubtful + "/add"});
            ASSERT_GT(QFileInfo(record + "-wal").size(), 0) << "the note of the post is in the record's log";
        } else {
            vx::TSendRecord noted(f.folder.dbPath());
            QString why;
            ASSERT_TRUE(noted.Open(&why)) << why.toStdString();
            vx::RPostOut post;
            post.ad = {"autobase", doubtful, 0, vx::AdTitle(f.dm.DB1, 0, doubtful)};
            post.pass = int(vx::SendPass::Add);
            post.fingerprint = vx::RowFingerprint(f.dm.DB1, "autobase", doubtful);
            ASSERT_TRUE(noted.NoteOut(post, &why)) << why.toStdString();
        }
        const qsizetype before = f.gate.requests("ad").size();

        // The next start, with the program folder closed to writing.
        f.dm.DB1.close();
        ScriptedMessages boxes;
        ASSERT_NO_FATAL_FAILURE(setMode(f.folder.path(), 0555));
        vx::DbFileState started;
        {
            const OwnerRightsOnly asAnyUser;
            vx::SeedDataDir();
            started = f.main->SetupDB();
        }
        ASSERT_NO_FATAL_FAILURE(setMode(f.folder.path(), 0755));
        ASSERT_EQ(started, vx::DbFileState::Sound) << boxes.texts().join("\n").toStdString();
        ASSERT_EQ(f.dm.DB1.fileName(), copy);
        EXPECT_TRUE(QFileInfo(vx::TSendRecord::PathOf(copy)).isFile());
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();

        // On its own, the sending posts the other ad only and names the one
        // in doubt.
        auto t = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *t));
        EXPECT_EQ(posts(f.gate).mid(before), QStringList{waiting + "/add"}) << f.lines().join("\n").toStdString();
        const QStringList named = f.lines().filter("объявление № " + doubtful);
        ASSERT_EQ(named.size(), 1) << f.lines().join("\n").toStdString();
        EXPECT_TRUE(named.first().contains("проверьте его на сайте")) << named.first().toStdString();
        EXPECT_EQ(valueOf(f.dm.DB1, doubtful, "local_value"), "0");

        // The user is asked, named the ad; Enter says "Нет".
        boxes.answers = {vx::mrNo};
        QSet<QString> yes, held;
        EXPECT_TRUE(vx::ConfirmInDoubtAds(f.dm.DB1, &yes, &held));
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains("объявление № " + doubtful)) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(boxes.shown[0].defaultButton, vx::bNo);
        EXPECT_TRUE(yes.isEmpty());
        EXPECT_EQ(held, QSet<QString>{vx::RecordKey("autobase", doubtful)});
    }
}

// The files an earlier version left at the record's name, converted at the
// first start. The kept marks of the last release have no fingerprints: a
// mark whose row was not saved since it was kept is written as a mark; a
// row saved since gets its site number and goes on waiting as a change, and
// the user is told once which ads those are. The lines of the version before
// carry fingerprints; a last line cut short is an addition never finished.
TEST(SendRecordMeet, TheFilesOfEarlierVersionsAreConvertedAtTheStart)
{
    enum class Kind { KeptMarks, Lines, LinesCutShort };
    struct Case {
        const char* name;
        Kind kind;
    };
    for (const Case& c : {Case{"the kept marks of the last release", Kind::KeptMarks},
             Case{"the lines of the version before", Kind::Lines},
             Case{"the lines of the version before, the last cut short", Kind::LinesCutShort}}) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const bool lines = c.kind != Kind::KeptMarks;
        // kept: taken and not saved since; changed: taken and saved since;
        // doubtful: a post noted going out (lines only); fresh: waits, the
        // note of its post cut short (the last line, where cut).
        const QString kept = f.addAd(0), changed = f.addAd(0), doubtful = f.addAd(0), fresh = f.addAd(0);
        QDateTime keptAt = QDateTime::currentDateTime().addDays(-2);
        keptAt.setSecsSinceEpoch(keptAt.toSecsSinceEpoch());
        const auto saved = [&](const QString& id, const QDateTime& at) {
            f.folder.sql("update autobase set datein = '" + vx::DayNumberText(at) + "' where id = " + id);
        };
        saved(kept, keptAt.addSecs(-3600));
        saved(changed, keptAt.addSecs(3600));
        const QByteArray keptFp = vx::RowFingerprint(f.dm.DB1, "autobase", kept);
        const QByteArray changedFp = vx::RowFingerprint(f.dm.DB1, "autobase", changed);
        const QByteArray doubtfulFp = vx::RowFingerprint(f.dm.DB1, "autobase", doubtful);
        f.folder.sql("update autobase set note = 'Changed since' where id = " + changed);

        QByteArray bytes;
        if (!lines) {
            bytes = R"({"marks":[{"table":"autobase","id":")" + kept.toLatin1()
                + R"(","value":"1","site":"100005","del":false},{"table":"autobase","id":")" + changed.toLatin1()
                + R"(","value":"1","site":"100006","del":false}]})";
        } else {
            const auto acc = [](const QString& id, const QByteArray& fp, const char* site) {
                return R"({"a":false,"d":false,"f":")" + fp + R"(","i":")" + id.toLatin1() + R"(","k":"acc","n":")"
                    + site + R"(","s":0,"t":"autobase","v":"1","w":1765000000})" + "\n";
            };
            bytes = acc(kept, keptFp, "100005") + acc(changed, changedFp, "100006")
                + R"({"f":")" + doubtfulFp + R"(","i":")" + doubtful.toLatin1()
                + R"(","k":"out","s":0,"t":"autobase","w":1765000100})" + "\n";
            if (c.kind == Kind::LinesCutShort)
                bytes += R"({"f":")" + vx::RowFingerprint(f.dm.DB1, "autobase", fresh) + R"(","i":")" + fresh.toLatin1()
                    + R"(","k":"ou)";
        }
        const QString record = vx::TSendRecord::PathOf(f.folder.dbPath());
        f.folder.writeFile("db/data.vdb-sent", bytes);
        const timeval times[2] = {{keptAt.toSecsSinceEpoch(), 0}, {keptAt.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(record).constData(), times), 0);

        for (const bool first : {true, false}) {
            SCOPED_TRACE(first ? "the first start" : "the second start");
            f.dm.DB1.close();
            ScriptedMessages boxes;
            ASSERT_EQ(f.main->SetupDB(), vx::DbFileState::Sound) << boxes.texts().join("\n").toStdString();
            EXPECT_TRUE(f.folder.readFile("db/data.vdb-sent").startsWith("SQLite format 3"));
            EXPECT_EQ(f.value("autobase", kept, "local_value"), "1");
            EXPECT_EQ(f.value("autobase", kept, "id_tnv"), "100005");
            EXPECT_EQ(f.value("autobase", changed, "local_value"), "0");
            EXPECT_EQ(f.value("autobase", changed, "id_tnv"), "100006");
            EXPECT_EQ(f.value("autobase", changed, "local_param"), "update_photo");
            EXPECT_EQ(f.value("autobase", changed, "note"), "Changed since");
            if (first && !lines) {
                ASSERT_EQ(boxes.shown.size(), 1) << boxes.texts().join("\n").toStdString();
                EXPECT_EQ(boxes.shown[0].type, vx::ftInformation);
                EXPECT_TRUE(boxes.shown[0].text.startsWith("Эти объявления уже есть на сайте, но после их отправки "
                                                           "они были изменены"))
                    << boxes.shown[0].text.toStdString();
                EXPECT_TRUE(boxes.shown[0].text.contains("объявление № " + changed + "\r\n"))
                    << boxes.shown[0].text.toStdString();
                EXPECT_EQ(boxes.shown[0].text.count("объявление № "), 1) << boxes.shown[0].text.toStdString();
            } else {
                EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.texts().join("\n").toStdString();
            }
        }

        auto t = f.makeThread();
        ASSERT_TRUE(runToEnd(f, *t));
        const QStringList expected = lines ? QStringList{fresh + "/add", changed + "/update_photo"}
                                           : QStringList{doubtful + "/add", fresh + "/add", changed + "/update_photo"};
        EXPECT_EQ(posts(f.gate), expected) << f.lines().join("\n").toStdString();
        EXPECT_EQ(f.value("autobase", changed, "local_value"), "1");
        EXPECT_EQ(f.value("autobase", kept, "id_tnv"), "100005");
        if (lines) {
            const QStringList named = f.lines().filter("объявление № " + doubtful);
            ASSERT_EQ(named.size(), 1) << f.lines().join("\n").toStdString();
            EXPECT_TRUE(named.first().contains("проверьте его на сайте")) << named.first().toStdString();
        }
    }
}
