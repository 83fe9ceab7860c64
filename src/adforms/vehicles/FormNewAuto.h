#pragma once
// The car dialogs (section 0, table autobase): the new-ad dialog, which adds
// ads one after another, and (FormEditAuto.h) the edit dialog. Both run on the
// ad dialog engine; this unit holds the car's description and its hooks.
#include "adforms/common/AdDialog.h"

namespace vx {

// The car dialog as data, for either mode.
DialogDesc CarDialogDesc(AdMode mode);

// The edition code of this build, "RU". With "JP" the car dialogs show the
// run-in-Russia choice and the constructor box; otherwise these are hidden and
// set to "нет" and unchecked.
QString ProgramEdition();
void setProgramEdition(const QString& code);
// Puts the edition's state on the car dialog's run-in-Russia and constructor boxes.
void ApplyCarEdition(TAdDialog& dialog);

class TFrmNewAuto : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmNewAuto(QWidget* parent = nullptr);

    // The option page's popup: remember the checked options / clear them.
    void N1Click();
    void N2Click();

protected:
    void afterReset() override;
    void beforeChecks() override;

private:
    WindowVariable<TFrmNewAuto> m_variable;
};

extern LazyWindow<TFrmNewAuto> FrmNewAuto;

// "Добавить объявление" in the car section: the right "adv_add", the contact
// block from the settings, the dialog, then the section's view.
void NewNoticeAuto();

} // namespace vx
