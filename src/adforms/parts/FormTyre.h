#pragma once
// The tyre dialog (section 8, the rows of basetyre whose id_s_typetyre is
// "1"): one window that adds ads one after another or edits the ad selected
// in the grid, as the mode word written by the openers says. It runs on the
// ad dialog engine; the class only makes the size lists follow the category.
#include "adforms/common/AdDialog.h"

namespace vx {

// The tyre dialog as data, for either mode.
DialogDesc TyreDialogDesc(AdMode mode);

class TFrmTyre : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmTyre(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmTyre> m_variable;
};

extern LazyWindow<TFrmTyre> FrmTyre;
// "add" or "edit": which of its two jobs the window does at its next show.
extern QString TyreMode;

// "Добавить объявление" and "Редактировать" in the tyre section.
void NewNoticeTyre();
void EditNoticeTyre();

} // namespace vx
