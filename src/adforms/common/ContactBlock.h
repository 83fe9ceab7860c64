#pragma once
// Blocks that several ad dialogs share, as descriptions: the contact page of
// the vehicle dialogs (name, private person or company, phone, e-mail, web,
// ICQ, Skype, extra information), the fixed tail of a new ad and the checks of
// the photo rows.
#include "adforms/common/AdDialog.h"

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
