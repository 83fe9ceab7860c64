#pragma once
// The program-wide section model: the catalogue of the 14 ad sections and the
// tables built from it when the main window is first shown.
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

#include "sections/Catalogue.h"
#include "sections/SectionRowList.h"

namespace vx {

// A reference table that must not be empty.
struct RDict {
    QString name;
    bool required = true;
};
extern QVector<RDict> Dicts;

// The section shown in the main window.
extern int CurrentSection;

// Per section, the ads of the current identity as display texts, one text per
// column descriptor (the second text is the ad's id); grid row r shows
// SectionRows[k][r - 1].
extern std::array<SectionRowList, SectionCount> SectionRows;

// The number of ads section k holds: its rows, none while it holds only the
// blank row every section starts with until its first load.
qsizetype SectionAdCount(int k);

// Per section, the previous and the current selected grid row (from 1).
struct RRowSel {
    int oldRow = 1;
    int currRow = 1;
};
extern std::array<RRowSel, SectionCount> RowSel;

// Per section, the sort text of the grid list and the grid's mouse state.
struct RSort {
    QString field = QStringLiteral("bs.id Asc"); // ORDER BY text without "order by"
    int Tag = -1;
    int OldColNo = 0;
    int OldCol = 0;
    int OldRowNo = 0;
    int OldRow = 0;
    bool Resize = false;
    int Xpress = 0;
    int Xaxis = 0;
    int Yaxis = 0;
};
extern std::array<RSort, SectionCount> Sorts;
// Per section, the sort entries (packed column, direction, click count).
extern std::array<QStringList, SectionCount> SortOrderLists;

// True once every section has been read after the start.
extern bool SectionsLoaded;

// The section-table builders, run in this order when the main window is
// first shown.
void InitSectionModel();
void InitTransParams();
void InitSectionSql();
void InitSectionViews();
void InitColumnTemplates();
// All of them, in that order.
void BuildSectionTables();

// The main window's part of InitSectionViews (grid captions, column widths);
// set by the main window, empty without one.
void SetSectionGridBuilder(void (*builder)());

} // namespace vx
