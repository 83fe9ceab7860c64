/*
 * Builds the shared ad dialog from the car-for-parts description in edit mode, with no checks of
 * its own.
 */
#include "adforms/vehicles/FormEditHlam.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewHlam.h"

namespace vx {

LazyWindow<TFrmEditHlam> FrmEditHlam;

TFrmEditHlam::TFrmEditHlam(QWidget* parent)
    : TAdDialog(HlamDialogDesc(AdMode::Edit), parent)
    , m_variable(FrmEditHlam, this)
{
}

void EditNoticeHlam() { OpenEditNotice(FrmEditHlam); }

} // namespace vx
