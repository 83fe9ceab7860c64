#include "adforms/vehicles/FormEditConstr.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewConstr.h"

namespace vx {

TFrmEditConstr* FrmEditConstr = nullptr;

TFrmEditConstr::TFrmEditConstr(QWidget* parent)
    : TAdDialog(ConstrDialogDesc(AdMode::Edit), parent)
{
    FrmEditConstr = this;
}

TFrmEditConstr::~TFrmEditConstr()
{
    if (FrmEditConstr == this)
        FrmEditConstr = nullptr;
}

void EditNoticeConstr() { OpenEditNotice(FrmEditConstr); }

} // namespace vx
