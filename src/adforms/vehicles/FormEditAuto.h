#pragma once
// The edit dialog of a car ad (section 0): opened on the ad selected in the
// car grid, saved with SaveNotice and closed.
#include "adforms/common/AdDialog.h"

namespace vx {

class TFrmEditAuto : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmEditAuto(QWidget* parent = nullptr);

protected:
    void beforeChecks() override;
    // The volume must be a whole number of 1 or more and the car must have a model.
    bool editChecks() override;

private:
    WindowVariable<TFrmEditAuto> m_variable;
};

extern LazyWindow<TFrmEditAuto> FrmEditAuto;

// "Редактировать" in the car section: fills the dialog from the selected ad and shows it.
void EditNoticeAuto();

} // namespace vx
