#pragma once
// The main window's openers of the vehicle ad dialogs. Every section's
// "Добавить объявление" and "Редактировать" run these over its own pair of
// dialogs.
namespace vx {

class TAdDialog;

// New ad: the right "adv_add", the contact block and the town from the
// settings, the dialog (modal, for one ad after another), then the main
// window's face and the section's view.
void OpenNewNotice(TAdDialog* dialog);

// Edit: the selected ad of the dialog's section loaded into the dialog, the
// dialog (modal), its closing hook, then the main window's face. Nothing
// happens when the section has no selected ad.
void OpenEditNotice(TAdDialog* dialog);

} // namespace vx
