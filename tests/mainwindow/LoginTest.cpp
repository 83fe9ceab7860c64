/*
 * Runs the login, the creation of users, the rights check and the disk identity against the
 * database of a test folder: each test puts rows in by SQL, calls the function and compares the
 * global variables, the rows and the recorded messages. The fixture opens the database and
 * registers its data module first, since the functions take no database argument. A scripted
 * chooser answers instead of the selection window. The logged-in user lives in globals, so they
 * are cleared around each test and wherever a new start is imitated. The last test checks the SQL
 * log under a clock it sets itself.
 */
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "sections/DM.h"
#include "sections/Rights.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vx;

namespace {

// The answer is set before UserLogin runs and handed back through the pointers; calls and shown
// tell afterwards whether the user was asked and with which list.
class ScriptedChooser : public UserChooser {
public:
    bool cancel = false;
    int index = 0;
    QString password;
    int calls = 0;
    QStringList shown;
    bool choose(const QStringList& logins, int* i, QString* p) override
    {
        ++calls;
        shown = logins;
        // A cancelled choice leaves both out-parameters untouched.
        if (cancel)
            return false;
        *i = index;
        *p = password;
        return true;
    }
};

class LoginTest : public ::testing::Test {
protected:
    // A failed open is fatal here, so the test body is skipped instead of running without a
    // database.
    void SetUp() override
    {
        ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
        setDtModMain(&dm);
        ClearCurrentUser();
    }
    void TearDown() override
    {
        // The global pointer has to go before dm, a member of the fixture, is destroyed.
        setDtModMain(nullptr);
        ClearCurrentUser();
    }
    // Writes the row directly, past AddNewUser, so every user added here has the identity u1_RU.
    // The arguments land inside SQL quotes and must hold no apostrophe.
    void addUser(const QString& login, const QString& pass, const QString& name = QString())
    {
        folder.sql(QStringLiteral("INSERT INTO users (login, pass, disk_ident, user_ident, name) VALUES ('%1', '%2', 'D1SK0001', 'u1_RU', '%3')")
                       .arg(login, pass, name));
    }

    // Members are destroyed in reverse order, so dm goes before the folder that holds its open
    // database file.
    vxtest::TestFolder folder;
    TDtModMain dm;
    vxtest::ScriptedMessages boxes;
    ScriptedChooser chooser;
};

} // namespace

