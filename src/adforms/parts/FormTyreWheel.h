#pragma once
// The tyres-on-wheels dialog (section 10, the rows of basetyre whose
// id_s_typetyre is "3"): the tyre's fields and the wheel's in one ad. One
// window adds ads one after another or edits the ad selected in the grid, as
// the mode word written by the openers says. It runs on the ad dialog
// engine; the class only makes the size lists follow the category.
#include "adforms/common/AdDialog.h"

namespace vx {

// The tyres-on-wheels dialog as data, for either mode.
DialogDesc TyreWheelDialogDesc(AdMode mode);

class TFrmTyreWheel : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmTyreWheel(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmTyreWheel> m_variable;
};

extern LazyWindow<TFrmTyreWheel> FrmTyreWheel;
// "add" or "edit": which of its two jobs the window does at its next show.
extern QString TyreWheelMode;

// "Добавить объявление" and "Редактировать" in the tyres-on-wheels section.
void NewNoticeTyreWheel();
void EditNoticeTyreWheel();

} // namespace vx
