#include "platform/InstanceLock.h"

#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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
// answered on a QLocalServer: "front", then "ok".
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
        asker.connectToServer(holder.lock().socketPath());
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
        QLocalServer::removeServer(probe.socketPath());
        auto* server = new QLocalServer;
        ASSERT_TRUE(server->listen(probe.socketPath()));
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

namespace {

sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), sizeof address.sun_path - 1)));
    return address;
}

// Asks the holder at the path to come to the front from a child process that
// runs as another user (the root user's tests only). The child's exit code:
// 0 when it got no "ok" (the connection refused, or closed unanswered), 1
// when the holder answered it, higher when the child could not ask at all.
int askAsAnotherUser(const QString& path)
{
    const sockaddr_un address = addressOf(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // Nothing but system calls here: the parent has threads.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            ::_exit(3);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(errno == EACCES || errno == EPERM ? 0 : 4);
        if (::write(fd, "front\n", 6) != 6)
            ::_exit(0); // closed already
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1)
            ::_exit(5);
        char answer[4] = {};
        const ssize_t got = ::read(fd, answer, sizeof answer);
        ::_exit(got >= 2 && answer[0] == 'o' && answer[1] == 'k' ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 10;
    return WEXITSTATUS(status);
}

} // namespace

// The socket answers this user only: under an umask that takes nothing away
// it is still reachable by its owner alone, and another user's connection,
// should one get through, is closed unanswered.
TEST(InstanceLock, OnlyThisUserReachesTheSocketWhateverTheUmask)
{
    vxtest::TestFolder folder;
    vxtest::RuntimeFolder runtime(folder.file("run"));
    const QString name = QStringLiteral("vx_lock_private_%1").arg(QCoreApplication::applicationPid());
    const mode_t umaskBefore = ::umask(0);
    AnsweringHolder holder(name);
    ::umask(umaskBefore);
    ASSERT_TRUE(holder.locked);
    const QString socket = holder.lock().socketPath();

    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << (st.st_mode & 0777);
    if (::geteuid() == 0) {
        // The folders on the way are open to others: only the socket guards.
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0711), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.file("run")).constData(), 0711), 0);
        EXPECT_EQ(askAsAnotherUser(socket), 0) << "another user reached the holder";
        // Even through a socket opened up to everyone, another user gets no answer.
        ASSERT_EQ(::chmod(QFile::encodeName(socket).constData(), 0666), 0);
        EXPECT_EQ(askAsAnotherUser(socket), 0) << "another user was answered";
        EXPECT_EQ(holder.fronts.load(), 0);
    }
    InstanceLock second(name);
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.askHolderToFront(30000));
    EXPECT_EQ(holder.fronts.load(), 1);
}

namespace {

// Counts the times a socket notifier tells of a ready socket.
class Activations : public QObject {
public:
    std::atomic<int> count{0};
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::SockAct)
            ++count;
        return false;
    }
};

// From now on accept4 fails with the error on the calling thread, and on it
// alone, as the system fails it when no descriptor or no memory is left for
// the connection (which stays waiting). False when the system does not let
// a thread filter its calls.
bool failAcceptOnThisThread(int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_accept4, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (__u32(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

} // namespace

// When a waiting connection cannot be taken for want of descriptors or
// memory, the holder rests instead of trying again at full speed; and after
// the rest it tries again.
TEST(InstanceLock, WithNoDescriptorOrMemoryLeftTheHolderRestsInsteadOfSpinning)
{
    for (int error : {EMFILE, ENFILE, ENOBUFS, ENOMEM}) {
        SCOPED_TRACE(std::strerror(error));
        vxtest::TestFolder folder;
        vxtest::RuntimeFolder runtime(folder.file("run"));
        const QString name = QStringLiteral("vx_lock_rest_%1_%2").arg(QCoreApplication::applicationPid()).arg(error);
        AnsweringHolder holder(name);
        ASSERT_TRUE(holder.locked);
        const sockaddr_un address = addressOf(holder.lock().socketPath());

        // On the holder's thread: accept fails from now on, and its
        // listener's notifier is watched.
        Activations* activations = nullptr;
        bool failing = false;
        QMetaObject::invokeMethod(
            &holder.lock(),
            [&] {
                const QList<QSocketNotifier*> notifiers = holder.lock().findChildren<QSocketNotifier*>();
                if (notifiers.size() != 1)
                    return;
                activations = new Activations;
                activations->setParent(notifiers.first());
                notifiers.first()->installEventFilter(activations);
                failing = failAcceptOnThisThread(error);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_NE(activations, nullptr);
        ASSERT_TRUE(failing) << std::strerror(errno);

        std::vector<int> clients;
        const auto closeClients = qScopeGuard([&] {
            for (int fd : clients)
                ::close(fd);
        });
        for (int i = 0; i < 3; ++i) {
            clients.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            ASSERT_EQ(::connect(clients.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
                << std::strerror(errno);
        }

        // A fixed number of turns of the holder's event loop: a holder that
        // tries again at once is woken at every one of them.
        const int before = activations->count.load();
        constexpr int Turns = 200;
        for (int i = 0; i < Turns; ++i)
            QMetaObject::invokeMethod(&holder.lock(), [] {}, Qt::BlockingQueuedConnection);
        const int woken = activations->count.load() - before;
        EXPECT_LT(woken, Turns / 4) << "woken " << woken << " times in " << Turns << " turns";
        // Resting is not giving up: the listener is watched again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return activations->count.load() >= before + woken + 2; }, 30000));
    }
}
