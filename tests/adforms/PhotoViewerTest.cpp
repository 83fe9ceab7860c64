// The photo viewer and its real-size window.
#include "adforms/vehicles/FormRealSizeViewPhoto.h"
#include "adforms/vehicles/FormViewPhoto.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/Windows.h"
#include "platform/Jpeg.h"
#include "platform/Thumbnails.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A test fixture that builds the viewer and its real-size window as the globals the program itself
// uses, and replaces the modal runner with one that only notes which window was asked for. A test
// writes pictures into the fixture's own temporary folder, hands their paths to show(), then
// clicks and reads back labels, markers and images. Because both windows are globals, one fixture
// may live at a time: a second would overwrite the pointers, and both destructors would then
// delete the same windows.
struct Viewer {
    Viewer()
    {
        vx::FrmViewPhoto = new vx::TFrmViewPhoto;
        vx::RSForm = new vx::TRSForm;
        // Returning 1 at once keeps a test from blocking in a modal loop; the window asked for is
        // not shown, so tests that need it visible call show() themselves.
        vx::setModalRunner([this](QWidget* w) {
            shown << w->objectName();
            return 1;
        });
    }
    ~Viewer()
    {
        // The runner holds this fixture's address, so it must not stay installed once the fixture
        // is gone.
        vx::setModalRunner(nullptr);
        delete vx::RSForm;
        delete vx::FrmViewPhoto;
    }
    vx::TFrmViewPhoto& v() { return *vx::FrmViewPhoto; }

    QString jpeg(const QString& name, int w, int h, QColor colour = Qt::green)
    {
        return vxtest::writeJpeg(dir.filePath(name), w, h, colour);
    }
    // A file that exists and opens but cannot be decoded, which is a different failure from a path
    // that is missing.
    QString junk(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // QFile closes and flushes in its destructor, so the whole content is on disk when the
        // caller gets the path.
        f.write("not a picture");
        return path;
    }
    // Shows the list as the opener does (a window already open takes the
    // new list at once) and waits for its thumbnails.
    void show(const QStringList& list)
    {
        v().PhotoList = list;
        // Calling show() on a visible widget does nothing in Qt, so a new list for an open window
        // has to go through FormShow directly.
        if (v().isVisible())
            v().FormShow();
        else
            v().show();
        // The wait keeps processing events while it polls. A timeout is recorded as a failure, but
        // the test goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !v().MakingThumbnails(); }, 30000));
    }
    // Gives the index of the marker on display, or -1 when there is none. With several on display
    // it records a failure and returns the last.
    int visibleMarker()
    {
        int found = -1;
        // isHidden() reads the marker's own state; isVisible() would also be false whenever a
        // parent is hidden.
        for (int i = 0; i < v().Focus.size(); ++i)
            if (!v().Focus[i]->isHidden()) {
                EXPECT_EQ(found, -1) << "one marker only";
                found = i;
            }
        return found;
    }

    // Members are destroyed after the destructor's body, so the picture files outlast the windows
    // that read them.
    QTemporaryDir dir;
    QStringList shown;
};

} // namespace

