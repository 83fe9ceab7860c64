/*
 * Keeps the program's secondary windows by name and builds them on demand instead of at start. A
 * static table describes how to make each window; CreateAllWindows turns its lines into waiting
 * makers, which a window's variable, a lookup by name or a grid look-up can set off. Building
 * moves a name from the waiting makers to the registry of built windows, so a window is made once
 * per round. DestroyAllWindows drops what still waits, then deletes what was built, and must run
 * while the main window still exists if the windows are to go in its order. Modal display passes
 * through one function whose runner can be replaced.
 */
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
#include "mainwindow/GridHelpers.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vx {

namespace {

// Built windows by object name. The guarded pointers turn null when a window is deleted elsewhere,
// for instance with its parent, so a later lookup or delete meets null rather than a dangling
// address.
QHash<QString, QPointer<QWidget>>& registry()
{
    static QHash<QString, QPointer<QWidget>> windows;
    return windows;
}
// Names in the order of building, which the hash does not keep; DestroyAllWindows walks it
// backwards.
std::vector<QString>& order()
{
    static std::vector<QString> names;
    return names;
}

} // namespace

// A window built when first needed.
template <class T>
WindowEntry lateWindow(const char* name, LazyWindow<T>& variable)
{
    // Both functions hold the variable by reference, so it must outlive the table. The variable is
    // assigned only after T's constructor returns.
    return {name,
        [&variable](QWidget* m) -> QWidget* {
            T* w = new T(m);
            variable = w;
            return w;
        },
        [&variable](std::function<void()> make) { variable.setMaker(std::move(make)); }};
}

// An ad dialog's line: built when first needed, its reference lists known
// from its description.
template <class T>
WindowEntry adDialog(const char* name, LazyWindow<T>& variable, DialogDesc (*desc)())
{
    WindowEntry e = lateWindow(name, variable);
    // The description is not made here but when CreateAllWindows calls this, so filling the table
    // stays cheap.
    e.lists = [desc] { return DialogHandbookLists(desc()); };
    return e;
}

