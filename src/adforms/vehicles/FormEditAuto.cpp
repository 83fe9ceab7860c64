/*
 * Runs the shared ad dialog on the car description in edit mode and adds the car's own checks,
 * which show one error message and refuse when the volume or the list of marks is unusable.
 */
#include "adforms/vehicles/FormEditAuto.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewAuto.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Windows.h"
#include "sections/Records.h"

#include <QComboBox>
#include <QLineEdit>

namespace vx {

LazyWindow<TFrmEditAuto> FrmEditAuto;

TFrmEditAuto::TFrmEditAuto(QWidget* parent)
    : TAdDialog(CarDialogDesc(AdMode::Edit), parent)
    , m_variable(FrmEditAuto, this)
{
}

void TFrmEditAuto::beforeChecks() { ApplyCarEdition(*this); }

bool TFrmEditAuto::editChecks()
{
    QString message;
    bool ok = false;
    // "1600" passes. Empty text, "1.6" or a number too large for int clears ok; "0" and "-5"
    // convert and are caught by the next test.
    const int volume = edit(QStringLiteral("fVOLUME"))->text().toInt(&ok);
    if (!ok)
        message = QStringLiteral("Объем двигателя автомобиля указан не верно.\r\nОбъявление не изменено.");
    else if (volume < 1)
        message = QStringLiteral("Объем двигателя автомобиля не может быть равным нулю.\r\nОбъявление не изменено.");
    else if (combo(QStringLiteral("CBMarks"))->count() == 0)
        message = QStringLiteral("Название марки автомобиля отсутствует.\r\nОбъявление не изменено.");
    // The tests form one chain, so at most one message is shown, for the first rule broken.
    if (message.isEmpty())
        return true;
    SkinMessageDlg(message, ftError, {bOK});
    return false;
}

void EditNoticeAuto() { OpenEditNotice(FrmEditAuto); }

} // namespace vx
