/*
 * Checks how CheckRight decides and what it tells the user. The user with the smallest id may do
 * everything; other users need a rule with both bits set to "y". The second argument only decides
 * whether a refusal shows a box, and the text of that box depends on whether the right is unknown,
 * not granted, or could not be read at all.
 */
#include "sections/Rights.h"

#include "RecordsFixture.h"

using namespace vx;
using vxtest::RecordsFixture;

namespace {

// No additions; it only gives the tests a suite name of their own.
class RightsTest : public RecordsFixture {};

// A refusal is this text followed by the description of the right in double quotes, not by its
// ident.
const QString kNoRightPrefix = QStringLiteral("Вы не имеете прав на совершение операции: ");

} // namespace

// A rule counts only with a lower-case "y" for both reading and writing. An unknown right is
// refused with a message of its own, except for the first user, who is granted even that. Without
// a numeric user id the refusal is silent.
TEST_F(RightsTest, GrantsAndRefusalsWithTheirMessages)
{
    struct Case {
        const char* name;
        const char* user;     // CurUserId
        const char* bits;     // "br/bw" of the clerk's rule for adv_add; "" no rule
        const char* ident;
        bool granted;
        QString message;      // empty: no box
    };
    const QString missing = QStringLiteral("Вы не имеете прав на совершение операции.\n\rИдентификатор \"%1\" "
                                           "отсутствует в таблице прав.");
    const Case cases[] = {
        {"first user, listed right", "3", "", "adv_add", true, {}},
        {"first user, unknown right", "3", "", "no_such_right", true, {}},
        {"clerk y/y", "7", "y/y", "adv_add", true, {}},
        {"clerk y/n", "7", "y/n", "adv_add", false, kNoRightPrefix + "\"Добавление объявлений\""},
        {"clerk n/y", "7", "n/y", "adv_add", false, kNoRightPrefix + "\"Добавление объявлений\""},
        {"clerk Y/y is no grant", "7", "Y/y", "adv_add", false, kNoRightPrefix + "\"Добавление объявлений\""},
        {"clerk without rule", "7", "", "adv_del", false, kNoRightPrefix + "\"Удаление объявлений\""},
        {"clerk, unknown right", "7", "y/y", "no_such_right", false, missing.arg("no_such_right")},
        // A right named like a column must not match every row.
        {"clerk, right named like a column", "7", "y/y", "ident", false, missing.arg("ident")},
        {"nobody logged in", "", "y/y", "adv_add", false, {}},
        {"user id that is no number", "abc", "y/y", "adv_add", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.sql("DELETE FROM users_rule;");
        // An empty text splits into one part, so cases with "" insert no rule.
        const QStringList bits = QString::fromLatin1(c.bits).split('/');
        if (bits.size() == 2)
            folder.sql(QStringLiteral("INSERT INTO users_rule (id_users, id_users_point, bit_read, bit_write) "
                                      "VALUES (7, 2, '%1', '%2');")
                           .arg(bits[0], bits[1]));
        CurUserId = QString::fromLatin1(c.user);
        boxes.shown.clear();
        EXPECT_EQ(CheckRight(QString::fromLatin1(c.ident), true), c.granted);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.shown.isEmpty());
        } else {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].text, c.message);
            EXPECT_EQ(boxes.shown[0].type, ftInformation);
            EXPECT_EQ(boxes.shown[0].buttons, TMsgDlgButtons({bOK}));
        }
        // Without the message flag the answer is the same and no box shows.
        boxes.shown.clear();
        EXPECT_EQ(CheckRight(QString::fromLatin1(c.ident), false), c.granted);
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
}

// User 3 loses the first place as soon as a user with id 1 exists, and having no rule is then
// refused. The rank is worked out from the table, not fixed to a number.
TEST_F(RightsTest, TheFirstUserIsTheOneWithTheSmallestIdNotId1)
{
    folder.sql("INSERT INTO users (id, login) VALUES (1, 'old');");
    LogIn("3");
    EXPECT_FALSE(CheckRight("adv_add", false));
    LogIn("1");
    EXPECT_TRUE(CheckRight("adv_add", false));
}

// The description is stored as character references and must be readable in the box: the five
// codes spell Право.
TEST_F(RightsTest, RefusalDecodesTheDescription)
{
    folder.sql("INSERT INTO users_point (id, ident, descr) VALUES (20, 'x_right', '&#1055;&#1088;&#1072;&#1074;&#1086;');");
    LogIn("7");
    EXPECT_FALSE(CheckRight("x_right", true));
    EXPECT_EQ(boxes.texts(), QStringList({kNoRightPrefix + "\"Право\""}));
}

TEST_F(RightsTest, RightsThatCannotBeReadRefuseWithTheRealReason)
{
    // A damaged database: the rules cannot be read. The user must learn why,
    // not be told that a right is missing.
    folder.sql("ALTER TABLE users_rule RENAME TO users_rule_old;");
    // User 7 needs a rule, so this call has to read the renamed table and fails. The box is an
    // error naming the table, and the same name must appear in sq_log.txt.
    LogIn("7");
    EXPECT_FALSE(CheckRight("adv_add", true));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].type, ftError);
    EXPECT_TRUE(boxes.shown[0].text.contains("users_rule")) << boxes.shown[0].text.toStdString();
    EXPECT_FALSE(boxes.shown[0].text.startsWith("Вы не имеете прав"));
    EXPECT_TRUE(folder.readFile("sq_log.txt").contains("users_rule"));
    // The first user needs no rule and goes on.
    LogIn("3");
    boxes.shown.clear();
    EXPECT_TRUE(CheckRight("adv_add", true));
    EXPECT_TRUE(boxes.shown.isEmpty());
}
