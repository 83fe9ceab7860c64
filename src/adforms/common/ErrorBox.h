#pragma once
// The validation box of an ad dialog: the dialog registers its fields with
// their rules when it is shown; Check tests them all, puts a red message under
// every failing field and a "!" on the header of its tab page, gives the focus
// to the first failing field (the active page's fields come first) and returns
// true only when everything passed. Fields of one non-zero group stand for one
// another: when one member passes its group rules, the others' group rules are
// not asked for (a phone or an e-mail; one box of a radio pair).
//
// A dialog declares a field like this:
//
//   box.AddField(fVOLUME, {{"null", MsgRequired}, {"not_int", MsgIncorrectValue},
//                          {"bigger_than=10000", MsgBiggerThan}}, 0, lblVolume, "*");
//   box.AddField(edtnew_contact_phone, {{"null", MsgPhoneOrEmail, true},
//                                       {"incorrect_value", MsgIncorrectValue}}, 6);
//   box.AddNamedField(NoticeTS, "fPhoto_1", {{"incorrect_value", MsgIncorrectValue}});
//
// A field is tested only while its own hidden and disabled flags allow it: a
// field on a tab page that is not shown is tested like any other, one hidden
// or disabled by the dialog passes. The rules themselves live in ErrorRules.h.
#include "adforms/common/ErrorRules.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QLabel;
class QTabWidget;
class QWidget;

namespace vx {

class TErrorBox;
class RedSignLabel;

// One rule of a field: the rule word, its message and whether it belongs to
// the field's group.
struct FieldRule {
    QString check;
    QString message;
    bool group = false;
};

// The control's own flags, whatever its parents show: a control on a tab page
// that is not shown counts as visible.
bool OwnVisible(const QWidget* w);
bool OwnEnabled(const QWidget* w);
// The value the rules look at.
ControlValue ReadControl(const QWidget* w);
// The tab page the control lies on (the nearest one up its parents), or
// nullptr; *tabs gets the page's tab widget.
QWidget* EnclosingTabPage(const QWidget* w, QTabWidget** tabs = nullptr);

// One validated control with its rules and its red sign.
class TErrorHandlerList {
public:
    // A control given directly; the red sign (mySign, "*" when blank) goes
    // beside the caption label redSignOwner when that label is shown.
    TErrorHandlerList(QWidget* element, QWidget* redSignOwner, const QString& mySign);
    // A control created and destroyed at run time, looked up at every check by
    // its name among the children of owner; its red sign is "*".
    TErrorHandlerList(const QString& elementName, QWidget* elementOwner, QWidget* redSignOwner);
    ~TErrorHandlerList();
    TErrorHandlerList(const TErrorHandlerList&) = delete;
    TErrorHandlerList& operator=(const TErrorHandlerList&) = delete;

    void AddListener(const QString& errorStr, const QString& errorCheckType, bool errorGroupType);
    int RuleCount() const { return static_cast<int>(fErrorCheckTypes.size()); }
    QString GetErrorStr(int index) const { return fErrorStr.value(index); }
    QString GetErrorType(int index) const { return fErrorCheckTypes.value(index); }
    // "true" or "false".
    QString GetErrorGroupType(int index) const { return fErrorGroupType.value(index); }

    // The control: for a named one, the control the last check found.
    QWidget* Element() const { return fOwner; }
    bool IsNamed() const { return fByName; }
    QLabel* RedSign() const;

private:
    friend class TErrorBox;
    void Resolve(); // looks a named control up again

    QPointer<QWidget> fOwner;
    bool fByName = false;
    QString fElementName;
    QPointer<QWidget> fElementOwner;
    QPointer<RedSignLabel> fRedSignLbl;
    QStringList fErrorStr, fErrorCheckTypes, fErrorGroupType;
};

// One validated field of the box: its element, its group and its message label.
class TErrorHandler {
public:
    explicit TErrorHandler(TErrorBox* box);
    ~TErrorHandler();
    TErrorHandler(const TErrorHandler&) = delete;
    TErrorHandler& operator=(const TErrorHandler&) = delete;

    // With element: that control (registered under its objectName). Else,
    // with elementName and elementOwner: a control looked up by name at
    // every check. Returns the element list, nullptr when neither was given.
    TErrorHandlerList* AddHandler(QWidget* element, QWidget* redSignElement = nullptr,
        const QString& elementName = {}, QWidget* elementOwner = nullptr, const QString& mySign = {});
    TErrorHandlerList* GetHandler(int index) const;
    int HandlerCount() const { return static_cast<int>(fHandlerList.size()); }
    // True when an element is registered under exactly this name.
    bool HasElement(const QString& name) const;

    // Runs the rules the mode admits on every element; true when the last
    // element tested passed.
    bool Test(TestMode mode);

    // The red message under the field; nullptr before its first failure.
    QLabel* MessageLabel() const;

    int fGroup = 0;          // 0: not grouped
    bool fNeedTest = true;   // still to be tested in the running check
    int fVerticalOffset = 0; // added to the message label's top

private:
    friend class TErrorBox;
    bool TestElement(TErrorHandlerList& list, TestMode mode); // true when a rule failed
    void ShowElementError(TErrorHandlerList& list, int ruleIndex, const RuleWord& rule);
    void HideMessage();
    bool OnActivePage() const;

    TErrorBox* fErrorBoxHnd;
    std::vector<std::pair<QString, std::unique_ptr<TErrorHandlerList>>> fHandlerList;
    QPointer<QLabel> fMessageLabel;
};

class TErrorBox {
public:
    TErrorBox();
    ~TErrorBox();
    TErrorBox(const TErrorBox&) = delete;
    TErrorBox& operator=(const TErrorBox&) = delete;

    // A new handler at the end of the test order (group 0, to be tested).
    TErrorHandler* AddItem();
    TErrorHandler* GetErrorHandler(int index) const;
    int Count() const { return static_cast<int>(fHandlers.size()); }

    // AddItem, the group, AddHandler and one AddListener per rule, in order.
    TErrorHandler* AddField(QWidget* element, const QList<FieldRule>& rules, int group = 0,
        QWidget* captionLabel = nullptr, const QString& sign = {});
    TErrorHandler* AddNamedField(QWidget* owner, const QString& name, const QList<FieldRule>& rules,
        int group = 0, QWidget* captionLabel = nullptr);

    // Tests every field; true when all passed.
    bool Check();
    // Every field to be tested again, every message hidden and emptied, every
    // "!" mark removed. Red signs stay.
    void ResetAllHandlers();
    // Hides the messages of the fields registered under the name; marks stay.
    void ResetHandlerByName(const QString& name);
    // Puts the "!" mark on the header of a tab page (once per page).
    void CreateAlert(QWidget* componentFor);

    // The "!" marks shown: the tab page's objectName and the mark.
    QList<QPair<QString, QLabel*>> Alerts() const;

    QString fName = QStringLiteral("Default");

private:
    friend class TErrorHandler;
    std::vector<TErrorHandler*> CollectGroup(int group);

    bool fAlreadyShow = false;
    std::vector<std::unique_ptr<TErrorHandler>> fHandlers;
    QList<QPair<QString, QPointer<QLabel>>> fAlerts;
};

} // namespace vx
