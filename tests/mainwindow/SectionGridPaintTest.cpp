// The section grids as painted (read back from grabs of the grid), the
// selection bookkeeping, the popup of a data cell and the double click on an ad.
#include "mainwindow/AdCommands.h"
#include "mainwindow/GridActions.h"
#include "mainwindow/GridMarks.h"
#include "mainwindow/GridState.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionGridPaint.h"
#include "mainwindow/SectionViews.h"
#include "platform/Paths.h"
#include "platform/Skin.h"
#include "platform/UrlOpener.h"
#include "sections/ColumnDescriptors.h"
#include "support/Pictures.h"
#include "support/ScriptedMessages.h"

#include "SectionFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUrlQuery>
#include "support/RecordingOpener.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// A main window with its sections loaded; every data column 120 pixels wide
// so that the short texts stay in the middle of their cells.
struct GridFixture : vxtest::SectionFixture {
    // Declared in the derived fixture, so it is built after the base has made the main window and
    // is gone before the base destructor takes the windows down.
    vxtest::ScriptedMessages boxes;

    // Ads must be in the database before this call: the tests add and alter them with addAd and
    // folder.sql first and then read them back from the grid. The "1" is the user id that the base
    // fixture also puts in CurUserId.
    void load(int section = 0)
    {
        main->SetupCategories();
        LoadAllSections("1");
        show(section);
    }
    // Sets the section both in the global CurrentSection and on the page control, so that the code
    // that reads the one and the widget that shows the other agree. The widths are set anew at
    // each call, and the last column is left as it is.
    void show(int section)
    {
        CurrentSection = section;
        main->PageControl->setCurrentIndex(section);
        main->resize(1200, 500);
        TSectionGrid* g = grid(section);
        for (int c = 0; c + 1 < g->columnCount(); ++c)
            g->setColumnWidth(c, 120);
        main->grab(); // lays the window out
    }
    TSectionGrid* grid(int section = 0) const { return main->SectionGrids[section]; }
    // Grabs the viewport and not the whole grid, so that the headers are left out and a rectangle
    // from cell() can be used directly as pixel coordinates of the picture.
    QImage shot(int section = 0) const { return grid(section)->viewport()->grab().toImage(); }
    // The rectangle the grid gives a cell's painter (without the grid lines);
    // the cell is scrolled into view first.
    QRect cell(int row, int column, int section = 0) const
    {
        // The scroll can move the view, so a rectangle belongs to the view as it stands after this
        // call; a picture taken before a call that really scrolls no longer matches it.
        TSectionGrid* g = grid(section);
        g->scrollTo(g->model()->index(row, column));
        return g->cellRect(row, column);
    }
    // Folder for pictures to look at. When the variable is unset or empty, save() writes nothing,
    // and no check depends on these files.
    QString shotDir() const { return qEnvironmentVariable("VX_SHOT_DIR"); }
    void save(const QString& name, int section = 0) const
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        grid(section)->grab().save(QDir(shotDir()).filePath(name));
    }
};

// The name has the form #rrggbb without alpha, so a constant such as 0xDDEEFB equals the opaque
// pixel 0xFFDDEEFB, and a failed check prints readable colours.
std::string hex(QRgb c) { return QColor(c).name().toStdString(); }

// Sum of the differences of the three channels: 0 for equal colours, 765 between black and white,
// 510 between pure red and pure blue. Alpha does not count.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The smallest rectangle of pixels in r that differ from background.
QRect inkBox(const QImage& image, const QRect& r, QRgb background)
{
    // Starts as a null rectangle, which a union ignores, so the first differing pixel alone sets
    // the box. When no pixel differs the result stays empty, which callers test with isEmpty().
    // The mask drops alpha, so 0xFFFFFF works as a background.
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The smallest distance of a pixel in r to the colour.
int nearest(const QImage& image, const QRect& r, QRgb colour)
{
    // Above the largest possible distance of 765, so an empty rectangle gives 1000 and fails every
    // "less than" check.
    int best = 1000;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::min(best, distance(image.pixel(x, y), colour));
    return best;
}

} // namespace

