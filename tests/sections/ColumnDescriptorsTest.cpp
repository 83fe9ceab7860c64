// The grid columns of the 14 sections: descriptors, captions, the positions of
// the special columns, and the pick lists the list filters read.
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vx::ColumnCaptions;
using vx::ColumnConverts;
using vx::FilterKind;
using vx::RConvert;
using vx::SectionCount;

// The tables are globals that the tests share, so they are filled again before each test. The
// fills must therefore replace what is there: one that appended would break the exact sizes
// checked below as soon as a second test ran in the same process.
class ColumnDescriptorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::FillPopupItems();
        vx::FillColumnConverts();
        vx::FillSectionLoadList();
        vx::FillColumnCaptions();
        vx::FillColumnPositions();
        vx::FillValueLists();
    }
};

// Only the last descriptor, local_value, has no caption. Because it is last, a caption's index
// equals its column's index; a column without a caption anywhere else would shift the captions
// after it.
TEST_F(ColumnDescriptorsTest, EverySectionHasItsColumnsAndOneCaptionLessEndingInLocalValue)
{
    // These count the descriptors, local_value included: section 0 has 17 columns, 16 captions,
    // and local_value at position 16.
    const int counts[SectionCount] = {17, 14, 14, 17, 10, 10, 10, 14, 16, 16, 15, 15, 15, 16};
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        // The sizes are asserted, not just expected, because last() and the fixed indexes below
        // need lists that are long enough.
        ASSERT_EQ(ColumnConverts[k].size(), counts[k]);
        // The count is kept in a table of its own, which has to be changed together with the
        // descriptors; the width of a section's empty row is checked against it too.
        EXPECT_EQ(vx::SectionColumnCounts[k], counts[k]);
        ASSERT_EQ(ColumnCaptions[k].size(), counts[k] - 1);
        const RConvert& last = ColumnConverts[k].last();
        EXPECT_EQ(last.DestField, "local_value");
        EXPECT_EQ(last.TypeOfField, FilterKind::None);
        // Column 0 is the site number, column 1 the ad id.
        EXPECT_EQ(ColumnCaptions[k][0], QStringLiteral("     Tornavel №"));
        EXPECT_EQ(ColumnCaptions[k][1], QStringLiteral("     №"));
        EXPECT_EQ(ColumnConverts[k][1].DestField, "id");
        // Each caption starts with five spaces, and the trimmed size shows that some text follows
        // them.
        for (const QString& c : ColumnCaptions[k]) {
            EXPECT_TRUE(c.startsWith(QLatin1String("     "))) << c.toStdString();
            EXPECT_GT(c.trimmed().size(), 0);
        }
    }
}

