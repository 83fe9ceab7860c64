/*
 * Holds the per-section state as globals indexed by section number and fills the tables around it
 * in five steps. BuildSectionTables runs them in order: blank rows and dictionaries first, then
 * the transfer parameters, the SQL texts, the views and the remaining templates. Some work is
 * split between steps, so a single step leaves its tables covering only part of the sections.
 */
#include "sections/SectionModel.h"

#include "sections/ColumnDescriptors.h"
#include "sections/ColumnTemplates.h"
#include "sections/Filters.h"
#include "sections/SectionSql.h"
#include "sections/TransParams.h"

namespace vx {

QVector<RDict> Dicts;
int CurrentSection = 0;
std::array<SectionRowList, SectionCount> SectionRows;
std::array<RRowSel, SectionCount> RowSel;
std::array<RSort, SectionCount> Sorts;
std::array<QStringList, SectionCount> SortOrderLists;
bool SectionsLoaded = false;

namespace {
void (*gridBuilder)() = nullptr;
}

qsizetype SectionAdCount(int k)
{
    if (k < 0 || k >= SectionCount)
        return 0;
    const SectionRowList& rows = SectionRows[k];
    // A single row counts only if some cell has text: one row of empty cells gives 0, the same row
    // with an id in its second cell gives 1. Two or more rows are counted without looking inside.
    if (rows.size() == 1) {
        bool blank = true;
        for (qsizetype c = 0; c < rows.cellCount(0) && blank; ++c)
            blank = rows.cellView(0, c).isEmpty();
        if (blank)
            return 0;
    }
    return rows.size();
}

// A null builder is allowed; InitSectionViews then skips the call.
void SetSectionGridBuilder(void (*builder)()) { gridBuilder = builder; }

void InitSectionModel()
{
    // Every section starts with one row of empty texts.
    for (int k = 0; k < SectionCount; ++k) {
        // Clearing first keeps a repeated run from adding a second blank row, which SectionAdCount
        // would count as two ads.
        SectionRows[k].clear();
        SectionRows[k].push_back(QStringList(SectionColumnCounts[k], QString()));
    }
    ClearSectionTemplates();
    FillPopupItems();
    static const char* const names[] = {"s_typeauto", "s_firms", "s_marks", "s_color", "s_driving_gear",
        "s_typepower", "s_typemoto", "s_typewater", "s_name_engine", "s_name_helm", "s_name_trans", "s_town",
        "s_month", "s_typecurrency", "s_presence", "s_typetuning", "s_typetuning_category", "s_typetyre",
        "s_typetyre_category", " s_typetyre_pcd", "s_typetyre_size01", "s_typetyre_size02", "s_typetyre_size03",
        "s_typetyre_weather", "s_length", "s_sound_class", "s_sound_options", "s_sound_size", "s_sound_type",
        "s_pos_FR", "s_pos_RL", "s_pos_UL", "s_compl", "s_typemotoparts", "s_typemotoparts_category"};
    Dicts.clear();
    for (const char* n : names)
        Dicts.push_back({QString::fromLatin1(n), true});
    FillColumnConverts();
    FillSectionLoadList();
    FillColumnCaptions();
    for (int k = 0; k <= 7; ++k)
        FillTransParams(k);
}

void InitTransParams()
{
    for (int k = 8; k < SectionCount; ++k)
        FillTransParams(k);
}

void InitSectionSql() { BuildSectionSql0To9(); }

void InitSectionViews()
{
    BuildSectionSql10To13();
    FillColumnPositions();
    for (int k = 0; k < SectionCount; ++k) {
        SortOrderLists[k].clear();
        // Back to the defaults, so each section sorts by "bs.id Asc" again.
        Sorts[k] = RSort();
    }
    InitWhereTexts();
    if (gridBuilder)
        gridBuilder(); // captions and column widths
    for (RRowSel& r : RowSel)
        r = RRowSel();
    FillValueLists();
    ResetFilterState();
    for (RRowSel& r : RowSel)
        r = RRowSel();
    for (int k = 0; k <= 4; ++k)
        FillSectionTemplates(k);
}

// Goes on with sections 5 to 11 where InitSectionViews stopped at 4; ClearSectionTemplates has
// already run in InitSectionModel, ahead of both.
void InitColumnTemplates()
{
    for (int k = 5; k <= 11; ++k)
        FillSectionTemplates(k);
}

void BuildSectionTables()
{
    InitSectionModel();
    InitTransParams();
    InitSectionSql();
    InitSectionViews();
    InitColumnTemplates();
}

} // namespace vx
