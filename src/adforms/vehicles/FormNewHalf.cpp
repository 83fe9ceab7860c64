/*
 * Describes the half-cut ad dialog as data for both modes; the dialog class only passes the
 * description on. HalfDialogDesc starts from the shared vehicle frame, overrides parts of it, then
 * adds controls, columns and checks that refer to one another by control name. Its contact page
 * uses the older contact helpers throughout: controls, columns, checks and prefill. The result is
 * also the base of the constructor-set dialog, so control names and column order matter there as
 * well.
 */
#include "adforms/vehicles/FormNewHalf.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/LegacyContacts.h"
#include "adforms/common/PhotoList.h"

namespace vx {

LazyWindow<TFrmNewHalf> FrmNewHalf;

DialogDesc HalfDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    // The frame supplies the pages and common names first; the assignments below must follow it,
    // or it would overwrite them.
    DialogDesc d = VehicleDialogFrame(mode, 4, QStringLiteral("HalfPC"));
    d.title = (isNew ? QStringLiteral("Новое объявление") : QStringLiteral("Редактирование"))
        + QStringLiteral(" \"Контрактные половинки\"");
    d.size = isNew ? QSize(676, 484) : QSize(677, 485);
    // The pages are taken by position, so the frame must give at least three: main fields,
    // additional notes, contacts.
    const QString notice = d.pages[0].name, more = d.pages[1].name, contacts = d.pages[2].name;
    d.focusOnActivate = QStringLiteral("CBFirms");
    // The marks of a failed check stay until the next check.
    d.resetClearsMarks = false;
    // The older contact block is remembered in [COMMON] only.
    d.contactsSection.clear();
    // Goes with the cleared contacts section above: this dialog's remembered contacts come through
    // the older prefill.
    d.contactPrefill = LegacyContactPrefill;
    // CBMarks is filled from the chosen maker's rows in S_MARKS and can be empty when the maker
    // has none. The message tells the user that the model name is missing and the ad was not
    // changed.
    d.emptyListGuard = {QStringLiteral("CBMarks"),
        QStringLiteral("Имя марки автомобиля отсутствует.\r\nОбъявление не изменено.")};
    d.photoBlock = PhotoBlockOf<TNewHalfPL, TEditHalfPL>(mode);

    using K = CtlKind;
    d.controls = {
        Ctl("fORIGCODE", K::Edit, notice, 0, QStringLiteral("Код заказа:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("fENGINE", K::Edit, notice, 0, QStringLiteral("Модель двигателя:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("CBFirms", K::RefList, notice, 0, QStringLiteral("Марка:"))
            .kb(KbLayout::NotRussian).loadedBy(HbAutoFirms, QStringLiteral("TOYOTA")),
        Ctl("fTRANSTYPE", K::FixedList, notice, 0, QStringLiteral("Тип трансмиссии:"))
            .kb(KbLayout::Russian).list({QStringLiteral("автоматическая"), QStringLiteral("механическая")}),
        Ctl("CBMarks", K::RefList, notice, 1, QStringLiteral("Модель:"))
            .kb(KbLayout::NotRussian)
            .follows(QStringLiteral("CBFirms"), QStringLiteral("SELECT * FROM S_MARKS WHERE id_s_firms =\"%1\" ORDER BY name")),
        Ctl("fMODEL", K::Edit, notice, 1, QStringLiteral("Модель кузова:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("fAYEAR", K::FixedList, notice, 1, QStringLiteral("Год выпуска:")).wide(80).years().kb(KbLayout::NotRussian),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:")).kb(KbLayout::Russian).loadedBy(HbTowns),
    };
    // Kept in one list because it is used twice: for the boxes here and, through first(), for the
    // presence checks. Putting another name first moves both.
    const QStringList presence = {"rb_present", "rb_byorder", "rb_ontheway"};
    d.controls << StateControls(notice) << PresenceControls(notice, presence);
    d.controls << QList<ControlDesc> {
        Ctl("PhotoBlock", K::Photos, notice, 2),
        Ctl("lblPhotoSize", K::Label, notice, 2)
            .says(QStringLiteral("(общий объем фотографий не должен превышать 2,5 Мб)")).invisible(),
        NoteMemo(more, isNew ? QStringLiteral("Дополнительные сведения:") : QStringLiteral("Дополнительные сведения"), 10),
        NoteKeysLabel(more),
    };
    d.controls << LegacyContactControls(mode, contacts);

    // ---- columns: new names in capitals, as the new save writes them; the
    // optional texts of an edited ad are written also when emptied ----
    using C = Codec;
    using R = ResetKind;
    // Gives a column name in the spelling of the current mode. The state, presence and video
    // columns do not pass through it.
    const auto name = [mode](const char* column) { return ColumnName(mode, column); };
    // Takes the column by value and returns it, so the call can stand inside the list below. For a
    // new ad an empty text is left out; for an edited ad the column passes unchanged, and clearing
    // the field takes effect.
    const auto optional = [isNew](Col c) { return isNew ? c.notEmpty() : c; };
    // The maker comes before the model, since the model list depends on it. l_s_marks has no reset
    // of its own.
    d.columns = {
        Col(name("l_s_firms"), {"CBFirms"}, C::Id).reset(R::Id, QStringLiteral("1"), 1),
        Col(name("ayear"), {"fAYEAR"}, C::ShownText).reset(R::CurrentYear),
        Col(name("origcode"), {"fORIGCODE"}).reset(R::Clear),
        Col(name("l_s_marks"), {"CBMarks"}, C::Id),
        optional(Col(name("body"), {"fMODEL"})).reset(R::Clear),
        optional(Col(name("engine"), {"fENGINE"})).reset(R::Clear),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        PresenceColumn(),
        TownColumn(name("l_s_town")),
        optional(Col(name("note"), {"fNOTE"}, C::Memo)).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
        optional(Col(name("photo"), {"PhotoBlock"}, C::Photos)),
    };
    // The contact columns go in here, ahead of the transmission, to keep the storing order;
    // transtype is therefore appended separately and not in the list above.
    d.columns << LegacyContactColumns(mode);
    d.columns << Col(name("transtype"), {"fTRANSTYPE"}, C::PositionPlusOne).reset(R::Index, {}, 0);
    if (isNew)
        d.columns << NewAdTail();

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    // The contact checks start the list and the photo row checks end it. Each append below
    // therefore also decides which field is tested earlier.
    d.checks = LegacyContactChecks(mode);
    // presence.first() is rb_present here, while the car dialog gives rb_ontheway.
    d.checks << StateChecks(MsgRequired) << PresenceChecks(presence.first());
    // These typed texts have no null rule, so they may be left empty.
    for (const char* field : {"fMODEL", "fENGINE", "fORIGCODE"})
        d.checks << Chk(field, {bad});
    // The lists must have a choice: "null" is tested first, then a value that is not acceptable.
    for (const char* list : {"CBFirms", "CBMarks", "fTRANSTYPE", "CBTown", "fAYEAR"})
        d.checks << Chk(list, {{QStringLiteral("null"), MsgNotFilled}, bad});
    d.checks << Chk("fNOTE", {bad});
    d.checks << PhotoRowChecks();
    return d;
}

// Fixed to the new-ad mode; the edit mode of HalfDialogDesc is for the edit dialog.
TFrmNewHalf::TFrmNewHalf(QWidget* parent)
    : TAdDialog(HalfDialogDesc(AdMode::New), parent)
    , m_variable(FrmNewHalf, this)
{
}

void NewNoticeHalf() { OpenNewNotice(FrmNewHalf); }

} // namespace vx
