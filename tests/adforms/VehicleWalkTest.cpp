// A user's walk through the vehicle sections other than cars: the section is
// opened from the main window, an ad with a photo is added through the
// section's new-ad dialog, sent to the local test gate through the send
// dialog, and edited from a double click on its grid row. One table of cases,
// every section driven through its controls by objectName.
#include "DialogFixture.h"

#include "exchange/UnitBillingDisplay.h"
#include "exchange/UnitSendNotice.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionGrid.h"
#include "platform/Paths.h"
#include "sections/Catalogue.h"
#include "sections/ColumnDescriptors.h"
#include "support/TestGate.h"

#include "../mainwindow/ShownSections.h"

#include <QDir>
#include <QUrlQuery>

using namespace vx;
using namespace vxtest;

namespace {

// Fills what every vehicle dialog needs for an ad to pass its checks: lists
// left without a choice get their first item, the state is new, the ad is in
// stock, the vehicle sold whole, the contact a private person with a phone
// (or, on the older contact page, a main contact and a name).
void fillMinimalAd(TAdDialog* d)
{
    for (const ControlDesc& c : d->desc().controls) {
        QComboBox* list = d->combo(c.name);
        if (list && list->isEnabled() && list->currentIndex() < 0 && list->count() > 0)
            list->setCurrentIndex(0);
    }
    const struct {
        const char* name;
        const char* text;
    } edits[] = {{"CBMarks", "Walker 7"}, {"fVOLUME", "1500"}, {"edtnew_maincontact", "Пётр"},
        {"edtnew_contact_phone", "+7 914 000"}, {"fMAINCON", "+7 914 111"}, {"fCON1", "Пётр"}};
    for (const auto& e : edits)
        if (QLineEdit* edit = d->edit(e.name)) {
            edit->setFocus();
            edit->selectAll();
            keys(edit, QString::fromUtf8(e.text));
        }
    for (const char* box : {"cb_use_new", "rb_present", "chk_private", "chkWhole"})
        if (QAbstractButton* b = d->box(box); b && !b->isChecked())
            b->click();
}

void typeInto(TAdDialog* d, const char* name, const QString& text)
{
    QWidget* w = d->control(name);
    ASSERT_TRUE(w) << name;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->clear();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->clear();
    keys(w, text);
}

// Runs the script on the next window the program shows modally.
void onModal(const std::function<void(QWidget*)>& script)
{
    setModalRunner([script](QWidget* w) {
        w->show();
        script(w);
        if (w->isVisible())
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        return 0;
    });
}

} // namespace

