// A user's walk through the car section: the main window's toolbar opens the
// new-ad dialog modally, the fields are typed through the keyboard, two photos
// are picked in the real open-picture dialog, Enter stores the ad; the grid
// shows it as not yet on the site, its photos open in the viewer, and the
// edit dialog changes it. Every window runs its own modal loop, as for a user;
// a watchdog closes whatever is left open so that a fault fails the test
// instead of hanging it.
#include "CarFixture.h"

#include "adforms/common/FieldHint.h"
#include "adforms/vehicles/FormViewPhoto.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Windows.h"
#include "platform/Paths.h"
#include "sections/ColumnDescriptors.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include "mainwindow/SectionGrid.h"
#include <QTimer>

#include <functional>

using namespace vx;
using namespace cartest;

namespace {

// Runs `step` once the next modal window is up; the window is handed over.
void whenModal(std::function<void(QWidget*)> step)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step, tries = 0]() mutable {
        QWidget* w = QApplication::activeModalWidget();
        const bool up = w && w->isVisible();
        if (up || ++tries >= 200) {
            poll->stop();
            poll->deleteLater();
        }
        if (up)
            step(w);
    });
    poll->start(10);
}

// Closes every modal window still open after the time given.
struct Watchdog {
    explicit Watchdog(int ms)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            fired = true;
            while (QWidget* w = QApplication::activeModalWidget())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->reject();
                else
                    break;
        });
        timer.start(ms);
    }
    QTimer timer;
    bool fired = false;
};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(CarUserWalk, NewAdWithTwoPhotosFromTheToolbarThenViewAndEdit)
{
    CarFixture f;
    setModalRunner(nullptr); // every window in its own modal loop
    setFileChooser(nullptr); // the real open-picture dialog
    f.folder.sql("update def set value_ = '41' where name = 'counter_photo'");
    const QString front = f.picture("front.jpg", Qt::red);
    const QString back = f.picture("back.JPG", Qt::blue);
    Watchdog watchdog(30000);

    // ---- the new ad ----
    QStringList seen;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TAdDialog*>(w);
        if (!d) {
            seen << "not the ad dialog: " + w->objectName();
            return;
        }
        seen << d->objectName();
        pick(d, "CBFirms", "NISSAN");
        pick(d, "CBMarks", "X-Trail");
        pick(d, "fAYEAR", "2012");
        QTest::keyClicks(d->control("fVOLUME"), "2000");
        d->edit("fPRICEIN")->selectAll(); // as the Tab key leaves it: the reset's "0" is replaced
        QTest::keyClicks(d->control("fPRICEIN"), "350000.5");
        seen << "price " + d->edit("fPRICEIN")->text();
        click(d, "cb_use_use");
        click(d, "rb_present");
        d->pageControl()->setCurrentWidget(d->page("PrivateTS"));
        keys(d->control("edtnew_maincontact"), "Пётр");
        click(d, "chk_private");
        QTest::keyClicks(d->control("edtnew_contact_phone"), "+7 914 000");
        d->pageControl()->setCurrentIndex(0);

        // The photos, picked in the open-picture dialog.
        whenModal([&](QWidget* chooser) {
            auto* dialog = qobject_cast<QFileDialog*>(chooser);
            if (!dialog) {
                seen << "no file dialog";
                return;
            }
            seen << dialog->objectName();
            dialog->setDirectory(f.source.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText("\"front.jpg\" \"back.JPG\"");
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            buttons->button(QDialogButtonBox::Open)->click();
        });
        d->findChild<QPushButton*>(QStringLiteral("ReView_1"))->click();
        seen << "rows " + d->photoBlock()->rowTexts().join(",");

        // "Просмотр" of row 2 shows that photo; Enter there closes the viewer only.
        whenModal([&](QWidget* viewer) {
            auto* v = qobject_cast<TFrmViewPhoto*>(viewer);
            seen << (v ? "viewer " + v->LabelName->text() : "no viewer");
            QTest::keyClick(viewer, Qt::Key_Return);
        });
        d->findChild<QPushButton*>(QStringLiteral("View_2"))->click();
        seen << QString("ads after the viewer: %1").arg(f.adCount());

        // Enter in a field stores the ad; the dialog stays for the next one.
        QTest::keyClick(d->control("fVOLUME"), Qt::Key_Return);
        seen << QString("after enter: visible %1, volume '%2', photo 1 '%3'")
                    .arg(d->isVisible())
                    .arg(d->edit("fVOLUME")->text(), d->findChild<QLineEdit*>("fPHOTO_1")->text());
        d->cancelButton()->click();
    });
    f.main->AddNoticeBtn->click();

    ASSERT_FALSE(watchdog.fired) << seen.join(" | ").toStdString();
    EXPECT_EQ(seen.join(" | ").toStdString(),
        QStringList({"FrmNewAuto", "price 350000,5", "OpenPictureDialog", "rows " + front + "," + back,
                        "viewer back.JPG", "ads after the viewer: 0", "after enter: visible 1, volume '', photo 1 ''"})
            .join(" | ")
            .toStdString());
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
    ASSERT_EQ(f.adCount(), 1);
    const QString id = f.lastId();

    // The photos are copies under the next numbers, in row order.
    const QString dir = ProgramPath("photo\\auto\\");
    EXPECT_EQ(f.value(id, "photo"), "auto000000000000041.jpg;auto000000000000042.JPG");
    EXPECT_EQ(bytesOf(dir + "auto000000000000041.jpg"), bytesOf(front));
    EXPECT_EQ(bytesOf(dir + "auto000000000000042.JPG"), bytesOf(back));
    EXPECT_EQ(f.folder.scalar("select value_ from def where name = 'counter_photo'"), "43");
    EXPECT_EQ(f.value(id, "pricein"), "350000,5");
    EXPECT_EQ(f.value(id, "local_param || '/' || local_value"), "add/0");

    // The grid shows the ad, not yet on the site, with photos.
    vx::TSectionGrid* grid = f.main->SectionGrids[0];
    ASSERT_EQ(SectionRows[0].size(), 1);
    ASSERT_GE(grid->rowCount(), 1);
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << grid->text(0, c);
    EXPECT_TRUE(cells.contains("NISSAN")) << cells.join(" | ").toStdString();
    EXPECT_TRUE(cells.contains("X-Trail")) << cells.join(" | ").toStdString();
    EXPECT_TRUE(cells.contains("2012")) << cells.join(" | ").toStdString();
    EXPECT_EQ(grid->text(0, PhotoCols[0]), "") << "an ad with photos shows no \"Нет\"";
    EXPECT_EQ(f.main->spSkinStatusPanel1->text(), "Объявление не размещено на сервере");

    // ---- its photos, from a double click on the photo column ----
    QStringList viewer;
    whenModal([&](QWidget* w) {
        auto* v = qobject_cast<TFrmViewPhoto*>(w);
        if (!v) {
            viewer << "not the viewer: " + w->objectName();
            return;
        }
        // The thumbnails follow the first paint.
        if (!QTest::qWaitFor([&] { return !v->MakingThumbnails(); }, 30000))
            viewer << "thumbnails never made";
        int thumbs = 0;
        for (QLabel* img : v->Images)
            thumbs += img->pixmap().isNull() ? 0 : 1;
        viewer << v->LabelName->text() << QString::number(thumbs) << QString::number(!v->spSkinPanel4->isHidden());
        v->Image_1Click(2);
        viewer << v->LabelName->text();
        QTest::keyClick(v, Qt::Key_Escape); // Esc closes the viewer
    });
    emit grid->cellDoubleClicked(0, PhotoCols[0]);
    ASSERT_FALSE(watchdog.fired) << viewer.join(" | ").toStdString();
    EXPECT_EQ(viewer.join(" | ").toStdString(), "auto000000000000041.jpg | 2 | 1 | auto000000000000042.JPG");

    // ---- the edit: the price changes, the photos stay ----
    QStringList edit;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TAdDialog*>(w);
        if (!d) {
            edit << "not the edit dialog: " + w->objectName();
            return;
        }
        edit << d->objectName() << d->edit("fPRICEIN")->text() << d->photoBlock()->rowTexts().join(",");
        d->edit("fPRICEIN")->clear();
        QTest::keyClicks(d->control("fPRICEIN"), "340000");
        QTest::keyClick(d->control("fPRICEIN"), Qt::Key_Return); // stores and closes
    });
    f.main->EditNoticeBtn->click();
    ASSERT_FALSE(watchdog.fired) << edit.join(" | ").toStdString();
    EXPECT_EQ(edit.join(" | ").toStdString(),
        ("FrmEditAuto | 350000,5 | " + dir + "auto000000000000041.jpg," + dir + "auto000000000000042.JPG")
            .toStdString());
    EXPECT_EQ(f.adCount(), 1);
    EXPECT_EQ(f.value(id, "pricein"), "340000");
    EXPECT_EQ(f.value(id, "photo"), "auto000000000000041.jpg;auto000000000000042.JPG");
    EXPECT_EQ(f.value(id, "local_param || '/' || local_value"), "add/0") << "an ad not yet sent stays new";
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2) << "an unchanged photo list copies nothing";
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
}