TEST_F(LoginTest, FirstStartCreatesUserOneAndLogsItInWithoutAWindow)
{
    folder.sql("UPDATE def SET value_ = 'ABCD1234' WHERE name = 'id_disk'");
    ASSERT_TRUE(UserLogin(chooser));
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_EQ(CurUserLogin, "1");
    EXPECT_EQ(CurUserPass, "");
    EXPECT_EQ(CurDiskIdent, "ABCD1234");
    // Only the shape is checked, such as 12345a67_RU; the value itself is kept below for
    // comparison with the second login.
    EXPECT_TRUE(QRegularExpression("^\\d{1,5}a\\d{1,3}_RU$").match(CurUserIdent).hasMatch()) << CurUserIdent.toStdString();
    EXPECT_EQ(GetProgramId(), "ABCD1234" + CurUserIdent);
    EXPECT_EQ(PluginUserId, CurUserId);
    EXPECT_EQ(folder.scalar("select all_ident from users"), GetProgramId());

    // The next start logs the same user in the same way.
    const QString ident = CurUserIdent;
    // Without this the checks below could pass on what the first login left in the globals.
    ClearCurrentUser();
    ASSERT_TRUE(UserLogin(chooser));
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_EQ(CurUserIdent, ident);
    EXPECT_EQ(folder.scalar("select count(*) from users"), "1");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(LoginTest, LaterUsersShareTheFirstUsersIdentity)
{
    addUser("boss", "");
    // The double quotes in the login and the password must reach the row unchanged.
    ASSERT_TRUE(AddNewUser("Он \"второй\"", "p\"w"));
    EXPECT_EQ(folder.scalar("select user_ident from users where login = 'Он \"второй\"'"), "u1_RU");
    EXPECT_EQ(folder.scalar("select pass from users where login = 'Он \"второй\"'"), "p\"w");

    // Even an empty identity of the first user is shared: the users of one
    // installation see the same ads.
    folder.sql("UPDATE users SET user_ident = '' WHERE login = 'boss';"
               "UPDATE def SET value_ = 'ABCD1234' WHERE name = 'id_disk'");
    ASSERT_TRUE(AddNewUser("third", ""));
    EXPECT_EQ(folder.scalar("select user_ident from users where login = 'third'"), "");
    // The disk identity followed by an empty user identity leaves just ABCD1234.
    EXPECT_EQ(folder.scalar("select all_ident from users where login = 'third'"), "ABCD1234");
}

TEST_F(LoginTest, ChoosingAUser)
{
    struct Case {
        const char* what;
        bool cancel;
        // Position in the sorted list, not the order of insertion: 0 is anna and 1 is zed, though
        // zed is added first.
        int index;
        QString password;
        bool ok;
        QString login;
        bool wrongPasswordMessage;
    } cases[] = {
        {"right password", false, 1, "secret", true, "zed", false},
        {"wrong password", false, 1, "nope", false, "", true},
        {"letter case differs", false, 1, "Secret", false, "", true},
        {"user without password", false, 0, "", true, "anna", false},
        {"cancel", true, 0, "", false, "", false},
    };
    addUser("zed", "secret", "Зед");
    addUser("anna", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows stay for all cases, but the user and the messages must not: "zed" from the
        // first case would spoil the empty login expected in the second.
        ClearCurrentUser();
        boxes.shown.clear();
        chooser.cancel = c.cancel;
        chooser.index = c.index;
        chooser.password = c.password;
        EXPECT_EQ(UserLogin(chooser), c.ok);
        EXPECT_EQ(chooser.shown, QStringList({"anna", "zed"})); // sorted by login
        EXPECT_EQ(CurUserLogin, c.login);
        EXPECT_EQ(boxes.texts().contains(QStringLiteral("Не правильный пароль. Попробуйте еще раз.")), c.wrongPasswordMessage);
    }
}

// A single user skips the chooser only when the password is empty, as in the first-start test;
// here the password forces the question.
TEST_F(LoginTest, OneUserWithAPasswordIsAsked)
{
    addUser("solo", "pw");
    chooser.password = "pw";
    ASSERT_TRUE(UserLogin(chooser));
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(CurUserLogin, "solo");
}

TEST_F(LoginTest, LoginStoredAsCharacterReferences)
{
    // "Иван" stored as references; the list shows it decoded, and the row is
    // found by its id, not by the shown text.
    addUser("&#1048;&#1074;&#1072;&#1085;", "&#1087;&#1072;&#1088;", "&#1048;");
    addUser("zz", "x");
    // The stored login begins with "&", which sorts before "zz", so the encoded user is at index
    // 0.
    chooser.index = 0;
    // Typed as plain letters while the row holds references, so the comparison has to work on the
    // decoded password.
    chooser.password = QStringLiteral("пар");
    ASSERT_TRUE(UserLogin(chooser));
    EXPECT_EQ(chooser.shown.first(), QStringLiteral("Иван"));
    EXPECT_EQ(CurUserLogin, QStringLiteral("Иван"));
    EXPECT_EQ(CurUserName, QStringLiteral("И"));
}

TEST_F(LoginTest, MissingUsersTableFailsTheLogin)
{
    // A failed query must not be taken for an empty table, which would create the first user: the
    // login fails with one error message, and the database's own text goes to the log.
    folder.sql("DROP TABLE users");
    EXPECT_FALSE(UserLogin(chooser));
    EXPECT_EQ(chooser.calls, 0);
    EXPECT_TRUE(CurUserId.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().type, ftError);
    EXPECT_TRUE(QString::fromUtf8(folder.readFile("sq_log.txt")).contains("no such table: users"));
}

TEST_F(LoginTest, RightsOfTheFirstAndOtherUsers)
{
    addUser("first", "");
    addUser("second", "");
    const QString second = folder.scalar("select id from users where login = 'second'");
    // The second user may read and write adv_add but only read adv_del, and the checks below show
    // that reading alone is not enough. The first user gets no rules at all.
    folder.sql("INSERT INTO users_rule (id_users, id_users_point, bit_read, bit_write) "
               "SELECT " + second + ", id, 'y', 'y' FROM users_point WHERE ident = 'adv_add';"
               "INSERT INTO users_rule (id_users, id_users_point, bit_read, bit_write) "
               "SELECT " + second + ", id, 'y', 'n' FROM users_point WHERE ident = 'adv_del';");
    EXPECT_FALSE(CheckRight("adv_view", true)); // nobody logged in: silent
    EXPECT_TRUE(boxes.shown.isEmpty());

    // The user with the lowest id passes every check here, even for a name the rights table does
    // not hold.
    CurUserId = folder.scalar("select min(id) from users");
    EXPECT_TRUE(CheckRight("adv_del", true));
    EXPECT_TRUE(CheckRight("no_such_right", true));

    CurUserId = second;
    EXPECT_TRUE(CheckRight("adv_add", true));
    // With false as the second argument the refusal is silent; the same check with true shows the
    // message.
    EXPECT_FALSE(CheckRight("adv_del", false));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(CheckRight("adv_del", true));
    const QString descr = folder.scalar("select descr from users_point where ident = 'adv_del'");
    EXPECT_EQ(boxes.shown.last().text, "Вы не имеете прав на совершение операции: \"" + descr + "\"");
    // For other users an unknown name is refused too, with a text that names the identifier
    // instead of a description.
    EXPECT_FALSE(CheckRight("no_such_right", true));
    EXPECT_EQ(boxes.shown.last().text,
        "Вы не имеете прав на совершение операции.\n\rИдентификатор \"no_such_right\" отсутствует в таблице прав.");
}

TEST_F(LoginTest, DiskIdentityIsFilledOnlyIntoAnEmptyRow)
{
    struct Case {
        const char* what;
        const char* sql;
        const char* expected; // nullptr: eight hexadecimal digits; "-": no row
    } cases[] = {
        {"empty row", "UPDATE def SET value_ = '' WHERE name = 'id_disk'", nullptr},
        {"kept value", "UPDATE def SET value_ = 'CAFE0001' WHERE name = 'id_disk'", "CAFE0001"},
        {"missing row", "DELETE FROM def WHERE name = 'id_disk'", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from exactly one empty row, whatever the case before left behind.
        folder.sql("DELETE FROM def WHERE name = 'id_disk'; INSERT INTO def (name, value_) VALUES ('id_disk', '')");
        folder.sql(c.sql);
        EnsureDiskId();
        // Joins the row count and the value, giving for example "1:CAFE0001". With no row max() is
        // null and coalesce makes it empty, hence "0:", which also proves that a missing row is
        // not inserted.
        const QString rows = folder.scalar("select count(*) || ':' || coalesce(max(value_), '') from def where name = 'id_disk'");
        if (!c.expected)
            EXPECT_TRUE(QRegularExpression("^1:[0-9A-F]{8}$").match(rows).hasMatch()) << rows.toStdString();
        else if (QString::fromLatin1(c.expected) == "-")
            EXPECT_EQ(rows, "0:");
        else
            EXPECT_EQ(rows, QStringLiteral("1:") + c.expected);
    }
}

namespace {
// Time stands still until the test changes at, which must be set before anything asks for the
// time.
class FixedClock : public Clock {
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};
} // namespace

// Every entry is appended, stamped with the date and time and followed by an
// empty line; what the log held before stays.
TEST(QueryLog, EntriesAreAppendedEachFollowedByAnEmptyLine)
{
    vxtest::TestFolder folder(false);
    FixedClock fixed;
    setClock(&fixed);
    folder.writeFile("sq_log.txt", "earlier\n\n");
    fixed.at = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
    WriteToLogSQ("no such table: users");
    fixed.at = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58));
    WriteToLogSQ(QStringLiteral("ошибка"));
    // The clock is a local object, so the global pointer is reset before it goes out of scope.
    setClock(nullptr);

    const QLocale loc;
    auto stamp = [&loc](const QDateTime& t) {
        return loc.toString(t.date(), QLocale::ShortFormat) + ' ' + loc.toString(t.time(), QLocale::LongFormat);
    };
    // The first time is spelled out again because fixed.at already holds the second one.
    const QString expected = "earlier\n\n" + stamp(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)))
        + " no such table: users\n\n" + stamp(fixed.at) + QStringLiteral(" ошибка\n\n");
    EXPECT_EQ(QString::fromUtf8(folder.readFile("sq_log.txt")), expected);
    // Both sides of the comparison above depend on the locale; this makes sure that its long time
    // format really has seconds.
    EXPECT_TRUE(expected.contains("14:07:09")) << "the time carries its seconds";
}
