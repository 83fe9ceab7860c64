#pragma once
// The program-wide section model: the catalogue of the 14 ad sections and the
// tables built from it when the main window is first shown.
#include <QString>
#include <QVector>

#include "sections/Catalogue.h"

namespace vx {

// A reference table that must not be empty.
struct RDict {
    QString name;
    bool required = true;
};
extern QVector<RDict> Dicts;

extern int CurrentSection;

void InitSectionModel();
void InitTransParams();
void InitSectionSql();
void InitSectionViews();
void InitColumnTemplates();

} // namespace vx