TEST(ConvertSize, ByteCountsWithUnits)
{
    struct Case {
        double bytes;
        const char* text;
    };
    // The unit changes at each factor of 1024 and stops at the last one, so 3072 is not carried
    // further. The unit is chosen before rounding: 1048575 / 1024 is 1023.999, which prints as
    // 1024 of the smaller unit and not as 1 of the next. 1234567 / 1048576 is 1.17738 and prints
    // as 1,177, with a decimal comma; trailing zeros are dropped, as in 1,5.
    const Case cases[] = {
        {0, "0 байт"},
        {512, "512 байт"},
        {1023, "1023 байт"},
        {1024, "1 Кбайт"},
        {1536, "1,5 Кбайт"},
        {153600, "150 Кбайт"},
        {1048575, "1024 Кбайт"},
        {1048576, "1 Мбайт"},
        {1073741824.0, "1 Гбайт"},
        {1099511627776.0, "1 Тбайт"},
        {1099511627776.0 * 1024 * 3, "3072 Тбайт"},
        {1234567, "1,177 Мбайт"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(vx::ConvertSize(c.bytes), QString::fromUtf8(c.text));
    }
}

TEST(PhotoViewer, ShowsTheFirstPhotoWithNameAndSize)
{
    Viewer t;
    const QString a = t.jpeg("first.jpg", 800, 600);
    // The two photos differ in size, so a label or image taken from the wrong one would show.
    const QString b = t.jpeg("second.jpg", 40, 30);
    t.show({a, b});
    EXPECT_EQ(t.v().CurrentPhoto, 0);
    EXPECT_EQ(t.v().fPHOTO->naturalSize(), QSize(800, 600));
    EXPECT_EQ(t.v().LabelName->text(), "first.jpg");
    EXPECT_EQ(t.v().LabelSize->text(), vx::ConvertSize(QFileInfo(a).size()) + " (800x600)");
    EXPECT_FALSE(t.v().spSkinPanel4->isHidden());
    EXPECT_EQ(t.visibleMarker(), 0);
    EXPECT_FALSE(t.v().Images[0]->pixmap().isNull());
    EXPECT_FALSE(t.v().Images[1]->pixmap().isNull());
    // Places past the end of the list stay without a picture.
    EXPECT_TRUE(t.v().Images[2]->pixmap().isNull());
}

TEST(PhotoViewer, ClearsEverythingBeforeANewList)
{
    Viewer t;
    t.show({t.jpeg("old1.jpg", 64, 48), t.jpeg("old2.jpg", 64, 48), t.jpeg("old3.jpg", 64, 48)});
    // Clicks count from 1 while CurrentPhoto counts from 0, so this shows list index 2.
    t.v().Image_1Click(3);
    ASSERT_EQ(t.v().LabelName->text(), "old3.jpg");

    struct Case {
        const char* name;
        QStringList list;
    };
    const Case cases[] = {
        {"a list whose photo does not load", {t.junk("broken.jpg")}},
        {"a photo that is gone", {t.dir.filePath("gone.jpg")}},
        {"an empty list", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a filled viewer; without this, the second and third would find it
        // already cleared by the one before.
        t.show({t.jpeg("old1.jpg", 64, 48), t.jpeg("old2.jpg", 64, 48)});
        ASSERT_FALSE(t.v().fPHOTO->image().isNull());
        t.show(c.list);
        EXPECT_TRUE(t.v().fPHOTO->image().isNull());
        EXPECT_EQ(t.v().LabelName->text(), "");
        EXPECT_EQ(t.v().LabelSize->text(), "");
        // The index returns to 0 even when the list is empty, so 0 does not prove that a photo
        // exists.
        EXPECT_EQ(t.v().CurrentPhoto, 0);
        for (QLabel* img : t.v().Images)
            EXPECT_TRUE(img->pixmap().isNull());
        EXPECT_TRUE(t.v().spSkinPanel4->isHidden()) << "one photo or none: no thumbnail column";
    }
}

TEST(PhotoViewer, ThumbnailClicksSwitchPhotos)
{
    Viewer t;
    QStringList list;
    // Widths run from 41 to 47, so the width alone tells which photo is on display.
    for (int i = 1; i <= 7; ++i)
        list << t.jpeg(QString("p%1.jpg").arg(i), 40 + i, 30);
    // Overwrites the good p4.jpg under the same path, leaving a broken photo in the middle of the
    // list.
    list[3] = t.junk("p4.jpg");
    t.show(list);

    // seven photos: thumbnails for the first six, none for the broken one
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t.v().Images[i]->pixmap().isNull(), i == 3) << i;

    struct Step {
        int click;
        int current;
        const char* name;
        int pictureWidth; // 0: no picture
    };
    // Click n selects index n - 1, so 2 gives index 1 and width 40 + 2 = 42. A click with no place
    // behind it changes nothing, while a click on a photo that fails to load still moves the
    // selection and blanks the picture and labels.
    const Step steps[] = {
        {2, 1, "p2.jpg", 42},
        {2, 1, "p2.jpg", 42}, // the photo already shown
        {6, 5, "p6.jpg", 46},
        {7, 5, "p6.jpg", 46}, // no seventh place
        {4, 3, "", 0},        // a photo that does not load: nothing of p6 stays
        {1, 0, "p1.jpg", 41},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        t.v().Image_1Click(s.click);
        EXPECT_EQ(t.v().CurrentPhoto, s.current);
        EXPECT_EQ(t.v().LabelName->text(), s.name);
        EXPECT_EQ(t.v().LabelSize->text().isEmpty(), s.pictureWidth == 0);
        EXPECT_EQ(t.v().fPHOTO->image().width(), s.pictureWidth);
        // The marker follows the selection, not the success of loading: after click 4 it stands at
        // index 3 although no picture is shown.
        EXPECT_EQ(t.visibleMarker(), s.current);
    }

    t.show({list[0], list[1]});
    // The fifth place exists, but the list now holds two photos, so the click must be checked
    // against the list as well.
    t.v().Image_1Click(5); // a place without a photo
    EXPECT_EQ(t.v().CurrentPhoto, 0);
}

TEST(PhotoViewer, APhotoThatCannotBeShownLeavesNoOtherPhotosLabels)
{
    struct Case {
        const char* name;
        // A function and not a path, because the file has to be made in the folder of the fixture
        // that each case creates for itself.
        std::function<QString(Viewer&)> second; // made before the show
        std::function<void(const QString&)> afterShow;
    };
    const Case cases[] = {
        {"not a JPEG", [](Viewer& t) { return t.junk("second.jpg"); }, [](const QString&) {}},
        {"deleted while the viewer is open", [](Viewer& t) { return t.jpeg("second.jpg", 30, 20); },
            [](const QString& p) { QFile::remove(p); }},
        {"its folder deleted while the viewer is open",
            [](Viewer& t) {
                // Opening a file for writing does not create its folder, so the folder has to come
                // first.
                QDir(t.dir.path()).mkdir("sub");
                return t.jpeg("sub/second.jpg", 30, 20);
            },
            [](const QString& p) { QDir(QFileInfo(p).absolutePath()).removeRecursively(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer t;
        const QString first = t.jpeg("first.jpg", 64, 48);
        const QString second = c.second(t);
        t.show({first, second});
        // Runs after the first photo and the thumbnails are done, so the second file was readable
        // then and is gone by the click. The checks below therefore require the click to read the
        // file afresh and not rely on the earlier load.
        c.afterShow(second);
        ASSERT_EQ(t.v().LabelName->text(), "first.jpg");

        t.v().Image_1Click(2);
        EXPECT_EQ(t.v().CurrentPhoto, 1);
        EXPECT_EQ(t.visibleMarker(), 1);
        EXPECT_TRUE(t.v().fPHOTO->image().isNull());
        EXPECT_EQ(t.v().LabelName->text(), "");
        EXPECT_EQ(t.v().LabelSize->text(), "");

        // A failed load must not stick: the next good photo brings back both the picture and its
        // labels.
        t.v().Image_1Click(1); // back to a photo that loads
        EXPECT_EQ(t.v().LabelName->text(), "first.jpg");
        EXPECT_EQ(t.v().fPHOTO->image().size(), QSize(64, 48));
    }
}

TEST(PhotoViewer, FitRule)
{
    struct Case {
        const char* name;
        QSize photo;
        QSize area;
        QRect drawn;
    };
    // A photo that fits is centred unscaled: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125. A
    // larger one shrinks by the tighter side, keeping its proportions: 800x200 halves to 400x100,
    // which leaves (300 - 100) / 2 = 100 above it.
    const Case cases[] = {
        {"smaller both ways: natural size, centred", {100, 50}, {400, 300}, {150, 125, 100, 50}},
        {"wider: scaled down", {800, 200}, {400, 300}, {0, 100, 400, 100}},
        {"taller: scaled down", {100, 600}, {400, 300}, {175, 0, 50, 300}},
        {"as high as the area: fitted", {200, 300}, {400, 300}, {100, 0, 200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The widget has no parent and is never shown; the rectangle follows from its size and the
        // image alone.
        vx::TPhotoImage img;
        img.resize(c.area);
        QImage photo(c.photo, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        img.setImage(photo);
        EXPECT_EQ(img.pictureRect(), c.drawn);
    }
}

TEST(PhotoViewer, RealSizeOnlyForAPhotoThatLoads)
{
    Viewer t;
    const QString big = t.jpeg("big.jpg", 1200, 900);
    t.show({big, t.junk("bad.jpg")});
    t.v().Rs_LabelClick();
    EXPECT_EQ(t.shown, QStringList{"RSForm"});
    // The index is set without a click, so the picture area still holds big.jpg. The click must
    // check the photo the index names, not the one last drawn; the list of opened windows stays at
    // one entry.
    t.v().CurrentPhoto = 1;
    t.v().Rs_LabelClick();
    EXPECT_EQ(t.shown, QStringList{"RSForm"});
}

TEST(RealSizeWindow, ScrollsALargePhotoAndStopsAtItsEdges)
{
    Viewer t;
    t.show({t.jpeg("big.jpg", 1200, 900)});
    vx::TRSForm& rs = *vx::RSForm;
    // The window takes its photo from the viewer, which is why the viewer was given its list
    // first.
    rs.show();
    // Lets pending layout and resize events run, so that the scroll ranges read below are final.
    QCoreApplication::processEvents();
    EXPECT_EQ(rs.windowTitle(), "Просмотр иображения big.jpg [1200x900] - реальный размер");
    EXPECT_EQ(rs.RealSizeBitmap.size(), QSize(1200, 900));
    EXPECT_EQ(rs.OffsetX, 0);
    EXPECT_EQ(rs.OffsetY, 0);
    // With a range of zero, every offset would be held at 0 and the checks below would have
    // nothing to test.
    ASSERT_GT(rs.ScrollBarHor->maximum(), 0);

    rs.DrawVisiblePart(300, 200);
    EXPECT_EQ(rs.OffsetX, 300);
    EXPECT_EQ(rs.OffsetY, 200);
    rs.DrawVisiblePart(5000, -40); // beyond the photo: held at its edges
    EXPECT_EQ(rs.OffsetX, rs.ScrollBarHor->maximum());
    EXPECT_EQ(rs.OffsetY, 0);
    // The range is the photo's width less the visible width, so a limit of 800 means at least 400
    // pixels are in view.
    EXPECT_LE(rs.ScrollBarHor->maximum(), 1200 - 400);

    rs.hide();
    // Hiding releases the full-size bitmap, and the next show has to load it again.
    EXPECT_TRUE(rs.RealSizeBitmap.isNull());
    rs.show(); // every show starts at the top left corner
    QCoreApplication::processEvents();
    // The offset was at its maximum before hiding, so 0 here shows a real reset.
    EXPECT_EQ(rs.OffsetX, 0);
    rs.hide();
}

TEST(RealSizeWindow, ASmallPhotoNeedsNoScrolling)
{
    Viewer t;
    t.show({t.jpeg("small.jpg", 120, 80)});
    vx::TRSForm& rs = *vx::RSForm;
    rs.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(rs.ScrollBarHor->maximum(), 0);
    EXPECT_EQ(rs.ScrollBarVert->maximum(), 0);
    // Both ranges are 0, so a request for 30 is held at 0.
    rs.DrawVisiblePart(30, 30);
    EXPECT_EQ(rs.OffsetX, 0);
    EXPECT_EQ(rs.OffsetY, 0);
    rs.hide();
}

TEST(ShowPhotoFile, OneFileInTheViewer)
{
    Viewer t;
    QStringList seen;
    // Replaces the fixture's runner to copy the list while the window is being asked for; by the
    // time ShowPhotoFile returns, the list has been emptied again.
    vx::setModalRunner([&](QWidget* w) {
        seen = vx::FrmViewPhoto->PhotoList;
        t.shown << w->objectName();
        return 1;
    });
    const QString a = t.jpeg("one.jpg", 50, 40);
    vx::ShowPhotoFile(a);
    EXPECT_EQ(seen, QStringList{a});
    EXPECT_TRUE(vx::FrmViewPhoto->PhotoList.isEmpty());

    t.shown.clear();
    // Neither an empty path nor one in a folder that does not exist may open the viewer.
    vx::ShowPhotoFile("");
    vx::ShowPhotoFile(t.dir.filePath("no/such/folder/x.jpg"));
    EXPECT_TRUE(t.shown.isEmpty());
}

TEST(PhotoViewer, EnterAndEscCloseItOtherKeysDoNot)
{
    struct Case {
        Qt::Key key;
        bool closes;
    };
    const Case cases[] = {
        {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, true}, {Qt::Key_Space, false},
        {Qt::Key_Right, false}, {Qt::Key_A, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Viewer t;
        t.v().PhotoList = {t.jpeg("a.jpg", 64, 48)};
        t.v().show();
        // The name is set during show() itself, so no wait for thumbnails is needed before the key
        // is sent.
        ASSERT_EQ(t.v().LabelName->text(), "a.jpg");
        QTest::keyClick(&t.v(), c.key);
        EXPECT_EQ(t.v().isVisible(), !c.closes);
        if (c.closes) {
            // Escape ends with Accepted too, unlike a plain QDialog, where it rejects.
            EXPECT_EQ(t.v().result(), QDialog::Accepted);
            EXPECT_EQ(t.v().LabelName->text(), "") << "nothing of this photo waits for the next show";
        }
        t.v().hide();
    }
}

namespace {

// A mouse event on the real-size picture at a screen position.
void mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButtons held)
{
    // In Qt a move event names no button as its cause; the buttons held down travel separately in
    // the event.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The local position is worked out anew for each event, because the picture itself shifts
    // under a fixed screen point as it scrolls.
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(RealSizeWindow, DraggingFollowsTheMouseAndStopsAtTheEdges)
{
    Viewer t;
    t.show({t.jpeg("big.jpg", 1200, 900)});
    vx::TRSForm& rs = *vx::RSForm;
    rs.show();
    QCoreApplication::processEvents();
    QWidget* img = rs.RealSizeImage;
    const int maxX = rs.ScrollBarHor->maximum();
    const int maxY = rs.ScrollBarVert->maximum();
    // Leaves room for the 40 and 20 pixel drag and for the small steps back from the far edge.
    ASSERT_GT(maxX, 100);
    ASSERT_GT(maxY, 100);

    struct Step {
        QEvent::Type type;
        QPoint at;
        QPoint corner; // the photo pixel at the top left corner afterwards
        const char* what;
    };
    // The corner moves against the mouse: from 300,300 to 260,280 gives 40,20. Each move counts
    // from the previous mouse position, not from the press. Going from -3000 to -2990 thus takes
    // 10 off the maximum at once; counted from the press, the drag would still be 3290 pixels and
    // the photo would stay stuck at its edge.
    const Step steps[] = {
        {QEvent::MouseButtonPress, {300, 300}, {0, 0}, "press: nothing moves"},
        {QEvent::MouseMove, {260, 280}, {40, 20}, "mouse left and up: the photo follows"},
        {QEvent::MouseMove, {-3000, -3000}, {maxX, maxY}, "far past the corner: held at the edges"},
        {QEvent::MouseMove, {-2990, -2995}, {maxX - 10, maxY - 5}, "back a little: moves at once"},
        {QEvent::MouseMove, {5000, 5000}, {0, 0}, "far the other way: held at the start"},
        {QEvent::MouseButtonRelease, {5000, 5000}, {0, 0}, "release"},
        {QEvent::MouseMove, {4000, 4000}, {0, 0}, "moving without the button does nothing"},
    };
    // Mirrors what Qt reports: the button counts as held during its own press event but no longer
    // during its release.
    Qt::MouseButtons held = Qt::NoButton;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.type == QEvent::MouseButtonPress)
            held = Qt::LeftButton;
        if (s.type == QEvent::MouseButtonRelease)
            held = Qt::NoButton;
        mouse(img, s.type, s.at, held);
        EXPECT_EQ(QPoint(rs.OffsetX, rs.OffsetY), s.corner);
        // The offsets and the scroll bars describe the same corner and must agree after every
        // event, including the ones that were held at an edge.
        EXPECT_EQ(QPoint(rs.ScrollBarHor->value(), rs.ScrollBarVert->value()), s.corner);
        EXPECT_EQ(img->cursor().shape(), held ? Qt::SizeAllCursor : Qt::ArrowCursor);
    }
    rs.hide();
}

TEST(RealSizeWindow, ResizingKeepsTheCornerOrPullsItBack)
{
    Viewer t;
    t.show({t.jpeg("big.jpg", 1200, 900)});
    vx::TRSForm& rs = *vx::RSForm;
    rs.show();
    QCoreApplication::processEvents();
    rs.DrawVisiblePart(300, 200);
    ASSERT_EQ(rs.OffsetX, 300);

    // At most 700x600 is in view, so the ranges are at least 500 and 300, and the corner 300,200
    // is still allowed.
    rs.resize(700, 600); // still smaller than the photo: the corner stays
    QCoreApplication::processEvents();
    EXPECT_EQ(rs.OffsetX, 300);
    EXPECT_EQ(rs.OffsetY, 200);

    // The ranges shrink towards 1200 - 1000 = 200 and 900 - 800 = 100, below the corner 300,200.
    rs.resize(1000, 800); // would show beyond the photo's edge: pulled back
    QCoreApplication::processEvents();
    EXPECT_EQ(rs.OffsetX, rs.ScrollBarHor->maximum());
    EXPECT_EQ(rs.OffsetY, rs.ScrollBarVert->maximum());
    EXPECT_LT(rs.OffsetX, 300);
    EXPECT_LT(rs.OffsetY, 200);
    // The viewport leaves out the frame and any scroll bars, so offset plus viewport size lands
    // exactly on the photo's edge.
    const QSize seen = static_cast<QScrollArea*>(rs.spSkinPanel1)->viewport()->size();
    EXPECT_EQ(rs.OffsetX + seen.width(), 1200) << "the photo's right edge at the window's";
    EXPECT_EQ(rs.OffsetY + seen.height(), 900);
    rs.hide();
}

TEST(RealSizeWindow, ASmallPhotoIsCentred)
{
    Viewer t;
    t.show({t.jpeg("small.jpg", 120, 80)});
    vx::TRSForm& rs = *vx::RSForm;
    rs.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(rs.size(), QSize(500, 500));
    const QRect area = static_cast<QScrollArea*>(rs.spSkinPanel1)->viewport()->rect();
    // The geometry is in the parent's coordinates, so comparing it with the viewport's rectangle
    // holds only while the picture sits directly in the viewport.
    const QRect photo = rs.RealSizeImage->geometry();
    EXPECT_EQ(photo.size(), QSize(120, 80));
    // Integer centres round, so one pixel of difference is allowed.
    EXPECT_NEAR(photo.center().x(), area.center().x(), 1);
    EXPECT_NEAR(photo.center().y(), area.center().y(), 1);
    EXPECT_TRUE(rs.ScrollBarHor->isHidden() || !rs.ScrollBarHor->isVisible());
    rs.hide();
}

namespace {

// A photo-like picture (not one colour: libjpeg has real work to do).
QString writePhoto(const QString& path, int w, int h, int seed)
{
    QImage photo(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Format_RGB32 stores four bytes per pixel, which makes a scan line readable as an array
        // of QRgb.
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        // The mask wraps each channel into 0..255: x = 100 with seed 2 gives 300 + 80 = 380,
        // stored as 124. The seed shifts the colours so that the photos differ from one another.
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 3 + seed * 40) & 255, (y * 5 + x) & 255, ((x ^ y) + seed) & 255);
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(vx::jpeg::encode(photo, 85));
    return path;
}

// What the viewer looked like when it was first painted.
struct FirstPaint : QObject {
    bool seen = false;
    // Stays -1 until a paint has been seen, which sets "not recorded" apart from "no thumbnails
    // yet".
    int thumbnails = -1;
    bool busy = false;
    bool photo = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter runs before the widget handles the event, so this records the state the first
        // paint is about to draw. Later paints are ignored.
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // The cast is right only because the filter is installed on the viewer itself and on
            // nothing else.
            auto* v = static_cast<vx::TFrmViewPhoto*>(watched);
            thumbnails = 0;
            for (QLabel* img : v->Images)
                thumbnails += !img->pixmap().isNull();
            // overrideCursor() is null when no override is set, so it is tested before its shape
            // is read.
            busy = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            photo = !v->fPHOTO->image().isNull();
        }
        // Returning false lets the paint go on to the window.
        return false;
    }
};

} // namespace

TEST(PhotoViewer, PaintedWithTheBusyCursorFirstThenTheThumbnails)
{
    Viewer t;
    QStringList list;
    for (int i = 0; i < 6; ++i)
        list << writePhoto(t.dir.filePath(QString("large%1.jpg").arg(i)), 1600 + 16 * i, 1200, i);
    FirstPaint first;
    // Installed before show(), or the first paint could be missed.
    t.v().installEventFilter(&first);
    // The counter covers the whole process, so the test compares differences and not totals.
    const int decodedBefore = vx::thumbs::decodeCount();

    t.v().PhotoList = list;
    t.v().show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.seen; }, 30000));
    EXPECT_TRUE(first.photo) << "the photo is shown in the first paint";
    EXPECT_EQ(first.thumbnails, 0) << "no thumbnail is made before the window is painted";
    EXPECT_TRUE(first.busy);
    // The large photo is read at the scale of the picture area, not whole.
    const vx::TPhotoImage& shown = *t.v().fPHOTO;
    // The natural size, like the label, comes from the file's full dimensions even though fewer
    // pixels were decoded.
    EXPECT_EQ(shown.naturalSize(), QSize(1600, 1200));
    EXPECT_EQ(t.v().LabelSize->text(), vx::ConvertSize(QFileInfo(list[0]).size()) + " (1600x1200)");
    // The decoded image must cover the rectangle it is drawn into, so it is never enlarged, yet be
    // no more than half the file's width: 1600 / 2 = 800.
    EXPECT_GE(shown.image().width(), shown.pictureRect().width());
    EXPECT_GE(shown.image().height(), shown.pictureRect().height());
    EXPECT_LE(shown.image().width(), 800);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.v().MakingThumbnails(); }, 30000));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The widest photo, 1680x1200, is 57 rows high when scaled to 80 wide, leaving 3 of the 60
        // rows. Centred, that is at most 2 rows above it, so row 2 already belongs to the photo.
        const QPixmap pm = t.v().Images[i]->pixmap();
        ASSERT_EQ(pm.size(), QSize(80, 60));
        // 4:3 fills the box: the photo's own colours, no black band
        EXPECT_NE(pm.toImage().pixel(40, 2), qRgb(0, 0, 0));
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back";
    // Saves a picture of the window only when the variable is set; nothing is checked against it.
    if (!qEnvironmentVariable("VX_SHOT_DIR").isEmpty()) {
        QDir().mkpath(qEnvironmentVariable("VX_SHOT_DIR"));
        t.v().grab().save(QDir(qEnvironmentVariable("VX_SHOT_DIR")).filePath("photo_viewer.png"));
    }
    // Each photo read once: the one shown large gives its thumbnail too.
    EXPECT_EQ(vx::thumbs::decodeCount() - decodedBefore, 6);

    // Shown again: the large photo is read, the thumbnails are kept.
    t.v().hide();
    const int decodedAgain = vx::thumbs::decodeCount();
    t.show(list);
    // One decode for the large photo, and none for the six thumbnails.
    EXPECT_EQ(vx::thumbs::decodeCount() - decodedAgain, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(t.v().Images[i]->pixmap().isNull()) << i;
    t.v().removeEventFilter(&first);
}