// Nine combinations of sold state and selection, each read from pixels of the id column. The band
// is measured too: how many pixel rows it leaves free at top and bottom, and that it stops one
// pixel short of the right edge.
TEST(SectionGridPaint, RowBackgroundsFollowSoldStateSelectedRowAndCurrentCell)
{
    GridFixture f;
    f.addAd(0, "D1U1", "add", "0", "1"); // row 0 sold
    f.addAd(0, "D1U1", "add", "0", "0"); // row 1 unsold
    f.addAd(0, "D1U1", "add", "0", "2"); // row 2 neither
    f.load();
    TSectionGrid* grid = f.grid();
    const int id = IdCols[0], code = id + 1;

    // With inset 2 the pixels at top + 2 and bottom - 2 must have the colour, and those at top + 1
    // and bottom - 1 must not. Column id is the current cell when currentColumn is id; with code
    // it only lies in the selected row.
    struct Case {
        const char* name;
        int row;                // the row looked at, in column id
        int currentRow, currentColumn;
        QRgb colour;
        int inset;              // rows of pixels left to the grid at top and bottom
    } cases[] = {
        {"sold, not selected", 0, 1, code, 0xDDEEFB, 0},
        {"unsold, not selected", 1, 0, code, 0xFFFFFF, 0},
        {"neither, not selected", 2, 0, code, 0xFFFFFF, 0},
        {"sold, selected row", 0, 0, code, 0xF5F5F5, 1},
        {"sold, current cell", 0, 0, id, 0xF0F0F0, 2},
        {"unsold, selected row", 1, 1, code, 0xF0F0F0, 1},
        {"unsold, current cell", 1, 1, id, 0xF5F5F5, 2},
        {"neither, selected row", 2, 2, code, 0xF0F0F0, 1},
        {"neither, current cell", 2, 2, id, 0xF0F0F0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection comes first, then the rectangle, then the picture, since the selection
        // changes the colours and cell() may scroll.
        grid->setCurrentCell(c.currentRow, c.currentColumn);
        const QRect r = f.cell(c.row, id);
        const QImage image = f.shot();
        const int x = r.left() + 2; // left of the centred text
        const int y = r.top() + r.height() / 2;
        EXPECT_EQ(hex(image.pixel(x, y)), hex(c.colour));
        // The painted band: inset rows at top and bottom and the rightmost
        // column keep the grid's own painting.
        EXPECT_EQ(hex(image.pixel(x, r.top() + c.inset)), hex(c.colour));
        EXPECT_EQ(hex(image.pixel(x, r.bottom() - c.inset)), hex(c.colour));
        EXPECT_EQ(hex(image.pixel(r.right() - 1, y)), hex(c.colour));
        // A white band cannot be told from the white the grid paints itself, so the edges are
        // checked only for the other colours. r.right() is the last pixel inside the rectangle.
        if (c.colour != 0xFFFFFF) {
            EXPECT_NE(hex(image.pixel(r.right(), y)), hex(c.colour));
            // With inset 0 the pixel above the band would lie outside the cell, so there is
            // nothing to compare.
            if (c.inset > 0) {
                EXPECT_NE(hex(image.pixel(x, r.top() + c.inset - 1)), hex(c.colour));
                EXPECT_NE(hex(image.pixel(x, r.bottom() - c.inset + 1)), hex(c.colour));
            }
        }
    }
    grid->setCurrentCell(1, code);
    f.save("grid_sold_selected.png");
}

// The grid draws a line under every row and none between the columns: the
// last pixel of every column is white (in the selected row too, but for the
// current cell), and the line under a row is one pixel high and runs through
// all the columns. So with the default style and with the shipped skin's
// style sheet.
TEST(SectionGridPaint, HorizontalLinesOnly)
{
    GridFixture f;
    // Four rows, so that rows 1 and 2 are unselected and have a row on either side while row 0 is
    // the selected one.
    for (int i = 0; i < 4; ++i)
        f.addAd(0);
    f.load();
    TSectionGrid* grid = f.grid();
    grid->setCurrentCell(0, 1);
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skin" : "no skin");
        SkinData skin;
        if (skinned) {
            ASSERT_TRUE(skin.loadFromFile(QStringLiteral(VX_RESOURCES_DIR "/Skins/first/skin.ini")));
            skin.applyTo(*f.main);
            f.show(0);
        }
        // The last column is left out, as in show(), which gives it no fixed width.
        const int columns = grid->columnCount() - 1;
        int inView = 0;
        // Counts the columns whose right edge is still in the viewport. In a viewport 1000 wide
        // with columns of 120, the eighth ends at 960 and counts, the ninth at 1080 does not.
        // Positions grow from left to right, so the count also serves as the upper bound of the
        // column index.
        for (int c = 0; c < columns; ++c)
            inView += grid->columnViewportPosition(c) + grid->columnWidth(c) <= grid->viewport()->width() ? 1 : 0;
        ASSERT_GT(inView, 3);
        const QImage image = f.shot();
        for (int c = 0; c < inView; ++c) {
            if (c == 1)
                continue; // the current cell
            SCOPED_TRACE(c);
            const QRect selected = grid->cellRect(0, c);
            EXPECT_EQ(hex(image.pixel(selected.right(), selected.center().y())), hex(0xFFFFFF));
        }
        for (int row : {1, 2}) {
            SCOPED_TRACE(row);
            const QRect cell = grid->cellRect(row, 0);
            // The cell's rectangle leaves out the grid line, which is the last pixel of the row's
            // height: a row at 20 that is 20 high has its cell on 20 to 38 and its line on 39. The
            // assertion ties both ways of counting together.
            const int line = cell.bottom() + 1;
            ASSERT_EQ(line, grid->rowViewportPosition(row) + grid->rowHeight(row) - 1);
            // Taken once in the first column and then compared at both ends of each column in
            // view, so a gap or a change of colour at a column border is found.
            const QRgb lineColour = image.pixel(cell.left(), line);
            EXPECT_NE(hex(lineColour), hex(0xFFFFFF));
            for (int c = 0; c < inView; ++c) {
                SCOPED_TRACE(c);
                // Counted from the column's position and width and not from cellRect, because a
                // vertical line would stand on exactly the pixel that cellRect may leave out.
                const int right = grid->columnViewportPosition(c) + grid->columnWidth(c) - 1;
                EXPECT_EQ(hex(image.pixel(right, cell.top() + 2)), hex(0xFFFFFF)); // no line between columns
                EXPECT_EQ(hex(image.pixel(right, cell.bottom())), hex(0xFFFFFF));
                for (int x : {grid->columnViewportPosition(c), right})
                    EXPECT_EQ(hex(image.pixel(x, line)), hex(lineColour));
            }
        }
        f.save(skinned ? "grid_lines_skin.png" : "grid_lines.png");
        // Takes the skin's style sheet off the window again, so that a round does not hand its
        // look on to what follows.
        f.main->setStyleSheet(QString());
    }
}

