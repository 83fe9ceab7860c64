#pragma once
// The SELECT texts every reader of ads starts from, kept per section.
//
// SelectLists[k] holds four texts, in this order:
//   0 the grid list (fills the section's grid),
//   1 the send list (the full row posted to the site),
//   2 the full view (the history grid's main query; the ad id as main_ident),
//   3 the history view (the copies in the history table, with pr, dateres and
//     par_id).
// WhereLists[k] holds two conditions: 0 goes right after WHERE of lists 0 and
// 1, before the caller's own condition (empty, or a condition followed by
// "and "); 1 singles the section's rows out of a table shared with other
// sections (the history grid's divide). Both are empty but for the three
// sections on basetyre.
//
// No text carries a WHERE, an ORDER BY or a semicolon of its own; the section's
// table always has the alias bs.
#include <QString>
#include <QStringList>
#include <array>

#include "sections/Catalogue.h"

namespace vx {

// Indexes into SelectLists[k].
enum SelectListIndex { GridSelect = 0, SendSelect = 1, FullViewSelect = 2, HistorySelect = 3 };
// Indexes into WhereLists[k].
enum WhereListIndex { SectionWhere = 0, TableDivideWhere = 1 };

extern std::array<QStringList, SectionCount> SelectLists, WhereLists;

// Sets the texts of one section: SelectLists[k] becomes lists 0 to 3 and
// WhereLists[k] its two conditions (whatever the section held before is
// replaced, so a rebuild of the section model never piles texts up).
void SetSectionSql(int section);

// The texts of sections 0 to 9, in the build order 0, 1, 2, 3, 4, 6, 5, 7, 8, 9.
void BuildSectionSql0To9();
// The texts of sections 10 to 13.
void BuildSectionSql10To13();

} // namespace vx
