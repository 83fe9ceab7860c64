// The open-picture dialog: pictures shown as thumbnails, and chosen files
// passed to the caller's test before the dialog closes.
#include "platform/Jpeg.h"
#include "platform/ThumbnailDialog.h"
#include "platform/Thumbnails.h"
#include "support/EnvValue.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Joins the name to the temporary folder's path and hands back what vxtest::writeJpeg returns,
// which the tests use as the file's path. The name may hold a subfolder, as "camera/p.jpg" does;
// that test creates the subfolder first.
QString writeJpeg(const QTemporaryDir& dir, const QString& name, int w, int h, QColor colour)
{
    return vxtest::writeJpeg(dir.filePath(name), w, h, colour);
}

// JPEG is lossy, so a pure red of 255, 0, 0 may come back slightly off. The limits leave room for
// that and still keep red and blue apart: no colour can pass both tests.
bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool bluish(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

// The dialog on a folder, shown, with what its list looks like.
struct Dialog {
    // The signal is connected before show() and before the caller runs the event loop, so entries
    // reported from then on are recorded. The lambda holds this, so a Dialog must stay where it
    // was built and not be copied.
    explicit Dialog(const QString& folder) : dialog(new vx::ThumbnailDialog(nullptr, folder, {}))
    {
        list = dialog->findChild<QListView*>("listView");
        EXPECT_TRUE(list);
        model = dialog->listModel();
        // At the moment the entries come into the list: what would be drawn.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
            [this](const QModelIndex& parent, int first, int last) {
                // rowsInserted gives an inclusive range, hence <= last; one signal may carry
                // several entries.
                for (int r = first; r <= last; ++r) {
                    const QModelIndex at = model->index(r, 0, parent);
                    // The comparison is case-sensitive: a file named "small.JPG" would be skipped
                    // here and never reach arrived, so a test that waits on arrived needs names in
                    // lower case.
                    if (!at.data().toString().endsWith(".jpg"))
                        continue; // the folders above
                    // Asked inside the signal handler, this is the icon at the moment of arrival,
                    // before later events can deliver a picture. Pixel 48, 48 is the middle of the
                    // 96 x 96 icon, and the null check must come before pixel().
                    const QImage drawn = iconAt(at);
                    if (!drawn.isNull() && reddish(drawn.pixel(48, 48)))
                        picturesAtArrival << at.data(QFileSystemModel::FilePathRole).toString();
                    arrived << at.data(QFileSystemModel::FilePathRole).toString();
                }
            });
        dialog->show();
    }
    ~Dialog() { delete dialog; }

    // Translates a path into an index of the list's own model by way of the file system model
    // beneath it. A path that is not listed gives an invalid index, whose data is empty, so icon()
    // then returns a null image.
    QModelIndex indexOf(const QString& path) const
    {
        auto* files = qobject_cast<QFileSystemModel*>(model->sourceModel());
        return model->mapFromSource(files->index(path));
    }
    // Static, so that a test holding a bare vx::ThumbnailDialog can use it as well. A missing icon
    // ends as a null image, which callers must check before reading pixels.
    static QImage iconAt(const QModelIndex& at)
    {
        return at.data(Qt::DecorationRole).value<QIcon>().pixmap(96, 96).toImage();
    }
    QImage icon(const QString& path) const { return iconAt(indexOf(path)); }
    // How many of the files show a picture of themselves (not the usual icon).
    int shownPictures(const QStringList& paths, bool (*colour)(QRgb) = reddish) const
    {
        int n = 0;
        for (const QString& p : paths) {
            const QImage drawn = icon(p);
            // The bool counts as 0 or 1. A file that is not listed yet has a null image and counts
            // as 0, which lets tests poll this while the folder is still being read.
            n += !drawn.isNull() && colour(drawn.pixel(48, 48));
        }
        return n;
    }

    vx::ThumbnailDialog* dialog;
    QListView* list = nullptr;
    vx::ThumbnailListModel* model = nullptr;
    QStringList arrived;
    QStringList picturesAtArrival;
};

} // namespace

TEST(ThumbnailDialog, PicturesShowAsSmallCopiesOfThemselves)
{
    QTemporaryDir dir;
    const QString wide = writeJpeg(dir, "wide.jpg", 400, 200, Qt::red);
    const QString small = writeJpeg(dir, "small.JPG", 40, 30, Qt::red);
    // The name ends in .jpg but the content is plain text, so only reading the file can show that
    // it is no picture.
    const QString text = dir.filePath("notes.jpg");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();

    const vx::thumbs::Shape shape{QSize(96, 96), false};
    // The longer side decides the scale: 96 / 400 = 0.24, and 200 * 0.24 = 48.
    EXPECT_EQ(vx::thumbs::make(wide, shape).size(), QSize(96, 48));
    EXPECT_EQ(vx::thumbs::make(small, shape).size(), QSize(40, 30)); // never enlarged
    EXPECT_TRUE(vx::thumbs::make(text, shape).isNull());

    const QImage drawn = vx::imageIcon(vx::thumbs::make(wide, shape)).pixmap(96, 96).toImage();
    EXPECT_TRUE(reddish(drawn.pixel(48, 48)));
    // The 96 x 48 copy sits in the middle of the 96 x 96 icon and covers rows 24 to 71, so row 5
    // lies above it.
    EXPECT_FALSE(reddish(drawn.pixel(48, 5))); // proportions kept: nothing above the picture

    // In the dialog: the file that is no picture keeps the usual icon.
    Dialog d(dir.path());
    // qWaitFor keeps the event loop running, which brings in the background results, and returns
    // as soon as the condition holds; the 30 seconds are only the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.shownPictures({wide, small}) == 2; }, 30000));
    const QImage other = d.icon(text);
    EXPECT_FALSE(!other.isNull() && reddish(other.pixel(48, 48)));
}