// The positions are recomputed here from the descriptors and must also equal
// the positions the other modules were written against.
TEST_F(ColumnDescriptorsTest, ColumnPositionsAreTheLastMatchingDescriptor)
{
    // The loop runs on after a match, so the last one wins when several columns fit. With no match
    // the result is -50, which is no valid index: code using a position must test for it first.
    const auto last = [](int k, const std::function<bool(const RConvert&)>& pred) {
        int found = -50;
        for (int c = 0; c < ColumnConverts[k].size(); ++c)
            if (pred(ColumnConverts[k][c]))
                found = c;
        return found;
    };
    // The returned predicate holds its own list of names and can be stored in a Case after this
    // call has ended. Names match exactly, case included.
    const auto dest = [](std::initializer_list<const char*> list) {
        QStringList names; // a copy: the list's own array ends with the full expression
        for (const char* n : list)
            names << QString::fromLatin1(n);
        return [names](const RConvert& d) { return names.contains(d.DestField); };
    };
    // A DestField that starts with "!" is an expression, so the real name is compared in its
    // place. In section 11 this finds "pricein" at column 12; by DestField alone the section would
    // seem to have no price. The date column, also an expression, has an empty real name and does
    // not match.
    const auto price = [](const RConvert& d) {
        const QString n = d.DestField.startsWith('!') ? d.DestFieldRealName : d.DestField;
        return n == "price" || n == "pricein";
    };
    struct Case {
        const char* name;
        const vx::ColumnPositions& table;
        std::function<bool(const RConvert&)> pred;
        std::array<int, SectionCount> expected;
    };
    const int N = -50;
    // A row of N alone, as for CategCols, means that no section has such a column; sections 4, 5
    // and 6 likewise have no price.
    const Case cases[] = {
        {"LocalValueCols", vx::LocalValueCols, dest({"local_value"}), {16, 13, 13, 16, 9, 9, 9, 13, 15, 15, 14, 14, 14, 15}},
        {"PhotoCols", vx::PhotoCols, dest({"photo"}), {13, 12, 12, 15, 8, 8, 8, 12, 13, 14, 13, 11, 11, 12}},
        {"ServerIdCols", vx::ServerIdCols, dest({"id_tnv", "VXNum"}), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SaledCols", vx::SaledCols, dest({"saled"}), {12, 11, 11, 14, 7, 7, 7, 11, 14, 11, 12, 10, 10, 11}},
        {"PriceCols", vx::PriceCols, price, {10, 9, 9, 12, N, N, N, 9, 11, 12, 10, 12, 12, 13}},
        {"IdCols", vx::IdCols, dest({"id"}), {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"ComplCols", vx::ComplCols, dest({"compl"}), {N, N, N, N, N, N, N, N, 9, 9, 8, N, N, N}},
        {"UseCols", vx::UseCols, dest({"use_"}), {N, N, N, N, N, N, N, N, 8, N, N, N, N, N}},
        {"CategCols", vx::CategCols, dest({"name_Categ"}), {N, N, N, N, N, N, N, N, N, N, N, N, N, N}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < SectionCount; ++k) {
            SCOPED_TRACE(std::string(c.name) + " section " + std::to_string(k));
            EXPECT_EQ(c.table[k], last(k, c.pred));
            // The check above still passes when a descriptor is inserted and the positions move
            // with it. This one does not: a new column before the photo in section 0 would make
            // both values 14, against the 13 expected here.
            EXPECT_EQ(c.table[k], c.expected[k]);
        }
    }
}

// For a Combo, table and field name the source of the pick list: a reference table and its column,
// or one of the two value arrays and the number of a list in it, written as text. Edit and None
// columns leave these and the "any" entry empty.
TEST_F(ColumnDescriptorsTest, DistinctiveColumns)
{
    struct Case {
        int k, col;
        const char* dest;
        const char* caption;
        FilterKind kind;
        const char* table;
        const char* field;
        const char* any;
    };
    const auto E = FilterKind::Edit;
    const auto C = FilterKind::Combo;
    const auto X = FilterKind::None;
    // The "any" entry cannot be worked out from the caption: "Местонахожд." has "любой" in section
    // 3 but "любое" in section 11. A row may not name the local_value column, since it has no
    // caption to look up.
    const Case cases[] = {
        {0, 3, "name_firms", "Фирма", C, "s_firms", "name", "любая"},
        {0, 5, "name_engine", "Тип двигателя", C, "s_name_engine", "name", "любой"},
        {0, 10, "pricein", "Цена", X, "", "", ""},
        {0, 12, "saled", "Продано", C, "NTCBArray", "0", "любое"},
        {0, 13, "photo", "Фото", C, "YesNoArray", "0", "-"},
        {0, 15, "name_color", "Цвет", C, "s_color", "name", "любой"},
        {1, 5, "name_type", "Тип", C, "s_typepower", "name", "любой"},
        {2, 5, "name_type", "Тип", C, "s_typemoto", "name", "любой"},
        {3, 8, "power", "Мощ.", E, "", "", ""},
        {3, 11, "name_town", "Местонахожд.", C, "s_town", "name", "любой"},
        {5, 4, "name_marks", "Модель", E, "", "", ""},
        {7, 3, "name_firms", "Фирма (авто)", C, "s_firms", "name", "любая"},
        {7, 6, "type_tuning", "Тип", C, "s_typetuning", "name", "любая"},
        {7, 7, "name", "Название", E, "", "", ""},
        {8, 8, "use_", "Состояние", C, "NTCBArray", "1", "любое"},
        {8, 9, "compl", "Шт.", C, "NTCBArray", "2", "любое"},
        {8, 13, "photo", "Фото", C, "YesNoArray", "0", "-"},
        {9, 7, "wh_pcb", "P.C.D.", E, "", "", ""},
        {9, 8, "wh_hole", "Отв.(шт)", E, "", "", ""},
        {10, 6, "name_cat", "Категория", C, "s_typetyre_category", "name", "любая"},
        {11, 0, "VXNum", "Tornavel №", E, "", "", ""},
        {11, 3, "usual_firm", "Штатная (марка)", E, "", "", ""},
        {11, 9, "town", "Местонахожд.", C, "s_town", "name", "любое"},
        {12, 1, "id", "№", X, "", "", ""},
        {12, 2, "firm_name", "Фирма", X, "", "", ""},
        {12, 6, "pos_lr", "Прав./Лев.", C, "s_pos_RL", "name", "любое"},
        {12, 8, "pos_ud", "Верх./Низ.", C, "s_pos_UL", "name", "любое"},
        {13, 2, "part_type", "Тип запчасти", C, "s_typemotoparts", "name", "любая"},
        {13, 7, "firm_name", "Фирма мото", C, "s_firms", "name", "любая"},
        {13, 9, "part_year", "Год", X, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + "/" + std::to_string(c.col));
        const RConvert& d = ColumnConverts[c.k][c.col];
        EXPECT_EQ(d.DestField, QString::fromUtf8(c.dest));
        EXPECT_EQ(ColumnCaptions[c.k][c.col], QStringLiteral("     ") + QString::fromUtf8(c.caption));
        EXPECT_EQ(d.TypeOfField, c.kind);
        EXPECT_EQ(d.SrcTable, QString::fromUtf8(c.table));
        EXPECT_EQ(d.Srcfield, QString::fromUtf8(c.field));
        EXPECT_EQ(d.NullValue, QString::fromUtf8(c.any));
    }
}

TEST_F(ColumnDescriptorsTest, PriceAndDateDisplayColumnsOfThePartSections)
{
    // In these three sections the price, the date and local_value are the last columns, in that
    // order: 12, 13 and 14 of the 15 in section 11.
    const struct {
        int k, price, date;
    } cases[] = {{11, 12, 13}, {12, 12, 13}, {13, 13, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        const RConvert& p = ColumnConverts[c.k][c.price];
        // The shown value is built from two fields, so the descriptor also carries the plain field
        // name, once for finding the column and once for sorting.
        EXPECT_EQ(p.DestField, QStringLiteral("!cpricein + \"# #\" + currency_type"));
        EXPECT_EQ(p.DestFieldRealName, "pricein");
        EXPECT_EQ(p.SortField, "pricein");
        EXPECT_EQ(p.Replace, QStringLiteral("pricein=0=\"#Торг#\"=replace"));
        EXPECT_EQ(p.TypeOfField, FilterKind::None);
        const RConvert& d = ColumnConverts[c.k][c.date];
        EXPECT_EQ(d.DestField, "!ddatein+");
        EXPECT_EQ(d.SortField, "datein");
        // With no real name here, only SortField gives the plain field behind the date.
        EXPECT_TRUE(d.DestFieldRealName.isEmpty());
        EXPECT_TRUE(d.Replace.isEmpty());
        EXPECT_EQ(ColumnCaptions[c.k][c.price], QStringLiteral("     Цена"));
        EXPECT_EQ(ColumnCaptions[c.k][c.date], QStringLiteral("     Дата"));
    }
}

// Every pick list can be filled: a value list that exists, or a reference
// table of the shipped database read the way the filter editor reads it.
TEST_F(ColumnDescriptorsTest, EveryPickListCanBeFilled)
{
    vxtest::TestFolder folder;
    vx::Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    for (int k = 0; k < SectionCount; ++k) {
        for (int c = 0; c < ColumnConverts[k].size(); ++c) {
            SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(c));
            const RConvert& d = ColumnConverts[k][c];
            EXPECT_TRUE(d.Index.isEmpty());
            EXPECT_TRUE(d.SubField.isEmpty());
            if (d.TypeOfField != FilterKind::Combo) {
                EXPECT_TRUE(d.SrcTable.isEmpty() && d.Srcfield.isEmpty() && d.NullValue.isEmpty());
                // Columns that are typed into or have no filter need no list, only proof that they
                // name none.
                continue;
            }
            EXPECT_FALSE(d.NullValue.isEmpty());
            const QString key = d.SrcTable.toUpper();
            // A column name such as "name" gives 0 here, which does no harm: the number is used
            // only in the two array branches. There "2" needs an array of at least three lists.
            const int list = d.Srcfield.toInt();
            if (key == "YESNOARRAY") {
                EXPECT_LT(list, vx::YesNoValueLists.size());
            } else if (key == "NTCBARRAY") {
                EXPECT_LT(list, vx::NTCBValueLists.size());
            } else {
                // A wrong name stops the test before it becomes part of the query text.
                ASSERT_TRUE(d.SrcTable.startsWith("s_"));
                // Only a missing table or column fails here; a table without rows still passes.
                EXPECT_NO_THROW(db.select("SELECT " + d.Srcfield + " from " + d.SrcTable))
                    << d.SrcTable.toStdString();
            }
        }
    }
}

TEST_F(ColumnDescriptorsTest, PopupItemsAndLoadOrder)
{
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        // The two groups have a fixed order: "base" with its single copy command, then "all",
        // which is present but empty.
        ASSERT_EQ(vx::PopupItems[k].size(), 2);
        EXPECT_EQ(vx::PopupItems[k][0].col_type, "base");
        ASSERT_EQ(vx::PopupItems[k][0].item.size(), 1);
        EXPECT_EQ(vx::PopupItems[k][0].item[0].caption, QStringLiteral("Скопировать в буфер обмена"));
        EXPECT_EQ(vx::PopupItems[k][1].col_type, "all");
        EXPECT_TRUE(vx::PopupItems[k][1].item.isEmpty());
    }
    // The section numbers are held as text and in ascending order.
    EXPECT_EQ(vx::SectionLoadList, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}));
}

