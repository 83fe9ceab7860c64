#pragma once
// The edit dialog of a car-for-parts ad (section 5): opened on the ad
// selected in the section's grid, saved with SaveNotice and closed.
#include "adforms/common/AdDialog.h"

namespace vx {

class TFrmEditHlam : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmEditHlam(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmEditHlam> m_variable;
};

extern LazyWindow<TFrmEditHlam> FrmEditHlam;

// "Редактировать" (or a double click on a row) in the car-for-parts section.
void EditNoticeHlam();

} // namespace vx
