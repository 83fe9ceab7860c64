#include "platform/InstanceLock.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using vx::InstanceLock;

namespace {

// Points the runtime folder at a test folder for the life of the object.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& path)
        : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", path.toUtf8());
    }
    ~RuntimeFolder()
    {
        if (m_old.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }

private:
    QByteArray m_old;
};

} // namespace

TEST(InstanceLock, OnlyALockHeldElsewhereRefusesTheStart)
{
    vxtest::TestFolder folder;
    RuntimeFolder runtime(folder.file("run"));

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
