// A sending cut short by a power cut or a full disk. A power cut at any
// moment of a sending, of the start after it and of the next sending loses
// the writes not followed by a sync of their file, in the database and in
// the record of the sending alike; a full disk refuses a write, any write of
// a sending. Whatever the moment, the record reads, the start and the sending
// after it post no ad a second time without the user's word, and every
// acceptance the record kept on the disk gives its ad its mark and site
// number.
#include "exchange/SendRecordRuns.h"

#include "exchange/SendRecord.h"
#include "support/CutVfs.h"
#include "support/ScriptedMessages.h"

#include <QHash>

using namespace vxtest;

namespace {

// "ID/ACT" of the car ad posts among the gate's requests from..to.
QStringList postsOf(const QList<GateRequest>& requests, qsizetype from, qsizetype to)
{
    QStringList out;
    for (qsizetype i = from; i < to && i < requests.size(); ++i)
        out << QString::fromLatin1(QByteArray::fromPercentEncoding(
            field(requests[i].body, "ID") + "/" + field(requests[i].body, "ACT")));
    return out;
}

// A sending run to its end, as the send dialog starts one: the new ads in
// doubt asked about first (every question answered "Нет" by the script).
bool sending(SendFixture& f)
{
    QSet<QString> resend, held;
    vx::ConfirmInDoubtAds(f.dm.DB1, &resend, &held);
    auto t = f.makeThread();
    t->Resend = resend;
    return runToEnd(f, *t);
}

// The start of the program on the folder's database.
bool start(SendFixture& f)
{
    f.dm.DB1.close();
    return f.main->SetupDB() == vx::DbFileState::Sound;
}

struct CutRun {
    int syncs = 0;
    qsizetype postsBeforeCut = -1; // the gate's requests when the power went
    QStringList before, after;     // car ad posts before the cut, and after the start that followed it
};

// A sending of two ads, a third ad added, a start, the next sending; with a
// power cut armed at sync point n (0: none), then the start and a sending
// after it.
CutRun runWithCut(int n, vxtest::CutVfs::When when)
{
    CutRun run;
    SendFixture f;
    ScriptedMessages boxes;
    for (int i = 0; i < 32; ++i)
        boxes.answers << vx::mrNo;
    f.addAd(0);
    f.addAd(0);
    f.dm.DB1.close();
    {
        vxtest::CutVfs vfs(f.folder.file("db"));
        if (n > 0)
            vfs.armCutAtSync(n, when);
        vfs.onCut([&] { run.postsBeforeCut = f.gate.requests("ad").size(); });
        EXPECT_TRUE(start(f));
        EXPECT_TRUE(sending(f));
        f.addAd(0);
        EXPECT_TRUE(start(f));
        EXPECT_TRUE(sending(f));
        run.syncs = vfs.syncCount();
        f.dm.DB1.close();
        vfs.powerCut();
    }
    const QList<GateRequest> requests = f.gate.requests("ad");
    const qsizetype cutAt = run.postsBeforeCut < 0 ? requests.size() : run.postsBeforeCut;
    run.before = postsOf(requests, 0, cutAt);
    const qsizetype after = requests.size();

    // What the disk held: the start and a sending.
    EXPECT_TRUE(start(f)) << boxes.texts().join("\n").toStdString();
    EXPECT_TRUE(sending(f));
    run.after = postsOf(f.gate.requests("ad"), after, f.gate.requests("ad").size());

    // Every acceptance the record kept gave its ad its mark and number.
    vx::TSendRecord record(f.folder.dbPath());
    QString why;
    EXPECT_TRUE(record.Open(&why)) << why.toStdString();
    for (const vx::RAcceptance& a : record.AcceptancesAfter(0)) {
        SCOPED_TRACE(a.ad.id.toStdString());
        EXPECT_EQ(f.value(a.ad.table, a.ad.id, "local_value"), "1");
        EXPECT_EQ(f.value(a.ad.table, a.ad.id, "id_tnv"), a.mark.siteId);
    }
    // An ad that waits still was never taken by the gate before the cut,
    // or is in doubt and was named.
    const QStringList waiting = f.folder.scalar("select group_concat(id) from autobase where local_value = '0'")
                                    .split(',', Qt::SkipEmptyParts);
    for (const QString& id : waiting) {
        SCOPED_TRACE(id.toStdString());
        const bool named = !f.lines().filter("объявление № " + id + " ").isEmpty()
            || !boxes.texts().filter("объявление № " + id).isEmpty();
        EXPECT_TRUE(named || run.before.count(id + "/add") == 0) << f.lines().join("\n").toStdString();
    }
    return run;
}

} // namespace

