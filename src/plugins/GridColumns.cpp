/*
 * Turns the stored value of a grid cell into the text shown. CellText picks the field and type for
 * the kind of row and line, then either maps the value through the column's replacement list or
 * reads it as a day number and formats it by the column's pattern. FormatDayNumber walks that
 * pattern letter by letter, taking names, separators and whole dates from the locale. The only
 * state kept between calls is a cache of locale date texts, one for each thread.
 */
#include "plugins/GridColumns.h"

#include "platform/Format.h"

#include <QHash>

#include <charconv>

namespace vx {

const QString& TVColumn::cellField(bool historyRow, bool additional) const
{
    if (historyRow)
        return additional ? NodeAdditionalField : NodeFieldName;
    return additional ? AdditionalField : FieldName;
}

// Entries have the form "stored|shown": with "1|Yes" the value "1" gives "Yes". The first match
// wins, letter case is ignored, and only the first bar splits, so "a|b|c" turns "a" into "b|c". An
// entry "|none" matches an empty value; a value without a match comes back unchanged.
QString ReplaceValue(const QStringList& replaceVal, const QString& value)
{
    for (const QString& entry : replaceVal) {
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        if (QStringView(entry).left(bar).compare(value, Qt::CaseInsensitive) == 0)
            return entry.mid(bar + 1);
    }
    return value;
}

namespace {

// Takes the first character of the short date pattern that is neither a letter nor a quote:
// "dd.MM.yyyy" gives a point, "M/d/yy" a slash.
QChar dateSeparator(const QLocale& locale)
{
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter() && c != QLatin1Char('\''))
            return c;
    return QLatin1Char('.');
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The locale's short or long text of a day. A grid shows the same few
// hundred days again and again; the locale builds each text only once.
QString localeDateText(const QLocale& locale, QDate date, QLocale::FormatType type)
{
    struct Cache {
        QLocale locale;
        QHash<qint64, QString> texts[2];
    };
    thread_local Cache cache;
    // The keys hold only the day, so texts of another locale have to go before any lookup.
    if (!(cache.locale == locale)) {
        cache.locale = locale;
        cache.texts[0].clear();
        cache.texts[1].clear();
    }
    // An invalid date has no day of its own to serve as a key, so it goes past the cache.
    if (!date.isValid())
        return locale.toString(date, type);
    QHash<qint64, QString>& texts = cache.texts[type == QLocale::LongFormat ? 1 : 0];
    const qint64 key = date.toJulianDay();
    if (const auto found = texts.constFind(key); found != texts.constEnd())
        return found.value();
    // Bounds the memory by starting over when full. The texts are returned by value, so clearing
    // takes nothing away from earlier callers.
    if (texts.size() >= 4096)
        texts.clear();
    return texts.insert(key, locale.toString(date, type)).value();
}

// A stored day number ("45123,5"): plain digits with at most one decimal
// comma or point are read directly, anything else as StrToFloat reads it.
bool readDayNumber(const QString& text, double* value)
{
    const qsizetype n = text.size();
    // Leaves room in the 64-byte buffer; an empty or longer text goes straight to StrToFloat.
    if (n > 0 && n < 64) {
        char bytes[64];
        bool point = false;
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c >= '0' && c <= '9') {
                bytes[i] = char(c);
            } else if ((c == ',' || c == '.') && !point && i > 0 && i + 1 < n) {
                // from_chars accepts only a point, whatever the locale, so "45123,5" is stored as
                // "45123.5". A second separator, or one at either end of the text, makes the text
                // not plain.
                point = true;
                bytes[i] = '.';
            } else if (c == '-' && i == 0 && n > 1) {
                bytes[i] = '-';
            } else {
                plain = false;
            }
        }
        // Sends "-,5" to StrToFloat, as a digit has to follow the minus here. Reading bytes[1] is
        // in order because a minus is accepted only when more characters follow.
        if (plain && !(bytes[0] == '-' && (bytes[1] < '0' || bytes[1] > '9'))) {
            const auto [end, error] = std::from_chars(bytes, bytes + n, *value);
            if (error == std::errc() && end == bytes + n)
                return true;
        }
    }
    return StrToFloat(text, value);
}

} // namespace

