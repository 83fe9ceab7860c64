/*
 * Describes the contact fields, their columns and their checks as data, and refills the fields
 * from remembered texts. Controls, columns and checks are tied together only by control names such
 * as fCON1, so a name has to change in all of them at once. The mode chooses between three
 * separate fields and a single memo. The prefill reads its keys from the dialog's own column
 * settings, so it needs no second list of them.
 */
#include "adforms/common/LegacyContacts.h"

#include "adforms/common/ErrorRules.h"
#include "mainwindow/Settings.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace vx {

namespace {

const QString kCommon = QStringLiteral("COMMON");
const QString kKeys = QStringLiteral("[Ctrl] + [Enter] - перевод строки");

} // namespace

QList<ControlDesc> LegacyContactControls(AdMode mode, const QString& page)
{
    using K = CtlKind;
    QList<ControlDesc> c;
    c << Ctl("fMAINCON", K::Edit, page, 0, QStringLiteral("Главный контакт:")).max(255).keys(KeyFilter::NoPipe).previewed();
    if (mode == AdMode::New) {
        c << Ctl("fCON1", K::Edit, page, 0, QStringLiteral("Имя или название:")).max(255).keys(KeyFilter::NoPipe).previewed()
          << Ctl("fCON2", K::Edit, page, 0, QStringLiteral("E-mail:")).max(255).keys(KeyFilter::NoPipe).previewed()
          << Ctl("fCON3", K::Memo, page, 2, QStringLiteral("Дополнительная информация:"))
                 .rows(5).max(4096).keys(KeyFilter::NoPipe);
    } else {
        // The memo reuses the name fCON1, which is a line edit in the new dialog, so code that
        // looks the control up must expect either kind.
        c << Ctl("fCON1", K::Memo, page, 2, QStringLiteral("Контакт:")).rows(7).max(4096).keys(KeyFilter::NoPipe);
    }
    c << Ctl("lblContactKeys", K::Label, page, 2).says(kKeys);
    return c;
}

QList<ColumnDesc> LegacyContactColumns(AdMode mode)
{
    if (mode == AdMode::Edit)
        // The stored text is required by the checks, so it is never emptied.
        return {Col("contact", {"fCON1"}, Codec::Memo), Col("maincontact", {"fMAINCON"})};
    return {
        Col("CONTACT", {"fCON1", "fCON2", "fCON3"}).joinedBy(QStringLiteral(" ")).notEmpty()
            .rememberPart(kCommon, QStringLiteral("CL_NAME"), QStringLiteral("fCON1"))
            .rememberPart(kCommon, QStringLiteral("CL_EMAIL"), QStringLiteral("fCON2"))
            .rememberPart(kCommon, QStringLiteral("CL_REM"), QStringLiteral("fCON3")),
        Col("MAINCONTACT", {"fMAINCON"}).notEmpty()
            .rememberPart(kCommon, QStringLiteral("CL_MAINNAME"), QStringLiteral("fMAINCON")),
    };
}

QList<CheckDesc> LegacyContactChecks(AdMode mode)
{
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc oneOf {QStringLiteral("null"), MsgRequired, true};
    QList<CheckDesc> k;
    k << Chk("fMAINCON", {{QStringLiteral("null"), MsgRequired}, bad}).signAt("lblfMAINCON");
    // In edit mode the group has a single member, so that field alone has to satisfy the shared
    // check.
    const QStringList group = mode == AdMode::New ? QStringList {"fCON1", "fCON2", "fCON3"} : QStringList {"fCON1"};
    for (const QString& name : group)
        k << Chk(name, {oneOf, bad}, 1).signAt(QStringLiteral("lbl") + name);
    return k;
}

void LegacyContactPrefill(TAdDialog& dialog)
{
    for (const ColumnDesc& c : dialog.desc().columns)
        for (const SettingDesc& s : c.settings) {
            // Settings with no control of their own, or from another section, are not this block's
            // to fill.
            if (s.control.isEmpty() || s.section.compare(kCommon, Qt::CaseInsensitive) != 0)
                continue;
            // The default is empty and is written as well, so a missing key clears whatever the
            // control showed.
            QString text = InfoGet(s.section, s.key, QString());
            // A control name may belong to a line edit or to a memo (fCON3); a name that is
            // neither is passed over.
            if (QLineEdit* e = dialog.edit(s.control))
                e->setText(text);
            else if (QPlainTextEdit* m = dialog.memo(s.control))
                m->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
}

} // namespace vx
