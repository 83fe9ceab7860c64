#pragma once
// The local users, their passwords and their rights, as the program's login
// and rights check read them: `users`, `users_point` and `users_rule`.
#include <QString>
#include <QStringList>
#include <QVector>

struct sqlite3;

namespace users {

struct User {
    qint64 id = 0;
    QString login; // decoded
};

struct Right {
    qint64 pointId = 0;
    QString ident;
    QString descr; // decoded
    bool read = false;
    bool write = false;
};

// Texts are stored either as typed or, where the typed text would not read
// back unchanged, as numeric character references ("&#1055;&#1072;").
QString Decoded(const QString& stored);
QString Stored(const QString& typed);

class Store {
public:
    explicit Store(sqlite3* db)
        : m_db(db)
    {
    }

    // Every user, ordered by login as the login window lists them.
    QVector<User> users();
    // The user with the smallest id holds every right; 0 without users.
    qint64 firstUserId();
    // The row whose decoded login is exactly this text; 0 when none.
    qint64 userByLogin(const QString& login);
    // True when the decoded stored password equals the typed one exactly.
    bool passwordMatches(qint64 user, const QString& typed);
    // Whether the user holds the right, as the program's rights check grants it.
    bool holds(qint64 user, const QString& ident);
    // Every right with this user's bits (all set for the first user).
    QVector<Right> rights(qint64 user);
    // The rights a new user gets (to work with ads and see their history),
    // or, with `given` false, those left for the manager to give.
    QVector<Right> newUserRights(bool given);
    // The users who hold every right and have no password: anyone can log
    // in as them. Their logins, in the order of the list.
    QStringList openToAnyone();

    // Each change returns false with the reason in error(). A new user gets
    // the rights of newUserRights(true).
    bool addUser(const QString& login, const QString& password, qint64* id = nullptr);
    bool renameUser(qint64 user, const QString& login);
    bool setPassword(qint64 user, const QString& password);
    bool deleteUser(qint64 user);
    bool setRule(qint64 user, qint64 pointId, bool read, bool write);

    // True when users other than this one remain: the first of them then
    // holds every right, so one of them can still manage users.
    bool othersRemain(qint64 user);

    QString error() const { return m_error; }

private:
    bool fail(const QString& what, const QString& reason = {});
    bool loginTaken(const QString& login, qint64 except);

    sqlite3* m_db;
    QString m_error;
};

} // namespace users
