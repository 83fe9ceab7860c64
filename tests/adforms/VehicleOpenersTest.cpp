// The new-ad openers of the vehicle sections with the modern contact block:
// the contact page comes from the section's own remembered contacts when the
// settings have them, else from the common contacts, and the town from the
// last one stored; without the right "adv_add" no dialog is shown.
#include "DialogFixture.h"

#include "mainwindow/Settings.h"
#include "sections/Catalogue.h"

using namespace vx;
using namespace vxtest;

TEST(VehicleOpeners, ContactBlockFromTheSectionsOwnOrTheCommonContacts)
{
    struct Case {
        int section;
        bool own; // "CONTACTS_<KEY>" is in the settings
    } cases[] = {{0, true}, {0, false}, {1, true}, {1, false}, {2, true}, {2, false}, {3, true}, {3, false},
        {5, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("section %1, own contacts %2").arg(c.section).arg(c.own).toStdString());
        DialogFixture f;
        InfoSave("COMMON", "CL_NAME", "Общий");
        InfoSave("COMMON", "CL_MAINNAME", "111");
        InfoSave("COMMON", "CL_EMAIL", "common@example.org");
        InfoSave("COMMON", "CL_REM", "c\r\nd");
        InfoSave("Common", "last_town", "Хабаровск");
        if (c.own) {
            const QString own = "CONTACTS_" + SectionKeys[c.section].toUpper();
            InfoSave(own, "NCL_MAINCONTACT", "Свой");
            InfoSave(own, "NCL_COMPANY", "1");
            InfoSave(own, "NCL_PHONE", "222");
            InfoSave(own, "NCL_EMAIL", "own@example.org");
            InfoSave(own, "NCL_WEB", "own.example.org");
            InfoSave(own, "NCL_ICQ", "12345");
            InfoSave(own, "NCL_SKYPE", "own.skype");
            InfoSave(own, "NCL_CONTACT", "a\r\nb");
        }
        // What the dialog shows when it comes up.
        QStringList shown;
        setModalRunner([&](QWidget* w) {
            auto* d = qobject_cast<TAdDialog*>(w);
            if (!d) {
                shown << "not an ad dialog: " + w->objectName();
                return 0;
            }
            shown << d->objectName();
            for (const char* e : {"edtnew_maincontact", "edtnew_contact_phone", "edtnew_contact_email",
                     "edtnew_contact_web", "edtnew_contact_icq", "edtnew_contact_skype"})
                shown << d->edit(e)->text();
            shown << d->memo("memnew_contact")->toPlainText().replace('\n', '/');
            shown << (d->box("chk_org")->isChecked() ? "org" : d->box("chk_private")->isChecked() ? "private" : "none");
            shown << d->combo("CBTown")->currentText();
            return 0;
        });
        CurrentSection = c.section;
        AddNoticeCommand(c.section);
        const QStringList expected = c.own
            ? QStringList {"Свой", "222", "own@example.org", "own.example.org", "12345", "own.skype", "a/b", "org"}
            : QStringList {"Общий", "111", "common@example.org", "", "", "", "c/d", "private"};
        EXPECT_EQ(shown.join(" | ").toStdString(),
            (QStringList {QString::fromLatin1(NewDialogNames[c.section])} + expected + QStringList {"Хабаровск"})
                .join(" | ")
                .toStdString());

        // Without the right the dialog is not shown.
        CurUserId = "2";
        shown.clear();
        AddNoticeCommand(c.section);
        EXPECT_TRUE(shown.isEmpty());
        CurUserId = "1";
    }
}