TEST(PhotoViewer, ClosingWhileThumbnailsAreMadeLeavesNothingBehind)
{
    Viewer t;
    QStringList list;
    for (int i = 0; i < 6; ++i)
        list << writePhoto(t.dir.filePath(QString("c%1.jpg").arg(i)), 2000, 1500 + 8 * i, i);
    t.v().PhotoList = list;
    t.v().show();
    // Waits until a decode has really started, so that Escape arrives in the middle of the work
    // and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.v().MakingThumbnails() && t.v().findChild<vx::thumbs::Loader*>()->inFlight() > 0; }, 30000));
    QTest::keyClick(&t.v(), Qt::Key_Escape);
    EXPECT_FALSE(t.v().isVisible());
    EXPECT_FALSE(t.v().MakingThumbnails());
    // The override cursor belongs to the whole application, so one left behind would outlive the
    // closed viewer.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The work under way ends without touching the closed window.
    auto* loader = t.v().findChild<vx::thumbs::Loader*>();
    // Closing does not cut short a decode under way; the loader is watched until it drains, and
    // its late results must not land in the labels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->inFlight() == 0; }, 30000));
    for (QLabel* img : t.v().Images)
        EXPECT_TRUE(img->pixmap().isNull());

    // And a viewer destroyed while thumbnails are made.
    t.v().PhotoList = list.mid(0, 3) + QStringList{writePhoto(t.dir.filePath("d.jpg"), 2400, 1800, 9)};
    t.v().show();
    // d.jpg has not been read before, so there is work to do even if the three earlier photos need
    // none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.v().findChild<vx::thumbs::Loader*>()->inFlight() > 0; }, 30000));
    delete vx::FrmViewPhoto;
    vx::FrmViewPhoto = new vx::TFrmViewPhoto; // for the fixture to delete
    // Delivers whatever was still queued when the viewer was destroyed, so a late result aimed at
    // it would surface here.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