TEST(SendPowerCut, NoAdIsPostedTwiceAndEveryAcceptanceOnTheDiskGivesItsMark)
{
    const CutRun whole = runWithCut(0, vxtest::CutVfs::BeforeSync);
    ASSERT_EQ(whole.before, (QStringList{"1/add", "2/add", "3/add"}));
    ASSERT_TRUE(whole.after.isEmpty());
    ASSERT_GT(whole.syncs, 4);
    // The power goes as sync point n begins: every sync before it done,
    // and whatever went to the gate since counted as gone out. (A cut
    // after sync n leaves the disk as this one at n + 1 does, with less
    // gone out.)
    for (int n = 1; n <= whole.syncs + 1; ++n) {
        {
            SCOPED_TRACE(QString("cut as sync %1 begins").arg(n).toStdString());
            const CutRun run = runWithCut(n, vxtest::CutVfs::BeforeSync);
            // No ad posted as new twice: before the cut and after it taken
            // together, with every question answered "Нет".
            QHash<QString, int> adds;
            for (const QString& p : run.before + run.after)
                if (p.endsWith("/add"))
                    ++adds[p];
            for (auto it = adds.begin(); it != adds.end(); ++it)
                EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " before: " << run.before.join(' ').toStdString()
                                         << " after: " << run.after.join(' ').toStdString();
        }
    }
}

// The disk full from any write of a sending on, to the sending's end: the
// record reads at the start after it, once there is space again, and the
// next sending posts every ad that was not taken, none twice.
TEST(SendFullDisk, AtAnyWriteOfASendingTheRecordReadsAndNoAdGoesTwice)
{
    int writes = 0;
    {
        SendFixture f;
        f.addAd(0);
        f.addAd(0);
        f.dm.DB1.close();
        vxtest::CutVfs vfs(f.folder.file("db"));
        EXPECT_TRUE(start(f));
        const int before = vfs.writeCount();
        EXPECT_TRUE(sending(f));
        writes = vfs.writeCount() - before;
        f.dm.DB1.close();
    }
    ASSERT_GT(writes, 4);
    {
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE(QString("full from write %1 of %2").arg(n).arg(writes).toStdString());
            SendFixture f;
            ScriptedMessages boxes;
            for (int i = 0; i < 32; ++i)
                boxes.answers << vx::mrNo;
            const QString a = f.addAd(0), b = f.addAd(0);
            f.dm.DB1.close();
            vxtest::CutVfs vfs(f.folder.file("db"));
            ASSERT_TRUE(start(f));
            const int started = vfs.writeCount();
            vfs.failWritesFrom(started + n);
            EXPECT_TRUE(sending(f));
            vfs.failWritesFrom(0);

            // Space again: the start and the next sending.
            EXPECT_TRUE(start(f));
            EXPECT_TRUE(boxes.texts().filter("Не удается прочитать файл отметок").isEmpty())
                << boxes.texts().join("\n").toStdString();
            EXPECT_TRUE(sending(f));
            const QStringList posted = postsOf(f.gate.requests("ad"), 0, f.gate.requests("ad").size());
            for (const QString& id : {a, b}) {
                SCOPED_TRACE(id.toStdString());
                const bool inDoubt = !boxes.texts().filter("объявление № " + id).isEmpty();
                EXPECT_EQ(posted.count(id + "/add"), 1) << posted.join(' ').toStdString();
                if (!inDoubt) {
                    EXPECT_EQ(f.value("autobase", id, "local_value"), "1") << f.lines().join("\n").toStdString();
                }
            }
            f.dm.DB1.close();
        }
    }
}
