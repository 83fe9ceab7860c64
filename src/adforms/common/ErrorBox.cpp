/*
 * Validates the fields of a dialog and shows the result beside them. TErrorBox owns the handlers,
 * each handler owns its elements with their rules, and Check drives them: it clears the last
 * result, finds named controls again, moves the active page's fields to the front and then tests
 * field by field or group by group. A failure travels back from the handler to the box, which
 * marks the tab page and remembers whether the focus has already been placed. The labels are
 * children of the dialog's widgets and may die with them, so they are held in QPointers and
 * deleting them later does no harm.
 */
#include "adforms/common/ErrorBox.h"

#include "adforms/common/InputHelpers.h"
#include "platform/Skin.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>

namespace vx {

// The red "*" beside a caption label. It follows the label when a layout
// moves or resizes it.
class RedSignLabel : public QLabel {
public:
    // The sign is a sibling of the caption, so both use the same coordinates. The caption must
    // have a parent; TErrorHandlerList tests that before it creates a sign.
    RedSignLabel(QWidget* caption, const QString& sign)
        : QLabel(sign, caption->parentWidget())
        , m_caption(caption)
    {
        setProperty(SkinElementProperty, QStringLiteral("vx_stdlabel_r"));
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(12);
        setFont(f);
        adjustSize();
        place();
        caption->installEventFilter(this);
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_caption && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            place();
        // The event is only observed; returning true would keep the caption from handling its own
        // moves and resizes.
        return false;
    }

private:
    // Puts the sign 2 pixels right of the caption: a caption at x 10 with width 80 gives x 92.
    void place()
    {
        if (m_caption)
            move(m_caption->x() + m_caption->width() + 2, m_caption->y());
    }

    // Sign and caption are destroyed in no order this class controls, so the pointer has to turn
    // null by itself.
    QPointer<QWidget> m_caption;
};

namespace {

QFont tahoma(int pixels)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    return f;
}

// QTabWidget keeps its pages in an inner QStackedWidget, so a page's tab widget is its
// grandparent. A stacked widget used on its own fails the second cast, and indexOf confirms that
// the widget really is a page.
QTabWidget* tabWidgetOfPage(const QWidget* page)
{
    if (!page)
        return nullptr;
    const QWidget* stack = page->parentWidget();
    if (!qobject_cast<const QStackedWidget*>(stack))
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}

// Makes every tab page that holds the control the current one of its tab widget.
void bringIntoView(QWidget* w)
{
    // Climbs to the window without stopping at the first page found, so with nested tab widgets
    // the outer pages are switched too.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (QTabWidget* tabs = tabWidgetOfPage(p))
            if (tabs->currentWidget() != p)
                tabs->setCurrentWidget(p);
        if (p->isWindow())
            break;
    }
}

} // namespace

bool OwnVisible(const QWidget* w)
{
    // The widget's own hidden flag: a hidden tab page or window does not set it
    // on the controls inside.
    return !w->isHidden();
}

bool OwnEnabled(const QWidget* w)
{
    // Qt sets this attribute only on a widget that was disabled itself. isEnabled would also be
    // false under a disabled parent, and the field would then go untested.
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

// Reduces a widget to the kind, text, items and checked state that the rules compare. A widget of
// another class, or a button that is not checkable, gives a default ControlValue.
ControlValue ReadControl(const QWidget* w)
{
    ControlValue v;
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        v.kind = ControlKind::Edit;
        v.text = e->text();
    } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        v.kind = ControlKind::ComboBox;
        v.text = c->currentText();
        for (int i = 0; i < c->count(); ++i)
            v.items << c->itemText(i);
    } else if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) {
        v.kind = ControlKind::CheckBox;
        v.checked = b->isChecked();
    } else if (const auto* p = qobject_cast<const QPlainTextEdit*>(w)) {
        v.kind = ControlKind::Memo;
        v.text = p->toPlainText();
    } else if (const auto* t = qobject_cast<const QTextEdit*>(w)) {
        v.kind = ControlKind::Memo;
        v.text = t->toPlainText();
    }
    return v;
}

QWidget* EnclosingTabPage(const QWidget* w, QTabWidget** tabs)
{
    // The search starts at the parent, so a page passed in as w yields the page around it, not
    // itself. A null w gives nullptr.
    for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (QTabWidget* t = tabWidgetOfPage(p)) {
            if (tabs)
                *tabs = t;
            return const_cast<QWidget*>(p);
        }
        if (p->isWindow())
            break;
    }
    if (tabs)
        *tabs = nullptr;
    return nullptr;
}

