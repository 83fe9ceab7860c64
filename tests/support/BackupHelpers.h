#pragma once
// For the tests of the database's copies: a clock the test sets, installed
// for its lifetime, and a database file spoilt as a disk spoils it.
#include "platform/Clock.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vxtest {

class SetClock : public vx::Clock {
public:
    SetClock() { vx::setClock(this); }
    ~SetClock() override { vx::setClock(nullptr); }
    SetClock(const SetClock&) = delete;
    SetClock& operator=(const SetClock&) = delete;
    QDateTime at;
    QDateTime now() const override { return at; }
};

// A page in the middle of the file overwritten.
inline void spoilMiddlePage(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    ASSERT_GE(pages, 3);
    ASSERT_TRUE(f.seek(pages / 2 * 4096));
    ASSERT_EQ(f.write(QByteArray(4096, '\x5a')), 4096);
}

} // namespace vxtest
