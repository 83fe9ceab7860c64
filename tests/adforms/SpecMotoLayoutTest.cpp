// The pages of the special-vehicle and motorbike dialogs keep their controls
// apart and inside the page, and every dialog fits a small screen with all
// six photo rows. With VX_SHOT_DIR set, every page is also written there as a
// PNG picture (with the shipped skin) to be looked at.
#include "DialogFixture.h"

#include "platform/Skin.h"

#include <QDir>

using namespace vx;
using namespace vxtest;

namespace {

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
QStringList layoutFaults(QWidget* page)
{
    QList<QWidget*> ws;
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->objectName().isEmpty())
            ws << w;
    QStringList faults;
    for (int i = 0; i < ws.size(); ++i) {
        const QRect a = ws[i]->geometry();
        if (!page->rect().contains(a))
            faults << ws[i]->objectName() + " outside";
        for (int j = i + 1; j < ws.size(); ++j)
            if (a.intersects(ws[j]->geometry()))
                faults << ws[i]->objectName() + " and " + ws[j]->objectName();
    }
    return faults;
}

} // namespace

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
        SkinData skin;
        if (skin.loadFromFile(QStringLiteral(VX_RESOURCES_DIR "/Skins/first/skin.ini")))
            skin.applyTo(*d);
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
        for (int i = 0; i < d->pageControl()->count(); ++i) {
            d->pageControl()->setCurrentIndex(i);
            QWidget* page = d->pageControl()->widget(i);
            QCoreApplication::processEvents();
            SCOPED_TRACE(page->objectName().toStdString());
            EXPECT_EQ(layoutFaults(page).join("; "), "");
            shoot(*d, QString("%1_%2").arg(c.shot, page->objectName()));
        }
        d->pageControl()->setCurrentIndex(0);

        // Every photo row present: the fullest first page, still on the screen.
        QStringList six;
        for (int i = 0; i < MaxPhotoRows; ++i)
            six << f.picture(QString("p%1.jpg").arg(i));
        f.chooser.files = six;
        d->findChild<QPushButton*>("ReView_1")->click();
        ASSERT_EQ(d->photoBlock()->FCount(), MaxPhotoRows);
        QCoreApplication::processEvents();
        EXPECT_LE(d->frameGeometry().width(), AdDialogWorkArea.width());
        EXPECT_LE(d->height() + AdDialogFrame.top() + AdDialogFrame.bottom(), AdDialogWorkArea.height());
        EXPECT_EQ(layoutFaults(d->pageControl()->widget(0)).join("; "), "");
        shoot(*d, QString("%1_six_rows").arg(c.shot));

        // A failed check: the marks beside the fields and on the contact page.
        if (!c.edit) {
            d->edit("edtnew_maincontact")->clear();
            d->edit("edtnew_contact_phone")->clear();
            d->edit("fPRICEIN")->setText("1,2,3");
            EXPECT_FALSE(d->SaveClick());
            d->pageControl()->setCurrentIndex(0);
            shoot(*d, QString("%1_failed_notice").arg(c.shot));
            d->pageControl()->setCurrentIndex(2);
            shoot(*d, QString("%1_failed_contacts").arg(c.shot));
        }
        d->reject();
    }
}
