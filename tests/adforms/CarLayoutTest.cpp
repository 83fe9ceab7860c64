// The car dialogs' pages and the photo viewer as the user sees them: every
// shown control lies inside its page and no two shown controls cover each
// other. With VX_SHOT_DIR set, every page and the viewer are also written
// there as PNG pictures (with the shipped skin) to be looked at.
#include "CarFixture.h"
#include "DialogChecks.h"

#include "adforms/vehicles/FormViewPhoto.h"
#include "platform/Skin.h"
#include "support/Pictures.h"

#include <QDir>
#include <QScrollBar>
#include <QStyle>

using namespace vx;
using namespace cartest;

TEST(CarLayout, PagesOfBothDialogsKeepTheirControlsApart)
{
    CarFixture f;
    skinned(*FrmNewAuto);
    skinned(*FrmEditAuto);
    TFrmNewAuto* d = f.openNew();
    checkPages(d, "car_new");

    // A filled ad with three photo rows and failing fields shows its marks
    // and messages beside the controls.
    fillValid(d);
    f.chooser.files = {f.picture("a.jpg"), f.picture("b.jpg"), f.picture("c.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    d->edit("fVOLUME")->clear();
    d->edit("edtnew_contact_phone")->clear();
    d->combo("fAYEAR")->setCurrentIndex(-1);
    d->combo("fAYEAR")->setEditText("Год");
    checkFailedPages(d, "car_new");
    d->reject();

    const QString id = f.addAd(0);
    f.folder.sql("update autobase set l_s_firms = '2', l_s_marks = '7', ayear = '2010', amonth = '3', volume = '2200',"
                 " pricein = '450000', id_s_typecurrency = '2', use_ = '1', id_s_presence = '1', options = '524293',"
                 " maincontact = 'Иван', contact_phone = '123', contact_company = '0', note = 'заметка'"
                 " where id = " + id);
    f.select(id);
    EditNoticeAuto();
    FrmEditAuto->show();
    checkPages(FrmEditAuto, "car_edit");
    FrmEditAuto->reject();
}

TEST(CarLayout, JapaneseEditionFitsItsRunAndDocumentBoxes)
{
    struct EditionJP {
        EditionJP() { setProgramEdition("JP"); }
        ~EditionJP() { setProgramEdition("RU"); }
    } jp;
    CarFixture f;
    skinned(*FrmNewAuto);
    TFrmNewAuto* d = f.openNew();
    checkPages(d, "car_new_jp");
    d->reject();
}

TEST(CarLayout, ViewerShowsPhotoThumbnailsAndLabelsApart)
{
    CarFixture f;
    ASSERT_TRUE(FrmViewPhoto.get());
    skinned(*FrmViewPhoto);
    QStringList list;
    const QColor colours[] = {Qt::red, Qt::blue, Qt::darkGreen};
    for (int i = 0; i < 3; ++i) {
        list << vxtest::writeJpeg(f.source.filePath(QString("p%1.jpg").arg(i)), i == 1 ? 300 : 800, i == 1 ? 500 : 600,
            colours[i]);
    }
    FrmViewPhoto->PhotoList = list;
    FrmViewPhoto->show();
    QCoreApplication::processEvents();
    const QRect client = FrmViewPhoto->rect();
    EXPECT_EQ(client.size(), QSize(614, 482));
    // The picture, the top panel and the thumbnail column do not cover each other.
    const QRect picture(FrmViewPhoto->fPHOTO->mapTo(FrmViewPhoto, QPoint()), FrmViewPhoto->fPHOTO->size());
    const QRect thumbs(FrmViewPhoto->spSkinPanel4->mapTo(FrmViewPhoto, QPoint()), FrmViewPhoto->spSkinPanel4->size());
    EXPECT_TRUE(client.contains(picture));
    EXPECT_TRUE(client.contains(thumbs));
    EXPECT_FALSE(picture.intersects(thumbs));
    EXPECT_EQ(thumbs.width(), 96);
    for (QLabel* l : {FrmViewPhoto->fS, FrmViewPhoto->LabelName, FrmViewPhoto->fHW, FrmViewPhoto->LabelSize,
             FrmViewPhoto->Rs_Label}) {
        const QRect r(l->mapTo(FrmViewPhoto, QPoint()), l->size());
        EXPECT_FALSE(r.intersects(picture)) << l->objectName().toStdString();
        EXPECT_TRUE(client.contains(r)) << l->objectName().toStdString();
    }
    shoot(*FrmViewPhoto, "viewer_three_photos");
    FrmViewPhoto->Image_1Click(2);
    shoot(*FrmViewPhoto, "viewer_second_photo");
    FrmViewPhoto->hide();

    FrmViewPhoto->PhotoList = {list.first()};
    FrmViewPhoto->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(FrmViewPhoto->spSkinPanel4->isHidden());
    shoot(*FrmViewPhoto, "viewer_one_photo");
    FrmViewPhoto->hide();
    FrmViewPhoto->PhotoList.clear();
}

TEST(CarLayout, EveryDialogFitsASmallScreenWithItsButtons)
{
    // A 1366 x 768 screen leaves 1366 x 728 above the task bar; the window
    // manager's title bar and borders come round the dialog.
    const QSize workArea(1366, 728);
    const QMargins frame(8, 32, 8, 8);
    struct Case {
        const char* edition;
        bool edit;
    };
    const Case cases[] = {{"RU", false}, {"RU", true}, {"JP", false}, {"JP", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + (c.edit ? " edit" : " new"));
        setProgramEdition(c.edition);
        CarFixture f;
        skinned(*FrmNewAuto);
        skinned(*FrmEditAuto);
        TAdDialog* d = nullptr;
        if (c.edit) {
            const QString id = f.addAd(0);
            f.select(id);
            EditNoticeAuto();
            FrmEditAuto->show();
            d = FrmEditAuto;
        } else {
            d = f.openNew();
        }
        // Every photo row present: the fullest first page.
        ASSERT_NO_FATAL_FAILURE(fillEveryPhotoRow(f, d));

        EXPECT_LE(d->width() + frame.left() + frame.right(), workArea.width());
        EXPECT_LE(d->height() + frame.top() + frame.bottom(), workArea.height()) << "height " << d->height();
        EXPECT_LE(d->frameGeometry().width(), workArea.width());
        EXPECT_LE(d->frameGeometry().height(), workArea.height());
        const QRect inside = d->rect();
        const QRect pages = d->pageControl()->geometry();
        EXPECT_TRUE(inside.contains(pages));
        for (QPushButton* b : {d->saveButton(), d->cancelButton(), d->resetButton()}) {
            if (b->isHidden())
                continue;
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_TRUE(inside.contains(b->geometry()));
            EXPECT_FALSE(b->geometry().intersects(pages));
        }
        checkPages(d, QString("car_%1_%2_six_rows").arg(c.edit ? "edit" : "new", c.edition));
        d->reject();
    }
    setProgramEdition("RU");
}
