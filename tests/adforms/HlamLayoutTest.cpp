// The car-for-parts dialogs' pages as the user sees them: every shown control
// lies inside its page and no two shown controls cover each other. With
// VX_SHOT_DIR set, every page (and a failed check) is also written there as
// a PNG picture with the shipped skin.
#include "DialogChecks.h"
#include "HlamFixture.h"

using namespace vx;
using namespace hlamtest;

TEST(HlamLayout, PagesOfBothDialogsKeepTheirControlsApart)
{
    HlamFixture f;
    skinned(*FrmNewHlam);
    skinned(*FrmEditHlam);
    TFrmNewHlam* d = f.openNew();
    EXPECT_GE(d->width(), 677);
    EXPECT_GE(d->height(), 675);
    checkPages(d, "hlam_new");

    // A failed check: the marks and messages beside the fields and on the tabs.
    f.chooser.files = {f.picture("a.jpg"), f.picture("b.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    click(d, "chkHalf");
    checkFailedPages(d, "hlam_new");
    d->reject();

    const QString id = f.addAd(5);
    f.folder.sql("update hlambase set l_s_firms = '2', l_s_marks = '7', ayear = '2010', volume = '2200', half = '1',"
                 " id_s_pos_FR = '2', whole = '1', id_s_name_engine = '1', id_s_name_helm = '1', transtype = '1',"
                 " id_s_driving_gear = '1', id_s_color = '1', pricein = '450000', id_s_typecurrency = '2',"
                 " id_s_presence = '1', maincontact = 'Иван', contact_phone = '123', contact_company = '0',"
                 " note = 'заметка' where id = " + id);
    f.select(id);
    EditNoticeHlam();
    FrmEditHlam->show();
    EXPECT_GE(FrmEditHlam->height(), 670);
    checkPages(FrmEditHlam, "hlam_edit");
    FrmEditHlam->reject();
}