// ---- TErrorHandlerList -------------------------------------------------

TErrorHandlerList::TErrorHandlerList(QWidget* element, QWidget* redSignOwner, const QString& mySign)
    : fOwner(element)
{
    // Whether there is a sign is decided once, here: a caption hidden at this moment gets none,
    // even if it is shown later. A blank sign becomes "*", and any other is used untrimmed.
    if (redSignOwner && OwnVisible(redSignOwner) && redSignOwner->parentWidget())
        fRedSignLbl = new RedSignLabel(redSignOwner, mySign.trimmed().isEmpty() ? QStringLiteral("*") : mySign);
}

// Element() stays null until Check calls Resolve, so a named control cannot be reached through it
// before the first check.
TErrorHandlerList::TErrorHandlerList(const QString& elementName, QWidget* elementOwner, QWidget* redSignOwner)
    : fByName(true)
    , fElementName(elementName)
    , fElementOwner(elementOwner)
{
    if (redSignOwner && OwnVisible(redSignOwner) && redSignOwner->parentWidget())
        fRedSignLbl = new RedSignLabel(redSignOwner, QStringLiteral("*"));
}

TErrorHandlerList::~TErrorHandlerList()
{
    delete fRedSignLbl.data();
}

// The three lists run in parallel and one index reads them all, so they must grow together. The
// order of calls is the order in which rules are tried.
void TErrorHandlerList::AddListener(const QString& errorStr, const QString& errorCheckType, bool errorGroupType)
{
    fErrorStr << errorStr;
    fErrorCheckTypes << errorCheckType;
    fErrorGroupType << (errorGroupType ? QStringLiteral("true") : QStringLiteral("false"));
}

QLabel* TErrorHandlerList::RedSign() const
{
    return fRedSignLbl.data();
}

void TErrorHandlerList::Resolve()
{
    // A control that is gone, or whose owner is gone, leaves fOwner null, and TestElement lets a
    // null element pass. This is how a removed photo row stops being checked.
    if (fByName)
        fOwner = fElementOwner ? FindControlByName(fElementOwner, fElementName) : nullptr;
}

// ---- TErrorHandler -----------------------------------------------------

TErrorHandler::TErrorHandler(TErrorBox* box)
    : fErrorBoxHnd(box)
{
}

TErrorHandler::~TErrorHandler()
{
    delete fMessageLabel.data();
}

// A direct element is registered under the objectName it has now; a later rename does not reach
// HasElement or ResetHandlerByName.
TErrorHandlerList* TErrorHandler::AddHandler(QWidget* element, QWidget* redSignElement,
    const QString& elementName, QWidget* elementOwner, const QString& mySign)
{
    TErrorHandlerList* last = nullptr;
    if (element) {
        auto list = std::make_unique<TErrorHandlerList>(element, redSignElement, mySign);
        last = list.get();
        fHandlerList.emplace_back(element->objectName(), std::move(list));
    }
    if (!elementName.isEmpty() && elementOwner) {
        auto list = std::make_unique<TErrorHandlerList>(elementName, elementOwner, redSignElement);
        last = list.get();
        fHandlerList.emplace_back(elementName, std::move(list));
    }
    return last;
}

TErrorHandlerList* TErrorHandler::GetHandler(int index) const
{
    return index >= 0 && index < HandlerCount() ? fHandlerList[static_cast<size_t>(index)].second.get() : nullptr;
}

bool TErrorHandler::HasElement(const QString& name) const
{
    return std::any_of(fHandlerList.begin(), fHandlerList.end(), [&](const auto& e) { return e.first == name; });
}

QLabel* TErrorHandler::MessageLabel() const
{
    return fMessageLabel.data();
}

bool TErrorHandler::Test(TestMode mode)
{
    bool passed = true;
    for (auto& entry : fHandlerList)
        passed = !TestElement(*entry.second, mode);
    return passed;
}

