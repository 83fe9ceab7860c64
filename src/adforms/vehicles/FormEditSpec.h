#pragma once
// The edit dialog of a special-vehicle ad (section 1): opened on the ad
// selected in the grid, saved with SaveNotice and closed.
#include "adforms/common/AdDialog.h"

namespace vx {

class TFrmEditSpec : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmEditSpec(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmEditSpec> m_variable;
};

extern LazyWindow<TFrmEditSpec> FrmEditSpec;

// "Редактировать" in the special-vehicle section.
void EditNoticeSpec();

} // namespace vx
