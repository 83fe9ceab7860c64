#pragma once
// Enter and Space on a window's controls, pressed as a user presses them: a
// focused button takes its own Enter (Return and the keypad's Enter) and its
// own Space, and a window-wide Enter rule acts only where the focus is not on
// a button.
//
// A test gives the window, opened afresh in its state for every key press,
// and what the window did since it was opened, in the test's own words
// ("saved", "closed", "update started"), and a table: for each control that
// gets the focus, the words expected after the key. For a focused button the
// driver also checks that exactly that button was clicked, once, and no other
// button of the window, and that the table names every button the user can
// reach in that state.
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vxtest {

// The keys pressed on a focused control.
enum class PressKey { Return, KeypadEnter, Space };

inline const char* PressKeyName(PressKey key)
{
    switch (key) {
    case PressKey::Return: return "Return";
    case PressKey::KeypadEnter: return "keypad Enter";
    case PressKey::Space: return "Space";
    }
    return "?";
}

// One row of a table: the control given the focus, and what the window is to
// have done after the key (empty: nothing).
struct KeyCase {
    QString focus; // objectName of the control, or of the window itself
    QStringList expected;
};

// The window under test.
struct KeyWindow {
    // Shows the window in its state for one press and returns it; called
    // afresh before every press.
    std::function<QWidget*()> open;
    // What the window did since open(), in the test's words.
    std::function<QStringList()> done;
    // Tidies up after a press; may be empty.
    std::function<void()> close;
    // Buttons the user can reach that the table leaves out on purpose.
    QStringList untabled;
};

// Gives the control the keyboard focus in its window, made active. Use under
// ASSERT_NO_FATAL_FAILURE.
inline void FocusOn(QWidget* control)
{
    ASSERT_TRUE(control);
    QWidget* window = control->window();
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000)) << window->objectName().toStdString();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control)
        << "the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
}

// Presses and releases the key on the control, as the keyboard sends it to the
// focused control. The release goes only to a control that is still there.
inline void PressOn(QWidget* control, PressKey key)
{
    QPointer<QWidget> target(control);
    Qt::Key code = Qt::Key_Return;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    switch (key) {
    case PressKey::Return: break;
    case PressKey::KeypadEnter:
        code = Qt::Key_Enter;
        modifiers = Qt::KeypadModifier;
        break;
    case PressKey::Space: code = Qt::Key_Space; break;
    }
    QTest::keyPress(target.data(), code, modifiers);
    if (target)
        QTest::keyRelease(target.data(), code, modifiers);
}

namespace detail {

// Counts the clicks of every button of a window.
class ClickCounts {
public:
    explicit ClickCounts(QWidget* window)
        : m_counts(std::make_shared<std::vector<int>>())
    {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            const size_t i = m_names.size();
            m_names.push_back(b->objectName());
            m_counts->push_back(0);
            QObject::connect(b, &QAbstractButton::clicked, b, [counts = m_counts, i] { ++(*counts)[i]; });
        }
    }
    // "name xN" for every button clicked, in the window's order.
    QStringList clicked() const
    {
        QStringList out;
        for (size_t i = 0; i < m_names.size(); ++i)
            if ((*m_counts)[i] > 0)
                out << m_names[i] + QStringLiteral(" x") + QString::number((*m_counts)[i]);
        return out;
    }

private:
    std::vector<QString> m_names;
    std::shared_ptr<std::vector<int>> m_counts;
};

inline std::string Joined(const QStringList& list) { return "{" + list.join(QStringLiteral(", ")).toStdString() + "}"; }

// One press on one focused control of a freshly opened window.
inline void PressOnce(const KeyWindow& w, const KeyCase& c, PressKey key, bool onButton)
{
    SCOPED_TRACE(c.focus.toStdString() + ", " + PressKeyName(key));
    QWidget* window = w.open();
    ASSERT_TRUE(window);
    SCOPED_TRACE(window->objectName().toStdString());
    QWidget* control = c.focus == window->objectName() ? window : window->findChild<QWidget*>(c.focus);
    ASSERT_TRUE(control) << "no control " << c.focus.toStdString();
    if (onButton)
        ASSERT_TRUE(qobject_cast<QAbstractButton*>(control)) << "not a button";
    else
        ASSERT_FALSE(qobject_cast<QPushButton*>(control)) << "a button: give it a button row";
    const ClickCounts clicks(window);
    const QStringList before = w.done();
    ASSERT_TRUE(before.isEmpty()) << "the window did " << Joined(before) << " before the key";
    ASSERT_NO_FATAL_FAILURE(FocusOn(control));
    PressOn(control, key);
    EXPECT_EQ(Joined(w.done()), Joined(c.expected));
    if (onButton) {
        EXPECT_EQ(Joined(clicks.clicked()), Joined({c.focus + QStringLiteral(" x1")}));
    }
    if (w.close)
        w.close();
}

} // namespace detail

// Return, keypad Enter and Space on each focused button of the table: the
// window does what the row expects, and only that button was clicked, once.
// The table has to name every visible, enabled button that takes the focus.
inline void ExpectButtonsTakeTheirKeys(const KeyWindow& w, const std::vector<KeyCase>& buttons)
{
    {
        QWidget* window = w.open();
        ASSERT_TRUE(window);
        QStringList reachable;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isVisibleTo(window) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus)
                && !w.untabled.contains(b->objectName()))
                reachable << b->objectName();
        QStringList tabled;
        for (const KeyCase& c : buttons)
            tabled << c.focus;
        for (const QString& name : reachable)
            EXPECT_TRUE(tabled.contains(name)) << window->objectName().toStdString() << ": button "
                                               << name.toStdString() << " is not in the table";
        if (w.close)
            w.close();
    }
    for (const KeyCase& c : buttons)
        for (PressKey key : {PressKey::Return, PressKey::KeypadEnter, PressKey::Space})
            detail::PressOnce(w, c, key, true);
}

// Return and keypad Enter where the focus is on a control that is not a push
// button (a field, a list, a check box): the window-wide Enter rule does what
// the row expects.
inline void ExpectWindowEnter(const KeyWindow& w, const std::vector<KeyCase>& others)
{
    for (const KeyCase& c : others)
        for (PressKey key : {PressKey::Return, PressKey::KeypadEnter})
            detail::PressOnce(w, c, key, false);
}

// Both tables of a window.
inline void ExpectKeyTable(const KeyWindow& w, const std::vector<KeyCase>& buttons, const std::vector<KeyCase>& others)
{
    ExpectButtonsTakeTheirKeys(w, buttons);
    ExpectWindowEnter(w, others);
}

} // namespace vxtest