// Tries the rules in the order they were added and stops at the first failure, so a field shows
// one message at a time. Missing, hidden and disabled controls count as passed.
bool TErrorHandler::TestElement(TErrorHandlerList& list, TestMode mode)
{
    QWidget* w = list.Element();
    if (!w || !OwnVisible(w) || !OwnEnabled(w))
        return false;
    for (int i = 0; i < list.RuleCount(); ++i) {
        if (!ModeAdmits(mode, list.GetErrorGroupType(i) == QLatin1String("true")))
            continue;
        const RuleWord rule = SplitRule(list.GetErrorType(i));
        if (IsFloatRule(rule))
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // The converted text is written back before the rule reads the control, so the
                // user sees the text that was judged. Unchanged text is not set again, which
                // spares the field a needless change.
                const QString fixed = DotsToCommas(e->text());
                if (fixed != e->text())
                    e->setText(fixed);
            }
        if (RuleFails(rule, ReadControl(w))) {
            // Group mode is a silent trial: Check first wants to know whether some member passes
            // and shows messages only in its second round.
            if (mode != TestMode::Group)
                ShowElementError(list, i, rule);
            return true;
        }
    }
    return false;
}

void TErrorHandler::ShowElementError(TErrorHandlerList& list, int ruleIndex, const RuleWord& rule)
{
    QWidget* element = list.Element();
    QWidget* parent = element->parentWidget();
    if (!parent)
        return;
    // The label is placed in the coordinates of the element's parent. A control found again by
    // name may have another parent than last time, and then the old label is replaced.
    if (!fMessageLabel || fMessageLabel->parentWidget() != parent) {
        delete fMessageLabel.data();
        auto* label = new QLabel(parent);
        label->hide();
        label->setProperty(SkinElementProperty, QStringLiteral("vx_stdlabel_r"));
        label->setFont(tahoma(10));
        fMessageLabel = label;
    }
    fMessageLabel->setText(RuleMessage(list.GetErrorStr(ruleIndex), rule));
    fMessageLabel->adjustSize();
    // A field at y 40 with height 20 and no extra offset puts the message at y 62.
    fMessageLabel->move(element->x(), element->y() + element->height() + fVerticalOffset + 2);
    fMessageLabel->show();
    fMessageLabel->raise();

    if (QWidget* page = EnclosingTabPage(element))
        fErrorBoxHnd->CreateAlert(page);

    // Only the first failure of a check turns the pages and takes the focus; later ones just show
    // their message, or the view would end at the last failing field.
    if (!fErrorBoxHnd->fAlreadyShow) {
        bringIntoView(element);
        if (element->isEnabled() && element->focusPolicy() != Qt::NoFocus)
            element->setFocus(Qt::OtherFocusReason);
        fErrorBoxHnd->fAlreadyShow = true;
    }
}

// The label is kept for the next failure, so MessageLabel may return a hidden, empty label.
void TErrorHandler::HideMessage()
{
    if (fMessageLabel) {
        fMessageLabel->clear();
        fMessageLabel->hide();
    }
}

// Judged by the first element alone. Fields outside any tab page, and handlers without elements,
// count as not active.
bool TErrorHandler::OnActivePage() const
{
    if (fHandlerList.empty())
        return false;
    QWidget* w = fHandlerList.front().second->Element();
    QTabWidget* tabs = nullptr;
    QWidget* page = EnclosingTabPage(w, &tabs);
    return page && tabs->currentWidget() == page;
}

// ---- TErrorBox ---------------------------------------------------------

TErrorBox::TErrorBox() = default;

TErrorBox::~TErrorBox()
{
    for (auto& a : fAlerts)
        delete a.second.data();
}

TErrorHandler* TErrorBox::AddItem()
{
    fHandlers.push_back(std::make_unique<TErrorHandler>(this));
    return fHandlers.back().get();
}

TErrorHandler* TErrorBox::GetErrorHandler(int index) const
{
    return index >= 0 && index < Count() ? fHandlers[static_cast<size_t>(index)].get() : nullptr;
}

// A null element leaves a handler without elements or rules; it still takes a place in the list
// and always passes.
TErrorHandler* TErrorBox::AddField(QWidget* element, const QList<FieldRule>& rules, int group,
    QWidget* captionLabel, const QString& sign)
{
    TErrorHandler* h = AddItem();
    h->fGroup = group;
    if (TErrorHandlerList* list = h->AddHandler(element, captionLabel, {}, nullptr, sign))
        for (const FieldRule& r : rules)
            list->AddListener(r.message, r.check, r.group);
    return h;
}

TErrorHandler* TErrorBox::AddNamedField(QWidget* owner, const QString& name, const QList<FieldRule>& rules,
    int group, QWidget* captionLabel)
{
    TErrorHandler* h = AddItem();
    h->fGroup = group;
    if (TErrorHandlerList* list = h->AddHandler(nullptr, captionLabel, name, owner))
        for (const FieldRule& r : rules)
            list->AddListener(r.message, r.check, r.group);
    return h;
}

