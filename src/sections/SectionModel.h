#pragma once
// The program-wide section model: the catalogue of the 14 ad sections and the
// tables built from it when the main window is first shown.
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

#include "sections/Catalogue.h"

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
extern std::array<QVector<QStringList>, SectionCount> SectionRows;

// Per section, the previous and the current selected grid row (from 1).
struct RRowSel {
    int oldRow = 1;
    int currRow = 1;
};
extern std::array<RRowSel, SectionCount> RowSel;

void InitSectionModel();
void InitTransParams();
void InitSectionSql();
void InitSectionViews();
void InitColumnTemplates();

} // namespace vx