TEST(SectionGridPaint, TextColoursComeFromTheSkin)
{
    GridFixture f;
    f.addAd(0);
    f.addAd(0);
    f.folder.sql("update autobase set origcode = 'WWW-' || id");
    f.load();
    TSectionGrid* grid = f.grid();
    const int code = IdCols[0] + 1;
    // Pure blue and pure red, because smoothed glyph edges mix the text colour with the
    // background: a mix of blue and white is 510 away from red whatever its share. Below 60
    // therefore means that strokes of the colour are there, above 200 that none are.
    const QRgb font = 0x0000FF, focus = 0xFF0000;
    f.main->spSkinData1 = std::make_unique<SkinData>();
    ASSERT_TRUE(f.main->spSkinData1->loadFromText("[Skin]\nName=t\n[Colors]\nFontColor=#0000ff\nFocusFontColor=#ff0000\n"));
    // The current cell is in the id column, so the code cell looked at lies in the selected row
    // without being the current cell.
    grid->setCurrentCell(1, IdCols[0]);
    const QImage image = f.shot();
    // The selected row in the focus colour, the other rows in the font colour.
    EXPECT_LT(nearest(image, f.cell(1, code), focus), 60);
    EXPECT_GT(nearest(image, f.cell(1, code), font), 200);
    EXPECT_LT(nearest(image, f.cell(0, code), font), 60);
    EXPECT_GT(nearest(image, f.cell(0, code), focus), 200);
    // The skin loaded anew, its colours the other way round: the grid takes
    // the new ones.
    ASSERT_TRUE(f.main->spSkinData1->loadFromText("[Skin]\nName=t\n[Colors]\nFontColor=#ff0000\nFocusFontColor=#0000ff\n"));
    // Nothing but the skin object has changed since the first picture, with no new load and no new
    // selection, so the colours have to be read from it again when the grid paints.
    const QImage again = f.shot();
    EXPECT_LT(nearest(again, f.cell(1, code), font), 60);
    EXPECT_LT(nearest(again, f.cell(0, code), focus), 60);
    f.main->spSkinData1.reset();
}

