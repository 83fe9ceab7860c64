/*
 * Describes the special-vehicle ad dialog as data and opens its new-ad window. SpecDialogDesc
 * builds controls, columns and checks for either mode, and the TFrmNewSpec constructor runs the
 * dialog engine on the AdMode::New form. The columns are stored in one order for both modes, while
 * the checks are tested in a different order in each. Controls, columns and checks refer to one
 * another by name strings, and six of those names are put together from column names.
 */
#include "adforms/vehicles/FormNewSpec.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/GridHelpers.h"
#include "sections/Catalogue.h"

#include <QPointer>

namespace vx {

// Shared by the constructor, which ties the window to it, and NewNoticeSpec, which opens through
// it.
LazyWindow<TFrmNewSpec> FrmNewSpec;

// The mode changes the title, the photo list type, the handling of some blank fields and the order
// of the checks; the controls of the first page are the same for both.
DialogDesc SpecDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d = VehicleDialogFrame(mode, 1, QStringLiteral("SpecPC"), QStringLiteral("NoticeTs"), QStringLiteral("PrivateTs"));
    // Copies of the page names, used below to place each control. The frame has to hold at least
    // three pages, as the positions are not checked.
    const QString notice = d.pages[0].name, more = d.pages[1].name, contacts = d.pages[2].name;
    d.title = (isNew ? QStringLiteral("Новое объявление") : QStringLiteral("Редактирование объявления"))
        + QStringLiteral(" \"Спецтехника\"");
    d.size = {677, 592};
    d.focusOnActivate = QStringLiteral("CBFirms");
    d.photoBlock = PhotoBlockOf<TNewSpecPL, TEditSpecPL>(mode);

