#include "adforms/vehicles/FormEditHalf.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewHalf.h"

namespace vx {

TFrmEditHalf* FrmEditHalf = nullptr;

TFrmEditHalf::TFrmEditHalf(QWidget* parent)
    : TAdDialog(HalfDialogDesc(AdMode::Edit), parent)
{
    FrmEditHalf = this;
}

TFrmEditHalf::~TFrmEditHalf()
{
    if (FrmEditHalf == this)
        FrmEditHalf = nullptr;
}

void EditNoticeHalf() { OpenEditNotice(FrmEditHalf); }

} // namespace vx