// Marks are deleted outright while message labels are only hidden, so pointers taken from Alerts
// do not survive this call.
void TErrorBox::ResetAllHandlers()
{
    for (auto& h : fHandlers) {
        h->fNeedTest = true;
        h->HideMessage();
    }
    for (auto& a : fAlerts)
        delete a.second.data();
    fAlerts.clear();
}

void TErrorBox::ResetHandlerByName(const QString& name)
{
    for (auto& h : fHandlers)
        if (h->HasElement(name)) {
            h->HideMessage();
            h->fNeedTest = true;
        }
}

void TErrorBox::CreateAlert(QWidget* componentFor)
{
    QTabWidget* tabs = tabWidgetOfPage(componentFor);
    if (!tabs)
        return;
    const QString name = componentFor->objectName();
    // Pages are told apart by objectName, so several failing fields on one page share one mark.
    for (const auto& a : fAlerts)
        if (a.first == name)
            return;
    auto* mark = new QLabel(QStringLiteral("!"), tabs);
    mark->setProperty(SkinElementProperty, QStringLiteral("vx_label_error"));
    mark->setFont(tahoma(10));
    mark->setAlignment(Qt::AlignCenter);
    mark->adjustSize();
    // The tab's rectangle is relative to the tab bar, hence the bar's own x is added. The place is
    // worked out once and does not follow later changes of the tabs.
    const QRect tab = tabs->tabBar()->tabRect(tabs->indexOf(componentFor));
    mark->move(tabs->tabBar()->x() + tab.left() + 5, 3);
    mark->show();
    mark->raise();
    fAlerts.append({name, mark});
}

QList<QPair<QString, QLabel*>> TErrorBox::Alerts() const
{
    QList<QPair<QString, QLabel*>> out;
    // A mark destroyed together with its tab widget stays in fAlerts as a null pointer and is left
    // out here.
    for (const auto& a : fAlerts)
        if (a.second)
            out.append({a.first, a.second.data()});
    return out;
}

// Collecting also clears fNeedTest, so the loop in Check passes over the members it meets later
// and a group is tested once, at the place of its first member.
std::vector<TErrorHandler*> TErrorBox::CollectGroup(int group)
{
    std::vector<TErrorHandler*> members;
    for (auto& h : fHandlers)
        if (h->fGroup == group) {
            h->fNeedTest = false;
            members.push_back(h.get());
        }
    return members;
}

// The partition reorders fHandlers for good, so an index given to GetErrorHandler may mean another
// field after a check. Handler pointers stay valid, because only their owners move. Fields keep
// their relative order within the active page and outside it.
bool TErrorBox::Check()
{
    ResetAllHandlers();
    // This has to come before the sort, because OnActivePage needs the current control of a named
    // field.
    for (auto& h : fHandlers)
        for (auto& e : h->fHandlerList)
            e.second->Resolve();

    // The fields of the page the user looks at come first.
    std::stable_partition(fHandlers.begin(), fHandlers.end(),
        [](const std::unique_ptr<TErrorHandler>& h) { return h->OnActivePage(); });

    bool result = true;
    for (size_t i = 0; i < fHandlers.size(); ++i) {
        TErrorHandler* h = fHandlers[i].get();
        if (!h->fNeedTest)
            continue;
        if (h->fGroup == 0) {
            h->fNeedTest = false;
            // Test stands left of && so that it runs even after an earlier failure; the other way
            // round, later fields would show no message.
            result = h->Test(TestMode::Normal) && result;
            continue;
        }
        const std::vector<TErrorHandler*> members = CollectGroup(h->fGroup);
        bool anyPassed = false;
        // A hidden or disabled member passes as well and so lifts the group rules from the others.
        for (TErrorHandler* m : members)
            anyPassed = m->Test(TestMode::Group) || anyPassed;
        // With an empty phone and a filled e-mail the members run in NoGroup mode and the phone is
        // not reported as missing. With both empty they run in Normal mode and both fail.
        for (TErrorHandler* m : members)
            result = m->Test(anyPassed ? TestMode::NoGroup : TestMode::Normal) && result;
    }
    // Cleared at the end so that the next check can place the focus again.
    fAlreadyShow = false;
    return result;
}

} // namespace vx
