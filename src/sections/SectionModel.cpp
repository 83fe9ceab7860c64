#include "sections/SectionModel.h"

namespace vx {

QVector<RDict> Dicts;
int CurrentSection = 0;
std::array<QVector<QStringList>, SectionCount> SectionRows;
std::array<RRowSel, SectionCount> RowSel;

void InitSectionModel()
{
    static const char* const names[] = {"s_typeauto", "s_firms", "s_marks", "s_color", "s_driving_gear",
        "s_typepower", "s_typemoto", "s_typewater", "s_name_engine", "s_name_helm", "s_name_trans", "s_town",
        "s_month", "s_typecurrency", "s_presence", "s_typetuning", "s_typetuning_category", "s_typetyre",
        "s_typetyre_category", " s_typetyre_pcd", "s_typetyre_size01", "s_typetyre_size02", "s_typetyre_size03",
        "s_typetyre_weather", "s_length", "s_sound_class", "s_sound_options", "s_sound_size", "s_sound_type",
        "s_pos_FR", "s_pos_RL", "s_pos_UL", "s_compl", "s_typemotoparts", "s_typemotoparts_category"};
    Dicts.clear();
    for (const char* n : names)
        Dicts.push_back({QString::fromLatin1(n), true});
}

void InitTransParams() {}
void InitSectionSql() {}
void InitSectionViews() {}
void InitColumnTemplates() {}

} // namespace vx
