#pragma once
// The grid columns of every section: what each column shows, how it is
// filtered and where its pick list comes from, the header captions, and the
// positions of the columns that other modules look for (photo, sold, price ...).
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

#include "sections/Catalogue.h"

namespace vx {

// The filter editor a column gets in the grid's filter row.
enum class FilterKind {
    None,  // the column cannot be filtered
    Edit,  // free text: the column contains the text, letter case ignored
    Combo, // pick list from a reference table or a value list
};

// One grid column's descriptor.
struct RConvert {
    QString DestFieldRealName; // stored column behind a display expression ("pricein")
    QString SortField;         // sort expression; empty means DestField
    QString Replace;           // replace map of a display column
    QString Srcfield;          // reference table's name column, or the value-list number
    QString SrcTable;          // reference table, or "YesNoArray" / "NTCBArray" / "LikeArray"
    QString DestField;         // grid query column, or a display expression starting with "!"
    FilterKind TypeOfField = FilterKind::None;
    QString NullValue;         // the "any" entry of a pick list
    QString Index;
    QString SubField;
};

// Number of grid columns per section (the last one is local_value).
extern const std::array<int, SectionCount> SectionColumnCounts;

// Per section, the descriptors in grid column order.
extern std::array<QVector<RConvert>, SectionCount> ColumnConverts;
// Per section, the header captions: one fewer than the descriptors, the last
// column (local_value) has none.
extern std::array<QStringList, SectionCount> ColumnCaptions;

// Column positions: the last column of the section whose descriptor matches;
// NoColumn when none does.
constexpr int NoColumn = -50;
using ColumnPositions = std::array<int, SectionCount>;
extern ColumnPositions LocalValueCols; // DestField "local_value"
extern ColumnPositions PhotoCols;      // "photo"
extern ColumnPositions ServerIdCols;   // "id_tnv" or "VXNum"
extern ColumnPositions SaledCols;      // "saled"
extern ColumnPositions PriceCols;      // "price"/"pricein", or a display expression over one
extern ColumnPositions IdCols;         // "id"
extern ColumnPositions ComplCols;      // "compl"
extern ColumnPositions UseCols;        // "use_"
extern ColumnPositions CategCols;      // "name_Categ"

// The grids' popup menu.
enum class PopupCommand {
    CopyIdToClipboard, // section letter and id of the selected ad
};
struct Rup_item {
    QString caption;
    PopupCommand proc = PopupCommand::CopyIdToClipboard;
};
struct Rup {
    QVector<Rup_item> item;
    QString col_type;
};
extern std::array<QVector<Rup>, SectionCount> PopupItems;

// The order in which all sections are loaded: "0" to "13".
extern QStringList SectionLoadList;

// Builders, run once when the main window is first shown.
void FillPopupItems();
void FillColumnConverts();
void FillSectionLoadList();
void FillColumnCaptions();
// Needs ColumnConverts.
void FillColumnPositions();

} // namespace vx
