/*
 * Derives the constructor-set dialog from the half-cut one: ConstrDialogDesc takes the finished
 * HalfDialogDesc, replaces its names, size and photo block, then strips the state and presence
 * choices. The dialog class adds nothing but its window variable. A change to the half-cut
 * description therefore reaches this dialog too, unless it is overridden here.
 */
#include "adforms/vehicles/FormNewConstr.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/PhotoList.h"
#include "adforms/vehicles/FormNewHalf.h"

namespace vx {

LazyWindow<TFrmNewConstr> FrmNewConstr;

// The half-cut dialog without the state pair and the presence boxes (their
// controls, columns and checks), under the constructor set's names.
DialogDesc ConstrDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d = HalfDialogDesc(mode);
    d.window = isNew ? QStringLiteral("FrmNewConstr") : QStringLiteral("FrmEditConstr");
    d.section = 6;
    d.title = (isNew ? QStringLiteral("Новое объявление") : QStringLiteral("Редактирование"))
        + QStringLiteral(" \"Конструкторы\"");
    d.size = QSize(677, 412);
    d.pageControl = QStringLiteral("ConstrPC");
    d.saveButton = QStringLiteral("BAddConstr");
    d.cancelButton = QStringLiteral("Button1");
    d.photoBlock = PhotoBlockOf<TNewConstrPL, TEditConstrPL>(mode);
    // The half-cut caption has no colon in edit mode; here both modes get one. The look-up can
    // give null, so it is tested first.
    if (ControlDesc* note = d.control(QStringLiteral("fNOTE")))
        note->caption = QStringLiteral("Дополнительные сведения:");

    // Controls and checks are filtered by the same list, so that no check is left pointing at a
    // removed box.
    const QStringList choices = {"cb_use_new", "cb_use_use", "rb_present", "rb_byorder", "rb_ontheway"};
    d.controls.removeIf([&](const ControlDesc& c) { return choices.contains(c.name); });
    d.checks.removeIf([&](const CheckDesc& c) { return choices.contains(c.control); });
    // Columns are filtered by stored name, not by control. These two names must match those that
    // StateColumn and PresenceColumn give.
    d.columns.removeIf([](const ColumnDesc& c) {
        return c.column == QLatin1String("use_") || c.column == QLatin1String("id_s_presence");
    });
    return d;
}

TFrmNewConstr::TFrmNewConstr(QWidget* parent)
    : TAdDialog(ConstrDialogDesc(AdMode::New), parent)
    , m_variable(FrmNewConstr, this)
{
}

void NewNoticeConstr() { OpenNewNotice(FrmNewConstr); }

} // namespace vx
