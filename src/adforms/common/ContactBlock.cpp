/*
 * Builds the descriptions that ad dialogs are made of: controls, the columns they fill and the
 * checks they must pass. The three kinds meet only through control names held as strings: a name
 * given to Ctl comes back in Col, in Chk and, behind "lbl", in signAt, so a rename has to reach
 * all of them. Checks with the same group number stand for one another: 1 is the name, 3 the
 * state, 4 the presence, 5 person or organization, 6 phone or e-mail. A dialog that joins these
 * blocks must keep unrelated fields off those numbers.
 */
#include "adforms/common/ContactBlock.h"

#include "adforms/common/ErrorRules.h"
#include "adforms/common/PhotoList.h"
#include "sections/Catalogue.h"

namespace vx {

// The two note labels take their names from the caller, while the other names are fixed and are
// looked for by the columns and checks below. The radio pair shares CompanyGroup, where chk_org
// stands for "1" and chk_private for "0".
QList<ControlDesc> ModernContactControls(const QString& page, const ContactNotes& notes)
{
    using K = CtlKind;
    return {
        Ctl("edtnew_maincontact", K::Edit, page, 0, QStringLiteral("Имя / название:")).max(32).previewed(),
        Ctl("chk_org", K::Radio, page, 0, QStringLiteral("Частное лицо / организация:"))
            .says(QStringLiteral("Организация")).inGroup(QStringLiteral("CompanyGroup"), QStringLiteral("1")).tagged(1),
        Ctl("chk_private", K::Radio, page, 0).beside().says(QStringLiteral("Частное лицо "))
            .inGroup(QStringLiteral("CompanyGroup"), QStringLiteral("0")),
        Ctl("edtnew_contact_phone", K::Edit, page, 0, QStringLiteral("Телефон:")).max(255).previewed(),
        Ctl("edtnew_contact_email", K::Edit, page, 0, QStringLiteral("E-mail:")).max(255).previewed(),
        Ctl("edtnew_contact_web", K::Edit, page, 0, QStringLiteral("Сайт:")).max(255).previewed(),
        Ctl("edtnew_contact_icq", K::Edit, page, 0, QStringLiteral("ICQ:")).max(255).previewed(),
        Ctl("edtnew_contact_skype", K::Edit, page, 0, QStringLiteral("Skype:")).max(255).previewed(),
        Ctl("memnew_contact", K::Memo, page, 2, QStringLiteral("Дополнительная информация:")).rows(5).max(255),
        Ctl(notes.phone, K::Label, page, 2).says(QStringLiteral("** - Укажите телефон или email")),
        Ctl(notes.name, K::Label, page, 2).says(QStringLiteral("* - поле \"Имя / Название\"  обязательно для заполнения")),
        Ctl("lblContactKeys", K::Label, page, 2).says(QStringLiteral("[Ctrl] + [Enter] - перевод строки ")),
    };
}

// Walks a table of column, control, settings key and codec, and turns each row into one column. A
// new contact field needs a row here as well as an entry in ModernContactControls.
QList<ColumnDesc> ModernContactColumns(AdMode mode, const QString& contactsSection)
{
    struct Contact {
        const char* column;
        const char* control;
        const char* key;
        Codec codec;
    };
    static const Contact contacts[] = {
        {"maincontact", "edtnew_maincontact", "NCL_MAINCONTACT", Codec::Text},
        {"contact_company", "", "NCL_COMPANY", Codec::Choice},
        {"contact_phone", "edtnew_contact_phone", "NCL_PHONE", Codec::Text},
        {"contact_email", "edtnew_contact_email", "NCL_EMAIL", Codec::Text},
        {"contact_skype", "edtnew_contact_skype", "NCL_SKYPE", Codec::Text},
        {"contact_icq", "edtnew_contact_icq", "NCL_ICQ", Codec::Text},
        {"contact_web", "edtnew_contact_web", "NCL_WEB", Codec::Text},
        {"contact", "memnew_contact", "NCL_CONTACT", Codec::Memo},
    };
    QList<ColumnDesc> columns;
    for (const Contact& k : contacts) {
        Col c(QString::fromLatin1(k.column), {QString::fromLatin1(k.control)}, k.codec);
        // The company row names no single control, so its control list is replaced by the radio
        // pair. With neither button checked the column gets "0", the same value chk_private stands
        // for.
        if (k.codec == Codec::Choice) {
            c.controls = {QStringLiteral("chk_org"), QStringLiteral("chk_private")};
            c.noneAs(QStringLiteral("0")).asIs();
        } else {
            c.contactText();
        }
        // Only a new ad ties its contacts to the settings section; in edit mode contactsSection is
        // not used.
        if (mode == AdMode::New)
            c.remember(contactsSection, QString::fromLatin1(k.key), Remember::Value, {}, false, true);
        columns << c;
    }
    return columns;
}

// The "null" rules carry the group flag and the "incorrect_value" rules do not. With an empty
// phone and a filled e-mail, group 6 is satisfied and the phone's "null" rule is dropped, but a
// malformed phone would still be reported.
QList<CheckDesc> ModernContactChecks()
{
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    return {
        Chk("edtnew_maincontact", {{QStringLiteral("null"), MsgRequired, true}, bad}, 1).signAt("lbledtnew_maincontact"),
        Chk("chk_org", {{QStringLiteral("null"), QString(), true}}, 5).signAt("lblchk_org"),
        Chk("chk_private", {{QStringLiteral("null"), MsgRequired, true}}, 5),
        Chk("edtnew_contact_phone", {{QStringLiteral("null"), MsgPhoneOrEmail, true}, bad}, 6)
            .signAt("lbledtnew_contact_phone", QStringLiteral("**")),
        Chk("edtnew_contact_email", {{QStringLiteral("null"), QString(), true}, bad}, 6)
            .signAt("lbledtnew_contact_email", QStringLiteral("**")),
        Chk("edtnew_contact_web", {bad}),
        Chk("edtnew_contact_skype", {bad}),
        Chk("memnew_contact", {bad}),
    };
}

QList<ColumnDesc> NewAdTail()
{
    QList<ColumnDesc> tail {Col("saled", {}).fixed(QStringLiteral("0")), Col("local_param", {}).fixed(QStringLiteral("add")),
        Col("local_value", {}).fixed(QStringLiteral("0")), Col("id_user", {}, Codec::ProgramId)};
    // This applies to id_user alone and finds it by position, so a column added after id_user
    // would take the flag away from it.
    tail.last().load = false;
    return tail;
}

// Rows are numbered from 1 up to and including MaxPhotoRows, giving fPhoto_1, fPhoto_2 and so on.
// They are marked as named because a row may not exist when the check is registered; one that is
// absent at check time passes.
QList<CheckDesc> PhotoRowChecks()
{
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    QList<CheckDesc> checks;
    for (int n = 1; n <= MaxPhotoRows; ++n)
        checks << Chk(QStringLiteral("fPhoto_%1").arg(n), {bad}).named();
    checks << Chk("fVideo", {bad}).named();
    return checks;
}

} // namespace vx

