#pragma once
// The older contact block, kept by the half-cut and constructor-set dialogs.
// The new dialog has a main contact and a name, an e-mail and a memo of
// further information; the three are stored joined by blanks as one contact
// text. The edit dialog shows the main contact and that stored text in one
// memo. The new save remembers the four texts in [COMMON] (CL_MAINNAME,
// CL_NAME, CL_EMAIL, CL_REM), which both sections share, and the new-ad
// opener puts them back (LegacyContactPrefill).
#include "adforms/common/AdDialog.h"

namespace vx {

// The block's controls on the given page.
QList<ControlDesc> LegacyContactControls(AdMode mode, const QString& page);
// "contact" and "maincontact" (new: joined text and main contact, each
// stored only when not empty, and remembered).
QList<ColumnDesc> LegacyContactColumns(AdMode mode);
// The block's checks, first in the dialog's order: the main contact is
// required; of name, e-mail and further information one suffices (edit: the
// stored contact text is required).
QList<CheckDesc> LegacyContactChecks(AdMode mode);
// The new-ad opener's fill: each remembered text from [COMMON], empty when
// the key is missing.
void LegacyContactPrefill(TAdDialog& dialog);

} // namespace vx
