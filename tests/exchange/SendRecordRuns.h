#pragma once
// For the tests of the record of the sending: a sending run to its end, or
// killed midway, what the gate received, and the site numbers it gave.
#include "exchange/SendFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

namespace vxtest {

// Runs a sending (not started yet) to its end event; false when it did not
// end in time.
inline bool runToEnd(SendFixture& f, vx::TSendNotice& t)
{
    f.receiver.ends = 0;
    t.Resume();
    const bool ended = QTest::qWaitFor([&] { return f.receiver.ends > 0; }, 120000);
    t.wait();
    QCoreApplication::processEvents();
    return ended;
}

// "ID/ACT" of every ad post the gate received, in order.
inline QStringList posts(const TestGate& gate)
{
    QStringList out;
    for (const GateRequest& r : gate.requests("ad"))
        out << QString::fromLatin1(QByteArray::fromPercentEncoding(field(r.body, "ID") + "/" + field(r.body, "ACT")));
    return out;
}

// The site number the gate gave the ad of that local id (of that sender
// only, where one is named).
inline QString siteNumberOf(const TestGate& gate, const QString& id, const QString& user = QString())
{
    QString number;
    for (const QJsonValue& v : gate.ads()) {
        const QJsonObject ad = v.toObject();
        if (ad["local_id"].toVariant().toString() == id && (user.isEmpty() || ad["user"].toString() == user))
            number = ad["site_id"].toVariant().toString();
    }
    return number;
}

// A child process sending the fixture's ads is killed (SIGKILL) while the
// gate holds its answer to the first post: that post is left in doubt. With
// keepMark, the gate answers first, while the program's connection writes,
// and the child is killed once the record keeps the acceptance whose mark
// could not get into its row.
inline void killSending(SendFixture& f, bool keepMark)
{
    f.gate.script("ad", QJsonObject{{"hang", true}});
    QProcess child;
    startSendingChild(child, f);
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(f.gate.waitHung(1, 120000));
    if (keepMark) {
        f.dm.DB1.exec("BEGIN IMMEDIATE");
        f.gate.release();
    }
    const bool kept = !keepMark || QTest::qWaitFor([&] { return keptMarks(f) > 0; }, 120000);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    if (keepMark)
        f.dm.DB1.exec("ROLLBACK");
    else
        f.gate.release();
    f.gate.script("ad", QJsonArray{});
    ASSERT_TRUE(kept) << "the mark was never kept";
}

} // namespace vxtest
