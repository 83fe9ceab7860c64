/*
 * Builds the shared ad dialog from the half-cut description in edit mode; opening is left to
 * OpenEditNotice.
 */
#include "adforms/vehicles/FormEditHalf.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewHalf.h"

namespace vx {

LazyWindow<TFrmEditHalf> FrmEditHalf;

TFrmEditHalf::TFrmEditHalf(QWidget* parent)
    : TAdDialog(HalfDialogDesc(AdMode::Edit), parent)
    , m_variable(FrmEditHalf, this)
{
}

void EditNoticeHalf() { OpenEditNotice(FrmEditHalf); }

} // namespace vx
