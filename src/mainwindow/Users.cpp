/*
 * Finds out who uses the program and keeps that user in global strings. UserLogin counts the
 * users: an empty table gets a first user, a single user without a password is taken directly, and
 * otherwise the chooser asks. The chosen row is copied into the globals, from which GetProgramId
 * builds the identity. Queries run in the shared slots SQ1 to SQ3, so a row must be read before
 * its slot is opened again.
 */
#include "mainwindow/Users.h"

#include "mainwindow/MyDialogs.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/VolumeId.h"
#include "sections/DM.h"
#include "sections/SData2.h"

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>

namespace vx {

QString CurDiskIdent, CurUserIdent, CurUserLogin, CurUserName, CurUserLName, CurUserId, CurUserPass, PluginUserId;

void ClearCurrentUser()
{
    for (QString* s : {&CurDiskIdent, &CurUserIdent, &CurUserLogin, &CurUserName, &CurUserLName, &CurUserId,
             &CurUserPass, &PluginUserId})
        s->clear();
}

// Empty until a login has filled both parts, and again after ClearCurrentUser.
QString GetProgramId() { return CurDiskIdent + CurUserIdent; }

void WriteToLogSQ(const QString& text)
{
    QFile f(ProgramPath(QStringLiteral("sq_log.txt")));
    // A log that cannot be opened loses the entry silently, so logging never stops the caller.
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    // The stamp follows the default locale, so its format differs between machines and should not
    // be parsed.
    const QLocale loc;
    const QDateTime now = clock().now();
    const QString stamp = loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + loc.toString(now.time(), QLocale::LongFormat);
    f.write((stamp + QLatin1Char(' ') + text + QStringLiteral("\n\n")).toUtf8());
}

void EnsureDiskId()
{
    QuerySlot& s1 = DtModMain()->SQ1;
    s1.open(QStringLiteral("SELECT value_ FROM def WHERE name=\"id_disk\""));
    QString value;
    // When the row cannot be read, nothing is written.
    try {
        if (s1.clientSet().RecordCount() == 0)
            return; // only an existing row is filled
        value = s1.query().FieldByName(QStringLiteral("value_")).asString();
    } catch (const std::exception&) {
        return;
    }
    // A value already stored is kept, so the identity stays the same between starts; blanks alone
    // count as empty.
    if (!value.trimmed().isEmpty())
        return;
    const QString serial = VolumeSerial(QStringLiteral("/"));
    DtModMain()->SQ1.exec(QStringLiteral("UPDATE def SET value_=\"%1\" WHERE name=\"id_disk\"").arg(QuoteSql(serial)));
}

namespace {

// Gives a number from 0 to bound - 1, so bound must be positive. The system generator is mixed
// into the clock value, so two calls in the same millisecond do not depend on the time alone.
int seededRandom(int bound)
{
    QRandomGenerator gen(static_cast<quint32>(clock().now().toMSecsSinceEpoch()) ^ QRandomGenerator::system()->generate());
    return static_cast<int>(gen.bounded(bound));
}

// The query must stand on a users row. PluginUserId is not set here; UserLogin does that at its
// end.
void becomeUser(Query& q)
{
    auto get = [&q](const char* name) {
        // A column the table lacks gives an empty string; other exceptions pass to the caller.
        try {
            return UnicodeToStr(q.FieldByName(QString::fromLatin1(name)).asString());
        } catch (const FieldNotFoundError&) {
            return QString();
        }
    };
    CurDiskIdent = get("disk_ident");
    CurUserIdent = get("user_ident");
    CurUserLogin = get("login");
    CurUserName = get("name");
    CurUserLName = get("lname");
    CurUserId = get("id");
    CurUserPass = get("pass");
}

// Shows and logs a failure to read the users; the login then fails.
bool usersUnreadable(const QString& error)
{
    WriteToLogSQ(error);
    SkinMessageDlg(error, ftError, {bOK});
    // The constant result lets callers report the error and fail in one return statement.
    return false;
}

// Logs in the first row of "SELECT * FROM users".
bool takeFirstUser()
{
    QuerySlot& s2 = DtModMain()->SQ2;
    // No order is needed: UserLogin comes here only after finding one user or adding the first.
    s2.open(QStringLiteral("SELECT * FROM users"));
    try {
        // An empty table and a failed query can both end here, so the database's message is
        // preferred when there is one.
        if (s2.clientSet().RecordCount() == 0)
            return usersUnreadable(s2.lastError().isEmpty() ? QStringLiteral("users: no row") : s2.lastError());
    } catch (const std::exception& e) {
        return usersUnreadable(s2.lastError().isEmpty() ? QString::fromUtf8(e.what()) : s2.lastError());
    }
    becomeUser(s2.query());
    return true;
}

} // namespace

bool AddNewUser(const QString& login, const QString& password)
{
    TDtModMain* dm = DtModMain();
    QString disk;
    // The disk identity stays empty when the row is absent or unreadable, so EnsureDiskId has to
    // run earlier for the user to carry it.
    dm->SQ1.open(QStringLiteral("SELECT * FROM def WHERE name=\"id_disk\""));
    try {
        if (dm->SQ1.clientSet().RecordCount() > 0)
            disk = dm->SQ1.query().FieldByName(QStringLiteral("value_")).asString();
    } catch (const std::exception&) {
    }
    // All local users of one installation share the first user's identity,
    // whatever it holds; only the first user gets a new one.
    QString userIdent;
    // Kept apart from userIdent, since an empty identity in an existing row must not be taken for
    // "no users".
    bool haveUsers = false;
    dm->SQ3.open(QStringLiteral("SELECT user_ident FROM users ORDER BY id"));
    try {
        if (dm->SQ3.clientSet().RecordCount() > 0) {
            haveUsers = true;
            userIdent = dm->SQ3.query().FieldByName(QStringLiteral("user_ident")).asString();
        }
    } catch (const std::exception&) {
    }
    if (!haveUsers) {
        // With a = 12345 and b = 67 the identity becomes "12345a67_RU".
        const int a = seededRandom(99999);
        const int b = seededRandom(999);
        userIdent = QStringLiteral("%1a%2_%3").arg(a).arg(b).arg(QStringLiteral("RU"));
    }
    auto q = [](const QString& v) { return QLatin1Char('"') + QuoteSql(v) + QLatin1Char('"'); };
    // One arg call with all five texts fills the places in a single pass. Chained calls would
    // expand a "%2" typed inside a login.
    dm->SQ1.exec(QStringLiteral("INSERT INTO users(login,pass,disk_ident,user_ident, all_ident) VALUES(%1,%2,%3,%4, %5)")
                     .arg(q(login), q(password), q(disk), q(userIdent), q(disk + userIdent)));
    return dm->SQ1.lastError().isEmpty();
}

bool UserLogin(UserChooser& chooser)
{
    TDtModMain* dm = DtModMain();
    QuerySlot& s1 = dm->SQ1;
    s1.open(QStringLiteral("SELECT count(*) as cnt from users"));
    qint64 count = 0;
    try {
        if (!s1.lastError().isEmpty())
            return usersUnreadable(s1.lastError());
        count = s1.query().FieldByName(QStringLiteral("cnt")).asInteger();
    } catch (const std::exception& e) {
        return usersUnreadable(QString::fromUtf8(e.what()));
    }

    bool ok = false;
    if (count == 0) {
        // The first start asks nothing: a user with login "1" and an empty password is made and
        // logged in.
        if (!AddNewUser(QStringLiteral("1"), QString()))
            return usersUnreadable(dm->SQ1.lastError());
        ok = takeFirstUser();
    } else {
        QStringList logins, ids;
        QString onlyPass;
        // Fills logins and ids in step, so an index the chooser picks in one fits the other.
        // onlyPass ends up with the last row's password and means something only when there is one
        // row.
        const auto listUsers = [&] {
            s1.open(QStringLiteral("SELECT * from users order by login"));
            if (!s1.lastError().isEmpty())
                return false;
            // Without clearing, a second listing would be appended to the first.
            logins.clear();
            ids.clear();
            Query& q = s1.query();
            for (q.First(); !q.Eof(); q.Next()) {
                logins << UnicodeToStr(q.FieldByName(QStringLiteral("login")).asString());
                ids << q.FieldByName(QStringLiteral("id")).asString();
                onlyPass = q.FieldByName(QStringLiteral("pass")).asString();
            }
            return true;
        };
        if (!listUsers())
            return usersUnreadable(s1.lastError());
        if (logins.size() == 1 && onlyPass.isEmpty()) {
            ok = takeFirstUser();
        } else {
            int index = 0;
            QString typed;
            // Repeats only while the chooser asks for a fresh list; cancelling leaves the login at
            // once.
            for (;;) {
                if (!chooser.choose(logins, &index, &typed))
                    return false;
                if (index != UserChooser::ListAgain)
                    break;
                if (!listUsers())
                    return usersUnreadable(s1.lastError());
            }
            // ListAgain never gets this far; any other index outside the list fails without a
            // message.
            if (index < 0 || index >= ids.size())
                return false;
            // The row is read anew, because the users may have changed while the chooser was open.
            // The id goes in as a number.
            s1.open(QStringLiteral("SELECT * FROM users WHERE id = %1").arg(ids[index].toLongLong()));
            QString stored;
            bool found = false;
            try {
                found = s1.clientSet().RecordCount() > 0;
                if (found)
                    stored = UnicodeToStr(s1.query().FieldByName(QStringLiteral("pass")).asString());
            } catch (const std::exception& e) {
                return usersUnreadable(QString::fromUtf8(e.what()));
            }
            // A user who has vanished gets the same message as a wrong password.
            if (!found || stored != typed) {
                SkinMessageDlg(QStringLiteral("Не правильный пароль. Попробуйте еще раз."), ftError, {bOK});
                return false;
            }
            becomeUser(s1.query());
            ok = true;
        }
    }
    if (ok)
        PluginUserId = CurUserId;
    return ok;
}

} // namespace vx
