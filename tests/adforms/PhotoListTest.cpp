// The photo block: choosing, removing and viewing photos, the video link, and
// the copies into the section's photo folder with the stored list.
#include "adforms/common/PhotoList.h"
#include "adforms/vehicles/FormViewPhoto.h"
#include "mainwindow/SectionFixture.h"
#include "mainwindow/Settings.h"
#include "platform/FileChooser.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"
#include "platform/UrlOpener.h"
#include "sections/DM.h"
#include "support/ScriptedMessages.h"
#include "support/Pictures.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers the file dialog from a script: each answer is one confirmation; a
// confirmation the block refuses is followed by the next answer, as a user
// picking again; an empty answer cancels.
class ScriptedChooser : public vx::FileChooser {
public:
    // The chooser hook is global, so the constructor installs this object and the destructor
    // clears it. Only one chooser should live at a time, since a second one would replace it and
    // then leave the hook empty.
    ScriptedChooser() { vx::setFileChooser(this); }
    ~ScriptedChooser() override { vx::setFileChooser(nullptr); }
    QList<QStringList> answers;
    QStringList startFolders;
    int refused = 0;
    // Works through the answers until accept says yes or an empty answer cancels. Answers are
    // taken off the list as they are used, so any left over serve the next call. With answers
    // {{good, bad}, {good}} and a bad second file, accept runs twice, refused becomes 1 and {good}
    // is returned.
    QStringList choosePictures(QWidget*, const QString& startFolder, const Acceptor& accept) override
    {
        startFolders << startFolder;
        while (!answers.isEmpty()) {
            const QStringList files = answers.takeFirst();
            if (files.isEmpty())
                return {};
            if (accept(files))
                return files;
            ++refused;
        }
        return {};
    }
};

// Stands in for the system's URL opener: links are recorded in order and reported as opened, so no
// browser starts during a test.
class RecordingOpener : public vx::UrlOpener {
public:
    RecordingOpener() { vx::setUrlOpener(this); }
    ~RecordingOpener() override { vx::setUrlOpener(nullptr); }
    QStringList opened;
    bool open(const QUrl& url) override
    {
        opened << url.toString();
        return true;
    }
};

using vxtest::jpegBytes;

// The members are built before the constructor body runs, so the chooser and the message script
// are in place by the time the block is created. They are destroyed in reverse order: the hook is
// cleared first, then the block goes, and the source pictures last.
struct PhotoBlock : vxtest::SectionFixture {
    PhotoBlock()
    {
        // CurrentSection is global and would carry over from another test. Section 0 is the one
        // whose photos lie in photo\auto\, the folder photoDir() returns.
        vx::CurrentSection = 0;
        block.Create(1);
    }
    // A picture outside the program folder, as the user picks them.
    QString picture(const QString& name, QColor colour = Qt::red)
    {
        const QString path = source.filePath(name);
        QFile f(path);
        // An EXPECT, because ASSERT macros return without a value and cannot be used in a function
        // that returns a QString. The file is closed when f leaves scope, so the caller gets the
        // path of a fully written picture.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegBytes(32, 24, colour));
        return path;
    }
    QString photoDir() const { return vx::ProgramPath("photo\\auto\\"); }
    QString counter() const { return folder.scalar("select value_ from def where name = 'counter_photo'"); }
    // The value goes into the SQL text unescaped, so pass plain digits. An update needs the
    // counter_photo row to exist already.
    void setCounter(const QString& v) { folder.sql(QString("update def set value_ = '%1' where name = 'counter_photo'").arg(v)); }
    // A file that cannot be opened gives an empty array, so a copy that was never made differs
    // from any real picture.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir source;
    vx::TPhotoList block;
    vxtest::ScriptedMessages boxes;
    ScriptedChooser chooser;
};

} // namespace