// The lines live in a function static that is never changed, so their addresses stay valid for the
// makers that refer to them and for use as declaration keys. Names must be unique:
// CreateAllWindows skips a second line with a name already waiting or built.
const std::vector<WindowEntry>& WindowTable()
{
    static const std::vector<WindowEntry> table = {
        lateWindow<TFrmNews>("FrmNews", FrmNews),
        adDialog<TFrmSound>("FrmSound", FrmSound, [] { return SoundDialogDesc(AdMode::New); }),
        lateWindow<TSoundOptionsFrm>("SoundOptionsFrm", SoundOptionsFrm),
        lateWindow<TFrmProgramcode>("FrmProgramcode", FrmProgramcode),
        adDialog<TFrmPartsSpec>("FrmPartsSpec", FrmPartsSpec, [] { return PartsSpecDialogDesc(AdMode::New); }),
        adDialog<TFrmPartsMoto>("FrmPartsMoto", FrmPartsMoto, [] { return PartsMotoDialogDesc(AdMode::New); }),
        adDialog<TFrmContactsReset>("FrmContactsReset", FrmContactsReset, &ContactsResetDialogDesc),
        lateWindow<TfrmBillingUserRequest>("frmBillingUserRequest", frmBillingUserRequest),
        lateWindow<TfrmBillingDisplay>("frmBillingDisplay", frmBillingDisplay),
        lateWindow<TFrmSelectUser>("FrmSelectUser", FrmSelectUser),
        lateWindow<TFrmParam>("FrmParam", FrmParam),
        lateWindow<TFrmHandBook>("FrmHandBook", FrmHandBook),
        adDialog<TFrmNewAuto>("FrmNewAuto", FrmNewAuto, [] { return CarDialogDesc(AdMode::New); }),
        adDialog<TFrmNewSpec>("FrmNewSpec", FrmNewSpec, [] { return SpecDialogDesc(AdMode::New); }),
        adDialog<TFrmNewMoto>("FrmNewMoto", FrmNewMoto, [] { return MotoDialogDesc(AdMode::New); }),
        adDialog<TFrmNewWater>("FrmNewWater", FrmNewWater, [] { return WaterDialogDesc(AdMode::New); }),
        adDialog<TFrmEditAuto>("FrmEditAuto", FrmEditAuto, [] { return CarDialogDesc(AdMode::Edit); }),
        lateWindow<TFrmViewPhoto>("FrmViewPhoto", FrmViewPhoto),
        adDialog<TFrmEditSpec>("FrmEditSpec", FrmEditSpec, [] { return SpecDialogDesc(AdMode::Edit); }),
        adDialog<TFrmEditMoto>("FrmEditMoto", FrmEditMoto, [] { return MotoDialogDesc(AdMode::Edit); }),
        adDialog<TFrmEditWater>("FrmEditWater", FrmEditWater, [] { return WaterDialogDesc(AdMode::Edit); }),
        adDialog<TFrmNewHalf>("FrmNewHalf", FrmNewHalf, [] { return HalfDialogDesc(AdMode::New); }),
        adDialog<TFrmEditHalf>("FrmEditHalf", FrmEditHalf, [] { return HalfDialogDesc(AdMode::Edit); }),
        adDialog<TFrmNewHlam>("FrmNewHlam", FrmNewHlam, [] { return HlamDialogDesc(AdMode::New); }),
        adDialog<TFrmEditHlam>("FrmEditHlam", FrmEditHlam, [] { return HlamDialogDesc(AdMode::Edit); }),
        adDialog<TFrmNewConstr>("FrmNewConstr", FrmNewConstr, [] { return ConstrDialogDesc(AdMode::New); }),
        adDialog<TFrmEditConstr>("FrmEditConstr", FrmEditConstr, [] { return ConstrDialogDesc(AdMode::Edit); }),
        lateWindow<TFrmMes>("FrmMes", FrmMes),
        lateWindow<TFrmExSearch>("FrmExSearch", FrmExSearch),
        adDialog<TFrmTuning>("FrmTuning", FrmTuning, [] { return TuningDialogDesc(AdMode::New); }),
        adDialog<TFrmTyre>("FrmTyre", FrmTyre, [] { return TyreDialogDesc(AdMode::New); }),
        adDialog<TFrmWheel>("FrmWheel", FrmWheel, [] { return WheelDialogDesc(AdMode::New); }),
        adDialog<TFrmTyreWheel>("FrmTyreWheel", FrmTyreWheel, [] { return TyreWheelDialogDesc(AdMode::New); }),
        lateWindow<TRSForm>("RSForm", RSForm),
    };
    return table;
}

namespace {

// The ad dialogs not built yet, by name, with their builders.
QHash<QString, std::function<void()>>& waiting()
{
    // Holds plain windows as well as ad dialogs: each table line with a setMaker is entered. A
    // name leaves when its building begins.
    static QHash<QString, std::function<void()>> makers;
    return makers;
}

// The key under which a line's lists are declared and later forgotten is its address, so both
// calls must get the table's own line, not a copy.
const void* declarationOwner(const WindowEntry& e) { return &e; }

// Builds, names, hides and registers a window. Until the constructor has returned, the registry
// does not know the name.
QWidget* createWindow(const WindowEntry& e, QWidget* mainWindow)
{
    const QString name = QString::fromLatin1(e.name);
    QWidget* w = e.create(mainWindow);
    w->setObjectName(name);
    w->hide();
    registry().insert(name, w);
    order().push_back(name);
    return w;
}

// The grid look-ups read lists of the new-ad dialogs: a look-up before the
// dialog is there builds it (its constructor then names the real source).
const std::pair<IdArrayKind, const char*> kLookUps[] = {{IdArrayKind::AutoColor, "FrmNewAuto"},
    {IdArrayKind::AutoPrivod, "FrmNewAuto"}, {IdArrayKind::AutoFirms, "FrmNewAuto"},
    {IdArrayKind::MotoFirms, "FrmNewMoto"}, {IdArrayKind::SpecFirms, "FrmNewSpec"},
    {IdArrayKind::WaterFirms, "FrmNewWater"}};

void lookUpBuilds(IdArrayKind kind, const QString& name)
{
    SetIdArray(kind, [kind, name] {
        const std::function<void()> make = waiting().value(name);
        if (!make)
            return QStringList();
        // Runs a copy, since building removes the stored maker. Should the source still be this
        // function afterwards, the second call finds nothing waiting and returns an empty list
        // instead of recursing without end.
        make();
        const IdArraySource source = IdArray(kind);
        return source ? source() : QStringList();
    });
}

} // namespace

