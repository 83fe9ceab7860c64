#pragma once
// The gate's plain-text answers ("ok", then name=value lines) and the
// dispatcher request that keeps the gate addresses of the settings file.
#include "exchange/UnitTransmit.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vx {

// One plain-text answer of the gate: the first line is "ok" (any case, blanks
// around it ignored), each further line "name=value". A byte order mark
// before "ok" is skipped; lines end with CR LF, LF or CR.
class OkAnswer {
public:
    // False, and no values, when the first line is not "ok".
    bool read(const QByteArray& answer);
    // Whether a line names it (names compare without regard to case).
    bool has(const QString& name) const;
    // The trimmed value of the first line of that name; empty when none.
    QString value(const QString& name) const;

private:
    QList<QPair<QString, QString>> m_values;
};

// The dispatcher request: an empty POST to [COMMON] DISPATHER_PATH ("1" or
// missing: none). An "ok" answer stores notice_path, news_path and
// dispather_path in [COMMON] (upper-cased names) and update_path in
// [HANDBOOK] UPDATE_PATH, each only when the answer has its line. A failed
// request, or any other answer, leaves the settings as they were. The wait's
// heartbeat runs on the calling thread while the request is pending, and its
// stop flag ends the request (the settings stay as they were).
void UpdateGatePaths(const RequestWait& wait = {});

} // namespace vx
