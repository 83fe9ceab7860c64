// The car-for-parts dialogs' pages as the user sees them: every shown control
// lies inside its page and no two shown controls cover each other. With
// VX_SHOT_DIR set, every page (and a failed check) is also written there as
// a PNG picture with the shipped skin.
#include "HlamFixture.h"

#include "platform/Skin.h"

#include <QDir>

using namespace vx;
using namespace hlamtest;

namespace {

void skinned(QWidget& w)
{
    SkinData skin;
    if (skin.loadFromFile(QStringLiteral(VX_RESOURCES_DIR "/Skins/first/skin.ini")))
        skin.applyTo(w);
}

void shoot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VX_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(name + ".png"))) << name.toStdString();
}

// "a and b" for every pair of shown controls of the page that overlap, and
// "a outside" for a control that leaves the page.
QString layoutFaults(QWidget* page)
{
    QList<QWidget*> ws;
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->objectName().isEmpty())
            ws << w;
    QStringList faults;
    for (int i = 0; i < ws.size(); ++i) {
        if (!page->rect().contains(ws[i]->geometry()))
            faults << ws[i]->objectName() + " outside";
        for (int j = i + 1; j < ws.size(); ++j)
            if (ws[i]->geometry().intersects(ws[j]->geometry()))
                faults << ws[i]->objectName() + " and " + ws[j]->objectName();
    }
    return faults.join("; ");
}

void checkPages(TAdDialog* d, const QString& prefix)
{
    for (QPushButton* b : {d->saveButton(), d->cancelButton(), d->resetButton()})
        if (!b->isHidden())
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    EXPECT_TRUE(d->rect().contains(d->pageControl()->geometry()));
    for (int i = 0; i < d->pageControl()->count(); ++i) {
        d->pageControl()->setCurrentIndex(i);
        QWidget* page = d->pageControl()->widget(i);
        QCoreApplication::processEvents();
        SCOPED_TRACE(page->objectName().toStdString());
        EXPECT_EQ(layoutFaults(page), "");
        shoot(*d, prefix + "_" + page->objectName());
    }
    d->pageControl()->setCurrentIndex(0);
}

} // namespace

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
    EXPECT_FALSE(d->SaveClick());
    shoot(*d, "hlam_new_NoticeTS_failed");
    d->pageControl()->setCurrentIndex(2);
    shoot(*d, "hlam_new_PrivateTS_failed");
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
