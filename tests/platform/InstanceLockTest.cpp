#include "platform/InstanceLock.h"

#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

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

namespace {

// A holder answering on an event loop of its own, as a running program does.
class AnsweringHolder {
public:
    explicit AnsweringHolder(const QString& name)
    {
        m_holder = new InstanceLock(name);
        m_holder->moveToThread(&m_loop);
        m_loop.start();
        QObject::connect(m_holder, &InstanceLock::frontRequested, m_holder, [this] { ++fronts; },
            Qt::DirectConnection);
        QMetaObject::invokeMethod(m_holder, [this] { locked = m_holder->tryLock(); }, Qt::BlockingQueuedConnection);
    }
    ~AnsweringHolder()
    {
        QMetaObject::invokeMethod(m_holder, [this] { delete m_holder; }, Qt::BlockingQueuedConnection);
        m_loop.quit();
        m_loop.wait();
    }
    InstanceLock& lock() { return *m_holder; }
    bool locked = false;
    std::atomic<int> fronts {0};

private:
    QThread m_loop;
    InstanceLock* m_holder = nullptr;
};

} // namespace

// Connections that end early or never ask leave the holder answering the
// next real request; the socket goes with the lock.
TEST(InstanceLock, StrayConnectionsLeaveTheHolderAnswering)
{
    vxtest::TestFolder folder;
    vxtest::RuntimeFolder runtime(folder.file("run"));
    const QString name = QStringLiteral("vx_lock_stray_%1").arg(QCoreApplication::applicationPid());
    QString socket;
    {
        AnsweringHolder holder(name);
        ASSERT_TRUE(holder.locked);
        socket = holder.lock().socketPath();
        EXPECT_TRUE(QFileInfo::exists(socket));

        QLocalSocket closesAtOnce;
        closesAtOnce.connectToServer(socket);
        ASSERT_TRUE(closesAtOnce.waitForConnected(5000));
        closesAtOnce.disconnectFromServer();
        QLocalSocket chatters;
        chatters.connectToServer(socket);
        ASSERT_TRUE(chatters.waitForConnected(5000));
        chatters.write(QByteArray(1000, 'x'));
        ASSERT_TRUE(chatters.waitForBytesWritten(5000));

        InstanceLock second(name);
        EXPECT_FALSE(second.tryLock());
        EXPECT_TRUE(second.askHolderToFront(30000));
        EXPECT_EQ(holder.fronts.load(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// Both ends keep the exchange of the program's earlier versions, which
// answered on a QLocalServer of the same name: "front", then "ok".
TEST(InstanceLock, FrontRequestsPassBetweenThisAndAQtLocalSocketEnd)
{
    vxtest::TestFolder folder;
    vxtest::RuntimeFolder runtime(folder.file("run"));
    const QString name = QStringLiteral("vx_lock_qt_%1").arg(QCoreApplication::applicationPid());

    {
        // This holder, asked by a Qt local socket.
        AnsweringHolder holder(name);
        ASSERT_TRUE(holder.locked);
        QLocalSocket asker;
        asker.connectToServer(holder.lock().serverName());
        ASSERT_TRUE(asker.waitForConnected(5000));
        asker.write("front\n");
        ASSERT_TRUE(asker.waitForBytesWritten(5000));
        QByteArray answer;
        while (answer.size() < 3 && asker.waitForReadyRead(30000))
            answer += asker.readAll();
        EXPECT_EQ(answer, "ok\n");
        EXPECT_EQ(holder.fronts.load(), 1);
    }
    {
        // A Qt local server, asked by this side.
        QThread loop;
        InstanceLock probe(name);
        QLocalServer::removeServer(probe.serverName());
        auto* server = new QLocalServer;
        ASSERT_TRUE(server->listen(probe.serverName()));
        EXPECT_EQ(server->fullServerName(), probe.socketPath());
        server->moveToThread(&loop);
        QObject::connect(server, &QLocalServer::newConnection, server, [server] {
            while (QLocalSocket* s = server->nextPendingConnection())
                QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                    if (s->readAll().contains("front")) {
                        s->write("ok\n");
                        s->flush();
                    }
                });
        });
        loop.start();
        EXPECT_TRUE(probe.askHolderToFront(30000));
        QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        loop.quit();
        loop.wait();
    }
}
