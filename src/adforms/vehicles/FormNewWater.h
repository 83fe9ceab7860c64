#pragma once
// The water-craft dialogs (section 3, table waterbase): the new-ad dialog,
// which adds ads one after another, and (FormEditWater.h) the edit dialog.
// Both run on the ad dialog engine from one description.
#include "adforms/common/AdDialog.h"

namespace vx {

// The water-craft dialog as data, for either mode.
DialogDesc WaterDialogDesc(AdMode mode);

class TFrmNewWater : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmNewWater(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmNewWater> m_variable;
};

extern LazyWindow<TFrmNewWater> FrmNewWater;

// "Добавить объявление" in the water-craft section.
void NewNoticeWater();

} // namespace vx