namespace vx {

// The section number indexes SectionPrefixes and SectionKeys directly, so it must be a valid index
// of both. The middle page is always "AdditionalTS"; only the main and contact pages can be
// renamed by the caller.
DialogDesc VehicleDialogFrame(AdMode mode, int section, const QString& pageControl, const QString& mainPage,
    const QString& contactsPage)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d;
    d.window = (isNew ? QStringLiteral("FrmNew") : QStringLiteral("FrmEdit")) + SectionPrefixes[section];
    d.mode = mode;
    d.section = section;
    d.pageControl = pageControl;
    d.pages = {{mainPage, QStringLiteral("Основные параметры")}, {QStringLiteral("AdditionalTS"), QStringLiteral("Дополнительные параметры")},
        {contactsPage, QStringLiteral("Контактная информация")}};
    d.saveButton = QStringLiteral("bsSkinButton1");
    d.saveCaption = isNew ? QStringLiteral("Добавить") : QStringLiteral("Сохранить");
    d.cancelButton = QStringLiteral("bsSkinButton2");
    d.resetButton = QStringLiteral("spSkinButton1");
    // The columns from ModernContactColumns must be given this same section name, or contacts
    // would be remembered in one place and looked for in another.
    d.contactsSection = QStringLiteral("CONTACTS_") + SectionKeys[section];
    return d;
}

