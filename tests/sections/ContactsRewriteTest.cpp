// Saving the default contacts of one section or of all sections, with and
// without rewriting the stored ads.
#include "adforms/parts/ContactsRewrite.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "sections/ColumnDescriptors.h"
#include "sections/ReserveUnit.h"
#include "support/ScriptedMessages.h"

#include "mainwindow/SectionFixture.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace vx;

namespace {

// Keeps the time still during a save, so the date written to the marker rows can be compared as
// exact text.
class StoppedClock : public Clock {
public:
    // 15:49:29.667 is 56969.667 seconds, and divided by 86400 that is the fraction 0.6593711458 of
    // kNowText.
    QDateTime now() const override { return QDateTime(QDate(2014, 3, 20), QTime(15, 49, 29, 667)); }
};
// 20.03.2014 15:49:29.667 as a day number in the program's format.
const QString kNowText = QStringLiteral("41718,6593711458");

// Position ties this list to kSettingKeys, kStored and kOld: entry i of each is the same contact
// field. A new or moved field has to change in all four.
const QStringList kContactColumns {"maincontact", "contact_company", "contact_phone", "contact_email", "contact_web",
    "contact_icq", "contact_skype", "contact"};
const QStringList kSettingKeys {"NCL_MAINCONTACT", "NCL_COMPANY", "NCL_PHONE", "NCL_EMAIL", "NCL_WEB", "NCL_ICQ",
    "NCL_SKYPE", "NCL_CONTACT"};

// A distinct value per field, so a swapped column shows. The phone holds a
// "|", which is stored as a blank; the memo holds a line break.
DefaultContacts typed()
{
    DefaultContacts c;
    c.maincontact = "Пётр Иванов";
    c.company = true;
    c.phone = "+7 111|222";
    c.email = "mail@example.ru";
    c.web = "www.example.ru";
    c.icq = "123456";
    c.skype = "skype.name";
    c.contact = "звонить\r\nвечером";
    return c;
}
// What the columns and the settings hold after a save of typed(), in the
// order of kContactColumns / kSettingKeys.
const QStringList kStored {"Пётр Иванов", "1", "+7 111 222", "mail@example.ru", "www.example.ru", "123456",
    "skype.name", "звонить\r\nвечером"};
// Differs from kStored in every field, so a column that was left out of an update is seen.
const QStringList kOld {"old name", "old company", "old phone", "old mail", "old web", "old icq", "old skype", "old memo"};

// The ads of one section: one already on the site, one waiting to be sent,
// one deleted after it was sent.
struct SectionAds {
    // Ids of the rows in the section's table, as addAd returned them.
    QString sent, waiting, deleted;
};

class ContactsRewriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any ad is added, so everything the test does runs on the stopped time.
        setClock(&stopped);
        for (int k = 0; k < SectionCount; ++k) {
            // The last two arguments are the marks the tests read back as local_param and
            // local_value: "update/1" for the sent ad, "add/0" for the waiting one and "del/1" for
            // the deleted one.
            ads[k] = {f.addAd(k, "D1U1", "update", "1"), f.addAd(k, "D1U1", "add", "0"),
                f.addAd(k, "D1U1", "del", "1")};
        }
        // Some sections share a table, so the set makes each table come up once.
        for (const QString& table : QSet<QString>(SectionTables.begin(), SectionTables.end())) {
            QStringList sets;
            for (int i = 0; i < kContactColumns.size(); ++i)
                sets << QString("%1 = '%2'").arg(kContactColumns[i], kOld[i]);
            // There is no condition, so all ads of the table start with the old contacts.
            f.folder.sql(QString("update %1 set %2;").arg(table, sets.join(", ")));
        }
    }
    // The clock is a member of the fixture, so the program must let go of it before the fixture is
    // destroyed.
    void TearDown() override { setClock(nullptr); }

    QString ad(int k, const QString& id, const QString& expr) const
    {
        // The expression goes into the query as it is, so it may be a column name or several
        // columns joined by SQL.
        return f.folder.scalar(QString("select %1 from %2 where id = %3").arg(expr, SectionTables[k], id));
    }
    QStringList contactsOf(int k, const QString& id) const
    {
        QStringList values;
        for (const QString& c : kContactColumns)
            values << ad(k, id, c);
        return values;
    }
    QStringList settingsOf(int k) const
    {
        QStringList values;
        // The default tells a key that was never written from one that was saved empty.
        for (const QString& key : kSettingKeys)
            values << InfoGet("CONTACTS_" + SectionKeys[k], key, "<none>");
        return values;
    }
    // The marker rows of the section's history table as "par_id/pr/dateres",
    // with "/kind" for the tyre table.
    QStringList markers(int k) const
    {
        // Sections 8, 9 and 10 share one history table and are told apart by id_s_typetyre, which
        // is the section number less 7: section 9 has kind 2. Without the condition each would
        // also count the markers of the other two.
        const bool tyre = k >= 8 && k <= 10;
        const QString kind = tyre ? QString(" || '/' || id_s_typetyre") : QString();
        const QString where = tyre ? QString(" and id_s_typetyre = %1").arg(k - 7) : QString();
        const QString list = f.folder.scalar(
            QString("select group_concat(par_id || '/' || pr || '/' || dateres%1, ';') from %2 where pr = "
                    "'contacts_update'%3")
                .arg(kind, ReserveTables[k], where));
        // group_concat over no rows gives null, read here as an empty text. Splitting that would
        // give a list with one empty entry instead of an empty list.
        return list.isEmpty() ? QStringList() : list.split(';');
    }
    // Every table of the database, row by row.
    QString dump()
    {
        QString out;
        // Tables are ordered by name and rows by rowid, so two dumps of an unchanged database are
        // equal as text.
        const auto tables = f.dm.DB1.select("select name from sqlite_master where type = 'table' order by name");
        for (const auto& t : tables->data) {
            const QString name = t.value(0).toString();
            out += "## " + name + "\n";
            const auto rows = f.dm.DB1.select(QString("select * from \"%1\" order by rowid").arg(name));
            for (const auto& row : rows->data) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << (v.isNull() ? QString("<null>") : v.toString());
                out += cells.join('|') + "\n";
            }
        }
        return out;
    }
    // A missing file has its own text, so a refused save that creates the file is noticed too.
    QByteArray settingsFile() const { return f.folder.exists("VxOffline.ini") ? f.folder.readFile("VxOffline.ini") : "<none>"; }

    StoppedClock stopped;
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages messages;
    std::array<SectionAds, SectionCount> ads;
};

