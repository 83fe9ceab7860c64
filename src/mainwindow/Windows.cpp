#include "mainwindow/Windows.h"

#include "adforms/parts/FormContactsReset.h"
#include "adforms/parts/FormPartsMoto.h"
#include "adforms/parts/FormPartsSpec.h"
#include "adforms/parts/FormSound.h"
#include "adforms/parts/FormTuning.h"
#include "adforms/parts/FormTyre.h"
#include "adforms/parts/FormTyreWheel.h"
#include "adforms/parts/FormWheel.h"
#include "adforms/parts/SoundOptionsForm.h"
#include "adforms/vehicles/FormEditAuto.h"
#include "adforms/vehicles/FormEditConstr.h"
#include "adforms/vehicles/FormEditHalf.h"
#include "adforms/vehicles/FormEditHlam.h"
#include "adforms/vehicles/FormEditMoto.h"
#include "adforms/vehicles/FormEditSpec.h"
#include "adforms/vehicles/FormEditWater.h"
#include "adforms/vehicles/FormNewAuto.h"
#include "adforms/vehicles/FormNewConstr.h"
#include "adforms/vehicles/FormNewHalf.h"
#include "adforms/vehicles/FormNewHlam.h"
#include "adforms/vehicles/FormNewMoto.h"
#include "adforms/vehicles/FormNewSpec.h"
#include "adforms/vehicles/FormNewWater.h"
#include "adforms/vehicles/FormRealSizeViewPhoto.h"
#include "adforms/vehicles/FormViewPhoto.h"
#include "exchange/FormHandBook.h"
#include "exchange/FormNews.h"
#include "exchange/FormParam.h"
#include "exchange/UnitBillingDisplay.h"
#include "exchange/UnitBillingUserRequest.h"
#include "mainwindow/FormExSearch.h"
#include "mainwindow/FormMes.h"
#include "mainwindow/FormProgramCode.h"
#include "mainwindow/FormSelectUser.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vx {

namespace {

QHash<QString, QPointer<QWidget>>& registry()
{
    static QHash<QString, QPointer<QWidget>> windows;
    return windows;
}
std::vector<QString>& order()
{
    static std::vector<QString> names;
    return names;
}

} // namespace

