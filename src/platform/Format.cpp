#include "platform/Format.h"

#include <cmath>

namespace vx {

namespace {
const QDate kEpoch(1899, 12, 30);
}

QString FloatToStr(double value)
{
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    s.replace(QStringLiteral("e+"), QStringLiteral("E+"));
    s.replace(QStringLiteral("e-"), QStringLiteral("E-"));
    return s;
}

bool StrToFloat(const QString& text, double* value)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok && !t.isEmpty();
}

double DateTimeToDayNumber(const QDateTime& local)
{
    const qint64 days = kEpoch.daysTo(local.date());
    const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as the old format has it.
    return days >= 0 ? days + frac : days - frac;
}

bool DayNumberToDateAndTime(double dayNumber, QDate* date, QTime* time)
{
    // A stored text such as "1e308" or "inf" is no date: an invalid one,
    // shown as an empty text.
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 3e6) {
        *date = QDate();
        *time = QTime();
        return false;
    }
    const double whole = std::trunc(dayNumber);
    const double frac = std::fabs(dayNumber - whole);
    *date = kEpoch.addDays(static_cast<qint64>(whole));
    const int ms = static_cast<int>(std::llround(frac * 86400000.0));
    *time = QTime(0, 0).addMSecs(std::min(ms, 86399999));
    return true;
}

QDateTime DayNumberToDateTime(double dayNumber)
{
    QDate date;
    QTime time;
    return DayNumberToDateAndTime(dayNumber, &date, &time) ? QDateTime(date, time) : QDateTime();
}

QString DayNumberText(const QDateTime& local)
{
    return FloatToStr(DateTimeToDayNumber(local));
}

} // namespace vx