TEST_F(ContactsRewriteTest, TheListedSections)
{
    // Sections 4 and 6 are not offered, so choosing one of them affects nothing, just like a
    // number outside the sections.
    EXPECT_EQ(DefaultContactSections(), (QVector<int> {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(AffectedContactSections(AllContactSections), DefaultContactSections());
    EXPECT_EQ(AffectedContactSections(9), QVector<int> {9});
    for (int none : {-1, 4, 6, 15})
        EXPECT_TRUE(AffectedContactSections(none).isEmpty()) << none;
}

// (one section / all) x (ads rewritten / not): the settings, every contact
// column, the marks, the marker rows and the grids.
struct SaveCase {
    // A section number, or AllContactSections.
    int choice;
    bool applyToOld;
    // The sections expected to change; the test checks that all others stay as they were.
    QSet<int> affected;
};

// GoogleTest finds this by its name and uses it to print the parameter of a failed case.
void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << (c.choice == AllContactSections ? std::string("all") : "section " + std::to_string(c.choice))
        << (c.applyToOld ? ", ads rewritten" : ", settings only");
}

class ContactsSaveTable : public ContactsRewriteTest, public ::testing::WithParamInterface<SaveCase> { };

TEST_P(ContactsSaveTable, SettingsColumnsMarksMarkersAndGrids)
{
    const SaveCase& c = GetParam();
    // The grids are filled before the save, so the new mark can show up in them further down only
    // if the save has read them again.
    for (int k = 0; k < SectionCount; ++k)
        LoadSection(k);

    int checks = 0;
    // The callback stands for the dialog's check of its fields. It has to run exactly once, even
    // when all sections are saved, and true lets the save go on.
    const ContactsSaveOutcome out = SaveDefaultContacts(c.choice, typed(), c.applyToOld, [&] {
        ++checks;
        return true;
    });
    EXPECT_EQ(out.result, ContactsSaveResult::Saved) << out.error.toStdString();
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(messages.shown.isEmpty()); // the success message is the dialog's

    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(QString("section %1").arg(k).toStdString());
        const bool listed = c.affected.contains(k);
        const bool rewritten = listed && c.applyToOld;
        // The settings follow the choice of section alone; applyToOld matters only for the stored
        // ads.
        EXPECT_EQ(settingsOf(k), listed ? kStored : QStringList(8, "<none>"));
        const SectionAds& a = ads[k];
        // Deleted ads get the new contacts too, although their marks stay unchanged.
        for (const QString& id : {a.sent, a.waiting, a.deleted})
            EXPECT_EQ(contactsOf(k, id), rewritten ? kStored : kOld) << id.toStdString();
        const QString marks = "local_param || '/' || local_value";
        // Only the sent ad changes its mark: local_value goes from 1 to 0, so it waits to be sent
        // again. The waiting ad is at 0 already, and the deleted one must stay "del/1".
        EXPECT_EQ(ad(k, a.sent, marks), rewritten ? "update/0" : "update/1");
        EXPECT_EQ(ad(k, a.waiting, marks), "add/0");
        EXPECT_EQ(ad(k, a.deleted, marks), "del/1");
        const QString kind = k >= 8 && k <= 10 ? QString("/%1").arg(k - 7) : QString();
        // One marker row with par_id -1 stands for the whole section, not one for each of its
        // three ads. Saving the settings alone leaves no marker.
        EXPECT_EQ(markers(k), rewritten ? QStringList {"-1/contacts_update/" + kNowText + kind} : QStringList());
        // The grid has been read again: the sent ad shows as waiting.
        int row = -1;
        // Column 1 of the grid holds the id of the ad.
        for (int r = 0; r < SectionRows[k].size(); ++r)
            if (SectionRows[k].cell(r, 1) == a.sent)
                row = r;
        // The row stays -1 when the ad is not in the grid, and the test must stop before using it
        // as an index.
        ASSERT_GE(row, 0);
        EXPECT_EQ(SectionRows[k].cell(row, LocalValueCols[k]), rewritten ? "0" : "1");
        // No history copy of the single ads.
        EXPECT_EQ(f.folder.scalar(QString("select count(*) from %1 where pr is null or pr <> 'contacts_update'")
                                      .arg(ReserveTables[k])),
            "0");
    }
}

const QSet<int> kAllListed {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13};

INSTANTIATE_TEST_SUITE_P(Cases, ContactsSaveTable,
    ::testing::Values(SaveCase {0, false, {0}}, SaveCase {0, true, {0}},
        // tyres: the wheels and tyres on wheels of the same table stay as they were
        SaveCase {8, true, {8}}, SaveCase {10, true, {10}},
        SaveCase {AllContactSections, false, kAllListed}, SaveCase {AllContactSections, true, kAllListed}));

TEST_F(ContactsRewriteTest, SettingsKeysInTheirOrderWithLineBreaksAsHashes)
{
    ASSERT_EQ(SaveDefaultContacts(11, typed(), false).result, ContactsSaveResult::Saved);
    // Carriage returns are removed so that the text compares the same with either kind of line
    // ending in the file.
    const QString ini = QString::fromUtf8(f.folder.readFile("VxOffline.ini")).remove('\r');
    // The block is searched as one piece, which fixes the order of the keys as well as their
    // values. The two characters of the memo's line break are written as "##"; settingsOf in the
    // table test gets them back as a line break through InfoGet.
    EXPECT_TRUE(ini.contains("[CONTACTS_sound]\n"
                             "NCL_MAINCONTACT=Пётр Иванов\n"
                             "NCL_COMPANY=1\n"
                             "NCL_PHONE=+7 111 222\n"
                             "NCL_EMAIL=mail@example.ru\n"
                             "NCL_WEB=www.example.ru\n"
                             "NCL_ICQ=123456\n"
                             "NCL_SKYPE=skype.name\n"
                             "NCL_CONTACT=звонить##вечером\n"))
        << ini.toStdString();
}

TEST_F(ContactsRewriteTest, PrivatePersonIsStoredAsZero)
{
    DefaultContacts c = typed();
    c.company = false;
    // Saved with the ads rewritten, so the zero can be checked both in the settings and in the
    // stored ad.
    ASSERT_EQ(SaveDefaultContacts(2, c, true).result, ContactsSaveResult::Saved);
    EXPECT_EQ(InfoGet("CONTACTS_moto", "NCL_COMPANY", "<none>"), "0");
    EXPECT_EQ(ad(2, ads[2].sent, "contact_company"), "0");
}

// A history table that refuses its marker row half-way through "all": no ad,
// mark, marker row or settings section changes, and the reason comes back.
TEST_F(ContactsRewriteTest, RefusalHalfWayChangesNothing)
{
    // Kind 2 is section 9, which has other sections before and after it in the list, so work done
    // for the others must be undone as well.
    f.folder.sql("create trigger refuse_wheels before insert on basetyre_res when new.id_s_typetyre = 2 "
                 "begin select raise(abort, 'wheel history refused'); end;");
    // Gives the settings a value that the save would replace, so an early write to the file cannot
    // go unnoticed.
    InfoSave("CONTACTS_auto", "NCL_MAINCONTACT", "kept");
    // Taken after the trigger is created and the setting is saved, so the save is the only thing
    // that can make a difference.
    const QString before = dump();
    const QByteArray settingsBefore = settingsFile();

    const ContactsSaveOutcome out = SaveDefaultContacts(AllContactSections, typed(), true);
    EXPECT_EQ(out.result, ContactsSaveResult::Failed);
    // The text raised by the trigger must reach the caller, who has nothing else to tell the user
    // why the save failed.
    EXPECT_TRUE(out.error.contains("wheel history refused")) << out.error.toStdString();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(settingsFile(), settingsBefore);
    EXPECT_FALSE(messages.texts().contains("Контакты успешно изменены"));

    // Once the history table takes rows again, the same save goes through.
    f.folder.sql("drop trigger refuse_wheels;");
    // Also shows that the failed save left nothing open that would block the next one.
    EXPECT_EQ(SaveDefaultContacts(AllContactSections, typed(), true).result, ContactsSaveResult::Saved);
    EXPECT_EQ(contactsOf(9, ads[9].sent), kStored);
}

// A refused contact update (the first statement) is reported the same way.
TEST_F(ContactsRewriteTest, RefusedContactUpdateChangesNothing)
{
    // Fires only when maincontact is among the updated columns of the sound ads, so the refusal
    // comes from the contact update itself and not from a history table.
    f.folder.sql("create trigger refuse_sound before update of maincontact on basesound "
                 "begin select raise(abort, 'sound ads locked'); end;");
    const QString before = dump();
    const QByteArray settingsBefore = settingsFile();
    const ContactsSaveOutcome out = SaveDefaultContacts(AllContactSections, typed(), true);
    EXPECT_EQ(out.result, ContactsSaveResult::Failed);
    EXPECT_TRUE(out.error.contains("sound ads locked")) << out.error.toStdString();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(settingsFile(), settingsBefore);
}

TEST_F(ContactsRewriteTest, WithoutTheRightNothingIsWritten)
{
    CurUserId = "2"; // a user without rules
    const QString before = dump();
    const QByteArray settingsBefore = settingsFile();
    // Stays false when the right is tested before the callback, so a user without it is turned
    // away before the fields are checked.
    bool checked = false;
    const ContactsSaveOutcome out = SaveDefaultContacts(AllContactSections, typed(), true, [&] {
        checked = true;
        return true;
    });
    EXPECT_EQ(out.result, ContactsSaveResult::NoRight);
    EXPECT_FALSE(checked);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(settingsFile(), settingsBefore);
    // The message is read by index below, so the test ends here if none was shown.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Вы не имеете прав на совершение операции"))
        << messages.shown[0].text.toStdString();
}

TEST_F(ContactsRewriteTest, NoSectionChosenOrFieldsRefused)
{
    const QString before = dump();
    const QByteArray settingsBefore = settingsFile();
    // No selection and a section that is not offered must be answered in the same way.
    for (int none : {-1, 4}) {
        // Messages add up in the list, so it is emptied to let the count of one hold in each
        // round.
        messages.shown.clear();
        bool checked = false;
        const ContactsSaveOutcome out = SaveDefaultContacts(none, typed(), true, [&] {
            checked = true;
            return true;
        });
        EXPECT_EQ(out.result, ContactsSaveResult::NoSection) << none;
        // The choice of section is tested before the fields.
        EXPECT_FALSE(checked);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, "Выберите раздел");
        EXPECT_EQ(messages.shown[0].type, ftWarning);
    }
    messages.shown.clear();
    // With a valid section the callback decides. When it returns false, the save shows no message
    // of its own and leaves that to the callback.
    EXPECT_EQ(SaveDefaultContacts(0, typed(), true, [] { return false; }).result, ContactsSaveResult::Invalid);
    EXPECT_TRUE(messages.shown.isEmpty());
    // One comparison at the end covers all three refused saves, since each should have left the
    // database and the settings file untouched.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(settingsFile(), settingsBefore);
}

} // namespace