// Both names must match StateControls, where cb_use_new stands for "0" and cb_use_use for "1";
// otherBox has to be one of them.
ColumnDesc StateColumn(const QString& none, const QString& otherBox)
{
    return Col("use_", {"cb_use_new", "cb_use_use"}, Codec::Choice).noneAs(none).elseBox(otherBox).reset(ResetKind::Clear);
}

// The stored number is the Tag set in PresenceControls, not the position in this list: rb_ontheway
// is second here but stores 3.
ColumnDesc PresenceColumn()
{
    return Col("id_s_presence", {"rb_present", "rb_ontheway", "rb_byorder"}, Codec::RadioTag).reset(ResetKind::Clear);
}

// The ad stores the town's id while the settings keep its text, so the two values are not
// interchangeable.
ColumnDesc TownColumn(const QString& column)
{
    return Col(column, {"CBTown"}, Codec::Id)
        .remember(QStringLiteral("COMMON"), QStringLiteral("LAST_TOWN"), Remember::Text, QStringLiteral("Владивосток"))
        .reset(ResetKind::Setting);
}

ControlDesc NoteMemo(const QString& page, const QString& caption, int rows)
{
    return Ctl("fNOTE", CtlKind::Memo, page, 2, caption).rows(rows).max(4096).keys(KeyFilter::NoPipe)
        .tip(QStringLiteral("Нажмите Ctrl + Enter для перевода строки."));
}

ControlDesc NoteKeysLabel(const QString& page, const QString& text)
{
    return Ctl("lblNoteKeys", CtlKind::Label, page, 2).says(text);
}

// Only the first box has a caption, which is why StateChecks puts its sign at "lblcb_use_new".
QList<ControlDesc> StateControls(const QString& page)
{
    return {Ctl("cb_use_new", CtlKind::PairCheck, page, 2, QStringLiteral("Состояние:"))
                .says(QStringLiteral(" новое")).inGroup(QStringLiteral("UseGroup"), QStringLiteral("0")),
        Ctl("cb_use_use", CtlKind::PairCheck, page, 2).beside().says(QStringLiteral(" б/у"))
            .inGroup(QStringLiteral("UseGroup"), QStringLiteral("1"))};
}

// The outer loop follows the caller's order and the inner one finds each box's text and Tag. A
// name not in the table adds nothing, and a repeated name adds a second control. For the order
// rb_present, rb_ontheway the result is two radios with Tags 1 and 3.
QList<ControlDesc> PresenceControls(const QString& page, const QStringList& order)
{
    struct Box {
        const char* name;
        const char* text;
        int tag;
    };
    static const Box boxes[] = {{"rb_present", " в наличии", 1}, {"rb_byorder", " под заказ", 2}, {"rb_ontheway", " в пути", 3}};
    QList<ControlDesc> controls;
    for (const QString& name : order)
        for (const Box& b : boxes)
            if (name == QLatin1String(b.name)) {
                // The test is on what has been added so far, so the caption goes to the first
                // recognized name even when an unknown one stands before it.
                Ctl c(name, CtlKind::Radio, page, 2, controls.isEmpty() ? QStringLiteral("Наличие :") : QString());
                if (!controls.isEmpty())
                    c.beside();
                controls << c.says(QString::fromUtf8(b.text)).inGroup(QStringLiteral("PresenceGroup")).tagged(b.tag);
            }
    return controls;
}

// The wording is given once, on the first box; the second has a single space as its message.
QList<CheckDesc> StateChecks(const QString& message)
{
    return {Chk("cb_use_new", {{QStringLiteral("null"), message, true}}, 3).signAt("lblcb_use_new"),
        Chk("cb_use_use", {{QStringLiteral("null"), QStringLiteral(" "), true}}, 3)};
}

// firstBox must be the name that comes first in the order given to PresenceControls, since only
// that box has a caption: "rb_present" leads to "lblrb_present". The message itself belongs to
// rb_ontheway, wherever that box stands in the row.
QList<CheckDesc> PresenceChecks(const QString& firstBox)
{
    return {Chk("rb_ontheway", {{QStringLiteral("null"), MsgChooseOne, true}}, 4).signAt(QStringLiteral("lbl") + firstBox),
        Chk("rb_present", {{QStringLiteral("null"), QStringLiteral(" "), true}}, 4),
        Chk("rb_byorder", {{QStringLiteral("null"), QStringLiteral(" "), true}}, 4)};
}

} // namespace vx
