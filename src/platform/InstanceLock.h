#pragma once
// One running program per user and name: a lock file held for the life of the
// process (released by the system even after a crash) and a local socket on
// which the running program answers "come to the front" requests.
//
// Both live in a folder of the user's own that no one else may write in:
// XDG_RUNTIME_DIR, or else "runtime-<user>" in the temporary folder. The
// folder is made 0700 (an own folder found wider is narrowed), one that
// belongs to another user or is a link is never used, and there is no
// fallback to a folder every user shares: without a private folder the
// program runs unguarded, and refusals() tells why. Nothing in the folder is
// followed through a link; a lock file that is not the user's own is
// replaced. The socket is reachable by its owner alone (mode 0600 whatever
// the umask, never wider even for a moment); a connection from another user
// is closed unanswered, and a request is sent only to a holder that runs as
// this user.
//
// Where the runtime folder comes from the environment, two starts of one
// user may see two of them (a start from the menu and one from "su -"): a
// second lock file, in the data folder the program works on, is where they
// always meet. Its holder writes there the path of the socket it answers on.
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace vx {

// A folder that could not serve as the private place, and why.
struct PlaceRefusal {
    enum Problem {
        OtherOwner, // the folder belongs to another user
        NotAFolder, // a link or a file stands at its path
        Unusable,   // it could not be made, opened or narrowed to its owner
        NoLockFile, // the lock file could not be made or locked in it
    };
    QString folder;
    Problem problem = Unusable;
    int error = 0; // the system's error number, when one was met
};

class InstanceLock : public QObject {
    Q_OBJECT
public:
    // dataFolder: the folder whose database the program works on; empty for
    // the runtime folder's lock alone.
    explicit InstanceLock(QString name, QString dataFolder = QString(), QObject* parent = nullptr);
    ~InstanceLock() override;

    // False only when another process of this user holds the lock. True when
    // this process now holds it, or when no private place for a lock could
    // be had (then isLocked() is false and refusals() says why).
    bool tryLock();
    void release();
    bool isLocked() const { return m_fd >= 0 || m_dataFd >= 0; }
    // The folders tried and refused on the way, in order; when none served,
    // the start goes unguarded and these say why.
    const QList<PlaceRefusal>& refusals() const { return m_refusals; }

    // Asks the holder to come to the front; true when it answered in time.
    bool askHolderToFront(int timeoutMs = 2000) const;

    // The paths in the private folder; empty when there is none.
    QString lockFilePath() const;
    QString serverName() const;
    // The socket the holder answers on: the server name in the private folder.
    QString socketPath() const;

signals:
    // A second start asked this program to come to the front.
    void frontRequested();

private:
    void accept();
    // A failure of accept that the next attempt would meet again at once
    // (no descriptor left, say): the listener is not watched for a while.
    void pauseAccepting();
    // The private folder, opened (-1 when none), its path, and the refusals
    // met on the way.
    int openPlace(QString* folder, QList<PlaceRefusal>* refusals) const;
    QString placePath() const;
    // Takes the lock in the data folder: 1 taken, 0 held by another process
    // (its socket's path then in m_holderSocket), -1 none to be had.
    int lockDataFolder();

    QString m_name;
    QString m_dataFolder;
    int m_dataFd = -1;
    QString m_holderSocket; // where the holder of the data folder's lock answers
    QList<PlaceRefusal> m_refusals;
    int m_fd = -1;
    bool m_unguarded = false;
    int m_listener = -1;
    QString m_socket; // where the listener was bound
    QSocketNotifier* m_listening = nullptr; // the listener's notifier
    QObject* m_answering = nullptr; // the listener's notifier and the open connections
};

} // namespace vx
