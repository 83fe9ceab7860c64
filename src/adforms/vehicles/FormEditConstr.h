#pragma once
// The edit dialog of a constructor-set ad (section 6).
#include "adforms/common/AdDialog.h"

namespace vx {

class TFrmEditConstr : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmEditConstr(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmEditConstr> m_variable;
};

extern LazyWindow<TFrmEditConstr> FrmEditConstr;

// Edits the selected constructor-set ad (a double click on its row).
void EditNoticeConstr();

} // namespace vx
