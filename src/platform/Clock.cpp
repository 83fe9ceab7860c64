/*
 * Hands out the time source: the installed clock while one is set, else a system clock built on
 * first use.
 */
#include "platform/Clock.h"

namespace vx {

namespace {
class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
const Clock*& current()
{
    static const Clock* c = nullptr;
    return c;
}
} // namespace

const Clock& clock()
{
    static SystemClock system;
    return current() ? *current() : system;
}

void setClock(const Clock* c) { current() = c; }

} // namespace vx
