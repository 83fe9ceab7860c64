#pragma once
// What the dialogs of the parts and accessories sections share: one window
// for both modes with the same frame (caption, three pages, buttons), the
// same columns after their own (photos, contacts, and for a new ad its
// owner and marks), and the same openers.
#include "adforms/common/AdDialog.h"

namespace vx {

// The pages every such dialog has.
extern const QString NoticePage;   // "NoticeTS", "Основные параметры"
extern const QString MorePage;     // "AdditionalTS", "Дополнительные параметры"
extern const QString ContactsPage; // "PrivateTS", "Контактная информация"

// The frame of the section's dialog in that mode: the caption
// "Добавление объявления " or "Редактирование объявления " followed by the
// section's name in double quotes, the pages on `pageControl`, "Добавить" or
// "Сохранить", "Отмена", "Очистить форму", the contacts' settings section
// "CONTACTS_" + key, and the photo block.
DialogDesc PartsDialogFrame(AdMode mode, int section, const QString& window, const QString& name,
    const QString& pageControl, std::function<TPhotoList*(QWidget* page)> photoBlock);

// The columns stored after a dialog's own: the photos ("PHOTO" for a new ad
// unless the table spells it otherwise, "photo" for an edit), the contact
// columns, and for a new ad the owner, the sold mark and the sending marks.
QList<ColumnDesc> PartsTrailerColumns(AdMode mode, const QString& contactsSection,
    const QString& newPhotoColumn = QStringLiteral("PHOTO"), const QString& soldColumn = QStringLiteral("SALED"));

// The presence boxes (present, by order, on the way) with their caption
// "lbl_presence", and their checks, the sign on that caption.
QList<ControlDesc> PartsPresenceControls(const QString& page);
QList<CheckDesc> PartsPresenceChecks();
// New or used, the presence boxes and under them the photo rows.
QList<ControlDesc> PartsStatePresencePhotos(const QString& page);

// A one-line text field of the page, at most 255 characters, where "|"
// cannot be typed.
Ctl PartsText(const QString& page, const char* name, const char* caption, int column);

// A free text column: a new ad stores it only when typed; an edit stores it
// always, so that a field the user emptied is stored empty.
Col TypedColumn(AdMode mode, const char* column, const char* control, Codec codec = Codec::Text);

// "Добавить объявление": the mode word "add", the dialog modally, then the
// main window's face.
void OpenForNew(TAdDialog* dialog, QString& modeWord);
// "Редактировать": nothing without a selected ad of the dialog's section;
// else the ready flag off, the mode word "edit", the dialog modally, the
// main window's face.
void OpenForEdit(TAdDialog* dialog, QString& modeWord);

} // namespace vx
