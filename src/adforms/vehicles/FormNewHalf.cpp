#include "adforms/vehicles/FormNewHalf.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/LegacyContacts.h"
#include "adforms/common/PhotoList.h"

namespace vx {

TFrmNewHalf* FrmNewHalf = nullptr;

DialogDesc HalfDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d;
    d.window = isNew ? QStringLiteral("FrmNewHalf") : QStringLiteral("FrmEditHalf");
    d.mode = mode;
    d.section = 4;
    d.title = (isNew ? QStringLiteral("Новое объявление") : QStringLiteral("Редактирование"))
        + QStringLiteral(" \"Контрактные половинки\"");
    d.size = isNew ? QSize(676, 484) : QSize(677, 485);
    d.pageControl = QStringLiteral("HalfPC");
    const QString notice = QStringLiteral("NoticeTS");
    const QString more = QStringLiteral("AdditionalTS");
    const QString contacts = QStringLiteral("PrivateTS");
    d.pages = {{notice, QStringLiteral("Основные параметры")}, {more, QStringLiteral("Дополнительные параметры")},
        {contacts, QStringLiteral("Контактная информация")}};
    d.saveButton = QStringLiteral("bsSkinButton1");
    d.saveCaption = isNew ? QStringLiteral("Добавить") : QStringLiteral("Сохранить");
    d.cancelButton = QStringLiteral("bsSkinButton2");
    d.resetButton = QStringLiteral("spSkinButton1");
    d.focusOnActivate = QStringLiteral("CBFirms");
    // The marks of a failed check stay until the next check.
    d.resetClearsMarks = false;
    d.contactPrefill = LegacyContactPrefill;
    d.emptyListGuard = {QStringLiteral("CBMarks"),
        QStringLiteral("Имя марки автомобиля отсутствует.\r\nОбъявление не изменено.")};
    d.photoBlock = [isNew](QWidget* page) -> TPhotoList* {
        if (isNew)
            return new TNewHalfPL(page);
        return new TEditHalfPL(page);
    };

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
        Ctl("cb_use_new", K::PairCheck, notice, 2, QStringLiteral("Состояние:"))
            .says(QStringLiteral(" новое")).inGroup(QStringLiteral("UseGroup"), QStringLiteral("0")),
        Ctl("cb_use_use", K::PairCheck, notice, 2).beside().says(QStringLiteral(" б/у"))
            .inGroup(QStringLiteral("UseGroup"), QStringLiteral("1")),
        Ctl("rb_present", K::Radio, notice, 2, QStringLiteral("Наличие :"))
            .says(QStringLiteral(" в наличии")).inGroup(QStringLiteral("PresenceGroup")).tagged(1),
        Ctl("rb_byorder", K::Radio, notice, 2).beside().says(QStringLiteral(" под заказ"))
            .inGroup(QStringLiteral("PresenceGroup")).tagged(2),
        Ctl("rb_ontheway", K::Radio, notice, 2).beside().says(QStringLiteral(" в пути"))
            .inGroup(QStringLiteral("PresenceGroup")).tagged(3),
        Ctl("PhotoBlock", K::Photos, notice, 2),
        Ctl("lblPhotoSize", K::Label, notice, 2)
            .says(QStringLiteral("(общий объем фотографий не должен превышать 2,5 Мб)")).invisible(),
        Ctl("fNOTE", K::Memo, more, 2,
            isNew ? QStringLiteral("Дополнительные сведения:") : QStringLiteral("Дополнительные сведения"))
            .rows(10).max(4096).keys(KeyFilter::NoPipe).tip(QStringLiteral("Нажмите Ctrl + Enter для перевода строки.")),
        Ctl("lblNoteKeys", K::Label, more, 2).says(QStringLiteral("[Ctrl] + [Enter] - перевод строки ")),
    };
    d.controls << LegacyContactControls(mode, contacts);

    // ---- columns: new names in capitals, as the new save writes them; the
    // optional texts of an edited ad are written also when emptied ----
    using C = Codec;
    using R = ResetKind;
    const auto name = [isNew](const char* column) {
        const QString n = QString::fromLatin1(column);
        return isNew ? n.toUpper() : n;
    };
    const auto optional = [isNew](Col c) { return isNew ? c.notEmpty() : c; };
    d.columns = {
        Col(name("l_s_firms"), {"CBFirms"}, C::Id).reset(R::Id, QStringLiteral("1"), 1),
        Col(name("ayear"), {"fAYEAR"}, C::ShownText).reset(R::CurrentYear),
        Col(name("origcode"), {"fORIGCODE"}).reset(R::Clear),
        Col(name("l_s_marks"), {"CBMarks"}, C::Id),
        optional(Col(name("body"), {"fMODEL"})).reset(R::Clear),
        optional(Col(name("engine"), {"fENGINE"})).reset(R::Clear),
        Col("use_", {"cb_use_new", "cb_use_use"}, C::Choice).noneAs(QStringLiteral("1"))
            .elseBox(QStringLiteral("cb_use_use")).reset(R::Clear),
        Col("id_s_presence", {"rb_present", "rb_ontheway", "rb_byorder"}, C::RadioTag).reset(R::Clear),
        Col(name("l_s_town"), {"CBTown"}, C::Id)
            .remember(QStringLiteral("COMMON"), QStringLiteral("LAST_TOWN"), Remember::Text, QStringLiteral("Владивосток"))
            .reset(R::Setting),
        optional(Col(name("note"), {"fNOTE"}, C::Memo)).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
        optional(Col(name("photo"), {"PhotoBlock"}, C::Photos)),
    };
    d.columns << LegacyContactColumns(mode);
    d.columns << Col(name("transtype"), {"fTRANSTYPE"}, C::PositionPlusOne).reset(R::Index, {}, 0);
    if (isNew)
        d.columns << NewAdTail();

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc blank {QStringLiteral("null"), QStringLiteral(" "), true};
    d.checks = LegacyContactChecks(mode);
    d.checks << Chk("cb_use_new", {{QStringLiteral("null"), MsgRequired, true}}, 3).signAt("lblcb_use_new")
             << Chk("cb_use_use", {blank}, 3)
             << Chk("rb_ontheway", {{QStringLiteral("null"), MsgChooseOne, true}}, 4).signAt("lblrb_present")
             << Chk("rb_present", {blank}, 4) << Chk("rb_byorder", {blank}, 4);
    for (const char* field : {"fMODEL", "fENGINE", "fORIGCODE"})
        d.checks << Chk(field, {bad});
    for (const char* list : {"CBFirms", "CBMarks", "fTRANSTYPE", "CBTown", "fAYEAR"})
        d.checks << Chk(list, {{QStringLiteral("null"), MsgNotFilled}, bad});
    d.checks << Chk("fNOTE", {bad});
    d.checks << PhotoRowChecks();
    return d;
}

TFrmNewHalf::TFrmNewHalf(QWidget* parent)
    : TAdDialog(HalfDialogDesc(AdMode::New), parent)
{
    FrmNewHalf = this;
}

TFrmNewHalf::~TFrmNewHalf()
{
    if (FrmNewHalf == this)
        FrmNewHalf = nullptr;
}

void NewNoticeHalf() { OpenNewNotice(FrmNewHalf); }

} // namespace vx
