// The compact row list of a section: what goes in comes out unchanged, row
// by row and cell by cell, through every change the record operations make.
#include "sections/SectionRowList.h"

#include <gtest/gtest.h>

#include <functional>

using vx::SectionRowList;

namespace {

// The list as plain rows, read both ways.
QVector<QStringList> rowsOf(const SectionRowList& list)
{
    QVector<QStringList> out;
    for (qsizetype r = 0; r < list.size(); ++r) {
        QStringList byCell;
        for (qsizetype c = 0; c < list.cellCount(r); ++c)
            byCell << list.cell(r, c);
        EXPECT_EQ(byCell, list[r]) << "row " << r;
        out << list[r];
    }
    QVector<QStringList> iterated;
    for (const QStringList& row : list)
        iterated << row;
    EXPECT_EQ(iterated, out);
    return out;
}

} // namespace

TEST(SectionRowList, KeepsEveryRowThroughTheChangesOfTheRecords)
{
    const QStringList a{"1", "Тойота", "", "&#1044;", QStringLiteral("\uFEFF\uFEFFx"), QStringLiteral("\uFEFF")};
    const QStringList b{"2", QString(), "x"};
    const QStringList c{"3", "😀 эмодзи", "z", "q", "w"};
    const QStringList longRow{"4", QString(40000, u'ж'), QString(30000, u'к'), "последняя", ""};
    const QStringList edgeRow{QString(254, u'a'), QString(255, u'b'), "", QString(256, u'c'), "d"};
    struct Case {
        const char* what;
        std::function<void(SectionRowList&)> change;
        QVector<QStringList> rows;
    } cases[] = {
        {"as built", [](SectionRowList&) {}, {a, b, c}},
        {"a row replaced by a longer one", [&](SectionRowList& l) { l.replace(1, c); }, {a, c, c}},
        {"a row replaced by a shorter one", [&](SectionRowList& l) { l.replace(2, b); }, {a, b, b}},
        {"one cell set", [&](SectionRowList& l) { l.setCell(0, 1, "Лада"); }, {{"1", "Лада", "", "&#1044;", QStringLiteral("\uFEFF\uFEFFx"), QStringLiteral("\uFEFF")}, b, c}},
        {"a cell past the row's end is not set", [&](SectionRowList& l) { l.setCell(1, 3, "?"); }, {a, b, c}},
        {"the first row removed", [](SectionRowList& l) { l.removeAt(0); }, {b, c}},
        {"the last row removed, one added", [&](SectionRowList& l) { l.removeAt(2); l << a; }, {a, b, a}},
        {"rows added from lists", [&](SectionRowList& l) { l += QVector<QStringList>{c}; }, {a, b, c, c}},
        {"a row built cell by cell", [](SectionRowList& l) {
             l.beginRow();
             l.appendCell(u"7");
             l.appendCell(u"");
             l.endRow();
         }, {a, b, c, {"7", ""}}},
        {"ASCII cells as Latin-1", [](SectionRowList& l) {
             l.beginRow();
             l.appendCell(QLatin1StringView("12"));
             l.appendCell(QLatin1StringView(""));
             l.appendCell(u"ф");
             l.endRow();
         }, {a, b, c, {"12", "", "ф"}}},
        // Lengths past a byte, around its edge and past 16 bits, with short
        // cells and rows between them.
        {"cells of 254 and 255 characters", [&](SectionRowList& l) { l << edgeRow << a << edgeRow; },
            {a, b, c, edgeRow, a, edgeRow}},
        {"a row longer than 65,535 characters", [&](SectionRowList& l) { l << longRow << a; }, {a, b, c, longRow, a}},
        {"a long row replacing a short one", [&](SectionRowList& l) { l.replace(0, longRow); l.setCell(0, 3, "y"); },
            {{"4", QString(40000, u'ж'), QString(30000, u'к'), "y", ""}, b, c}},
        {"cleared", [](SectionRowList& l) { l.clear(); }, {}},
        {"out of range changes nothing", [&](SectionRowList& l) {
             l.replace(3, a);
             l.replace(-1, a);
             l.removeAt(5);
         }, {a, b, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SectionRowList list{a, b, c};
        k.change(list);
        EXPECT_EQ(rowsOf(list), k.rows);
        EXPECT_EQ(list.size(), k.rows.size());
        EXPECT_EQ(list.isEmpty(), k.rows.isEmpty());
    }
}

TEST(SectionRowList, CellsOutsideTheRowsAreEmpty)
{
    const SectionRowList list{{"a", "b"}};
    EXPECT_EQ(list.cell(0, 1), "b");
    for (const auto& [r, c] : {std::pair{0, 2}, {0, -1}, {1, 0}, {-1, 0}})
        EXPECT_TRUE(list.cell(r, c).isEmpty()) << r << "," << c;
    EXPECT_TRUE(list[3].isEmpty());
    EXPECT_EQ(list.cellCount(1), 0);
}

// A section read again fills the room of its last read: nothing of the old
// rows shows through (long cells included), and a copy taken before keeps
// them.
TEST(SectionRowList, ReadAgainIntoItsRoomShowsOnlyTheNewRows)
{
    const QStringList a{"1", "Тойота", ""};
    const QStringList longRow{"4", QString(40000, u'ж'), QString(300, u'к'), "x"};
    const QStringList edgeRow{"5", QString(255, u'b'), "", QString(256, u'c')};
    SectionRowList list{longRow, a, longRow};
    const SectionRowList copy = list;
    list.clearKeepingRoom();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.cellCount(0), 0);
    list << edgeRow;
    list.beginRow();
    list.appendCell(QLatin1StringView("7"));
    list.appendCell(u"ф");
    list.endRow();
    EXPECT_EQ(rowsOf(list), (QVector<QStringList>{edgeRow, {"7", "ф"}}));
    EXPECT_EQ(rowsOf(copy), (QVector<QStringList>{longRow, a, longRow}));
}

// A section of thousands of rows fills many blocks: rows that meet a block's
// end go on whole in the next one, texts of every width (ASCII, Latin-1 past
// ASCII, Cyrillic, a surrogate pair, a lone half) come back as they went in,
// and a second, larger read into the kept room shows only its own rows.
TEST(SectionRowList, ThousandsOfRowsComeBackAcrossItsBlocks)
{
    const auto rowOf = [](int i, int read) {
        return QStringList{QString::number(i), QStringLiteral("Модель %1 · %2").arg(i).arg(read),
            i % 7 ? QString() : QString(300 + i % 50, u'щ'), QStringLiteral("😀%1").arg(i), QString(i % 13, u'x')};
    };
    SectionRowList list;
    QVector<QStringList> expected;
    for (int read : {1, 2}) {
        list.clearKeepingRoom();
        expected.clear();
        for (int i = 0; i < 3000 * read; ++i) {
            const QStringList row = rowOf(i, read);
            if (i % 5) {
                list << row;
            } else {
                // Cell by cell, the number as Latin-1 as the database gives it.
                list.beginRow();
                list.appendCell(QLatin1StringView(row[0].toLatin1()));
                for (qsizetype c = 1; c < row.size(); ++c)
                    list.appendCell(row[c]);
                list.endRow();
            }
            expected << row;
        }
        ASSERT_EQ(rowsOf(list), expected) << "read " << read;
    }
    // Latin-1 past ASCII, and a lone surrogate half as Qt's encoder writes it.
    list.beginRow();
    list.appendCell(QLatin1StringView("caf\xe9 \xff"));
    list.endRow();
    EXPECT_EQ(list[list.size() - 1], QStringList{QStringLiteral("café ÿ")});
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("ж");
    list << QStringList{lone, "z"};
    EXPECT_EQ(list[list.size() - 1], (QStringList{QString::fromUtf8(lone.toUtf8()), "z"}));
}
