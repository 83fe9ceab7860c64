/*
 * Supplies the shared ad dialog with the constructor-set description in edit mode and opens it
 * through the common edit opener.
 */
#include "adforms/vehicles/FormEditConstr.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewConstr.h"

namespace vx {

LazyWindow<TFrmEditConstr> FrmEditConstr;

TFrmEditConstr::TFrmEditConstr(QWidget* parent)
    : TAdDialog(ConstrDialogDesc(AdMode::Edit), parent)
    , m_variable(FrmEditConstr, this)
{
}

void EditNoticeConstr() { OpenEditNotice(FrmEditConstr); }

} // namespace vx