TEST(ThumbnailDialog, ShowsThumbnailsAndLetsTheCallerRefuseAChoice)
{
    QTemporaryDir dir;
    const QString a = writeJpeg(dir, "a.jpg", 300, 200, Qt::red);
    writeJpeg(dir, "b.jpg", 200, 300, Qt::blue);
    QStringList offered;
    bool answer = false;
    // The lambda takes offered and answer by reference, so changing answer between two accept()
    // calls changes the reply of the same dialog. Both are declared before the dialog and so
    // outlive it.
    vx::ThumbnailDialog dialog(nullptr, dir.path(), [&](const QStringList& files) {
        offered = files;
        return answer;
    });
    auto* list = dialog.findChild<QListView*>("listView");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->viewMode(), QListView::IconMode);
    EXPECT_GE(list->iconSize().width(), 80);
    EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(dir.path()).absolutePath());

    dialog.show();
    // The folder is read in the background, the pictures made after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 30000));
    // Either colour will do, because the test does not rely on which of the two files comes first
    // in the list.
    const auto pictureIn = [&](int row) {
        const QImage drawn = Dialog::iconAt(list->model()->index(row, 0, list->rootIndex()));
        return !drawn.isNull() && (reddish(drawn.pixel(48, 48)) || bluish(drawn.pixel(48, 48)));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictureIn(0) && pictureIn(1); }, 30000));
    // A screenshot is saved only when the variable names a folder; the checks do not depend on it.
    if (!qEnvironmentVariable("VX_SHOT_DIR").isEmpty()) {
        QDir().mkpath(qEnvironmentVariable("VX_SHOT_DIR"));
        dialog.grab().save(QDir(qEnvironmentVariable("VX_SHOT_DIR")).filePath("open_picture_dialog.png"));
    }

    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText("a.jpg"); // as the user types it
    dialog.accept();
    // Only the bare name was typed, yet the caller's test receives the full path within the
    // dialog's folder.
    EXPECT_EQ(offered, QStringList{a});
    EXPECT_TRUE(dialog.isVisible()); // refused: the user picks again
    answer = true;
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ThumbnailDialog, TheListComesFirstAndThePicturesFollow)
{
    QTemporaryDir dir;
    QStringList photos;
    for (int i = 0; i < 5; ++i)
        photos << writeJpeg(dir, QString("p%1.jpg").arg(i), 1600, 1200, Qt::red);
    // Only the difference from this value is compared later, so pictures decoded by earlier tests
    // do not matter.
    const int decodedBefore = vx::thumbs::decodeCount();

    Dialog d(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.arrived.size() == 5; }, 30000)) << d.arrived.join(", ").toStdString();
    // Nothing was decoded before the entries were there to be seen.
    EXPECT_TRUE(d.picturesAtArrival.isEmpty()) << d.picturesAtArrival.join(", ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.shownPictures(photos) == 5; }, 30000));
    // Each photo read once, however often the view paints it.
    d.dialog->grab();
    // The wait above may have asked for the icons many times and grab() painted them once more,
    // yet five photos must cost exactly five decodes.
    EXPECT_EQ(vx::thumbs::decodeCount() - decodedBefore, 5);
}

TEST(ThumbnailDialog, PicturesAreKeptPerFileAndModificationTime)
{
    QTemporaryDir dir;
    const QString a = writeJpeg(dir, "a.jpg", 1200, 900, Qt::red);
    const QString b = writeJpeg(dir, "b.jpg", 900, 1200, Qt::red);
    {
        // The inner scope destroys this dialog before the next one opens, so pictures found later
        // must have been kept outside it.
        Dialog first(dir.path());
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.shownPictures({a, b}) == 2; }, 30000));
    }

    // Opened again: the pictures are there as the entries come, nothing is read.
    const int decodedBefore = vx::thumbs::decodeCount();
    {
        Dialog again(dir.path());
        ASSERT_TRUE(QTest::qWaitFor([&] { return again.arrived.size() == 2; }, 30000));
        // The reverse of the test before: here both entries must already have their picture when
        // they arrive.
        EXPECT_EQ(again.picturesAtArrival.size(), 2);
        EXPECT_EQ(again.shownPictures({a, b}), 2);
        EXPECT_EQ(vx::thumbs::decodeCount(), decodedBefore);
    }

    // b replaced by another photo: its new picture is made, a's is kept.
    writeJpeg(dir, "b.jpg", 900, 1200, Qt::blue);
    QFile f(b);
    // The file must be open for its time to be set. ReadWrite keeps the content, while WriteOnly
    // alone would empty the photo just written.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // An hour ahead makes the new time differ from the old one for certain, even if both writes
    // fall within the same tick of the file system's clock.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    f.close();
    Dialog changed(dir.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.shownPictures({b}, bluish) == 1; }, 30000));
    EXPECT_EQ(changed.shownPictures({a}), 1);
    // Still measured from before the second dialog: that one added 0, and this one adds 1 for b
    // and 0 for a.
    EXPECT_EQ(vx::thumbs::decodeCount() - decodedBefore, 1);
}

