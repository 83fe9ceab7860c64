// The pages of the special-vehicle and motorbike dialogs keep their controls
// apart and inside the page, and every dialog fits a small screen with all
// six photo rows. With VX_SHOT_DIR set, every page is also written there as a
// PNG picture (with the shipped skin) to be looked at.
#include "DialogChecks.h"

using namespace vx;
using namespace vxtest;

TEST(SpecMotoLayout, PagesKeepTheirControlsApartAndFitASmallScreen)
{
    struct Case {
        int section;
        bool edit;
        const char* shot;
        QSize least; // the client size the dialog has at least
    };
    const Case cases[] = {
        {1, false, "spec_new", {677, 592}},
        {1, true, "spec_edit", {677, 592}},
        {2, false, "moto_new", {677, 521}},
        {2, true, "moto_edit", {677, 521}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        DialogFixture f;
        TAdDialog* d = c.edit ? f.editDialog(c.section) : f.newDialog(c.section);
        ASSERT_TRUE(d);
        skinned(*d);
        if (c.edit) {
            const QString id = f.addAd(c.section);
            f.folder.sql(QString("update %1 set l_s_firms = '-1', mark = 'X1', ayear = '2010', volume = '900',"
                                 " price = '1000', id_s_typecurrency = '2', use_ = '1', id_s_presence = '3',"
                                 " maincontact = 'Иван', contact_phone = '123', contact_company = '0', note = 'заметка'"
                                 " where id = %2")
                             .arg(SectionTables[c.section], id));
            f.select(c.section, id);
            d->LoadFromRow();
        }
        CurrentSection = c.section;
        d->show();
        EXPECT_GE(d->width(), c.least.width());
        EXPECT_GE(d->height(), c.least.height());
        checkPages(d, c.shot);

        // Every photo row present: the fullest first page, still on the screen.
        ASSERT_NO_FATAL_FAILURE(fillEveryPhotoRow(f, d));
        EXPECT_LE(d->frameGeometry().width(), AdDialogWorkArea.width());
        EXPECT_LE(d->height() + AdDialogFrame.top() + AdDialogFrame.bottom(), AdDialogWorkArea.height());
        EXPECT_EQ(layoutFaults(d->pageControl()->widget(0)).join("; "), "");
        shoot(*d, QString("%1_six_rows").arg(c.shot));

        // A failed check: the marks beside the fields and on the contact page.
        if (!c.edit) {
            d->edit("edtnew_maincontact")->clear();
            d->edit("edtnew_contact_phone")->clear();
            d->edit("fPRICEIN")->setText("1,2,3");
            checkFailedPages(d, c.shot);
        }
        d->reject();
    }
}
