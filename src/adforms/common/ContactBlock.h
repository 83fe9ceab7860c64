#pragma once
// Blocks that several ad dialogs share, as descriptions: the contact page of
// the vehicle dialogs (name, private person or company, phone, e-mail, web,
// ICQ, Skype, extra information), the fixed tail of a new ad and the checks of
// the photo rows.
#include "adforms/common/AdDialog.h"
#include "adforms/common/PhotoList.h"

namespace vx {

// The objectNames of the two notes under the contact block.
struct ContactNotes {
    QString name = QStringLiteral("lblNameNote");   // "* - поле ... обязательно для заполнения"
    QString phone = QStringLiteral("lblPhoneNote"); // "** - Укажите телефон или email"
};

// The controls of the contact page.
QList<ControlDesc> ModernContactControls(const QString& page, const ContactNotes& notes = {});
// Its columns, in save order; a new ad remembers them in contactsSection
// (keys NCL_*), where the new-ad opener reads them back.
QList<ColumnDesc> ModernContactColumns(AdMode mode, const QString& contactsSection);
// Its checks, in test order: name, company pair, phone or e-mail, web, Skype, extra information.
QList<CheckDesc> ModernContactChecks();

// What every new ad stores besides its fields: not sold, waiting to be
// added, not sent, and the identity of the installation and user.
QList<ColumnDesc> NewAdTail();

// The photo rows and the video link, made at run time and found by name.
QList<CheckDesc> PhotoRowChecks();

} // namespace vx

namespace vx {

// The frame of a vehicle section's dialog in either mode: the window
// ("FrmNew…"/"FrmEdit…" and the section's prefix), the page control with its
// three pages (main, "AdditionalTS", contacts), the buttons "bsSkinButton1"
// ("Добавить" / "Сохранить"), "bsSkinButton2", "spSkinButton1" ("Очистить
// форму"), and the section of the remembered contacts.
DialogDesc VehicleDialogFrame(AdMode mode, int section, const QString& pageControl,
    const QString& mainPage = QStringLiteral("NoticeTS"), const QString& contactsPage = QStringLiteral("PrivateTS"));

// A photo block of the dialog's own class for its mode.
template <class NewBlock, class EditBlock>
std::function<TPhotoList*(QWidget*)> PhotoBlockOf(AdMode mode)
{
    return [mode](QWidget* page) -> TPhotoList* {
        if (mode == AdMode::New)
            return new NewBlock(page);
        return new EditBlock(page);
    };
}

// The column of the state pair: "0" new, "1" used, `none` when neither is
// checked; a stored value of no box checks `otherBox`.
ColumnDesc StateColumn(const QString& none, const QString& otherBox);
// The column of the presence boxes: the Tag of the checked one.
ColumnDesc PresenceColumn();
// The town: its reference id, remembered by its text in [COMMON] LAST_TOWN,
// where the reset and the new-ad opener find it again.
ColumnDesc TownColumn(const QString& column);

// The note memo (4096 characters, no "|", Ctrl+Enter breaks the line) and
// the label telling that key.
ControlDesc NoteMemo(const QString& page, const QString& caption, int rows);
ControlDesc NoteKeysLabel(const QString& page, const QString& text = QStringLiteral("[Ctrl] + [Enter] - перевод строки "));

// A column's name as each mode writes it: the new dialogs of some sections
// name their columns in capitals (the database does not tell them apart).
inline QString ColumnName(AdMode mode, const char* column)
{
    const QString c = QString::fromLatin1(column);
    return mode == AdMode::New ? c.toUpper() : c;
}

// The state pair "Состояние:" (new, used) and the presence boxes "Наличие :"
// (Tag 1 in stock, 2 to order, 3 on the way), each on one row across the
// page; the presence boxes in the order given, the caption before the first.
QList<ControlDesc> StateControls(const QString& page);
QList<ControlDesc> PresenceControls(const QString& page, const QStringList& order);
// Their checks: one box of each group must be checked (groups 3 and 4); the
// red sign stands at the caption of the first box.
QList<CheckDesc> StateChecks(const QString& message);
QList<CheckDesc> PresenceChecks(const QString& firstBox);

} // namespace vx
