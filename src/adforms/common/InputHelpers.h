#pragma once
// Small input helpers of the ad dialogs: the key filters of the fields, the
// first-letter jump of the fixed lists, the keyboard layout switch and
// reading or writing an edit of a dialog by its name.
#include <QChar>
#include <QObject>
#include <QString>

class QComboBox;
class QWidget;

namespace vx {

// The control of that name under root, compared without regard to case (an
// exact match first): a direct child when there is one, else any descendant.
QWidget* FindControlByName(const QWidget* root, const QString& name);

// The trimmed text of the form's line edit of that name; "" when there is no
// such control or it is no line edit.
QString GetEditTextByName(const QWidget* form, const QString& name);
// Sets the trimmed text of the form's line edit of that name, if there is one.
void SetEditTextByName(QWidget* form, const QString& name, const QString& text);

// The characters the numeric fields let through: Backspace, Esc and "0" to "9".
bool IsDigitKey(QChar c);

enum class KeyFilterKind {
    Digits,          // only DigitKeys
    Decimal,         // "." becomes ","; DigitKeys and "," pass
    DecimalOneComma, // as Decimal, and a "," is refused when the text holds one
    DigitsComma,     // DigitKeys and ","; a "." is refused like any other key
    NoBar,           // "|" is refused, everything else passes
};

// What a typed character becomes in a field of that kind: the character to
// put in, or a null QChar when the key is refused. currentText is the field's
// text before the key.
QChar FilterTypedChar(KeyFilterKind kind, QChar typed, const QString& currentText);

// Applies FilterTypedChar to the characters typed into one edit (QLineEdit,
// QPlainTextEdit or QTextEdit). Editing keys (Backspace, arrows, Enter, Esc,
// Ctrl shortcuts) pass unchanged. The filter is a child of the edit.
class TKeyFilter : public QObject {
    Q_OBJECT
public:
    TKeyFilter(QWidget* edit, KeyFilterKind kind);
    KeyFilterKind kind() const { return m_kind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilterKind m_kind;
};
TKeyFilter* InstallKeyFilter(QWidget* edit, KeyFilterKind kind);

// A field's text after one edit, held to the field's length limit. The limit
// bounds what the user adds, not what the program put in: an edit may not
// make the text longer than `limit`, or than the text was before the edit
// when that already was longer (a stored text is kept whole; deleting from it
// always works). What the edit inserted is cut to the room left, never inside
// a character outside the first 65536. `cursor` is where the edit left the
// cursor (-1: unknown) and receives where it goes.
QString LimitEditedText(const QString& before, const QString& after, int limit, int* cursor);

// The first-letter jump of a list that refuses typing: selects the next item
// (after the selected one, wrapping round) whose first character is the key
// in upper or lower case; nothing changes when no item starts with it.
void FireChar(QChar key, QComboBox* combo);

// Keyboard layout of the fields: the Russian layout on for Russian texts, off
// for the Latin ones (platform/KeyboardLayout.h).
void SwitchToRussianLayout();
void SwitchFromRussianLayout();

} // namespace vx