const std::vector<WindowEntry>& WindowTable()
{
    static const std::vector<WindowEntry> table = {
        {"FrmNews", [](QWidget* m) { return FrmNews = new TFrmNews(m); }},
        {"FrmSound", [](QWidget* m) { return FrmSound = new TFrmSound(m); }},
        {"SoundOptionsFrm", [](QWidget* m) { return SoundOptionsFrm = new TSoundOptionsFrm(m); }},
        {"FrmProgramcode", [](QWidget* m) { return FrmProgramcode = new TFrmProgramcode(m); }},
        {"FrmPartsSpec", [](QWidget* m) { return FrmPartsSpec = new TFrmPartsSpec(m); }},
        {"FrmPartsMoto", [](QWidget* m) { return FrmPartsMoto = new TFrmPartsMoto(m); }},
        {"FrmContactsReset", [](QWidget* m) { return FrmContactsReset = new TFrmContactsReset(m); }},
        {"frmBillingUserRequest", [](QWidget* m) { return frmBillingUserRequest = new TfrmBillingUserRequest(m); }},
        {"frmBillingDisplay", [](QWidget* m) { return new TfrmBillingDisplay(m); }},
        {"FrmSelectUser", [](QWidget* m) { return FrmSelectUser = new TFrmSelectUser(m); }},
        {"FrmParam", [](QWidget* m) { return FrmParam = new TFrmParam(m); }},
        {"FrmHandBook", [](QWidget* m) { return FrmHandBook = new TFrmHandBook(m); }},
        {"FrmNewAuto", [](QWidget* m) { return FrmNewAuto = new TFrmNewAuto(m); }},
        {"FrmNewSpec", [](QWidget* m) { return FrmNewSpec = new TFrmNewSpec(m); }},
        {"FrmNewMoto", [](QWidget* m) { return FrmNewMoto = new TFrmNewMoto(m); }},
        {"FrmNewWater", [](QWidget* m) { return FrmNewWater = new TFrmNewWater(m); }},
        {"FrmEditAuto", [](QWidget* m) { return FrmEditAuto = new TFrmEditAuto(m); }},
        {"FrmViewPhoto", [](QWidget* m) { return FrmViewPhoto = new TFrmViewPhoto(m); }},
        {"FrmEditSpec", [](QWidget* m) { return FrmEditSpec = new TFrmEditSpec(m); }},
        {"FrmEditMoto", [](QWidget* m) { return FrmEditMoto = new TFrmEditMoto(m); }},
        {"FrmEditWater", [](QWidget* m) { return FrmEditWater = new TFrmEditWater(m); }},
        {"FrmNewHalf", [](QWidget* m) { return FrmNewHalf = new TFrmNewHalf(m); }},
        {"FrmEditHalf", [](QWidget* m) { return FrmEditHalf = new TFrmEditHalf(m); }},
        {"FrmNewHlam", [](QWidget* m) { return FrmNewHlam = new TFrmNewHlam(m); }},
        {"FrmEditHlam", [](QWidget* m) { return FrmEditHlam = new TFrmEditHlam(m); }},
        {"FrmNewConstr", [](QWidget* m) { return FrmNewConstr = new TFrmNewConstr(m); }},
        {"FrmEditConstr", [](QWidget* m) { return FrmEditConstr = new TFrmEditConstr(m); }},
        {"FrmMes", [](QWidget* m) { return FrmMes = new TFrmMes(m); }},
        {"FrmExSearch", [](QWidget* m) { return FrmExSearch = new TFrmExSearch(m); }},
        {"FrmTuning", [](QWidget* m) { return FrmTuning = new TFrmTuning(m); }},
        {"FrmTyre", [](QWidget* m) { return FrmTyre = new TFrmTyre(m); }},
        {"FrmWheel", [](QWidget* m) { return FrmWheel = new TFrmWheel(m); }},
        {"FrmTyreWheel", [](QWidget* m) { return FrmTyreWheel = new TFrmTyreWheel(m); }},
        {"RSForm", [](QWidget* m) { return RSForm = new TRSForm(m); }},
    };
    return table;
}

void CreateAllWindows(QWidget* mainWindow)
{
    for (const WindowEntry& e : WindowTable()) {
        const QString name = QString::fromLatin1(e.name);
        if (registry().contains(name))
            continue;
        QWidget* w = e.create(mainWindow);
        w->setObjectName(name);
        w->hide();
        registry().insert(name, w);
        order().push_back(name);
    }
}

void DestroyAllWindows()
{
    for (auto it = order().rbegin(); it != order().rend(); ++it)
        delete registry().take(*it).data();
    order().clear();
    FrmMes = nullptr;
    FrmSelectUser = nullptr;
    FrmProgramcode = nullptr;
    FrmExSearch = nullptr;
    FrmNews = nullptr;
    FrmHandBook = nullptr;
}

QWidget* FindProgramWindow(const QString& name) { return registry().value(name).data(); }

namespace {
ModalRunner& runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

void setModalRunner(ModalRunner r) { runner() = std::move(r); }

int RunModal(QWidget* window)
{
    if (!window)
        return 0;
    // The program's windows are children of the main window, which waits
    // disabled while the program starts (the login's user selection is shown
    // then): a window shown modally must take input whatever its parent's state.
    if (window->isWindow() && !window->isEnabled())
        window->setEnabled(true);
    if (runner())
        return runner()(window);
    if (auto* d = qobject_cast<QDialog*>(window))
        return d->exec();
    return 0;
}

int ShowModalWindow(const QString& name) { return RunModal(FindProgramWindow(name)); }

} // namespace vx
