#pragma once
// Loading the sections' ads into their grids.
#include <QString>

namespace vx {

void LoadSection(int section);
void LoadAllSections(const QString& mode);
void FillSectionGrid(int section, int row);
void RefreshSectionView(int section);
void SetStateFilter(int section, int state);
void SaveColumnWidths();

} // namespace vx
