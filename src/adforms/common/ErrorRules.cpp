/*
 * Decides whether the content of a control breaks a validation rule, working on plain values
 * instead of widgets. SplitRule turns a rule string into a word and an argument, RuleFails matches
 * the word against the control's kind and text, and RuleMessage puts the argument into the text
 * shown. The numeric rules rest on two readers that take the whole text or nothing. No state is
 * kept between calls, but RuleFails compares words exactly, so they must reach it in lower case.
 */
#include "adforms/common/ErrorRules.h"

#include <climits>

namespace vx {

// Only a rule with "=" is trimmed and lower-cased; " Null" keeps its blank and capital and so
// matches no word in RuleFails. "bigger_than=" gives an empty value with hasValue set.
RuleWord SplitRule(const QString& rule)
{
    RuleWord r;
    const qsizetype eq = rule.indexOf(QLatin1Char('='));
    if (eq < 0) {
        r.word = rule;
        return r;
    }
    r.word = rule.left(eq).trimmed().toLower();
    r.value = rule.mid(eq + 1).trimmed();
    r.hasValue = true;
    return r;
}

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The text without the blanks around it.
QStringView stripBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlank(text.at(b)))
        ++b;
    while (e > b && isBlank(text.at(e - 1)))
        --e;
    return QStringView(text).mid(b, e - b);
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A limit of "bigger_than" / "smaller_than": a non-zero integer, or "0" as written.
bool readLimit(const RuleWord& rule, int* limit)
{
    int n = 0;
    if (!ReadProgramInt(rule.value, &n))
        n = 0;
    // An unreadable limit and a real zero both leave n at 0, so the text itself decides: "0" is a
    // limit, while "00" or "abc" is refused and the rule then never fails.
    if (n == 0 && rule.value != QLatin1String("0"))
        return false;
    *limit = n;
    return true;
}

// Empty or unreadable text counts as 0, so an empty edit fails "smaller_than=1".
int intOrZero(const QString& text)
{
    int n = 0;
    return ReadProgramInt(text, &n) ? n : 0;
}

} // namespace

// The target is written only on success and may be null when just the format is being checked.
bool ReadProgramInt(const QString& text, int* value)
{
    const QStringView t = stripBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        negative = t.at(i++) == QLatin1Char('-');
    if (i >= t.size())
        return false;
    long long n = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t.at(i)))
            return false;
        n = n * 10 + (t.at(i).unicode() - '0');
        // The bound is one above INT_MAX because the sign is applied later: "-2147483648" must get
        // through, while "2147483648" is refused by the range check below. Stopping here also
        // keeps n from overflowing on long digit strings.
        if (n > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX || n < INT_MIN)
        return false;
    if (value)
        *value = static_cast<int>(n);
    return true;
}

// Copies the text piece by piece into C notation, so " -1,5E3" is converted as "-1.5e3". The
// target is written only on success and may be null.
bool ReadProgramFloat(const QString& text, double* value)
{
    const QStringView t = stripBlanks(text);
    qsizetype i = 0;
    QString c; // the number as the C library reads it
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        c += t.at(i++);
    int digits = 0;
    for (; i < t.size() && isDigit(t.at(i)); ++i, ++digits)
        c += t.at(i);
    if (i < t.size() && t.at(i) == QLatin1Char(',')) {
        c += QLatin1Char('.');
        for (++i; i < t.size() && isDigit(t.at(i)); ++i, ++digits)
            c += t.at(i);
    }
    // Digits on both sides of the comma are counted together, so ",5" passes this check and a lone
    // "-" or "," does not.
    if (digits == 0)
        return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        c += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            c += t.at(i++);
        int expDigits = 0;
        for (; i < t.size() && isDigit(t.at(i)); ++i, ++expDigits)
            c += t.at(i);
        if (expDigits == 0)
            return false;
    }
    // Whatever stopped the scan early makes the text no number, such as the "." in "12.5" or a
    // blank between digits.
    if (i != t.size())
        return false;
    bool ok = false;
    const double v = c.toDouble(&ok);
    // The form is right by now, but the size may not be: "1e999" is beyond a double and is refused
    // here.
    if (!ok)
        return false;
    if (value)
        *value = v;
    return true;
}