TEST(SectionGridPaint, CameraInThePhotoColumnOfRowsWithPhotos)
{
    GridFixture f;
    f.addAd(0);
    f.addAd(0);
    f.addAd(0, "D1U1", "add", "0", "1");
    // Relies on the ids running from 1 in the order of insertion on a fresh database: rows 0 and 2
    // get photos, and row 2 is the sold one.
    f.folder.sql("update autobase set photo = 'p.jpg' where id in (1, 3)");
    f.load();
    TSectionGrid* grid = f.grid();
    const int photo = PhotoCols[0];
    ASSERT_EQ(grid->text(1, photo), "Нет");

    struct Case {
        const char* name;
        int row, currentRow, currentColumn;
        int mark; // -1: the text "Нет" and no camera
        QRgb background;
    } cases[] = {
        {"not selected: grey camera", 0, 1, 1, MarkCamera, 0xFFFFFF},
        {"selected row: black camera", 0, 0, 1, MarkCameraSelected, 0xF0F0F0},
        {"current cell: black camera", 0, 0, photo, MarkCameraSelected, 0xF5F5F5},
        {"no photos: the text", 1, 0, 1, -1, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setCurrentCell(c.currentRow, c.currentColumn);
        const QRect r = f.cell(c.row, photo).adjusted(0, 2, -1, -2); // within every band
        const QImage image = f.shot();
        // The background has to be the exact colour of the state under test; with another one the
        // whole cell would count as ink.
        const QRect ink = inkBox(image, r, c.background);
        ASSERT_FALSE(ink.isEmpty());
        if (c.mark < 0) {
            // Dark text, no camera-sized picture.
            EXPECT_LT(ink.height(), 15);
            EXPECT_LT(nearest(image, ink, 0x000000), 200);
            continue;
        }
        // The mark's opaque pixels, centred in the cell, and nothing else.
        const QImage mark = ImageList1(c.mark).toImage().convertToFormat(QImage::Format_ARGB32);
        // Box of the mark's opaque pixels. The mark may have transparent margins, so this box and
        // not the picture's size is what can be compared with the ink found in the cell.
        QRect opaque;
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x)
                if (qAlpha(mark.pixel(x, y)) == 255)
                    opaque |= QRect(x, y, 1, 1);
        // Stops the test when the sizes differ, because the offset worked out next would then line
        // up the wrong pixels.
        ASSERT_EQ(ink.size(), opaque.size());
        // Where the mark's own pixel (0, 0) falls in the picture: ink starting at (47, 8) with
        // opaque pixels starting at (1, 3) puts the mark at (46, 5). It is centred if its middle
        // is within one pixel of the cell's, which allows for rounding.
        const QPoint at = ink.topLeft() - opaque.topLeft();
        EXPECT_LE(std::abs(at.x() + mark.width() / 2 - r.center().x()), 1);
        EXPECT_LE(std::abs(at.y() + mark.height() / 2 - r.center().y()), 1);
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x) {
                // Transparent pixels must show the background, so holes inside the camera are
                // checked as well as its shape.
                const QRgb want = qAlpha(mark.pixel(x, y)) == 255 ? mark.pixel(x, y) : c.background;
                ASSERT_EQ(hex(image.pixel(at.x() + x, at.y() + y)), hex(want)) << x << "," << y;
            }
    }
    // The selected row's black camera, the text of a row without photos,
    // the grey camera of a sold row.
    grid->setCurrentCell(0, SaledCols[0]);
    f.save("grid_camera.png");
}

