#pragma once
// A gate request that a window waits for, held open by the test gate, and the
// user's action that has to end the wait: the action runs inside the window's
// own wait, and the time from it to the end of the window's run is taken on a
// steady clock.
#include "support/TestGate.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPushButton>
#include <QWindow>
#include <QJsonObject>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vxtest {

// Answers that keep a request open: silence until released, or the answer
// sent one byte every 100 ms (its head and body take over a minute).
struct Holding {
    const char* name;
    QJsonObject answer;
};

inline const std::vector<Holding>& Holdings()
{
    static const std::vector<Holding> holdings = {
        {"silent", QJsonObject{{"hang", true}}},
        {"trickling", QJsonObject{{"trickle_ms", 100}, {"body", QString(600, QLatin1Char('x'))}}},
    };
    return holdings;
}

// The wait for a held request ends this long after the user's action at the
// latest. A fault bound (the wait ends at once), asserted generously.
constexpr std::chrono::milliseconds HeldWaitBound{5000};

struct HeldWait {
    bool acted = false;
    std::chrono::milliseconds afterAction{-1}; // from the action to the end of the run
};

// Runs `run`, which returns when the window's run is over. Once the gate has
// received `count` requests of `kind` (the held one the last), `act` runs
// where the window lets its events run. Should the window still wait 15 s
// after the action, the gate ends every held request, so that the test fails
// rather than waits for the gate.
inline HeldWait ActWhileHeld(TestGate& gate, const QString& kind, int count, const std::function<void()>& act,
    const std::function<void()>& run)
{
    using Clock = std::chrono::steady_clock;
    HeldWait result;
    Clock::time_point acted;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { gate.reset(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (result.acted || gate.requests(kind).size() < count)
            return;
        result.acted = true;
        acted = Clock::now();
        watchdog.start(15000);
        act();
    });
    poll.start(10);
    run();
    const Clock::time_point ended = Clock::now();
    poll.stop();
    watchdog.stop();
    if (result.acted)
        result.afterAction = std::chrono::duration_cast<std::chrono::milliseconds>(ended - acted);
    return result;
}

// Notes whether a condition held when a window was hidden (the window's run
// still under way, say).
class HideProbe : public QObject {
public:
    HideProbe(QObject* window, std::function<bool()> condition)
        : m_condition(std::move(condition))
    {
        window->installEventFilter(this);
    }
    int hides = 0;
    bool heldAtHide = false;

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide) {
            ++hides;
            heldAtHide = heldAtHide || m_condition();
        }
        return false;
    }

private:
    std::function<bool()> m_condition;
};

// The button of that objectName in a window.
inline QPushButton* ButtonOf(QWidget* window, const char* name) { return window->findChild<QPushButton*>(name); }

// What the user does to end a window's wait.
struct UserAction {
    std::string name;
    bool closes; // the window is to be gone afterwards
    std::function<void(QWidget*)> act;
};

// A click on a button of the window, then Esc and the title bar's close.
inline std::vector<UserAction> ClickAndCloses(const char* button, const char* what, bool closes)
{
    return {
        {what, closes, [button](QWidget* w) { QTest::mouseClick(ButtonOf(w, button), Qt::LeftButton); }},
        {"Esc", true, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"the title bar's close", true, [](QWidget* w) { w->windowHandle()->close(); }},
    };
}

// Clicks a window's start button; once the gate holds the request (the
// count-th of its kind), `act` runs inside the window's wait. Expects the
// wait to end within the bound after the action, and the window's run (busy)
// over, also at the moment the window was hidden, if it was. Use under
// ASSERT_NO_FATAL_FAILURE.
inline void ExpectActionEndsTheWait(TestGate& gate, const QString& kind, int count, QWidget* window,
    QAbstractButton* start, const std::function<bool()>& busy, const std::function<void()>& act)
{
    HideProbe hidden(window, busy);
    const HeldWait wait = ActWhileHeld(gate, kind, count, act, [&] { QTest::mouseClick(start, Qt::LeftButton); });
    ASSERT_TRUE(wait.acted) << "the gate never held the request";
    EXPECT_LT(wait.afterAction, HeldWaitBound) << wait.afterAction.count() << " ms";
    EXPECT_FALSE(busy());
    EXPECT_FALSE(hidden.heldAtHide) << "hidden while its run was still under way";
}

} // namespace vxtest
