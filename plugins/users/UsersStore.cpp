/*
 * Reads and changes the local users, their passwords and their rights in the tables users,
 * users_point and users_rule. Statement wraps each query, and changes made of several statements
 * run through inSavepoint, so that they take effect together or not at all. Logins and passwords
 * pass through Stored on the way in and Decoded on the way out, which is why they are compared in
 * code and not in SQL. The user with the lowest id holds every right without any rule. A change
 * that fails returns false and leaves its message in m_error.
 */
#include "UsersStore.h"

#include <sqlite3.h>

#include <functional>

namespace users {

namespace {

// One statement with its values bound; every value is a text or a number.
class Statement {
public:
    // A statement that cannot be prepared does not stop the caller: the binds do nothing and
    // step() returns SQLITE_ERROR, so reading loops see no rows and run() is false.
    Statement(sqlite3* db, const char* sql)
        : m_db(db)
    {
        m_prepared = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) == SQLITE_OK && m_st;
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_prepared; }
    // Each call fills the next question mark, so chained binds have to follow the order in the
    // SQL. SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone when this returns.
    Statement& bind(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (ok())
            sqlite3_bind_text(m_st, ++m_index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(qint64 value)
    {
        if (ok())
            sqlite3_bind_int64(m_st, ++m_index, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok() ? sqlite3_step(m_st) : SQLITE_ERROR; }
    // For statements that deliver no rows; a row counts as a failure here.
    bool run() { return step() == SQLITE_DONE; }
    // Valid after step() returned SQLITE_ROW. The text is fetched before its byte count, because
    // that first call may convert the value. NULL becomes a null QString.
    QString text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, column)) : QString();
    }
    qint64 number(int column) const { return sqlite3_column_int64(m_st, column); }
    QString errorText() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
    bool m_prepared = false;
    int m_index = 0;
};

// Runs a change inside a savepoint of its own: all of it or nothing, also
// when the program's connection is inside a transaction already. The
// database's reason for a failure is kept in reason before the roll-back
// replaces it.
bool inSavepoint(sqlite3* db, const std::function<bool()>& change, QString* reason)
{
    if (sqlite3_exec(db, "SAVEPOINT vx_users", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *reason = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    // Outside a transaction this RELEASE is the commit, so it can fail as well and then takes the
    // same way back as a failed change.
    if (change() && sqlite3_exec(db, "RELEASE vx_users", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    *reason = QString::fromUtf8(sqlite3_errmsg(db));
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it removes
    // it.
    sqlite3_exec(db, "ROLLBACK TO vx_users", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "RELEASE vx_users", nullptr, nullptr, nullptr);
    return false;
}

// Only a text made wholly of references decodes; anything else is the text.
bool readReferences(const QString& s, QString* out)
{
    out->clear();
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        // The shortest reference, such as "&#9;", has four characters, so fewer than four left
        // cannot be one.
        if (i + 3 >= n || s[i] != u'&' || s[i + 1] != u'#')
            return false;
        i += 2;
        quint32 code = 0;
        int digits = 0;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            // Nine digits give at most 999999999, which fits in 32 bits, so the sum below cannot
            // overflow.
            if (++digits > 9)
                return false;
            code = code * 10 + (s[i].unicode() - u'0');
            ++i;
        }
        // The low 16 bits make the character: "&#65601;" is 65601 - 65536 = 65, the letter A. A
        // value whose low bits are zero, such as 0 or 65536, is refused.
        if (digits == 0 || i >= n || s[i] != u';' || (code & 0xFFFFu) == 0)
            return false;
        ++i;
        out->append(QChar(static_cast<char16_t>(code & 0xFFFFu)));
    }
    return true;
}

// What a new user may do at once: work with ads and see their history. The
// reference update, the users and the program's settings stay with whoever
// the manager gives them to.
bool GivenToNewUser(const QString& ident)
{
    // Compared exactly, upper and lower case included. newUserRights splits the rights by this
    // list.
    static const char* const idents[] = {
        "adv_view", "adv_add", "adv_edit", "adv_del", "adv_send_to_tornavel", "hist_view"};
    for (const char* given : idents)
        if (ident == QLatin1String(given))
            return true;
    return false;
}

} // namespace

// "&#65;&#66;" becomes "AB", while "&#65;B" is returned as it stands. What readReferences decoded
// before it gave up is dropped.
QString Decoded(const QString& stored)
{
    QString plain;
    if (stored.startsWith(QLatin1String("&#")) && readReferences(stored, &plain))
        return plain;
    return stored;
}

// Most texts are kept as typed. One that itself begins with "&#" is encoded, or Decoded could take
// it for references: "&#1" is kept as "&#38;&#35;&#49;". So is a text with half a surrogate pair,
// which UTF-8 cannot carry.
QString Stored(const QString& typed)
{
    if (!typed.startsWith(QLatin1String("&#")) && QStringView(typed).isValidUtf16())
        return typed;
    QString out;
    for (QChar c : typed)
        out += QString::fromUtf8("&#") + QString::number(c.unicode()) + QLatin1Char(';');
    return out;
}

// With an empty reason the connection's latest error is used, so the call has to follow the failed
// statement directly. After inSavepoint the reason must be passed in, as the roll-back has
// replaced that error. The constant false lets callers return the call itself.
bool Store::fail(const QString& what, const QString& reason)
{
    m_error = what + QString::fromUtf8(": ") + (reason.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(m_db)) : reason);
    return false;
}

// Sorted by the stored text, so an encoded login stands where its "&#" puts it.
QVector<User> Store::users()
{
    QVector<User> out;
    Statement st(m_db, "SELECT id, login FROM users ORDER BY login");
    while (st.step() == SQLITE_ROW)
        out.append({st.number(0), Decoded(st.text(1))});
    return out;
}

// min() over an empty table still gives one row, holding NULL, which reads as 0: no user.
qint64 Store::firstUserId()
{
    Statement st(m_db, "SELECT min(id) FROM users");
    return st.step() == SQLITE_ROW ? st.number(0) : 0;
}

// The same login may be stored plainly or as references, so each row is decoded and compared, case
// included. 0 means not found.
qint64 Store::userByLogin(const QString& login)
{
    Statement st(m_db, "SELECT id, login FROM users ORDER BY login");
    while (st.step() == SQLITE_ROW)
        if (Decoded(st.text(1)) == login)
            return st.number(0);
    return 0;
}

bool Store::passwordMatches(qint64 user, const QString& typed)
{
    Statement st(m_db, "SELECT pass FROM users WHERE id = ?");
    st.bind(user);
    return st.step() == SQLITE_ROW && Decoded(st.text(0)) == typed;
}

bool Store::holds(qint64 user, const QString& ident)
{
    // Needed before the next test: with an empty table firstUserId() is 0, and a user 0 would pass
    // as the first one.
    if (user <= 0)
        return false;
    if (user == firstUserId())
        return true;
    // The first matching rule decides, as in the program's rights check.
    Statement st(m_db,
        "SELECT ur.bit_read, ur.bit_write FROM users_rule ur LEFT JOIN users us ON ur.id_users = us.id "
        "LEFT JOIN users_point up ON ur.id_users_point = up.id WHERE us.id = ? AND up.ident = ?");
    st.bind(user).bind(ident);
    // Both bits have to be "y"; a right given for reading alone does not count as held.
    return st.step() == SQLITE_ROW && st.text(0) == QLatin1String("y") && st.text(1) == QLatin1String("y");
}

// Lists each users_point row. For the first user both bits are set without a look at the rules;
// for others they start unset, and the rule with the lowest id, if there is one, sets them.
QVector<Right> Store::rights(qint64 user)
{
    const bool first = user == firstUserId();
    QVector<Right> out;
    Statement st(m_db, "SELECT id, ident, descr FROM users_point ORDER BY id");
    while (st.step() == SQLITE_ROW)
        out.append({st.number(0), st.text(1), Decoded(st.text(2)), first, first});
    if (first)
        return out;
    for (Right& r : out) {
        Statement rule(m_db, "SELECT bit_read, bit_write FROM users_rule WHERE id_users = ? AND id_users_point = ? "
                             "ORDER BY id");
        rule.bind(user).bind(r.pointId);
        if (rule.step() == SQLITE_ROW) {
            r.read = rule.text(0) == QLatin1String("y");
            r.write = rule.text(1) == QLatin1String("y");
        }
    }
    return out;
}

// With true, the rights addUser writes for a new user, both bits set; with false, the remaining
// ones, both unset.
QVector<Right> Store::newUserRights(bool given)
{
    QVector<Right> out;
    Statement st(m_db, "SELECT id, ident, descr FROM users_point ORDER BY id");
    while (st.step() == SQLITE_ROW)
        if (GivenToNewUser(st.text(1)) == given)
            out.append({st.number(0), st.text(1), Decoded(st.text(2)), given, given});
    return out;
}

// Logins of users whose password is empty or NULL and who hold every right. A first user without a
// password is listed too, since holds() grants that one everything.
QStringList Store::openToAnyone()
{
    QStringList idents;
    {
        Statement st(m_db, "SELECT DISTINCT ident FROM users_point");
        while (st.step() == SQLITE_ROW)
            idents << st.text(0);
    }
    QStringList out;
    for (const User& u : users()) {
        Statement st(m_db, "SELECT pass FROM users WHERE id = ?");
        st.bind(u.id);
        if (st.step() != SQLITE_ROW || !Decoded(st.text(0)).isEmpty())
            continue;
        // Starts as true, so with no rows in users_point each user without a password is listed.
        bool every = true;
        for (const QString& ident : std::as_const(idents))
            every = every && holds(u.id, ident);
        if (every)
            out << u.login;
    }
    return out;
}

// A rename passes the user's own id as except, so keeping one's own login is no clash; addUser
// passes 0, which excepts nobody.
bool Store::loginTaken(const QString& login, qint64 except)
{
    const qint64 id = userByLogin(login);
    return id != 0 && id != except;
}

bool Store::addUser(const QString& login, const QString& password, qint64* id)
{
    // Trimming serves this test alone; the login is stored with the spaces it was typed with.
    if (login.trimmed().isEmpty())
        return m_error = QString::fromUtf8("Имя пользователя не может быть пустым."), false;
    if (loginTaken(login, 0))
        return m_error = QString::fromUtf8("Пользователь \"%1\" уже есть.").arg(login), false;
    // Every local user of one installation shares the installation's disk
    // identity and the first user's identity.
    QString disk;
    {
        Statement st(m_db, "SELECT value_ FROM def WHERE name = 'id_disk'");
        if (st.step() == SQLITE_ROW)
            disk = st.text(0);
    }
    QString ident;
    {
        // The first row has the lowest id. With no users yet ident stays empty, and all_ident is
        // then just the disk identity.
        Statement st(m_db, "SELECT user_ident FROM users ORDER BY id");
        if (st.step() == SQLITE_ROW)
            ident = st.text(0);
    }
    qint64 added = 0;
    QString reason;
    const bool done = inSavepoint(m_db, [&] {
        Statement st(m_db, "INSERT INTO users (login, pass, disk_ident, user_ident, all_ident) VALUES (?, ?, ?, ?, ?)");
        st.bind(Stored(login)).bind(Stored(password)).bind(disk).bind(ident).bind(disk + ident);
        if (!st.run())
            return false;
        // Read before the rules go in, because each further insert replaces the last row id.
        added = sqlite3_last_insert_rowid(m_db);
        for (const Right& r : newUserRights(true)) {
            Statement rule(m_db, "INSERT INTO users_rule (id_users, id_users_point, bit_read, bit_write) VALUES (?, ?, 'y', 'y')");
            if (!rule.bind(added).bind(r.pointId).run())
                return false;
        }
        return true;
    }, &reason);
    if (!done)
        return fail(QString::fromUtf8("Не удалось добавить пользователя"), reason);
    // Written on success alone; callers that do not need the id may pass null.
    if (id)
        *id = added;
    return true;
}

// A single UPDATE is atomic by itself, so no savepoint is needed. An id without a row changes
// nothing and still returns true, in setPassword as well.
bool Store::renameUser(qint64 user, const QString& login)
{
    if (login.trimmed().isEmpty())
        return m_error = QString::fromUtf8("Имя пользователя не может быть пустым."), false;
    if (loginTaken(login, user))
        return m_error = QString::fromUtf8("Пользователь \"%1\" уже есть.").arg(login), false;
    Statement st(m_db, "UPDATE users SET login = ? WHERE id = ?");
    st.bind(Stored(login)).bind(user);
    return st.run() ? true : fail(QString::fromUtf8("Не удалось переименовать пользователя"));
}

bool Store::setPassword(qint64 user, const QString& password)
{
    Statement st(m_db, "UPDATE users SET pass = ? WHERE id = ?");
    st.bind(Stored(password)).bind(user);
    return st.run() ? true : fail(QString::fromUtf8("Не удалось сменить пароль"));
}

// If deleting the user fails, the savepoint brings the rules back. Without the first user the next
// lowest id takes over every right: of 1, 2 and 5, deleting 1 makes it 2. Whether others remain is
// not checked here; othersRemain answers that.
bool Store::deleteUser(qint64 user)
{
    QString reason;
    const bool done = inSavepoint(m_db, [&] {
        Statement rules(m_db, "DELETE FROM users_rule WHERE id_users = ?");
        Statement row(m_db, "DELETE FROM users WHERE id = ?");
        return rules.bind(user).run() && row.bind(user).run();
    }, &reason);
    return done ? true : fail(QString::fromUtf8("Не удалось удалить пользователя"), reason);
}

bool Store::setRule(qint64 user, qint64 pointId, bool read, bool write)
{
    // One rule per user and right: the rights check reads the first one.
    QString reason;
    // The old rules for the pair are deleted and one new row is written; the savepoint keeps the
    // old ones if the insert fails. Read without write is stored as "y" and "n", which holds()
    // answers with no.
    const bool done = inSavepoint(m_db, [&] {
        Statement drop(m_db, "DELETE FROM users_rule WHERE id_users = ? AND id_users_point = ?");
        Statement add(m_db, "INSERT INTO users_rule (id_users, id_users_point, bit_read, bit_write) VALUES (?, ?, ?, ?)");
        const auto bit = [](bool on) { return on ? QString::fromUtf8("y") : QString::fromUtf8("n"); };
        return drop.bind(user).bind(pointId).run() && add.bind(user).bind(pointId).bind(bit(read)).bind(bit(write)).run();
    }, &reason);
    return done ? true : fail(QString::fromUtf8("Не удалось записать права"), reason);
}

// Tells whether a user would be left if this one were deleted.
bool Store::othersRemain(qint64 user)
{
    // Whoever is first among the others then holds every right, the right
    // to manage users included.
    Statement st(m_db, "SELECT count(*) FROM users WHERE id <> ?");
    st.bind(user);
    return st.step() == SQLITE_ROW && st.number(0) > 0;
}

} // namespace users