    using K = CtlKind;
    // Makes one of the four right-hand number fields that allow a single comma. The caption goes
    // through fromUtf8 because it holds Cyrillic, which fromLatin1 would garble; the control name
    // is plain ASCII.
    const auto decimal = [&](const char* name, const char* caption) {
        return Ctl(QString::fromLatin1(name), K::Edit, notice, 1, QString::fromUtf8(caption))
            .max(255).keys(KeyFilter::DecimalOneComma);
    };
    // ---- controls: the two columns of the first page pair by pair, then across ----
    d.controls = {
        Ctl("fORIGCODE", K::Edit, notice, 0, QStringLiteral("Код заказа:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("fMOTORES", K::Edit, notice, 1, QStringLiteral("Моточасы, ч.:")).max(255).keys(KeyFilter::Digits),
        Ctl("CBFirms", K::RefList, notice, 0, QStringLiteral("Марка:"))
            .kb(KbLayout::NotRussian).loadedBy(HbPowerFirms).leading(QStringLiteral("<Нет в списке>"), QStringLiteral("-1")),
        decimal("fLIFTALT", "Высота стрелы, м.:"),
        Ctl("CBMarks", K::Edit, notice, 0, QStringLiteral("Модель:")).max(255).keys(KeyFilter::NoPipe),
        decimal("fLIFTWEIGHT", "Грузопод. стрелы, т.:"),
        Ctl("CBType", K::RefList, notice, 0, QStringLiteral("Тип:")).kb(KbLayout::Russian).loadedBy(HbPowerTypes),
        decimal("fTONNAGE", "Грузопод. борта, т.:"),
        Ctl("fAYEAR", K::FixedList, notice, 0, QStringLiteral("Год выпуска:")).years().kb(KbLayout::NotRussian),
        decimal("fUSEFULCAPACITY", "Рабочий объем, куб.м.:"),
        Ctl("fVOLUME", K::Edit, notice, 0, QStringLiteral("Объем, сс:")).max(255).keys(KeyFilter::Digits),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:")).kb(KbLayout::Russian).loadedBy(HbTowns),
        Ctl("fWEIGHT", K::Edit, notice, 0, QStringLiteral("Вес, т:")).max(255).keys(KeyFilter::DecimalOneComma),
        Ctl("fPRICEIN", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::DecimalOneComma).previewed(QStringLiteral("fTypeCurr")),
        Ctl("fTypeCurr", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-")),
        Ctl("PhotoBlock", K::Photos, notice, 2),
    };
    d.controls << StateControls(notice) << PresenceControls(notice, {QStringLiteral("rb_present"), QStringLiteral("rb_byorder"), QStringLiteral("rb_ontheway")});
    d.controls << QList<ControlDesc> {
        NoteMemo(more, {}, 12),
        NoteKeysLabel(more),
    };
    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored ----
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    using C = Codec;
    using R = ResetKind;
    // Gives the column name for the mode. The currency and video columns bypass it, since their
    // names do not depend on the mode.
    const auto name = [mode](const char* column) { return ColumnName(mode, column); };
    // The position in this list is the position in storage, for new and edited ads alike, so a
    // column inserted here moves the later ones in both saves.
    d.columns = {
        // The first maker after "<Нет в списке>" when none has the id 1.
        Col(name("l_s_firms"), {"CBFirms"}, C::Id).reset(R::Id, QStringLiteral("1"), 1),
        Col(name("ayear"), {"fAYEAR"}, C::ShownText).reset(R::CurrentYear),
        Col(name("origcode"), {"fORIGCODE"}).reset(R::Clear),
        isNew ? Col(name("mark"), {"CBMarks"}).notEmpty().reset(R::Clear) : Col(name("mark"), {"CBMarks"}),
        Col(name("l_s_type"), {"CBType"}, C::Id).remember(defaults, QStringLiteral("TYPE_S"), Remember::Index, QStringLiteral("0"))
            .reset(R::Setting),
        TownColumn(name("l_s_town")),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        PresenceColumn(),
        Col("id_s_typecurrency", {"fTypeCurr"}, C::EnumId)
            .remember(defaults, QStringLiteral("S_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        isNew ? Col(name("volume"), {"fVOLUME"}).notEmpty().reset(R::Clear)
              : Col(name("volume"), {"fVOLUME"}).emptyAs(QStringLiteral("0")),
    };
    // The control name is derived from the column: "liftalt" becomes "fLIFTALT". The controls
    // above have to keep the form "f" plus the column in capitals, or the column loses its field.
    // A blank entry is stored as "0" in both modes.
    for (const char* field : {"motores", "weight", "liftalt", "liftweight", "tonnage", "usefulcapacity"})
        d.columns << Col(name(field), {QStringLiteral("f") + QString::fromLatin1(field).toUpper()})
                         .emptyAs(QStringLiteral("0")).reset(R::Clear);
    // The brackets around each choice are required: << binds tighter than ?:, so without them the
    // expression would be split in the wrong place.
    d.columns
        << (isNew ? Col(name("price"), {"fPRICEIN"}).emptyAs(QStringLiteral("0")).reset(R::Text, QStringLiteral("0"))
                  : Col(name("price"), {"fPRICEIN"}).emptyAs(QStringLiteral("0")))
        // An emptied note of an edited ad is stored empty.
        << (isNew ? Col(name("note"), {"fNOTE"}, C::MemoLines).notEmpty().reset(R::Clear)
                  : Col(name("note"), {"fNOTE"}, C::Memo))
        << Col("video_url", {"fVideo"}, C::Video).reset(R::Clear)
        << (isNew ? Col(name("photo"), {"PhotoBlock"}, C::Photos).notEmpty() : Col(name("photo"), {"PhotoBlock"}, C::Photos));
    d.columns << ModernContactColumns(mode, d.contactsSection);
    // Added last, after the contact columns, and only for a new ad; an edited ad is saved without
    // these columns.
    if (isNew)
        d.columns << NewAdTail();

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    // Used for the fields whose key filter allows a comma: the price, weight, lift height, both
    // loads and the capacity.
    const RuleDesc notFloat {QStringLiteral("not_float"), MsgIncorrectValue};
    // Used for the volume and the motor hours, whose key filter takes digits only. It shows the
    // same message as the other number rule.
    const RuleDesc notInt {QStringLiteral("not_int"), MsgIncorrectValue};
    // Kept in a variable because the two branches below insert the same checks at different
    // places.
    const QList<CheckDesc> condition = StateChecks(MsgChooseOne) + PresenceChecks(QStringLiteral("rb_present"));
    // A "|" pasted into the model would split the stored lists: it fails as in
    // the other free texts. An empty model reads "неверное значение" when editing.
    const Chk model = Chk("CBMarks", {isNew ? notFilled : RuleDesc {QStringLiteral("null"), MsgIncorrectValue}, bad})
                          .signAt("lblCBMarks");
    // Replaces the list, so it has to come before the branches that append to it. The contacts are
    // tested first in both modes.
    d.checks = ModernContactChecks();
    // Both branches cover the same controls and differ only in order: a new ad has its note, order
    // code and condition tested first, an edited ad has its condition tested after the volume and
    // its note after the motor hours. A check for an added field has to be written in both.
    if (isNew) {
        d.checks << Chk("fNOTE", {bad}) << Chk("fORIGCODE", {bad}) << condition << Chk("CBFirms", {notFilled}) << model;
        for (const char* list : {"CBType", "CBTown", "fTypeCurr", "fAYEAR"})
            d.checks << Chk(QString::fromLatin1(list), {notFilled});
        d.checks << Chk("fPRICEIN", {notFloat}) << Chk("fVOLUME", {notInt});
        for (const char* field : {"fWEIGHT", "fLIFTALT", "fLIFTWEIGHT", "fTONNAGE", "fUSEFULCAPACITY"})
            d.checks << Chk(QString::fromLatin1(field), {notFloat});
        // The motor hours stand outside the loop above because they need the whole-number rule.
        d.checks << Chk("fMOTORES", {notInt});
    } else {
        d.checks << Chk("fORIGCODE", {bad}) << Chk("CBFirms", {notFilled}) << model;
        // The year is tested with the lists, as it is picked from a fixed list; being filled is
        // the only thing checked.
        for (const char* list : {"CBType", "CBTown", "fTypeCurr", "fAYEAR"})
            d.checks << Chk(QString::fromLatin1(list), {notFilled});
        d.checks << Chk("fPRICEIN", {notFloat}) << Chk("fVOLUME", {notInt}) << condition;
        // The weight is tested here as in the new dialog.
        for (const char* field : {"fWEIGHT", "fLIFTALT", "fLIFTWEIGHT", "fTONNAGE", "fUSEFULCAPACITY"})
            d.checks << Chk(QString::fromLatin1(field), {notFloat});
        d.checks << Chk("fMOTORES", {notInt}) << Chk("fNOTE", {bad});
    }
    // Common to both branches, so the photo rows are tested after all the other fields in either
    // mode.
    d.checks << PhotoRowChecks();
    return d;
}

// Registers this window's maker list for the grid look-ups. No shift is passed, unlike in the
// motorbike dialog: the list already starts with the "-1" entry, so the first real maker is item
// 1.
TFrmNewSpec::TFrmNewSpec(QWidget* parent)
    : TAdDialog(SpecDialogDesc(AdMode::New), parent)
    , m_variable(FrmNewSpec, this)
{
    // The grid look-ups find maker ids in this dialog's list ("-1" first).
    SetIdArray(IdArrayKind::SpecFirms, idSource(QStringLiteral("CBFirms")));
}

// Uses the same opener as the other vehicle sections; only the window passed to it differs.
void NewNoticeSpec() { OpenNewNotice(FrmNewSpec); }

} // namespace vx
