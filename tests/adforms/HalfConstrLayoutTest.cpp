// The half-cut and constructor-set dialogs' pages as the user sees them, with
// every photo row present, and the older contact block after a failed check.
#include "DialogFixture.h"
#include "PageLayout.h"

using namespace vx;
using namespace vxtest;
using namespace vxtest::layout;

TEST(HalfConstrLayout, PagesOfTheFourDialogsKeepTheirControlsApart)
{
    for (int s : {4, 6}) {
        const QString prefix = s == 4 ? "half" : "constr";
        SCOPED_TRACE(prefix.toStdString());
        DialogFixture f;
        skinned(*DialogFixture::newDialog(s));
        skinned(*DialogFixture::editDialog(s));
        TAdDialog* d = f.openNew(s);
        QStringList six;
        for (int i = 0; i < MaxPhotoRows; ++i)
            six << f.picture(QString("p%1.jpg").arg(i));
        f.chooser.files = six;
        d->findChild<QPushButton*>("ReView_1")->click();
        ASSERT_EQ(d->photoBlock()->FCount(), MaxPhotoRows);
        checkPages(d, prefix + "_new");

        // Nothing on the contact page: marks under the main contact and under
        // each of name, e-mail and further information.
        for (const char* e : {"fMAINCON", "fCON1", "fCON2"})
            d->edit(e)->clear();
        d->memo("fCON3")->clear();
        EXPECT_FALSE(d->SaveClick());
        d->pageControl()->setCurrentWidget(d->page("PrivateTS"));
        EXPECT_EQ(layoutFaults(d->page("PrivateTS")).join("; "), "");
        shoot(*d, prefix + "_new_PrivateTS_failed");
        d->pageControl()->setCurrentIndex(0);
        shoot(*d, prefix + "_new_NoticeTS_failed");
        d->reject();

        const QString id = f.addAd(s);
        f.folder.sql(QString("update %1 set l_s_firms = 2, l_s_marks = 7, ayear = 2010, transtype = 2, l_s_town = 5,"
                             " use_ = '1', id_s_presence = 2, body = 'T30', maincontact = 'Иван',"
                             " contact = 'Иван a@b.ru звонить вечером', note = 'заметка' where id = %2")
                         .arg(SectionTables[s], id));
        f.select(s, id);
        editAd(s, [&](TAdDialog* e) {
            checkPages(e, prefix + "_edit");
            e->memo("fCON1")->clear();
            EXPECT_FALSE(e->SaveClick());
            shoot(*e, prefix + "_edit_PrivateTS_failed");
        });
    }
}
