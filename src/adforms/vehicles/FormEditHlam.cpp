#include "adforms/vehicles/FormEditHlam.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewHlam.h"

namespace vx {

TFrmEditHlam* FrmEditHlam = nullptr;

TFrmEditHlam::TFrmEditHlam(QWidget* parent)
    : TAdDialog(HlamDialogDesc(AdMode::Edit), parent)
{
    FrmEditHlam = this;
}

TFrmEditHlam::~TFrmEditHlam()
{
    if (FrmEditHlam == this)
        FrmEditHlam = nullptr;
}

void EditNoticeHlam() { OpenEditNotice(FrmEditHlam); }

} // namespace vx