TEST(SectionGridPaint, TextWiderThanItsCellStartsAtTheLeftEdge)
{
    GridFixture f;
    f.addAd(0);
    f.addAd(0);
    const QString text = "ОЧЕНЬ-ДЛИННЫЙ-КОД-ОБЪЯВЛЕНИЯ";
    f.folder.sql(QString("update autobase set origcode = '%1'").arg(text));
    f.load();
    TSectionGrid* grid = f.grid();
    const int code = IdCols[0] + 1;
    // Selects the other row, so that the cell measured in row 0 keeps a plain white background for
    // inkBox.
    grid->setCurrentCell(1, IdCols[0]);
    // Measured with the grid's own font, so both column widths fit whatever font the system
    // supplies: half the text is surely too narrow, and 100 pixels more surely leaves room to
    // centre.
    const int width = QFontMetrics(grid->font()).horizontalAdvance(text);

    for (const int columnWidth : {width / 2, width + 100}) {
        SCOPED_TRACE(columnWidth);
        grid->setColumnWidth(code, columnWidth);
        const QRect r = f.cell(0, code);
        const QImage image = f.shot();
        const QRect ink = inkBox(image, r.adjusted(0, 0, -1, 0), 0xFFFFFF);
        ASSERT_FALSE(ink.isEmpty());
        // The rightmost pixel column is not painted, hence the width less one: a text of 200 in a
        // cell 300 wide starts (300 - 1 - 200) / 2 = 49 pixels from the left. The tolerance of 3
        // takes in the empty space beside the first letter.
        const int start = columnWidth < width ? r.left() : r.left() + (r.width() - 1 - width) / 2;
        EXPECT_NEAR(ink.left(), start, 3);
        // Clipped to the cell.
        EXPECT_LE(ink.right(), r.right() - 1);
    }
}

TEST(SectionGridPaint, NothingOfOursBeforeTheSectionsAreLoaded)
{
    GridFixture f;
    f.addAd(0, "D1U1", "add", "0", "1");
    f.addAd(0);
    f.folder.sql("update autobase set photo = 'p.jpg' where id = 1");
    f.load();
    TSectionGrid* grid = f.grid();
    grid->setCurrentCell(1, 1);
    const QRect sold = f.cell(0, IdCols[0]);
    const QRect photo = f.cell(0, PhotoCols[0]);
    // The same data is painted with the flag off and on, so the flag alone makes the difference.
    // The true round comes last and leaves the flag as load() needs it for later painting.
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        SectionsLoaded = loaded;
        const QImage image = f.shot();
        EXPECT_EQ(image.pixel(sold.left() + 2, sold.center().y()) == QColor(CellSold).rgb(), loaded);
        // The background is read from the cell itself, since it differs between the rounds. With
        // the flag off the cell must be of one colour, with neither camera nor text in it.
        EXPECT_EQ(inkBox(image, photo.adjusted(0, 0, -1, 0), image.pixel(photo.left() + 1, photo.top() + 1)).isEmpty(),
            !loaded);
    }
}

TEST(SectionGridPaint, SoldCommandRepaintsTheSelectedRow)
{
    GridFixture f;
    f.addAd(0);
    f.addAd(0);
    f.load();
    TSectionGrid* grid = f.grid();
    const int id = IdCols[0], code = id + 1;
    grid->setCurrentCell(0, code);
    // Takes a new picture at each call, so it sees what the grid paints now. It reads the id
    // column, which is not the current cell here.
    auto colour = [&](int row) {
        const QRect r = f.cell(row, id);
        return hex(f.shot().pixel(r.left() + 2, r.center().y()));
    };
    ASSERT_EQ(colour(0), hex(0xF0F0F0));
    f.main->SeldNoticeBtn->click();
    ASSERT_EQ(grid->text(0, SaledCols[0]), "Продано");
    // Row 0 is still selected, so it goes from the colour of an unsold selected row to that of a
    // sold one; the colour of a sold row without selection appears only after the selection moves
    // away.
    EXPECT_EQ(colour(0), hex(0xF5F5F5));
    // oldRow counts from 1, so grid row 0 is kept as 1.
    EXPECT_EQ(RowSel[0].oldRow, 1);
    grid->setCurrentCell(1, code);
    EXPECT_EQ(colour(0), hex(0xDDEEFB));
}