bool IsFloatRule(const RuleWord& rule)
{
    return rule.word == QLatin1String("not_float") || rule.word == QLatin1String("not_float_sp");
}

// "12.5" becomes "12,5", which ReadProgramFloat accepts.
QString DotsToCommas(QString text)
{
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

bool RuleFails(const RuleWord& rule, const ControlValue& v)
{
    const QString& w = rule.word;
    const bool edit = v.kind == ControlKind::Edit;

    if (w == QLatin1String("null")) {
        switch (v.kind) {
        case ControlKind::Edit:
        case ControlKind::Memo:
            // Blanks alone count as not filled.
            return v.text.trimmed().isEmpty();
        case ControlKind::ComboBox:
            // Item texts compare without regard to case, as the list's own search does.
            return v.text.isEmpty() || !v.items.contains(v.text, Qt::CaseInsensitive);
        case ControlKind::CheckBox:
            return !v.checked;
        case ControlKind::Other:
            return false;
        }
        return false;
    }
    if (w == QLatin1String("incorrect_value")) {
        if (v.kind == ControlKind::Edit || v.kind == ControlKind::ComboBox || v.kind == ControlKind::Memo)
            return v.text.contains(QLatin1Char('|'));
        return false;
    }
    // The rules below apply to edits only; a combo box holding "abc" passes "not_int".
    if (!edit)
        return false;

    if (w == QLatin1String("zero")) {
        if (v.text.isEmpty())
            return false;
        double d = 0;
        // Text that is no number counts as zero, so "abc" fails this rule. Empty text has already
        // passed above and is left to "null".
        if (!ReadProgramFloat(v.text, &d))
            d = 0;
        return d == 0;
    }
    if (w == QLatin1String("not_float") || w == QLatin1String("not_float_sp")) {
        if (v.text.isEmpty())
            return false;
        // The "_sp" words let a lone minus stand; the plain words fail on it.
        if (w == QLatin1String("not_float_sp") && v.text == QLatin1String("-"))
            return false;
        return !ReadProgramFloat(v.text, nullptr);
    }
    if (w == QLatin1String("not_int") || w == QLatin1String("not_int_sp")) {
        if (v.text.isEmpty())
            return false;
        if (w == QLatin1String("not_int_sp") && v.text == QLatin1String("-"))
            return false;
        return !ReadProgramInt(v.text, nullptr);
    }
    if (w == QLatin1String("bigger_than")) {
        int limit = 0;
        // The comparison is strict: with "bigger_than=10" the text "10" passes and "11" fails.
        return readLimit(rule, &limit) && intOrZero(v.text) > limit;
    }
    if (w == QLatin1String("smaller_than")) {
        int limit = 0;
        return readLimit(rule, &limit) && intOrZero(v.text) < limit;
    }
    return false;
}

QString RuleMessage(const QString& message, const RuleWord& rule)
{
    if (!rule.hasValue)
        return message;
    QString m = message;
    // Only the first "%s" is replaced, and as plain text, so percent signs in the value have no
    // effect. With "bigger_than=10" the message "значение больше чем %s" ends in "чем 10".
    const qsizetype at = m.indexOf(QLatin1String("%s"));
    if (at >= 0)
        m.replace(at, 2, rule.value);
    return m;
}

bool ModeAdmits(TestMode mode, bool groupRule)
{
    switch (mode) {
    case TestMode::Normal:
        return true;
    case TestMode::Group:
        return groupRule;
    case TestMode::NoGroup:
        return !groupRule;
    }
    return false;
}

} // namespace vx