QString FormatDayNumber(double dayNumber, const QString& format, const QLocale& locale)
{
    // The stored day and time as they are: no local date-time is built,
    // which would ask the time zone for every cell.
    QDate date;
    QTime time;
    DayNumberToDateAndTime(dayNumber, &date, &time);
    // Settled before the walk because the hour usually stands ahead of the mark: at 14:05 "h:mm
    // am/pm" has to give "2:05 pm".
    const bool twelveHours = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || format.contains(QLatin1String("a/p"), Qt::CaseInsensitive);

    QString out;
    // Literal characters and separators leave it as it was, so in "hh:mm" the colon does not hide
    // the hour from the "mm" after it.
    QChar previous; // the last pattern letter, for "m" after an hour
    qsizetype i = 0;
    const qsizetype n = format.size();
    // Counts the same letter in either case from the current place without moving on; each case
    // below advances the index itself. The letter passed has to be lower case.
    auto run = [&](QChar letter) {
        qsizetype k = i;
        while (k < n && format.at(k).toLower() == letter)
            ++k;
        return int(k - i);
    };

    while (i < n) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text; the index then
            // becomes n + 1, which ends the loop.
            const qsizetype stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += dateSeparator(locale);
            ++i;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            // Consumed whole, so that its "m" is not read as a month. An "a" that begins neither
            // mark falls through to the switch and is copied as it stands.
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                i += 5;
                continue;
            }
            if (format.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
                i += 3;
                continue;
            }
        }
        switch (lc.unicode()) {
        case 'd': {
            // One to four letters give the day as number, padded number, short name and long name;
            // five give the locale's short date, six or more its long one.
            const int count = run(lc);
            if (count == 1)
                out += QString::number(date.day());
            else if (count == 2)
                out += twoDigits(date.day());
            else if (count == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (count == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (count == 5)
                out += localeDateText(locale, date, QLocale::ShortFormat);
            else
                out += localeDateText(locale, date, QLocale::LongFormat);
            i += count;
            previous = lc;
            continue;
        }
        case 'm': {
            // On 7 March at 14:05 "dd/mm hh:mm" gives "07.03 14:05" where the separator is a
            // point: the first "mm" follows a day, the second an hour. Three or more letters mean
            // the month's name even after an hour.
            const int count = run(lc);
            if (previous == QLatin1Char('h') && count <= 2)
                out += count == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            else if (count == 1)
                out += QString::number(date.month());
            else if (count == 2)
                out += twoDigits(date.month());
            else if (count == 3)
                out += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
            i += count;
            previous = lc;
            continue;
        }
        case 'y': {
            const int count = run(lc);
            // For 2024 one or two letters give "24", three or more "2024".
            out += count <= 2 ? twoDigits(date.year() % 100) : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += count;
            previous = lc;
            continue;
        }
        case 'h': {
            const int count = run(lc);
            int hour = time.hour();
            if (twelveHours) {
                hour %= 12;
                // Midnight and noon both leave 0 here and are shown as 12.
                if (hour == 0)
                    hour = 12;
            }
            out += count == 1 ? QString::number(hour) : twoDigits(hour);
            i += count;
            previous = lc;
            continue;
        }
        case 'n':
        case 's': {
            const int count = run(lc);
            // Unlike "m", the letter "n" means minutes wherever it stands.
            const int v = lc == QLatin1Char('n') ? time.minute() : time.second();
            out += count == 1 ? QString::number(v) : twoDigits(v);
            i += count;
            previous = lc;
            continue;
        }
        case 'z': {
            const int count = run(lc);
            // Seven milliseconds give "7" for "z" and "007" for "zzz".
            out += count < 3 ? QString::number(time.msec()) : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            i += count;
            previous = lc;
            continue;
        }
        case 't': {
            const int count = run(lc);
            out += locale.toString(time, count == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
            i += count;
            previous = lc;
            continue;
        }
        case 'c':
            out += locale.toString(date, QLocale::ShortFormat);
            // At exactly midnight the date stands alone.
            if (time.msecsSinceStartOfDay() != 0)
                out += QLatin1Char(' ') + locale.toString(time, QLocale::LongFormat);
            ++i;
            previous = lc;
            continue;
        default:
            out += c;
            ++i;
            continue;
        }
    }
    return out;
}

QString CellText(const TVColumn& column, bool historyRow, bool additional,
    const std::function<QString(const QString& field)>& valueOf, const QLocale& locale)
{
    const QString& field = column.cellField(historyRow, additional);
    // A column without a field for this kind of row or line shows nothing, and valueOf is not
    // called.
    if (field.isEmpty())
        return QString();
    const TDataType type = additional ? column.ADataType : column.DataType;
    switch (type) {
    case dtVarChar:
        return ReplaceValue(column.ReplaceVal, valueOf(field));
    case dtDateTime: {
        double days = 0;
        // A value that does not read as a number, an empty one for instance, leaves the cell blank
        // instead of showing day zero.
        if (!readDayNumber(valueOf(field), &days))
            return QString();
        return FormatDayNumber(days, additional ? column.ADDateTimeFormat : column.DateTimeFormat, locale);
    }
    // These types get no text here and end at the empty string below.
    case dtImages:
    case dtCurrency:
        break;
    }
    return QString();
}

} // namespace vx
