#pragma once
// The default contacts dialog ("Контактные данные"): the contact page of the
// ad dialogs for one chosen section or for all sections at once. Its save
// keeps the contacts in the settings and, when asked, writes them into every
// stored ad of those sections (SaveDefaultContacts). One window, built when
// first needed; it keeps its section, box and texts from one show to the next.
#include "adforms/common/AdDialog.h"
#include "adforms/parts/ContactsRewrite.h"

namespace vx {

// The dialog as data: the section list, the box and its comment, the contact
// page of the ad dialogs and the two buttons.
DialogDesc ContactsResetDialogDesc();

class TFrmContactsReset : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmContactsReset(QWidget* parent = nullptr);

    // The contacts the editors hold, as the save takes them.
    DefaultContacts TypedContacts() const;

protected:
    void formShown() override;
    std::optional<bool> ownSave() override;

private:
    // The chosen item of the section list: a section index, AllContactSections
    // or -1 when none is chosen.
    int chosenSection() const;
    void lb_ChapterListChange();
    // The editors from the section's contacts; keepWeb: the [COMMON]
    // fallback leaves the web, ICQ and Skype editors as they are.
    void fillFor(int section, bool keepWeb);

    WindowVariable<TFrmContactsReset> m_variable;
};

extern LazyWindow<TFrmContactsReset> FrmContactsReset;

} // namespace vx
