#pragma once
// The special-vehicle dialogs (section 1, table specbase): the new-ad dialog,
// which adds ads one after another, and (FormEditSpec.h) the edit dialog.
// Both run on the ad dialog engine from one description.
#include "adforms/common/AdDialog.h"

namespace vx {

// The special-vehicle dialog as data, for either mode.
DialogDesc SpecDialogDesc(AdMode mode);

class TFrmNewSpec : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmNewSpec(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmNewSpec> m_variable;
};

extern LazyWindow<TFrmNewSpec> FrmNewSpec;

// "Добавить объявление" in the special-vehicle section.
void NewNoticeSpec();

} // namespace vx
