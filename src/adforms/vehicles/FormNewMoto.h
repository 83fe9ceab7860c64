#pragma once
// The motorbike dialogs (section 2, table motobase): the new-ad dialog,
// which adds ads one after another, and (FormEditMoto.h) the edit dialog.
// Both run on the ad dialog engine from one description.
#include "adforms/common/AdDialog.h"

namespace vx {

// The motorbike dialog as data, for either mode.
DialogDesc MotoDialogDesc(AdMode mode);

class TFrmNewMoto : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmNewMoto(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmNewMoto> m_variable;
};

extern LazyWindow<TFrmNewMoto> FrmNewMoto;

// "Добавить объявление" in the motorbike section.
void NewNoticeMoto();

} // namespace vx