// Can be called again without DestroyAllWindows: names already waiting or built are passed over.
void CreateAllWindows(QWidget* mainWindow)
{
    ForgetLoadedHandbooks();
    // Guarded because a maker may run much later; if the main window is gone by then, the new
    // window gets no parent.
    QPointer<QWidget> parent(mainWindow);
    for (const WindowEntry& e : WindowTable()) {
        const QString name = QString::fromLatin1(e.name);
        if (registry().contains(name) || waiting().contains(name))
            continue;
        // Without a setMaker the variable has no means of asking for its window later, so the
        // window is built at once.
        if (!e.setMaker) {
            createWindow(e, mainWindow);
            continue;
        }
        const std::function<void()> make = [&e, parent, name] {
            // Copies: taking the maker back ends the object this runs in.
            const WindowEntry& entry = e;
            QWidget* const owner = parent.data();
            const QString key = name;
            if (!waiting().contains(key))
                return;
            // Removed before the constructor runs, so a request for the same name from inside it
            // cannot start a second build.
            waiting().remove(key);
            entry.setMaker(nullptr);
            // The lists declared from the description give way to those of the real dialog, which
            // are filled right after it is built.
            ForgetDeclaredLists(declarationOwner(entry));
            if (auto* dialog = qobject_cast<TAdDialog*>(createWindow(entry, owner)))
                FillBuiltLateLists(dialog->handbookLists());
        };
        waiting().insert(name, make);
        e.setMaker(make);
        if (e.lists)
            DeclareHandbookLists(declarationOwner(e), e.lists());
    }
    // Comes after the table loop, which fills the waiting makers asked here. Dialogs already built
    // keep their own sources.
    for (const auto& [kind, name] : kLookUps)
        if (waiting().contains(QString::fromLatin1(name)))
            lookUpBuilds(kind, QString::fromLatin1(name));
}

void DestroyAllWindows()
{
    for (const auto& [kind, name] : kLookUps)
        if (waiting().contains(QString::fromLatin1(name)))
            SetIdArray(kind, nullptr);
    for (const WindowEntry& e : WindowTable())
        if (e.setMaker && waiting().contains(QString::fromLatin1(e.name)))
            e.setMaker(nullptr);
    // Cleared before the deletes: a destructor that looks up a window by name then cannot build
    // one, which would add to the order list while it is being walked.
    waiting().clear();
    ForgetDeclaredLists(nullptr);
    ForgetLoadedHandbooks();
    // Last built goes first. Each entry is taken out before its window is deleted, so a lookup
    // during the destructor returns null.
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

// Builds the window if it still waits; null for a name that is neither waiting nor built. The
// maker is copied out because running it erases the stored one.
QWidget* FindProgramWindow(const QString& name)
{
    if (const std::function<void()> make = waiting().value(name))
        make();
    return registry().value(name).data();
}

// Never builds: null also means that the window is still waiting.
QWidget* ExistingProgramWindow(const QString& name) { return registry().value(name).data(); }

namespace {
ModalRunner& runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

// An empty runner brings back the dialog's own exec.
void setModalRunner(ModalRunner r) { runner() = std::move(r); }

// Returns the runner's or the dialog's result. Zero also stands for a null window and, with no
// runner set, for a widget that is not a QDialog, which is not shown.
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
