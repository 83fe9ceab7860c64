#pragma once
// The rules of the field validation, without any widget: a rule word, the
// value of a control as text, pass or fail. ErrorBox.h applies them to the
// controls of a dialog.
//
// Rule words: "null", "zero", "not_float", "not_float_sp", "not_int",
// "not_int_sp", "incorrect_value", "bigger_than=N", "smaller_than=N".
#include <QString>
#include <QStringList>

namespace vx {

// Messages the dialogs attach to their rules.
inline const QString MsgIncorrectValue = QStringLiteral("неверное значение");
inline const QString MsgRequired = QStringLiteral("обязательно для заполнения");
inline const QString MsgNotFilled = QStringLiteral("поле не заполнено");
inline const QString MsgBiggerThan = QStringLiteral("значение больше чем %s");
inline const QString MsgSmallerThan = QStringLiteral("значение меньше чем %s");
inline const QString MsgChooseOne = QStringLiteral("Укажите один из вариантов");
inline const QString MsgPhoneOrEmail = QStringLiteral("Укажите телефон или e-mail");

// The kinds of controls the rules know.
enum class ControlKind { Edit, ComboBox, CheckBox, Memo, Other };

// What a rule looks at: the control's kind, its text, whether it is checked
// (check and radio boxes) and its items (combo boxes).
struct ControlValue {
    ControlKind kind = ControlKind::Other;
    QString text;
    bool checked = false;
    QStringList items;
};

// A rule split at its first "=": "bigger_than = 10 " gives the word
// "bigger_than" and the value "10"; a word without "=" stays as written.
struct RuleWord {
    QString word;
    QString value;
    bool hasValue = false;
};
RuleWord SplitRule(const QString& rule);

// True when the rule fails on the value. Unknown words, and known words on a
// control of another kind, never fail.
bool RuleFails(const RuleWord& rule, const ControlValue& value);
inline bool RuleFails(const QString& rule, const ControlValue& value) { return RuleFails(SplitRule(rule), value); }

// The rules that first turn "." into the decimal separator of an edit.
bool IsFloatRule(const RuleWord& rule);
// The text with every "." replaced by ",".
QString DotsToCommas(QString text);

// The message shown for a failed rule: one "%s" is replaced by the rule's value.
QString RuleMessage(const QString& message, const RuleWord& rule);

// Numbers in the program's own format: optional blanks around, an optional
// sign, decimal digits, "," as the decimal separator and an optional exponent.
// "12.5" is no number here.
bool ReadProgramFloat(const QString& text, double* value);
// A 32-bit decimal integer with optional blanks around and an optional sign.
bool ReadProgramInt(const QString& text, int* value);

// Which rules a test admits: every rule, only the group rules (tested
// silently), or only the rules outside the group.
enum class TestMode { Normal, Group, NoGroup };
bool ModeAdmits(TestMode mode, bool groupRule);

} // namespace vx
