#pragma once
// A gate request that a window waits for, held open by the test gate, and the
// user's action that has to end the wait: the action runs inside the window's
// own wait, and the time from it to the end of the window's run is taken on a
// steady clock.
#include "support/TestGate.h"

#include <QEvent>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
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

} // namespace vxtest
