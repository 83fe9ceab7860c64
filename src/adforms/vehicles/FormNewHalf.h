#pragma once
// The half-cut dialogs (section 4, table halfbase): the new-ad dialog, which
// adds ads one after another, and (FormEditHalf.h) the edit dialog. Both run
// on the ad dialog engine; their contact page is the older contact block.
#include "adforms/common/AdDialog.h"

namespace vx {

// The half-cut dialog as data, for either mode.
DialogDesc HalfDialogDesc(AdMode mode);

class TFrmNewHalf : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmNewHalf(QWidget* parent = nullptr);

private:
    WindowVariable<TFrmNewHalf> m_variable;
};

extern LazyWindow<TFrmNewHalf> FrmNewHalf;

// The new-ad command of the half-cut section: the right "adv_add", the
// remembered contacts and the last town, the dialog, then the section's view.
void NewNoticeHalf();

} // namespace vx
