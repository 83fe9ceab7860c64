/*
 * Builds the shared ad dialog from the special-vehicle description in edit mode and passes its
 * window to the common opener.
 */
#include "adforms/vehicles/FormEditSpec.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewSpec.h"

namespace vx {

LazyWindow<TFrmEditSpec> FrmEditSpec;

TFrmEditSpec::TFrmEditSpec(QWidget* parent)
    : TAdDialog(SpecDialogDesc(AdMode::Edit), parent)
    , m_variable(FrmEditSpec, this)
{
}

void EditNoticeSpec() { OpenEditNotice(FrmEditSpec); }

} // namespace vx
