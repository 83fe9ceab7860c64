#pragma once
// The dialogs of the cars for parts (section 5, table hlambase): cars sold
// whole or as a contract half. The new-ad dialog adds ads one after another;
// the edit dialog (FormEditHlam.h) changes the selected ad. Both run on the
// ad dialog engine from one description.
#include "adforms/common/AdDialog.h"

namespace vx {

// The car-for-parts dialog as data, for either mode.
DialogDesc HlamDialogDesc(AdMode mode);

class TFrmNewHlam : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmNewHlam(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmNewHlam> m_variable;
};

extern LazyWindow<TFrmNewHlam> FrmNewHlam;

// "Добавить объявление" in the car-for-parts section.
void NewNoticeHlam();

} // namespace vx
