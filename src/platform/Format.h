#pragma once
// Number and date texts in the program's own format: "," is the decimal
// separator everywhere, and dates are kept as day numbers (days since
// 30 December 1899, the time of day as the fraction).
#include <QDateTime>
#include <QString>

namespace vx {

// At most 15 significant digits, trailing zeros dropped, "," as separator.
QString FloatToStr(double value);
// Reads "1,5" or "1.5"; false when the text is no number.
bool StrToFloat(const QString& text, double* value);

double DateTimeToDayNumber(const QDateTime& local);
// An invalid date for a number that is no day (not finite, or beyond some
// eight thousand years from 1899).
QDateTime DayNumberToDateTime(double days);
// The calendar day and the time of day a day number stands for, as stored,
// without the local time zone's view of them; false (both invalid) for a
// number that is no day.
bool DayNumberToDateAndTime(double days, QDate* date, QTime* time);
// The day-number text of a local date and time.
QString DayNumberText(const QDateTime& local);

} // namespace vx