// With the counter at 41, row 1 gets 41, the empty row 2 uses no number and row 3 gets 42. The
// counter is left at 43, the next number to try. The extension keeps the case of the chosen file,
// hence .JPG.
TEST(PhotoStorage, CopiesNewPicturesUnderCounterNumbers)
{
    PhotoBlock f;
    f.setCounter("41");
    const QString a = f.picture("a.jpg", Qt::red);
    const QString b = f.picture("b.JPG", Qt::blue);
    f.block.setRowTexts({a, "", b});

    // The argument is the path string of the photos the ad had before; an empty one stands for an
    // ad without photos.
    const QString stored = f.block.CopyWithDelete("");

    EXPECT_EQ(stored, "auto000000000000041.jpg;auto000000000000042.JPG");
    EXPECT_EQ(PhotoBlock::bytes(f.photoDir() + "auto000000000000041.jpg"), PhotoBlock::bytes(a));
    EXPECT_EQ(PhotoBlock::bytes(f.photoDir() + "auto000000000000042.JPG"), PhotoBlock::bytes(b));
    EXPECT_EQ(f.counter(), "43");
    EXPECT_TRUE(f.boxes.shown.isEmpty());
}

TEST(PhotoStorage, NeverOverwritesAnExistingPhoto)
{
    PhotoBlock f;
    f.setCounter("7");
    // QFile does not create missing folders, so the photo folder has to exist before the taken
    // names are written.
    QDir().mkpath(f.photoDir());
    // numbers 7 and 8 are taken by photos of other ads
    for (const char* taken : {"auto000000000000007.jpg", "auto000000000000008.jpg"}) {
        QFile t(f.photoDir() + taken);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("an older photo");
    }
    f.block.setRowTexts({f.picture("new.jpg")});

    // Numbers 7 and 8 are passed over because their files exist, 9 is used and the counter moves
    // on to 10.
    EXPECT_EQ(f.block.CopyWithDelete(""), "auto000000000000009.jpg");
    EXPECT_EQ(PhotoBlock::bytes(f.photoDir() + "auto000000000000007.jpg"), QByteArray("an older photo"));
    EXPECT_EQ(PhotoBlock::bytes(f.photoDir() + "auto000000000000008.jpg"), QByteArray("an older photo"));
    EXPECT_EQ(f.counter(), "10");
}

TEST(PhotoStorage, KeepsStoredPhotosAndCopiesOnlyNewOnes)
{
    PhotoBlock f;
    f.setCounter("100");
    const QString stored = "auto000000000000003.jpg;auto000000000000004.jpg";
    // CopyWithDelete compares the rows with full paths, so the stored names are expanded with
    // their folder first.
    const QString old = vx::StrToPathStr(stored, 0);
    // the row text differs from the stored path in case only
    const QString kept = (f.photoDir() + "AUTO000000000000004.jpg");
    f.block.setRowTexts({kept, f.picture("replacement.jpg")});

    // The kept row is recognised regardless of case, so it is not copied and draws no number; its
    // name is returned as spelled in the row. Only the replacement takes a number, 100. The result
    // follows the row order, and photo 3, which is in no row any more, drops out of it.
    EXPECT_EQ(f.block.CopyWithDelete(old), "AUTO000000000000004.jpg;auto000000000000100.jpg");
    EXPECT_EQ(f.counter(), "101");
}

TEST(PhotoStorage, APictureThatCannotBeCopiedIsNamedAndTheRestStored)
{
    PhotoBlock f;
    f.setCounter("5");
    const QString good = f.picture("good.jpg");
    const QString gone = f.source.filePath("gone.jpg"); // chosen, then deleted
    f.block.setRowTexts({gone, good});

    // The good picture gets number 5 although it stands in the second row: a source file that does
    // not exist costs no number.
    EXPECT_EQ(f.block.CopyWithDelete(""), "auto000000000000005.jpg");
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].type, vx::ftWarning);
    EXPECT_TRUE(f.boxes.shown[0].text.contains(QDir::toNativeSeparators(gone)));
}

TEST(PhotoStorage, AFolderThatCannotBeMadeIsReported)
{
    PhotoBlock f;
    f.setCounter("5");
    // The folder must go first, as a plain file cannot take the name of an existing folder. Once
    // the file holds the name photo/auto, no folder can be made there. rmdir removes empty folders
    // only.
    QDir(f.folder.path()).rmdir("photo/auto");
    QDir().mkpath(f.folder.path() + "photo");
    f.folder.writeFile("photo/auto", "a file where the folder should be");
    const QString a = f.picture("a.jpg");
    f.block.setRowTexts({a});

    EXPECT_EQ(f.block.CopyWithDelete(""), "");
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_TRUE(f.boxes.shown[0].text.contains(QDir::toNativeSeparators(a)));
    EXPECT_EQ(f.counter(), "6"); // the number is used up
}

