#pragma once
// The edit dialog of a motorbike ad (section 2): opened on the ad
// selected in the grid, saved with SaveNotice and closed.
#include "adforms/common/AdDialog.h"

namespace vx {

class TFrmEditMoto : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmEditMoto(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmEditMoto> m_variable;
};

extern LazyWindow<TFrmEditMoto> FrmEditMoto;

// "Редактировать" in the motorbike section.
void EditNoticeMoto();

} // namespace vx
