#pragma once
// The constructor-set dialogs (section 6, table constrbase): the half-cut
// dialogs without the state and presence choices, under their own names.
#include "adforms/common/AdDialog.h"

namespace vx {

// The constructor-set dialog as data, for either mode.
DialogDesc ConstrDialogDesc(AdMode mode);

class TFrmNewConstr : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmNewConstr(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmNewConstr> m_variable;
};

extern LazyWindow<TFrmNewConstr> FrmNewConstr;

// The new-ad command of the constructor-set section.
void NewNoticeConstr();

} // namespace vx
