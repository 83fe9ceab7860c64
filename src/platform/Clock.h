#pragma once
// The time as the program sees it; tests install a fixed clock.
#include <QDateTime>

namespace vx {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
};

const Clock& clock();
// Installs a clock (not owned); nullptr restores the system clock.
void setClock(const Clock* c);

} // namespace vx
