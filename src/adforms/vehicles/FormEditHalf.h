#pragma once
// The edit dialog of a half-cut ad (section 4): opened on the ad selected in
// the section's grid, saved with SaveNotice and closed.
#include "adforms/common/AdDialog.h"

namespace vx {

class TFrmEditHalf : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmEditHalf(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmEditHalf> m_variable;
};

extern LazyWindow<TFrmEditHalf> FrmEditHalf;

// Edits the selected half-cut ad (a double click on its row).
void EditNoticeHalf();

} // namespace vx