TEST(CarUserWalk, ShowingTheDialogAgainStartsWithoutOldMarks)
{
    CarFixture f;
    auto count = [](QWidget* root, const QString& text) {
        int n = 0;
        for (QLabel* l : root->findChildren<QLabel*>())
            if (l->text() == text && !l->isHidden())
                ++n;
        return n;
    };
    auto messages = [](QWidget* root) {
        int n = 0;
        for (QLabel* l : root->findChildren<QLabel*>())
            if (!l->isHidden() && (l->text() == MsgRequired || l->text() == MsgNotFilled))
                ++n;
        return n;
    };
    TFrmNewAuto* d = f.openNew();
    const int signs = count(d, "*");
    ASSERT_GT(signs, 0);
    d->edit("edtnew_maincontact")->clear();
    ASSERT_FALSE(d->SaveClick());
    ASSERT_GT(count(d, "!"), 0);
    ASSERT_GT(messages(d), 0);

    d->cancelButton()->click();
    ASSERT_FALSE(d->isVisible());
    f.openNew();
    EXPECT_EQ(count(d, "*"), signs) << "one red sign per caption, not one per showing";
    EXPECT_EQ(count(d, "!"), 0);
    EXPECT_EQ(messages(d), 0);
    EXPECT_EQ(d->pageControl()->currentIndex(), 0);
}

TEST(CarUserWalk, PricePreviewGoesWithAPressOnAPageOrTheDialogAndWithTheDialog)
{
    struct Case {
        const char* what;
        std::function<void(TAdDialog*)> act;
    };
    const Case cases[] = {
        {"press on the first page", [](TAdDialog* d) { QTest::mousePress(d->page("NoticeTS"), Qt::LeftButton); }},
        {"press on the contact page", [](TAdDialog* d) { QTest::mousePress(d->page("PrivateTS"), Qt::LeftButton); }},
        {"press on the dialog", [](TAdDialog* d) { QTest::mousePress(d, Qt::LeftButton, {}, QPoint(3, 3)); }},
        {"the dialog closes", [](TAdDialog* d) { d->cancelButton()->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarFixture f;
        TFrmNewAuto* d = f.openNew();
        QLineEdit* price = d->edit("fPRICEIN");
        price->selectAll();
        QTest::keyClicks(price, "1500"); // typing shows the preview
        ASSERT_TRUE(FieldHintWindow);
        ASSERT_EQ(TAdDialog::PreviewShown(), PricePreviewText("1500", d->combo("fTypeCurr")->currentText()));
        c.act(d);
        EXPECT_TRUE(FieldHintWindow.isNull());
    }
}
