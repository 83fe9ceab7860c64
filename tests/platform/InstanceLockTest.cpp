#include "platform/InstanceLock.h"

#include "support/TestFolder.h"

#include <gtest/gtest.h>

using vx::InstanceLock;

TEST(InstanceLock, OnlyALockHeldElsewhereRefusesTheStart)
{
    vxtest::TestFolder folder;
    vxtest::RuntimeFolder runtime(folder.file("run"));

    InstanceLock first(QStringLiteral("vx_lock_test"));
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(first.isLocked());
    InstanceLock second(QStringLiteral("vx_lock_test"));
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(second.isLocked());
    first.release();
    EXPECT_TRUE(second.tryLock());

    // A lock file that cannot be made at all (its folder is missing) guards
    // nothing, but it must not pass for a running program.
    InstanceLock unmade(QStringLiteral("no_such_folder/vx_lock_test"));
    EXPECT_TRUE(unmade.tryLock());
    EXPECT_FALSE(unmade.isLocked());
}
