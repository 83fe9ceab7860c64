/*
 * Builds the shared ad dialog from the motorbike description in edit mode; fields and rules come
 * from that description.
 */
#include "adforms/vehicles/FormEditMoto.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewMoto.h"

namespace vx {

LazyWindow<TFrmEditMoto> FrmEditMoto;

TFrmEditMoto::TFrmEditMoto(QWidget* parent)
    : TAdDialog(MotoDialogDesc(AdMode::Edit), parent)
    , m_variable(FrmEditMoto, this)
{
}

void EditNoticeMoto() { OpenEditNotice(FrmEditMoto); }

} // namespace vx