TEST(SectionGridPaint, SelectionRepaintKeepsTheRowLastShownSelected)
{
    GridFixture f;
    for (int i = 0; i < 4; ++i)
        f.addAd(0);
    // Gives the cases below their three sizes: four ads in section 0, one in section 1 and none in
    // section 2.
    f.addAd(1);
    f.load();
    TSectionGrid* grid = f.grid();
    grid->setCurrentCell(0, 1);
    grid->setFocus();

    // Moving through the rows by keyboard.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(RowSel[0].oldRow, 2);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(RowSel[0].oldRow, 4);

    // oldRow, row and after count from 1, and a row of 0 means that there is none. An oldRow of 9
    // with four ads comes back as 4, and while a filter editor is open a call with row 3 leaves
    // oldRow at 2.
    struct Case {
        const char* name;
        int section, oldRow, row;
        bool editorOpen;
        int after;
    } cases[] = {
        {"a new row is kept", 0, 2, 3, false, 3},
        {"no row", 0, 2, 0, false, 2},
        {"past the last row comes back to it", 0, 9, 0, false, 4},
        {"an open filter editor keeps it", 0, 2, 3, true, 2},
        {"a section without ads starts over", 2, 3, 1, false, 1},
        {"one ad", 1, 1, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by hand, so that a case does not depend on what the one before left behind.
        RowSel[c.section].oldRow = c.oldRow;
        if (c.editorOpen)
            FilterEdit = new QLineEdit(grid);
        PaintRowSelection(c.section, c.row);
        EXPECT_EQ(RowSel[c.section].oldRow, c.after);
        // Ends the editor a case has opened, so that the next one starts without it; for the other
        // cases the pointer is null and the delete does nothing.
        delete FilterEdit.data();
    }
}

TEST(SectionGridPaint, DoubleClickOnAnAd)
{
    GridFixture f;
    // Only p.jpg is written; the update below names gone.jpg for the other ads, which gives the
    // case of a missing file.
    vxtest::writeJpeg(ProgramPath("photo\\auto\\") + "p.jpg", 40, 30);
    f.addAd(0, "D1U1", "update", "1", "0", "4711");
    f.addAd(0);
    f.addAd(12, "D1U1", "update", "1", "0", "4712");
    f.folder.sql("update autobase set photo = case id when 1 then 'p.jpg' else 'gone.jpg' end");
    f.main->SetupCategories();
    LoadAllSections("1");

    vxtest::RecordingOpener opener;
    std::vector<int> edits;
    // Replaces the edit dialogs by a recorder of the section number. The functions hold a
    // reference to the local vector, so they must be reset before the test returns.
    for (int k = 0; k < SectionCount; ++k)
        EditNoticeOpeners[k] = [&edits, k] { edits.push_back(k); };

    enum Where { Cell, Header };
    // An empty string or -1 means that this kind of reaction must not occur, so each case also
    // checks that nothing else happens besides the expected one.
    struct Case {
        const char* name;
        int section, row, column;
        Where where;
        QString opened;    // address given to the browser
        int edit;          // section whose edit dialog opens, -1 none
        QString modal;     // window shown modally
        QString message;
    } cases[] = {
        {"photos", 0, 0, PhotoCols[0], Cell, "", -1, "FrmViewPhoto", ""},
        {"photos gone", 0, 1, PhotoCols[0], Cell, "", -1, "", "Файлы фотографий повреждены или утеряны."},
        {"site number appended", 0, 0, ServerIdCols[0], Cell, ViewPageAddress(0, "4711"), -1, "", ""},
        {"no site number", 0, 1, ServerIdCols[0], Cell, "", -1, "", ""},
        {"another column", 0, 1, IdCols[0] + 1, Cell, "", 0, "", ""},
        {"header", 0, 0, IdCols[0] + 1, Header, "", -1, "", ""},
        {"site number through %s", 12, 0, ServerIdCols[12], Cell, ViewPageAddress(12, "4712"), -1, "", ""},
        {"another column of section 12", 12, 0, IdCols[12] + 1, Cell, "", 12, "", ""},
        {"a section without ads", 5, 0, IdCols[5] + 1, Cell, "", -1, "", ""},
    };
    // Pins the two forms of address, the number at the end of a query and the number inside a page
    // name, so that the cases do not merely compare the function with itself.
    ASSERT_TRUE(ViewPageAddress(0, "4711").endsWith("val=A4711"));
    ASSERT_TRUE(ViewPageAddress(12, "4712").endsWith("/J4712.html"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section is shown first and the records are emptied after it, so that only the clicks
        // below are counted.
        f.show(c.section);
        opener.urls.clear();
        edits.clear();
        f.modal.clear();
        f.boxes.shown.clear();
        TSectionGrid* grid = f.grid(c.section);
        const QRect r = f.cell(c.row, c.column, c.section);
        if (c.where == Cell) {
            // The single click must open nothing by itself: the lists compared below hold at most
            // one entry.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        } else {
            QWidget* header = grid->horizontalHeader()->viewport();
            // The header takes the cell's horizontal position, so the click lands on the heading
            // of the same column.
            const QPoint p(r.center().x(), header->height() / 2);
            QTest::mouseClick(header, Qt::LeftButton, {}, p);
            QTest::mouseDClick(header, Qt::LeftButton, {}, p);
        }
        EXPECT_EQ(opener.urls, c.opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(c.opened)});
        EXPECT_EQ(edits, c.edit < 0 ? std::vector<int>() : std::vector<int>{c.edit});
        EXPECT_EQ(f.modal, c.modal.isEmpty() ? QStringList() : QStringList{c.modal});
        EXPECT_EQ(f.boxes.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    ResetNoticeOpeners();
}

TEST(SectionGridPaint, SiteNumberStaysOneValueOfThePageAddress)
{
    GridFixture f;
    // addAd puts this argument into the SQL as it stands, so a text value has to bring its own
    // quotes. Unescaped, the & would start a second parameter and the # a fragment.
    f.addAd(0, "D1U1", "update", "1", "0", "'12&mode=x#y'");
    f.load();
    vxtest::RecordingOpener opener;
    ASSERT_EQ(f.grid()->text(0, ServerIdCols[0]), "12&mode=x#y");
    // Called directly with the row counted from 1, so 1 is the ad in grid row 0.
    GridDoubleClick(0, 1, ServerIdCols[0]);
    ASSERT_EQ(opener.urls.size(), 1);
    const QUrl url = opener.urls[0];
    EXPECT_EQ(url.fragment(), "");
    // The number itself contains "mode=x"; the address must still give its own mode, and the whole
    // number must come back as the one value "val".
    EXPECT_EQ(QUrlQuery(url).queryItemValue("mode"), "auto");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("val", QUrl::FullyDecoded), "A12&mode=x#y");
}

TEST(SectionGridPaint, PopupOfADataCellCopiesTheAdNumber)
{
    GridFixture f;
    f.addAd(0, "D1U1", "update", "1", "0", "1234");
    f.addAd(0);
    f.addAd(12, "D1U1", "update", "1", "0", "77");
    f.main->SetupCategories();
    LoadAllSections("1");
    QMenu* popup = f.main->findChild<QMenu*>("PopupMenu");
    ASSERT_TRUE(popup);
    QStringList shown;
    // Stands in for popping the menu up and records its items. An empty list therefore means that
    // the menu was empty or did not come up at all.
    setPopupRunner([&](QMenu* menu, const QPoint& at) {
        EXPECT_EQ(menu, popup);
        for (QAction* a : menu->actions())
            shown << a->text();
        // The grid with the menu where it pops up, for a look.
        if (!f.shotDir().isEmpty() && !shown.isEmpty()) {
            // The menu is not on screen and so has to be given its size before it is grabbed.
            menu->adjustSize();
            QPixmap shot = f.main->grab();
            QPainter p(&shot);
            p.drawPixmap(f.main->mapFromGlobal(at), menu->grab());
            // The painter must let go of the picture before it is saved.
            p.end();
            shot.save(f.shotDir() + "/grid_popup.png");
        }
    });

    struct Case {
        const char* name;
        int section, row, column;
        QStringList items;
        QString clipboard; // after the first item, "" when the menu is empty
    } cases[] = {
        {"number of a car ad", 0, 0, 0, {"Скопировать в буфер обмена"}, "A1234"},
        {"another column", 0, 0, IdCols[0] + 1, {}, ""},
        {"an ad without a number leaves the clipboard", 0, 1, 0, {"Скопировать в буфер обмена"}, "before"},
        {"number of a special-vehicle part", 12, 0, 0, {"Скопировать в буфер обмена"}, "J77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.show(c.section);
        shown.clear();
        // A known text, so that a command that leaves the clipboard alone can be told from one
        // that writes to it.
        QApplication::clipboard()->setText("before");
        TSectionGrid* grid = f.grid(c.section);
        const QPoint p = f.cell(c.row, c.column, c.section).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, p);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, p);
        // The mouse events sent to the viewport bring no menu event with them, so it is sent by
        // hand, with the point both in the viewport and on the screen.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, p, grid->viewport()->mapToGlobal(p));
        QApplication::sendEvent(grid->viewport(), &menuEvent);
        ASSERT_EQ(grid->currentRow(), c.row);
        ASSERT_EQ(grid->currentColumn(), c.column);
        EXPECT_EQ(shown, c.items);
        if (!c.items.isEmpty()) {
            popup->actions().value(0)->trigger();
            EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard);
        }
    }
    // Below the last row: no cell, no menu.
    f.show(0);
    shown.clear();
    // The current cell is one whose menu has an item, so an empty list shows that the place under
    // the pointer decides and not the current cell.
    f.grid()->setCurrentCell(0, 0);
    const QPoint below(f.cell(0, 0).center().x(), f.grid()->viewport()->height() - 2);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, below, f.grid()->viewport()->mapToGlobal(below));
    QApplication::sendEvent(f.grid()->viewport(), &menuEvent);
    EXPECT_TRUE(shown.isEmpty());
    // The runner refers to locals of this test and must be gone before they are.
    setPopupRunner(nullptr);
}

