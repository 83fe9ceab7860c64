// The open-picture dialog: pictures shown as thumbnails, and chosen files
// passed to the caller's test before the dialog closes.
#include "platform/Jpeg.h"
#include "platform/ThumbnailDialog.h"
#include "support/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString writeJpeg(const QTemporaryDir& dir, const QString& name, int w, int h, QColor colour)
{
    return vxtest::writeJpeg(dir.filePath(name), w, h, colour);
}

bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

} // namespace

TEST(ThumbnailDialog, PicturesShowAsSmallCopiesOfThemselves)
{
    QTemporaryDir dir;
    const QString wide = writeJpeg(dir, "wide.jpg", 400, 200, Qt::red);
    const QString small = writeJpeg(dir, "small.JPG", 40, 30, Qt::red);
    const QString text = dir.filePath("notes.jpg");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();

    EXPECT_EQ(vx::ThumbnailIconProvider::thumbnailOf(wide, 96).size(), QSize(96, 48));
    EXPECT_EQ(vx::ThumbnailIconProvider::thumbnailOf(small, 96).size(), QSize(40, 30)); // never enlarged
    EXPECT_TRUE(vx::ThumbnailIconProvider::thumbnailOf(text, 96).isNull());

    vx::ThumbnailIconProvider icons;
    const QImage drawn = icons.icon(QFileInfo(wide)).pixmap(96, 96).toImage();
    EXPECT_TRUE(reddish(drawn.pixel(48, 48)));
    EXPECT_FALSE(reddish(drawn.pixel(48, 5))); // proportions kept: nothing above the picture
    const QImage other = icons.icon(QFileInfo(text)).pixmap(96, 96).toImage();
    EXPECT_FALSE(!other.isNull() && reddish(other.pixel(48, 48)));
}

TEST(ThumbnailDialog, ShowsThumbnailsAndLetsTheCallerRefuseAChoice)
{
    QTemporaryDir dir;
    const QString a = writeJpeg(dir, "a.jpg", 300, 200, Qt::red);
    writeJpeg(dir, "b.jpg", 200, 300, Qt::blue);
    QStringList offered;
    bool answer = false;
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
    QTest::qWait(300); // the folder is read in the background
    if (!qEnvironmentVariable("VX_SHOT_DIR").isEmpty()) {
        QDir().mkpath(qEnvironmentVariable("VX_SHOT_DIR"));
        dialog.grab().save(QDir(qEnvironmentVariable("VX_SHOT_DIR")).filePath("open_picture_dialog.png"));
    }

    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText("a.jpg"); // as the user types it
    dialog.accept();
    EXPECT_EQ(offered, QStringList{a});
    EXPECT_TRUE(dialog.isVisible()); // refused: the user picks again
    answer = true;
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
