#pragma once
// The history grid's column templates: per section the data columns of the
// grid that shows the ads of a section with their history copies. Master rows
// read the section's full-view query, history rows its history query.
#include <QVector>
#include <array>

#include "plugins/GridColumns.h"
#include "sections/Catalogue.h"

namespace vx {

// Per section the templates from left to right; sections 12 and 13 have none.
extern std::array<QVector<TVXTColumn>, SectionCount> SectionTemplates;

// Empties every section's list (the section model's start).
void ClearSectionTemplates();
// Builds the list of one section (0-11), replacing what it held; sections 12
// and 13 are left empty.
void FillSectionTemplates(int section);

} // namespace vx
