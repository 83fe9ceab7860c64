/*
 * Finds dialog controls by name, filters and shortens what is typed, jumps through combo boxes by
 * first letter and switches the keyboard layout. A key press reaches the event filter installed on
 * an edit, which asks FilterTypedChar about one character at a time. Only if the result differs
 * from what was typed does the filter consume the event and insert the accepted characters itself.
 * Reading and writing an edit by name both go through FindControlByName, so a missing control
 * gives an empty text or no action. The functions keep no state here; the layout switches act on
 * the object that keyboardLayout() returns.
 */
#include "adforms/common/InputHelpers.h"

#include "platform/KeyboardLayout.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace vx {

namespace {

// One pass serves both comparisons: an exact name returns at once, while the first match that
// differs only in case is just remembered, so a later exact match still beats it.
QWidget* findIn(const QWidget* root, const QString& name, Qt::FindChildOptions options)
{
    QWidget* caseless = nullptr;
    const auto children = root->findChildren<QWidget*>(QString(), options);
    for (QWidget* w : children) {
        if (w->objectName() == name)
            return w;
        if (!caseless && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            caseless = w;
    }
    return caseless;
}

QLineEdit* namedEdit(const QWidget* form, const QString& name)
{
    // qobject_cast accepts null and fails on a foreign class, so a missing control and one that is
    // no line edit both come out as null.
    return form ? qobject_cast<QLineEdit*>(FindControlByName(form, name)) : nullptr;
}

} // namespace

QWidget* FindControlByName(const QWidget* root, const QString& name)
{
    if (!root || name.isEmpty())
        return nullptr;
    // Both comparisons are made at this level first, so a direct child that matches only by
    // ignoring case wins over a deeper control with the exact name.
    if (QWidget* w = findIn(root, name, Qt::FindDirectChildrenOnly))
        return w;
    return findIn(root, name, Qt::FindChildrenRecursively);
}

QString GetEditTextByName(const QWidget* form, const QString& name)
{
    const QLineEdit* e = namedEdit(form, name);
    return e ? e->text().trimmed() : QString();
}

void SetEditTextByName(QWidget* form, const QString& name, const QString& text)
{
    if (QLineEdit* e = namedEdit(form, name))
        e->setText(text.trimmed());
}

bool IsDigitKey(QChar c)
{
    // TKeyFilter lets control characters through before it filters, so 8 and 27 matter only to
    // callers that pass them in directly.
    return c == QChar(8) || c == QChar(27) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QChar FilterTypedChar(KeyFilterKind kind, QChar typed, const QString& currentText)
{
    switch (kind) {
    case KeyFilterKind::Digits:
        return IsDigitKey(typed) ? typed : QChar();
    case KeyFilterKind::Decimal:
    case KeyFilterKind::DecimalOneComma: {
        // The point is turned into a comma before the tests, so in a DecimalOneComma field holding
        // "1,5" a typed "." is refused just like a second ",".
        const QChar c = typed == QLatin1Char('.') ? QChar(QLatin1Char(',')) : typed;
        if (c == QLatin1Char(',')) {
            if (kind == KeyFilterKind::DecimalOneComma && currentText.contains(QLatin1Char(',')))
                return {};
            return c;
        }
        return IsDigitKey(c) ? c : QChar();
    }
    case KeyFilterKind::DigitsComma:
        return IsDigitKey(typed) || typed == QLatin1Char(',') ? typed : QChar();
    case KeyFilterKind::NoBar:
        return typed == QLatin1Char('|') ? QChar() : typed;
    }
    // Reached only by a value outside the enumerators; the character then passes unfiltered.
    return typed;
}

TKeyFilter::TKeyFilter(QWidget* edit, KeyFilterKind kind)
    : QObject(edit)
    , m_kind(kind)
{
    // The edit is both parent and watched object, so the filter lives exactly as long as it is
    // needed. The pointer must not be null; InstallKeyFilter checks that.
    edit->installEventFilter(this);
}

TKeyFilter* InstallKeyFilter(QWidget* edit, KeyFilterKind kind)
{
    return edit ? new TKeyFilter(edit, kind) : nullptr;
}

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString typed = key->text();
    if (typed.isEmpty())
        return false;
    for (QChar c : typed)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false; // an editing key, not a character

    auto* lineEdit = qobject_cast<QLineEdit*>(watched);
    auto* plain = qobject_cast<QPlainTextEdit*>(watched);
    auto* rich = qobject_cast<QTextEdit*>(watched);
    QString text = lineEdit ? lineEdit->text() : plain ? plain->toPlainText() : rich ? rich->toPlainText() : QString();

    QString out;
    for (QChar c : typed) {
        // Characters already accepted from the same event count as text: ",," typed into an empty
        // DecimalOneComma field yields one ",".
        const QChar f = FilterTypedChar(m_kind, c, text + out);
        if (!f.isNull())
            out += f;
    }
    // Nothing was changed or refused, so the edit handles the key in its own way.
    if (out == typed)
        return false;
    // An empty result still ends in true below: the key is consumed and the field stays as it was.
    if (!out.isEmpty()) {
        if (lineEdit)
            lineEdit->insert(out);
        else if (plain)
            plain->insertPlainText(out);
        else if (rich)
            rich->insertPlainText(out);
    }
    return true;
}

void FireChar(QChar key, QComboBox* combo)
{
    if (!combo || combo->count() == 0)
        return;
    const int count = combo->count();
    const int selected = combo->currentIndex();
    // With five items and item 1 selected, the search tries 2, 3, 4 and then 0, 1, 2. With no
    // selection it begins at item 0.
    int start = 0;
    if (selected >= 0)
        start = selected + 1 < count ? selected + 1 : selected;

    auto startsWithKey = [&](int i) {
        const QString t = combo->itemText(i);
        if (t.isEmpty())
            return false;
        const QChar first = t.at(0);
        return first.toUpper() == key || first.toLower() == key;
    };
    for (int i = start; i < count; ++i)
        if (startsWithKey(i)) {
            combo->setCurrentIndex(i);
            return;
        }
    for (int i = 0; i <= start && i < count; ++i)
        if (startsWithKey(i)) {
            combo->setCurrentIndex(i);
            return;
        }
}

namespace {

int russianIndex(const QStringList& layouts)
{
    for (int i = 0; i < layouts.size(); ++i)
        if (IsRussianLayoutName(layouts.at(i)))
            return i;
    return -1;
}

} // namespace

void SwitchToRussianLayout()
{
    KeyboardLayout& kl = keyboardLayout();
    const QStringList layouts = kl.layouts();
    const int active = kl.active();
    // An active index outside the list counts as not Russian here, so the search goes on;
    // SwitchFromRussianLayout does nothing in that case.
    if (active >= 0 && active < layouts.size() && IsRussianLayoutName(layouts.at(active)))
        return;
    const int ru = russianIndex(layouts);
    if (ru >= 0)
        kl.activate(ru);
}

void SwitchFromRussianLayout()
{
    KeyboardLayout& kl = keyboardLayout();
    const QStringList layouts = kl.layouts();
    const int active = kl.active();
    if (active < 0 || active >= layouts.size() || !IsRussianLayoutName(layouts.at(active)))
        return;
    // The next layout that is not Russian, in switching order.
    for (int step = 1; step < layouts.size(); ++step) {
        // With three layouts and number 2 active, the steps try 0 and then 1. The loop ends before
        // it comes back to the active one, so if all are Russian nothing is switched.
        const int i = (active + step) % layouts.size();
        if (!IsRussianLayoutName(layouts.at(i))) {
            kl.activate(i);
            return;
        }
    }
}

QString LimitEditedText(const QString& before, const QString& after, int limit, int* cursor)
{
    // With limit 10 and a stored text of 14 characters the room is 14. A limit of 0 or less means
    // no limit.
    const qsizetype room = std::max<qsizetype>(limit, before.size());
    if (limit <= 0 || after.size() <= room)
        return after;
    // The changed stretch: what follows the cursor is taken as kept, then
    // the common start.
    const qsizetype o = before.size(), n = after.size();
    // The cursor settles where repeated characters were inserted. If "11" becomes "111" with the
    // cursor at 3 and limit 2, no ending may be matched, the common start is 2 and the cursor goes
    // to 2. Without this bound the ending would match first and throw the cursor to 0.
    qsizetype sMax = std::min(o, n);
    if (cursor && *cursor >= 0 && *cursor <= n)
        sMax = std::min(sMax, n - *cursor);
    qsizetype s = 0;
    while (s < sMax && before.at(o - 1 - s) == after.at(n - 1 - s))
        ++s;
    // The matched ending is taken off, so that start and ending cannot overlap in either text.
    const qsizetype pMax = std::min(o, n) - s;
    qsizetype p = 0;
    while (p < pMax && before.at(p) == after.at(p))
        ++p;
    // For "abcd" edited to "abXYcd" with the cursor at 4 and limit 5, p and s are both 2 and kept
    // is 4. One character of "XY" fits, giving "abXcd" with the cursor at 3.
    const qsizetype kept = n - (n - p - s); // characters the edit did not insert
    QString inserted = after.mid(p, n - p - s).left(std::max<qsizetype>(0, room - kept));
    // The cut fell between the halves of a surrogate pair, so the lone first half goes too and the
    // text ends one unit below the room.
    if (!inserted.isEmpty() && inserted.back().isHighSurrogate())
        inserted.chop(1);
    if (cursor)
        *cursor = int(p + inserted.size());
    return after.left(p) + inserted + after.right(s);
}

} // namespace vx