TEST_F(ColumnDescriptorsTest, TheModelStartsWithTheRequiredReferenceTablesAndOneEmptyRowPerSection)
{
    // The fixture does not make this call, so the test makes it itself, after the column tables
    // have been filled.
    vx::InitSectionModel();
    const QStringList required = {"s_typeauto", "s_firms", "s_marks", "s_color", "s_driving_gear", "s_typepower",
        "s_typemoto", "s_typewater", "s_name_engine", "s_name_helm", "s_name_trans", "s_town", "s_month",
        "s_typecurrency", "s_presence", "s_typetuning", "s_typetuning_category", "s_typetyre", "s_typetyre_category",
        " s_typetyre_pcd", "s_typetyre_size01", "s_typetyre_size02", "s_typetyre_size03", "s_typetyre_weather",
        "s_length", "s_sound_class", "s_sound_options", "s_sound_size", "s_sound_type", "s_pos_FR", "s_pos_RL",
        "s_pos_UL", "s_compl", "s_typemotoparts", "s_typemotoparts_category"};
    QStringList names;
    for (const vx::RDict& d : vx::Dicts) {
        names << d.name;
        EXPECT_TRUE(d.required) << d.name.toStdString();
    }
    // The lists are compared in order and character by character, so a table added, moved or
    // renamed, even by a space, has to be changed here too.
    EXPECT_EQ(names, required);
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(vx::SectionRows[k].size(), 1);
        // The row has one empty cell for each descriptor, local_value included: 17 in section 0,
        // one more than its captions.
        EXPECT_EQ(vx::SectionRows[k][0], QStringList(vx::SectionColumnCounts[k], QString()));
    }
}

} // namespace
