// Grid helpers: fitted thumbnails, tyre sizes, id look-ups and the photos of
// the selected grid row in the viewer.
#include "adforms/vehicles/FormViewPhoto.h"
#include "mainwindow/AdCommands.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/SectionFixture.h"
#include "mainwindow/SectionViews.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"
#include "sections/ColumnDescriptors.h"
#include "support/ScriptedMessages.h"
#include "support/Pictures.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include "mainwindow/SectionGrid.h"
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// A JPEG file of one colour.
QString writeJpeg(const QString& path, int w, int h, QColor colour = Qt::white)
{
    return vxtest::writeJpeg(path, w, h, colour, 95);
}

// Limits instead of exact white and black, because JPEG loss and scaling can shift a pixel a
// little. A grey between 16 and 200 passes neither check, so a blurred border fails the test.
bool bright(QRgb c) { return qGray(c) > 200; }
bool black(QRgb c) { return qGray(c) < 16; }

} // namespace

// Pins down the placing to the pixel: the photo must reach all four sides of its expected
// rectangle, and the pixel just beyond each side must belong to the black box.
TEST(MakeThumbnail, FitsThePhotoIntoABlackBox)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int w, h;
        QRect picture; // where the photo lands in the 80 x 60 box
    };
    // A photo taller than wide gets the full height: 1200x1600 becomes 60 * 1200 / 1600 = 45 wide,
    // and its left edge (80 - 45) / 2 = 17.5 goes to 18. Others get the full width: 800x200
    // becomes 80 * 200 / 800 = 20 high, with its top at (60 - 20) / 2 = 20. A square one is
    // stretched over the whole box, and a small one is enlarged. At 5x8 the width 37.5 goes up to
    // 38, the even neighbour.
    const Case cases[] = {
        {"wide 1600x1200", 1600, 1200, QRect(0, 0, 80, 60)},
        {"tall 1200x1600", 1200, 1600, QRect(18, 0, 45, 60)},
        {"square 1000x1000", 1000, 1000, QRect(0, 0, 80, 60)},
        {"small tall 30x40", 30, 40, QRect(18, 0, 45, 60)},
        {"flat 800x200", 800, 200, QRect(0, 20, 80, 20)},
        // 22.5 pixels: the half goes to the even side
        {"half a pixel high 32x9", 32, 9, QRect(0, 19, 80, 22)},
        {"half a pixel wide 3x8", 3, 8, QRect(29, 0, 22, 60)},
        {"half a pixel wide 5x8", 5, 8, QRect(21, 0, 38, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeJpeg(dir.filePath(QString("%1.jpg").arg(c.name)), c.w, c.h);
        // The height comes first, then the width: 60, 80 gives a picture 80 wide and 60 high.
        const QImage t = vx::MakeThumbnail(60, 80, file);
        ASSERT_EQ(t.size(), QSize(80, 60));
        // QRect's right() and bottom() are the last pixels inside, left + width - 1. For QRect(18,
        // 0, 45, 60) the photo covers columns 18 to 62, so 17 and 63 must be black.
        const QRect r = c.picture;
        // inside the fitted rectangle: the photo; just outside: black
        EXPECT_TRUE(bright(t.pixel(r.left(), r.center().y())));
        EXPECT_TRUE(bright(t.pixel(r.right(), r.center().y())));
        EXPECT_TRUE(bright(t.pixel(r.center().x(), r.top())));
        EXPECT_TRUE(bright(t.pixel(r.center().x(), r.bottom())));
        // A side that touches the box's edge has nothing beyond it, and reading there would be
        // outside the image. The probes use row 30 and column 40, the middle of the box.
        if (r.left() > 0) {
            EXPECT_TRUE(black(t.pixel(r.left() - 1, 30)));
        }
        if (r.right() < 79) {
            EXPECT_TRUE(black(t.pixel(r.right() + 1, 30)));
        }
        if (r.top() > 0) {
            EXPECT_TRUE(black(t.pixel(40, r.top() - 1)));
        }
        if (r.bottom() < 59) {
            EXPECT_TRUE(black(t.pixel(40, r.bottom() + 1)));
        }
    }
}

TEST(MakeThumbnail, AFileThatDoesNotLoadGivesNoPicture)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("broken.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content starts as a JPEG does, so the file exists and opens but cannot be decoded;
    // missing.jpg covers the file that is not there.
    f.write("\xFF\xD8\xFF\xE0 this is not a picture");
    f.close();
    EXPECT_TRUE(vx::MakeThumbnail(60, 80, dir.filePath("broken.jpg")).isNull());
    EXPECT_TRUE(vx::MakeThumbnail(60, 80, dir.filePath("missing.jpg")).isNull());
}

TEST(SplitTyreSize, CutsTheStoredSize)
{
    struct Case {
        QString text, width, profile, diameter, suffix;
    };
    // The width is the text before the first '/', the profile the text between the first and the
    // second. The diameter starts after the second '/', or at the very beginning when there is
    // none, and runs up to and including the first blank; the rest, trimmed, is the suffix. So
    // "185/65 R14 LT" has a width but no profile, its diameter is "185/65 " and its suffix "R14
    // LT". Without a blank the diameter takes everything left, as in "14/LT".
    const Case cases[] = {
        {"185/65/14 LT ", "185", "65", "14 ", "LT"},
        {"185/65/14", "185", "65", "14", ""},
        {"185/65/14 LT", "185", "65", "14 ", "LT"}, // stored trimmed: the final blank is gone
        {"195/65/R15 LT ", "195", "65", "R15 ", "LT"},
        {"195/65/R15 lt", "195", "65", "R15 ", "lt"},
        {"185/65/R14 C", "185", "65", "R14 ", "C"},
        {"185/65/14  LT ", "185", "65", "14 ", "LT"},
        {"185 65 14", "", "", "185 ", "65 14"},
        {"185/65 R14 LT", "185", "", "185/65 ", "R14 LT"},
        {"185/65/14/LT", "185", "65", "14/LT", ""},
        {"185/65/14 ", "185", "65", "14 ", ""},
        {"", "", "", "", ""},
        {"185", "", "", "185", ""},
        {"185/65", "185", "", "185/65", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The outputs start as "x", so a part that SplitTyreSize fails to set shows up instead of
        // passing as empty.
        QString w = "x", p = "x", d = "x", s = "x";
        vx::SplitTyreSize(c.text, w, p, d, s);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(p, c.profile);
        EXPECT_EQ(d, c.diameter);
        EXPECT_EQ(s, c.suffix);
    }
}

TEST(IdLookUps, LastMatchingIndexOrTheDefault)
{
    // Indexes 1, 2, 4, 5 and 6 stay empty, so the last empty entry is 6. The "12" at 8 must not
    // match a search for "1".
    std::vector<QString> ids(vx::IdArraySize);
    ids[0] = "-1";
    ids[3] = "1";
    ids[7] = "1";
    ids[8] = "12";
    for (int i = 9; i < vx::IdArraySize; ++i)
        ids[i] = "x"; // a full list: no empty entry at its end
    const QStringList shortList{"5", "1", "", "2"};

    struct Case {
        const char* name;
        // A span only views its list, so ids and shortList have to outlive the table of cases.
        std::span<const QString> ids;
        QString value;
        int def;
        int expected;
    };
    // The last match wins, and the default comes back as given, even a negative one. A short list
    // counts as filled up with empty entries, so an empty value is found at 9999 and not at the
    // real empty entry 2.
    const Case cases[] = {
        {"value at 3 and 7", ids, "1", 0, 7},
        {"exact text only", ids, "01", 5, 5},
        {"not there", ids, "99", 1, 1},
        {"empty value in a full array", ids, "", 0, 6},
        {"short list: empty value is the last empty entry", shortList, "", 0, 9999},
        {"short list: found", shortList, "2", 0, 3},
        {"short list: not there", shortList, "7", -4, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vx::IndexOfId(c.ids, c.value, c.def), c.expected);
    }
}

TEST(IdLookUps, NamedLookUpsReadTheDialogsArrays)
{
    QStringList color{"4", "1"};
    // The returned function keeps its own copy of the list, so the temporary lists passed below
    // may go.
    const auto fixed = [](QStringList ids) { return [ids] { return ids; }; };
    vx::SetIdArray(vx::IdArrayKind::AutoColor, [&color] { return color; }); // read at every look-up
    vx::SetIdArray(vx::IdArrayKind::AutoPrivod, fixed({"1"}));
    vx::SetIdArray(vx::IdArrayKind::AutoFirms, fixed({"", "9", "1"}));
    vx::SetIdArray(vx::IdArrayKind::MotoFirms, fixed({"", "1", "1"}));
    vx::SetIdArray(vx::IdArrayKind::SpecFirms, fixed({"1"}));
    vx::SetIdArray(vx::IdArrayKind::WaterFirms, fixed({"2"}));
    EXPECT_EQ(vx::IndexOfAutoColor("1", 0), 1);
    // The default differs from the expected index here, so a 0 can only come from a match.
    // WaterFirms below is the opposite case: its list lacks "1" and the default 1 comes back.
    EXPECT_EQ(vx::IndexOfAutoPrivod("1", 1), 0);
    EXPECT_EQ(vx::IndexOfAutoFirm("1", 0), 2);
    EXPECT_EQ(vx::IndexOfMotoFirm("1", 0), 2);
    EXPECT_EQ(vx::IndexOfSpecFirm("1", 1), 0);
    EXPECT_EQ(vx::IndexOfWaterFirm("1", 1), 1);
    // Changed without another SetIdArray: the new list must be seen, so "1" moves from index 1 to
    // 0.
    color = {"1"};
    EXPECT_EQ(vx::IndexOfAutoColor("1", 5), 0);
}

namespace {

// The car section with one selected ad whose photo column holds `stored`.
struct RowPhotos : vxtest::SectionFixture {
    // Makes this ad the only row of the section and selects it. The row ends at the photo column,
    // which is enough for ShowRowPhotos but not for filling the grid.
    void selectAdWithPhotos(const QString& stored)
    {
        vx::CurrentSection = 0;
        vx::SectionRows[0].clear();
        QStringList row;
        for (int c = 0; c <= vx::PhotoCols[0]; ++c)
            row << QString();
        row[1] = "1";
        row[vx::PhotoCols[0]] = stored;
        vx::SectionRows[0] << row;
        // currRow counts from one, so 1 selects the ad at index 0 of SectionRows.
        vx::RowSel[0].currRow = 1;
    }
    // The row as wide as the grid, so that every cell can be filled.
    void SectionRows0Padded()
    {
        for (qsizetype r = 0; r < vx::SectionRows[0].size(); ++r) {
            QStringList row = vx::SectionRows[0][r];
            while (row.size() < main->SectionGrids[0]->columnCount())
                row << QString();
            // The row above is a copy, so the widened one has to be put back.
            vx::SectionRows[0].replace(r, row);
        }
    }
    // The tests append bare file names to this, so the result must keep its final separator.
    QString photoDir() const { return vx::ProgramPath("photo\\auto\\"); }
};

} // namespace

TEST(ShowRowPhotos, ShowsTheFilesThatExistInOrder)
{
    RowPhotos f;
    vxtest::ScriptedMessages boxes;
    writeJpeg(f.photoDir() + "b.jpg", 40, 30);
    writeJpeg(f.photoDir() + "c.jpg", 40, 30);
    QStringList shown;
    // Stands in for running the dialog. The list has to be copied here, while the viewer counts as
    // open, because it is empty again once ShowRowPhotos returns.
    vx::setModalRunner([&](QWidget* w) {
        if (w == vx::FrmViewPhoto)
            shown = vx::FrmViewPhoto->PhotoList;
        return 1;
    });

    struct Case {
        const char* name;
        QString stored;
        QStringList expected; // names; empty: the message instead of the viewer
    };
    // Only b.jpg and c.jpg were written, so a.jpg and z.jpg are names whose files are gone.
    const Case cases[] = {
        {"only the second exists", "a.jpg;b.jpg", {"b.jpg"}},
        {"order kept", "c.jpg;b.jpg", {"c.jpg", "b.jpg"}},
        {"trailing ';' gives no entry", "b.jpg;", {"b.jpg"}},
        {"none exists", "a.jpg;z.jpg", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records outlive a case, so without clearing them an earlier case's photos or
        // message would count for the next one.
        shown.clear();
        boxes.shown.clear();
        f.selectAdWithPhotos(c.stored);
        vx::ShowRowPhotos();
        // With no file left the viewer gets no list and exactly one information message appears.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_EQ(boxes.shown[0].text, "Файлы фотографий повреждены или утеряны.");
            EXPECT_EQ(boxes.shown[0].type, vx::ftInformation);
        } else {
            QStringList expected;
            // The column stores bare names, while the viewer gets full paths in the stored order.
            for (const QString& n : c.expected)
                expected << f.photoDir() + n;
            EXPECT_EQ(shown, expected);
            EXPECT_TRUE(boxes.shown.isEmpty());
        }
        // the list is handed back after the viewer has closed
        EXPECT_TRUE(vx::FrmViewPhoto->PhotoList.isEmpty());
    }
}

// An empty photo column is not the same as lost files: neither the viewer nor the message may
// appear.
TEST(ShowRowPhotos, AnAdWithoutPhotosShowsNothing)
{
    RowPhotos f;
    vxtest::ScriptedMessages boxes;
    f.selectAdWithPhotos("");
    // Forgets windows recorded while the fixture was set up, so that only those of ShowRowPhotos
    // count.
    f.modal.clear();
    vx::ShowRowPhotos();
    EXPECT_TRUE(f.modal.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(ShowRowPhotos, DoubleClickInTheGridOpensPhotosOrTheAd)
{
    RowPhotos f;
    vxtest::ScriptedMessages boxes;
    writeJpeg(f.photoDir() + "b.jpg", 40, 30);
    f.selectAdWithPhotos("b.jpg");
    f.SectionRows0Padded();
    // Copies the section's rows into the grid, so the padding has to be done before.
    vx::FillSectionGrid(0, -1);
    QStringList viewed;
    vx::setModalRunner([&](QWidget* w) {
        if (w == vx::FrmViewPhoto)
            viewed = vx::FrmViewPhoto->PhotoList;
        return 1;
    });
    int edits = 0;
    // Counts the requests to edit an ad instead of opening its dialog.
    vx::EditNoticeOpeners[0] = [&edits] { ++edits; };
    vx::TSectionGrid* grid = f.main->SectionGrids[0];
    int other = 0;
    // Finds the first column that is neither the photos nor the site number, so the test does not
    // depend on the order of the columns.
    while (other == vx::PhotoCols[0] || other == vx::ServerIdCols[0])
        ++other;

    // The signal is emitted directly, with rows counted from 0: row 0 is the only ad, and row 1
    // further down has none.
    emit grid->cellDoubleClicked(0, vx::PhotoCols[0]);
    EXPECT_EQ(viewed, QStringList{f.photoDir() + "b.jpg"});
    EXPECT_EQ(edits, 0);

    viewed.clear();
    emit grid->cellDoubleClicked(0, other);
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(viewed.isEmpty());

    // The site number and the empty grid's placeholder row open nothing.
    emit grid->cellDoubleClicked(0, vx::ServerIdCols[0]);
    emit grid->cellDoubleClicked(1, other);
    // Still the one edit from before: the counter is not reset in between.
    EXPECT_EQ(edits, 1);
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The opener refers to the local counter, so it must not stay in the shared table after the
    // test ends.
    vx::ResetNoticeOpeners();
}