TEST(ThumbnailDialog, ClosingWhilePicturesAreMadeIsSafe)
{
    QTemporaryDir dir;
    // One photo's bytes under many names: each is a picture of its own.
    QImage photo(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7 + y) & 255, (x ^ y) & 255, (y * 3) & 255));
    // Encoded once and written forty times, which keeps the set-up short while the loader still
    // has forty separate files to work on.
    const QByteArray bytes = vx::jpeg::encode(photo, 85);
    for (int i = 0; i < 40; ++i) {
        // The number is padded to two digits, so 7 gives "p07.jpg".
        QFile f(dir.filePath(QString("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto* d = new Dialog(dir.path());
    vx::thumbs::Loader* loader = d->model->loader();
    // Without this wait the dialog might be deleted before any picture was begun, and the test
    // would not reach the case it is about. The loader is not touched after the delete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader->inFlight() > 0; }, 30000));
    delete d; // with pictures still being made
    QCoreApplication::processEvents(); // results posted by then find nobody
    SUCCEED();
}

TEST(ThumbnailDialog, OpensWhereTheUserLastTookAPhotoElseInPicturesElseHome)
{
    QTemporaryDir home;
    // HOME points into a temporary folder, so the expected Pictures and home folders do not depend
    // on the account that runs the test.
    const vxtest::EnvValue homeValue("HOME", home.path());
    const QString pictures = home.filePath("Pictures");
    const QString camera = home.filePath("camera");
    ASSERT_TRUE(QDir().mkpath(camera));
    const QString photo = writeJpeg(home, "camera/p.jpg", 40, 30, Qt::red);
    // Started from its own folder: the working folder is the program folder.
    QTemporaryDir program;
    for (const char* sub : {"db", "photo", "Plug-ins", "Skins"})
        ASSERT_TRUE(QDir(program.path()).mkpath(sub));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(program.path()));
    // Restores the working folder even when an ASSERT leaves the test early. Declared after
    // program, it runs before that temporary folder is removed, so the process is not left
    // standing in a deleted folder.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });

    const struct {
        const char* name;
        QString remembered;
        bool picturesFolder;
        QString expected;
    } cases[] = {
        {"the folder of the last photo", camera, true, camera},
        {"the same, written with a slash at the end", camera + "/", true, camera},
        {"nothing remembered yet", "-1", true, pictures},
        {"nothing at all", "", true, pictures},
        {"the folder of the last photo is gone", home.filePath("gone"), true, pictures},
        {"a file remembered, no folder", photo, true, pictures},
        {"no pictures folder either", "-1", false, QDir(home.path()).absolutePath()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one home folder, so their order counts: rmdir needs an existing, empty
        // Pictures folder, which the cases before the last one have created.
        if (c.picturesFolder)
            ASSERT_TRUE(QDir().mkpath(pictures));
        else
            ASSERT_TRUE(QDir().rmdir(pictures));
        EXPECT_EQ(vx::PictureStartFolder(c.remembered).toStdString(), c.expected.toStdString());
        vx::ThumbnailDialog dialog(nullptr, c.remembered, {});
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), c.expected.toStdString());
    }
}

TEST(ThumbnailDialog, ListsNoHiddenFolderOrFile)
{
    QTemporaryDir dir;
    for (const char* sub : {"shown", ".cache", ".config"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(sub));
    writeJpeg(dir, "shown.jpg", 40, 30, Qt::red);
    writeJpeg(dir, ".hidden.jpg", 40, 30, Qt::red);
    Dialog d(dir.path());
    // Reads the names directly under the list's root and sorts them, so the order in which the
    // view shows them does not matter.
    const auto listed = [&] {
        QStringList names;
        for (int r = 0; r < d.list->model()->rowCount(d.list->rootIndex()); ++r)
            names << d.list->model()->index(r, 0, d.list->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    // The folder is read in one go: once the shown entries are there, so
    // would the hidden ones be.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed().size() >= 2; }, 30000));
    // The wait accepts two or more entries, so a hidden one that got listed would show up here by
    // name and not as a timeout.
    EXPECT_EQ(listed().join(", ").toStdString(), "shown, shown.jpg");
}