TEST(GridMarks, SixPicturesOfFifteenPixels)
{
    struct Case {
        int index;
        bool transparent; // the cameras; the others on white
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, true}, {5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const QImage m = ImageList1(c.index).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(m.size(), QSize(15, 15));
        // Compares the whole value: 0 is a fully transparent pixel, 0xFFFFFFFF an opaque white
        // one.
        EXPECT_EQ(m.pixel(0, 0), c.transparent ? 0u : 0xFFFFFFFFu);
    }
    // An index on either side of 0 to 5 gives a null picture.
    EXPECT_TRUE(ImageList1(6).isNull());
    EXPECT_TRUE(ImageList1(-1).isNull());
    // Sort marks: the bars go dark downwards (0) and upwards (1); the pressed
    // filter mark is lighter; the selected row's camera is darker.
    auto grey = [](int index, int x, int y) { return qGray(ImageList1(index).toImage().pixel(x, y)); };
    // Start values outside the picture: if column 7 has no dark pixel, top stays 15 and bottom -1,
    // and the assertion after the loop fails.
    int top = 15, bottom = -1;
    const QImage bars = ImageList1(0).toImage();
    for (int y = 0; y < 15; ++y)
        if (qGray(bars.pixel(7, y)) < 250) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_LT(top, bottom);
    EXPECT_GT(grey(0, 7, top), grey(0, 7, bottom));
    EXPECT_LT(grey(1, 7, top), grey(1, 7, bottom));
    // The two sort marks mirror each other in shade, so the lightest end of one equals the
    // lightest end of the other.
    EXPECT_EQ(grey(0, 7, top), grey(1, 7, bottom));
    const QImage chevron = ImageList1(2).toImage();
    // Finds the first dark pixel, row by row. The break leaves only the inner loop; the outer one
    // ends because x is no longer negative. If nothing is found x stays -1 and the assertion stops
    // the test before the pixel is used.
    QPoint ink(-1, -1);
    for (int y = 0; y < 15 && ink.x() < 0; ++y)
        for (int x = 0; x < 15; ++x)
            if (qGray(chevron.pixel(x, y)) < 250) {
                ink = QPoint(x, y);
                break;
            }
    ASSERT_GE(ink.x(), 0);
    EXPECT_GT(grey(3, ink.x(), ink.y()), grey(2, ink.x(), ink.y()));
    EXPECT_LT(grey(5, 7, 12), grey(4, 7, 12));
}
