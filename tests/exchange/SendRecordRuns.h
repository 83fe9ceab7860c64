#pragma once
// For the tests of the record of the sending: a sending run to its end, what
// the gate received, and the site numbers it gave.
#include "exchange/SendFixture.h"

#include <QJsonObject>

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

} // namespace vxtest
