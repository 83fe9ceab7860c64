#include "platform/InstanceLock.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vx {

namespace {
QString runtimeDir()
{
    QString d = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (d.isEmpty())
        d = QDir::tempPath();
    return d;
}
} // namespace

InstanceLock::InstanceLock(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

InstanceLock::~InstanceLock() { release(); }

QString InstanceLock::lockFilePath() const
{
    return runtimeDir() + QLatin1Char('/') + m_name + QStringLiteral("-%1.lock").arg(getuid());
}

QString InstanceLock::serverName() const
{
    return m_name + QStringLiteral("-%1").arg(getuid());
}

bool InstanceLock::tryLock()
{
    if (m_fd >= 0 || m_unguarded)
        return true;
    const QByteArray path = lockFilePath().toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // No lock can be made here at all: nothing tells a second start, but
        // this one is not refused for it.
        m_unguarded = true;
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            return false;
        m_unguarded = true;
        return true;
    }
    m_fd = fd;
    m_server = new QLocalServer(this);
    QLocalServer::removeServer(serverName()); // a stale socket of a crashed run
    m_server->listen(serverName());
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("front")) {
                    emit frontRequested();
                    s->write("ok\n");
                    s->flush();
                }
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

void InstanceLock::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

bool InstanceLock::askHolderToFront(int timeoutMs) const
{
    QLocalSocket s;
    s.connectToServer(serverName());
    if (!s.waitForConnected(timeoutMs))
        return false;
    s.write("front\n");
    if (!s.waitForBytesWritten(timeoutMs))
        return false;
    if (!s.waitForReadyRead(timeoutMs))
        return false;
    return s.readAll().startsWith("ok");
}

} // namespace vx
