#include "mainwindow/SectionViews.h"

namespace vx {

// The section grids are filled once the section model is in place.
void LoadSection(int) {}
void LoadAllSections(const QString&) {}
void FillSectionGrid(int, int) {}
void RefreshSectionView(int) {}
void SetStateFilter(int, int) {}
void SaveColumnWidths() {}

} // namespace vx