TEST(VehicleWalk, AddSendAndEditInEverySection)
{
    struct Case {
        int section;
        bool toolbar;      // the new-ad dialog opens from the toolbar; else through its opener
        bool changePhoto;  // the edit replaces the photo
        const char* mark;  // local_param after the edit of the sent ad
    } cases[] = {
        {1, true, false, "update"},
        {2, true, true, "update_photo"},
        {3, true, false, "update"},
        {4, false, true, "update_photo"},
        {5, true, true, "update_photo"},
        {6, false, false, "update"},
    };
    for (const Case& c : cases) {
        const int k = c.section;
        SCOPED_TRACE(QString("section %1").arg(k).toStdString());
        DialogFixture f;
        TestGate gate;
        gate.pointSettingsHere();
        f.main->resize(1000, 640);
        f.main->show();
        f.main->StartUpDone = true;
        f.main->StartUpOk = true;
        f.main->FormActivate();
        f.main->SetupCategories();
        f.boxes.shown.clear();
        OpenSectionPage(f.main.get(), k);
        ASSERT_EQ(CurrentSection, k);
        f.folder.sql("update def set value_ = '7' where name = 'counter_photo'");

        // ---- the new ad, with one photo ----
        const QString first = f.picture("first.jpg", Qt::red);
        QStringList seen;
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<TAdDialog*>(w);
            if (!d) {
                seen << "not an ad dialog: " + w->objectName();
                return;
            }
            seen << d->objectName();
            fillMinimalAd(d);
            typeInto(d, "fORIGCODE", QString("WALK-%1").arg(k));
            typeInto(d, "fNOTE", "Первая запись");
            f.chooser.files = {first};
            d->findChild<QPushButton*>("ReView_1")->click();
            seen << QString("stored %1").arg(d->SaveClick());
            seen << failures(d);
        });
        if (c.toolbar) {
            ASSERT_TRUE(f.main->AddNoticeBtn->isVisible());
            f.main->AddNoticeBtn->click();
        } else {
            EXPECT_FALSE(f.main->AddNoticeBtn->isVisible()) << "no add button on this page";
            NewNoticeOpeners[k]();
        }
        EXPECT_EQ(seen.join(" | ").toStdString(),
            (QString::fromLatin1(NewDialogNames[k]) + " | stored 1 | ").toStdString());
        EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
        ASSERT_EQ(f.adCount(k), 1);
        const QString id = f.lastId(k);
        EXPECT_EQ(f.value(k, id, "origcode"), QString("WALK-%1").arg(k));
        EXPECT_EQ(f.value(k, id, "local_param || '/' || local_value"), "add/0");
        const QString photo = PhotoFolderNames[k] + "000000000000007.jpg";
        EXPECT_EQ(f.value(k, id, "photo"), photo);
        EXPECT_TRUE(QFile::exists(ProgramPath(PhotoFolders[k]) + photo));
        EXPECT_EQ(f.folder.scalar(QString("select group_concat(pr) from %1 where par_id = %2").arg(ReserveTables[k], id)),
            "add");

        // ---- sent through the send dialog ----
        TfrmBillingDisplay* send = frmBillingDisplay;
        ASSERT_TRUE(send);
        send->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !send->CountsDue(); }, 30000));
        send->BitBtn3Click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !send->SendThread && send->ButtonsState() == 0; }, 60000));
        send->hide();
        const QList<GateRequest> posts = gate.requests("ad");
        ASSERT_EQ(posts.size(), 1);
        const QUrlQuery post(QString::fromLatin1(posts[0].body));
        EXPECT_EQ(post.queryItemValue("TYPE_DATA"), GateTypeData[k]);
        EXPECT_EQ(post.queryItemValue("ID"), id);
        EXPECT_EQ(post.queryItemValue("ACT"), "add");
        EXPECT_EQ(post.queryItemValue("ORIGCODE"), QString("WALK-%1").arg(k));
        if (k == 4 || k == 6) // no answer is written back for these: marked sent here
            f.folder.sql(QString("update %1 set local_value = '1' where id = %2").arg(SectionTables[k], id));
        EXPECT_EQ(f.value(k, id, "local_value"), "1");

        // ---- edited from a double click on its row ----
        LoadSection(k);
        FillSectionGrid(k, -1);
        f.select(k, id);
        const QString second = f.picture("second.jpg", Qt::blue);
        QStringList edit;
        onModal([&](QWidget* w) {
            auto* d = qobject_cast<TAdDialog*>(w);
            if (!d) {
                edit << "not an ad dialog: " + w->objectName();
                return;
            }
            edit << d->objectName() << d->edit("fORIGCODE")->text();
            typeInto(d, "fORIGCODE", QString("WALK-%1-2").arg(k));
            if (c.changePhoto) {
                f.chooser.files = {second};
                d->findChild<QPushButton*>("ReView_1")->click();
            }
            edit << QString("stored %1").arg(d->SaveClick()) << failures(d);
        });
        int column = 0; // a cell that is neither the photos nor the site number
        while (column == PhotoCols[k] || column == ServerIdCols[k])
            ++column;
        emit f.main->SectionGrids[k]->cellDoubleClicked(RowSel[k].currRow - 1, column);
        EXPECT_EQ(edit.join(" | ").toStdString(),
            (QString::fromLatin1(EditDialogNames[k]) + QString(" | WALK-%1 | stored 1 | ").arg(k)).toStdString());
        EXPECT_EQ(f.value(k, id, "origcode"), QString("WALK-%1-2").arg(k));
        EXPECT_EQ(f.value(k, id, "local_param || '/' || local_value"), QString(c.mark) + "/0");
        EXPECT_EQ(f.value(k, id, "photo") == photo, !c.changePhoto);
        EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
    }
}