TEST(PhotoStorage, ACounterThatIsNoNumberStopsTheSave)
{
    struct Case {
        const char* name;
        QString sql;
    };
    const Case cases[] = {
        {"not a number", "update def set value_ = 'abc' where name = 'counter_photo'"},
        {"missing", "delete from def where name = 'counter_photo'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because the SQL spoils the counter for whatever follows.
        PhotoBlock f;
        f.folder.sql(c.sql);
        f.block.setRowTexts({f.picture("a.jpg")});
        EXPECT_THROW(f.block.CopyWithDelete(""), vx::ConversionError);
        // The counter has to be read before anything is copied, so a failed save leaves no stray
        // files. A folder that does not exist also gives an empty list here.
        EXPECT_TRUE(QDir(f.photoDir()).entryList(QDir::Files).isEmpty());
    }
}

TEST(PhotoStorage, MoreThanSixStoredNamesAreKeptWhenTheRowsAreNotTouched)
{
    PhotoBlock f;
    const QString seven = "p1.jpg;p2.jpg;p3.jpg;p4.jpg;p5.jpg;p6.jpg;p7.jpg";
    f.block.FillFromStored(seven, 0);
    EXPECT_EQ(f.block.GetPathString(), "") << "no row is filled";
    // The rows differ from the stored list although the user did nothing. Comparing the two
    // strings would therefore report a change, which is why changed() has to be asked instead.
    EXPECT_NE(f.block.GetPathString(), vx::StrToPathStr(seven, 0));
    EXPECT_FALSE(f.block.changed()) << "the save must not write the empty rows over the seven photos";

    // once the user puts a photo in, the rows are what the ad gets
    f.chooser.answers = {{f.picture("mine.jpg")}};
    f.block.OnReView(1);
    EXPECT_TRUE(f.block.changed());
}

// changed() is measured against the photos last filled in: an added empty row leaves the path
// string alone, removing row 2 alters it, and ClearAllBoxes sets a new starting point.
TEST(PhotoStorage, ChangedFollowsTheUsersEdits)
{
    PhotoBlock f;
    const QString stored = "auto000000000000001.jpg;auto000000000000002.jpg";
    f.block.FillFromStored(stored, 0);
    ASSERT_EQ(f.block.GetPathString(), vx::StrToPathStr(stored, 0));
    EXPECT_FALSE(f.block.changed());

    f.block.OnAdd(); // an empty row changes no photo
    EXPECT_FALSE(f.block.changed());

    f.block.OnDel(2);
    EXPECT_TRUE(f.block.changed());

    f.block.ClearAllBoxes(); // a reset starts over
    EXPECT_FALSE(f.block.changed());
}

TEST(PhotoStorage, FillShowsTheStoredPhotosInRows)
{
    PhotoBlock f;
    f.block.FillFromStored("x.jpg;y.jpg;z.jpg", 0);
    EXPECT_EQ(f.block.FCount(), 3);
    EXPECT_EQ(f.block.rowTexts(), (QStringList{f.photoDir() + "x.jpg", f.photoDir() + "y.jpg", f.photoDir() + "z.jpg"}));
    // The tooltip carries the full path as well as the row text.
    EXPECT_EQ(f.block.photoEdit(2)->toolTip(), f.photoDir() + "y.jpg");

    f.block.FillFromStored("", 0); // an ad without photos empties row 1 only
    EXPECT_EQ(f.block.rowTexts().value(0), "");
}

TEST(PhotoLists, PathStringsAndStoredLists)
{
    const QString dir = vx::ProgramPath("photo\\tyre\\");
    EXPECT_EQ(vx::PathString({"a", "", "c"}), "a;c");
    // Row 1 is written without a separator and each later non-empty row adds ";" and its text. So
    // {"a", "", "c"} gives "a;c", while an empty row 1 leaves the leading ";".
    EXPECT_EQ(vx::PathString({"", "b"}), ";b") << "row 1 always comes first";
    EXPECT_EQ(vx::PathString({""}), "");
    // An empty list must stay empty and not turn into the bare folder path.
    EXPECT_EQ(vx::StrToPathStr("", 9), "");
    EXPECT_EQ(vx::StrToPathStr("t1.jpg;t2.jpg", 9), dir + "t1.jpg;" + dir + "t2.jpg");
    // The number is padded with zeros to 15 digits, so 42 becomes 000000000000042. A longer one,
    // like the 16 digits below, is written whole and not cut. The extension is taken over
    // unchanged.
    EXPECT_EQ(vx::PhotoFileName(10, 42, "/x/y/pic.Jpeg"), "tyre000000000000042.Jpeg");
    EXPECT_EQ(vx::PhotoFileName(13, 1234567890123456LL, "/x/p.jpg"), "motoparts1234567890123456.jpg");
}

// Files fill the rows from the clicked one onwards, adding rows up to six. Two files from row 5 of
// five land in rows 5 and 6. An empty row follows only when row 1 was the last row filled. Add
// disappears once there are six rows.
TEST(PhotoRows, ChoosingPutsFilesIntoRows)
{
    struct Case {
        const char* name;
        QStringList rowsBefore;
        int row;
        int files;
        int rowsAfter;
        bool addVisible;
    };
    const Case cases[] = {
        {"seven from row 1: six rows, the seventh dropped", {""}, 1, 7, 6, false},
        {"one from row 1 adds an empty row 2", {""}, 1, 1, 2, true},
        {"one from row 2 adds nothing", {"", ""}, 2, 1, 2, true},
        {"two from row 5 of five", {"", "", "", "", ""}, 5, 2, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoBlock f;
        f.block.setRowTexts(c.rowsBefore);
        QStringList files;
        for (int i = 0; i < c.files; ++i)
            files << f.picture(QString("p%1.jpg").arg(i));
        f.chooser.answers = {files};
        f.block.reviewButton(c.row)->click();
        EXPECT_EQ(f.block.FCount(), c.rowsAfter);
        // isHidden looks at the button's own state, so the check holds even if the block is not on
        // screen.
        EXPECT_EQ(!f.block.Add->isHidden(), c.addVisible);
        for (int i = 0; i < c.files && c.row + i <= 6; ++i)
            EXPECT_EQ(f.block.photoEdit(c.row + i)->text(), files[i]);
        // Rows are found by object name, so the last row must carry its own number and no widget
        // may exist under the next one.
        EXPECT_EQ(f.block.findChild<QLineEdit*>(QString("fPHOTO_%1").arg(c.rowsAfter)), f.block.photoEdit(c.rowsAfter));
        EXPECT_EQ(f.block.findChild<QLineEdit*>(QString("fPHOTO_%1").arg(c.rowsAfter + 1)), nullptr);
        // the next choice starts in the folder of this one
        EXPECT_EQ(vx::InfoGet("COMMON", "LAST_DIR", "-1"), QFileInfo(files[0]).absolutePath());
    }
}

TEST(PhotoRows, AFileThatIsNoJpegKeepsTheDialogOpen)
{
    PhotoBlock f;
    const QString good = f.picture("good.jpg");
    const QString bad = f.source.filePath("notes.jpg");
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("plain text");
    // Closed here so that the text is on disk when the block inspects the file; b itself lives
    // until the end of the test.
    b.close();
    // One bad file refuses the whole confirmation, including the good picture beside it. The
    // extension is .jpg, so the refusal has to come from the contents.
    f.chooser.answers = {{good, bad}, {good}};

    f.block.OnReView(1);

    EXPECT_EQ(f.chooser.refused, 1);
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, "Файл \"notes.jpg\" не соответствует формату JPEG.\r\nВыберите другой файл.");
    EXPECT_EQ(f.boxes.shown[0].type, vx::ftWarning);
    // The second, empty row is the one added after a single photo is put into row 1.
    EXPECT_EQ(f.block.rowTexts(), (QStringList{good, ""}));
}

TEST(PhotoRows, CancellingChangesNothing)
{
    PhotoBlock f;
    f.chooser.answers = {{}};
    f.block.OnReView(1);
    EXPECT_EQ(f.block.rowTexts(), QStringList{""});
    EXPECT_FALSE(f.block.changed());
}

// The texts after the removed row move up and the last row goes, but the block never drops below
// one row: removing the only one just empties it. From six rows it goes to five, so Add must be
// available again.
TEST(PhotoRows, RemoveButtonMovesLaterRowsUp)
{
    struct Case {
        const char* name;
        QStringList before;
        int row;
        QStringList after;
    };
    const Case cases[] = {
        {"row 2 of four", {"a", "b", "c", "d"}, 2, {"a", "c", "d"}},
        {"the last row", {"a", "b", "c"}, 3, {"a", "b"}},
        {"the only row", {"a"}, 1, {""}},
        {"row 1 of six", {"1", "2", "3", "4", "5", "6"}, 1, {"2", "3", "4", "5", "6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoBlock f;
        f.block.setRowTexts(c.before);
        f.block.delButton(c.row)->click();
        EXPECT_EQ(f.block.rowTexts(), c.after);
        EXPECT_EQ(f.block.FCount(), c.after.size());
        EXPECT_FALSE(f.block.Add->isHidden());
    }
}

TEST(PhotoRows, ViewButtonShowsThePhotoOrSaysItIsGone)
{
    PhotoBlock f;
    QStringList viewed;
    // Replaces running a dialog: the photo list is copied at the moment the viewer would appear,
    // and returning 1 ends it at once, so the test does not wait for a user.
    vx::setModalRunner([&](QWidget* w) {
        if (w == vx::FrmViewPhoto)
            viewed = vx::FrmViewPhoto->PhotoList;
        return 1;
    });
    const QString there = f.picture("there.jpg");
    const QString gone = f.source.filePath("gone.jpg");
    f.block.setRowTexts({there, gone, ""});

    f.block.viewButton(1)->click();
    EXPECT_EQ(viewed, QStringList{there});
    EXPECT_TRUE(f.boxes.shown.isEmpty());

    // Cleared so that the path from the first view cannot hide a viewer opened for the missing
    // photo.
    viewed.clear();
    f.block.viewButton(2)->click();
    EXPECT_TRUE(viewed.isEmpty());
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, "Фотография не найдена");
    EXPECT_EQ(f.boxes.shown[0].type, vx::ftInformation);

    f.block.viewButton(3)->click(); // an empty row does nothing
    // Still the one message from the missing photo; the empty row adds none.
    EXPECT_EQ(f.boxes.shown.size(), 1);
    EXPECT_TRUE(viewed.isEmpty());
}

TEST(PhotoRows, AddStopsAtSixAndCreateStartsOver)
{
    PhotoBlock f;
    // Starting from one row, five of the eight calls add a row and the last three have no effect.
    for (int i = 0; i < 8; ++i)
        f.block.OnAdd();
    EXPECT_EQ(f.block.FCount(), 6);
    EXPECT_TRUE(f.block.Add->isHidden());
    f.block.setVideoLink("youtu.be/x");
    // KillMF must reset everything the block holds, so the video link is set beforehand to show
    // that it is cleared along with the rows.
    f.block.KillMF();
    EXPECT_EQ(f.block.FCount(), 1);
    EXPECT_EQ(f.block.rowTexts(), QStringList{""});
    EXPECT_EQ(f.block.videoLink(), "");
    EXPECT_FALSE(f.block.Add->isHidden());
}

TEST(VideoLink, OpensTheNormalisedLink)
{
    struct Case {
        QString typed;
        QString opened; // empty: nothing opens
    };
    const Case cases[] = {
        {"youtube.com/watch?v=1", "http://youtube.com/watch?v=1"},
        {"  HTTPS://Video.example/clip  ", "HTTPS://Video.example/clip"},
        {"ftp://files.example/a.avi", "ftp://files.example/a.avi"},
        {"Http://x.example/", "Http://x.example/"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        PhotoBlock f;
        // Has to exist before the click, and is created anew for each case so that its list holds
        // this case's link only.
        RecordingOpener opener;
        f.block.setVideoLink(c.typed);
        f.block.fVideo_view->click();
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(opener.opened.isEmpty());
        } else {
            EXPECT_EQ(vx::NormalizeVideoUrl(c.typed), c.opened);
            ASSERT_EQ(opener.opened.size(), 1);
            EXPECT_EQ(QUrl(opener.opened[0]), QUrl(c.opened, QUrl::TolerantMode));
        }
    }
}
