#pragma once
// One running program per user and name: a lock file held for the life of the
// process (released by the system even after a crash) and a local socket on
// which the running program answers "come to the front" requests.
//
// The socket lies in the temporary folder, which every user shares: it is
// reachable by its owner alone (mode 0600 whatever the umask, never wider
// even for a moment), and a connection from another user is closed
// unanswered.
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vx {

class InstanceLock : public QObject {
    Q_OBJECT
public:
    explicit InstanceLock(QString name, QObject* parent = nullptr);
    ~InstanceLock() override;

    // False only when another process holds the lock. True when this process
    // now holds it, or when no lock file can be made (then isLocked() is false).
    bool tryLock();
    void release();
    bool isLocked() const { return m_fd >= 0; }

    // Asks the holder to come to the front; true when it answered in time.
    bool askHolderToFront(int timeoutMs = 2000) const;

    QString lockFilePath() const;
    QString serverName() const;
    // The socket the holder answers on: the server name in the temporary folder.
    QString socketPath() const;

signals:
    // A second start asked this program to come to the front.
    void frontRequested();

private:
    void accept();
    // A failure of accept that the next attempt would meet again at once
    // (no descriptor left, say): the listener is not watched for a while.
    void pauseAccepting();
    QString m_name;
    int m_fd = -1;
    bool m_unguarded = false;
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr; // the listener's notifier
    QObject* m_answering = nullptr; // the listener's notifier and the open connections
};

} // namespace vx
