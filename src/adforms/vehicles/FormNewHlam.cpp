/*
 * Describes the dialog for cars sold for parts, as data for both modes. HlamDialogDesc starts from
 * the shared vehicle frame and adds controls, columns and checks tied together by control name.
 * The two modes share their column definitions but store them in different orders, so the columns
 * are first collected in one pool and then picked by an order list. The checks are likewise built
 * once and joined in an order for each mode. The dialog class only passes the description on.
 */
#include "adforms/vehicles/FormNewHlam.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "sections/Catalogue.h"

namespace vx {

LazyWindow<TFrmNewHlam> FrmNewHlam;

DialogDesc HlamDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    // Must come first: the page names, the contacts section used for the contact columns and other
    // common values come from this frame.
    DialogDesc d = VehicleDialogFrame(mode, 5, QStringLiteral("HlamPC"));
    const QString notice = d.pages[0].name, more = d.pages[1].name, contacts = d.pages[2].name;
    d.title = (isNew ? QStringLiteral("Новое объявление") : QStringLiteral("Редактирование"))
        + QStringLiteral(" \"Автомобили по запчастям\"");
    d.cancelCaption = isNew ? QStringLiteral("Отмена") : QStringLiteral("Закрыть");
    d.focusOnActivate = QStringLiteral("CBFirms");
    d.size = QSize(677, isNew ? 675 : 670);
    // Covers a maker without rows in S_MARKS, for which the model list stays empty.
    d.emptyListGuard = {QStringLiteral("CBMarks"), QStringLiteral("Имя марки автомобиля отсутствует.\rОбъявление не изменено.")};
    d.photoBlock = PhotoBlockOf<TNewHlamPL, TEditHlamPL>(mode);

    using K = CtlKind;
    d.controls = {
        Ctl("CBFirms", K::RefList, notice, 0, QStringLiteral("Марка:"))
            .kb(KbLayout::NotRussian).loadedBy(HbAutoFirms, QStringLiteral("TOYOTA")),
        Ctl("CBMarks", K::RefList, notice, 0, QStringLiteral("Модель:"))
            .kb(KbLayout::NotRussian)
            .follows(QStringLiteral("CBFirms"), QStringLiteral("SELECT * FROM S_MARKS WHERE id_s_firms =\"%1\" ORDER BY name")),
        Ctl("fMODEL", K::Edit, notice, 0, QStringLiteral("Модель кузова:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("fAYEAR", K::FixedList, notice, 0, QStringLiteral("Год выпуска:"))
            .wide(80).years().kb(KbLayout::NotRussian),
        Ctl("fENGINETYPE", K::EnumList, notice, 0, QStringLiteral("Тип двигателя:"))
            .loadedBy(HbEngineNames, QStringLiteral("-")),
        Ctl("fENGINE", K::Edit, notice, 0, QStringLiteral("Модель двигателя:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("fVOLUME", K::Edit, notice, 0, QStringLiteral("Объем, cc:")).max(255).keys(KeyFilter::Digits),
        Ctl("fTRANSTYPE", K::EnumList, notice, 0, QStringLiteral("Тип трансмиссии:"))
            .kb(KbLayout::Russian).loadedBy(HbTransNames, QStringLiteral("-")),

        Ctl("fHELMTYPE", K::EnumList, notice, 1, QStringLiteral("Положение руля:"))
            .loadedBy(HbHelmNames, QStringLiteral("-")),
        Ctl("CBPrivod", K::EnumList, notice, 1, QStringLiteral("Тип привода:")).loadedBy(HbDrivingGear),
        Ctl("CBColor", K::EnumList, notice, 1, QStringLiteral("Цвет:"))
            .loadedBy(HbColors, QStringLiteral("-")),
        Ctl("fPRICEIN", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(9).keys(KeyFilter::Decimal).previewed(QStringLiteral("fTypeCurr")),
        Ctl("fTypeCurr", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-")),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:"))
            .kb(KbLayout::Russian).loadedBy(HbTowns),
        Ctl("fORIGCODE", K::Edit, notice, 1, QStringLiteral("Код заказа:")).max(255).keys(KeyFilter::NoPipe),

        Ctl("chkWhole", K::Check, notice, 2).says(QStringLiteral(" Продается целиком")).stands(QStringLiteral("1")),
        Ctl("chkHalf", K::Check, notice, 2).says(QStringLiteral(" Контрактная половинка")).stands(QStringLiteral("1")),
        Ctl("rbFront", K::Radio, notice, 2).beside().says(QStringLiteral(" передняя"))
            .inGroup(QStringLiteral("SideGroup"), QStringLiteral("2")).enabledWith(QStringLiteral("chkHalf")),
        Ctl("rbRear", K::Radio, notice, 2).beside().says(QStringLiteral(" задняя"))
            .inGroup(QStringLiteral("SideGroup"), QStringLiteral("3")).enabledWith(QStringLiteral("chkHalf")),
    };
    // Added before the photo block, so the boxes stand above it in the list of controls.
    // rb_present is first and is also the name given to PresenceChecks.
    d.controls << PresenceControls(notice, {QStringLiteral("rb_present"), QStringLiteral("rb_byorder"), QStringLiteral("rb_ontheway")});
    d.controls << QList<ControlDesc> {
        Ctl("PhotoBlock", K::Photos, notice, 2),
        NoteMemo(more, QStringLiteral("Дополнительные сведения:"), 10),
        NoteKeysLabel(more),
    };
    // Lists that take a typed key themselves (after the jump, when they have
    // one), and those of them that refuse "|"; the others only jump.
    const QStringList typeAhead = isNew
        ? QStringList {"CBFirms", "CBMarks", "fAYEAR", "fENGINETYPE", "fTRANSTYPE", "fHELMTYPE", "CBPrivod", "CBColor", "CBTown"}
        : QStringList {"fENGINETYPE", "fHELMTYPE", "CBPrivod", "CBColor"};
    // In new mode CBFirms and fHELMTYPE take typed keys but are not in this list, so their filter
    // is left as it was. In edit mode the list is empty and no filter changes.
    const QStringList pipeRefused = isNew
        ? QStringList {"CBMarks", "fAYEAR", "fENGINETYPE", "fTRANSTYPE", "CBPrivod", "CBColor", "CBTown"}
        : QStringList();
    // Runs before the contact controls are appended, so it does not touch them. As an example,
    // fTRANSTYPE takes typed keys and refuses "|" in new mode, but has neither setting in edit
    // mode.
    for (ControlDesc& c : d.controls) {
        // Set for each control present so far, to false for those not named, so a name missing
        // from typeAhead means the list only jumps.
        c.ownKeys = typeAhead.contains(c.name);
        // A filter is written only for the named lists; the edits keep the digit, decimal or "|"
        // filter given with their description.
        if (pipeRefused.contains(c.name))
            c.filter = KeyFilter::NoPipe;
    }
    d.controls << ModernContactControls(
        contacts, ContactNotes {QStringLiteral("lbl_name_required"), QStringLiteral("lbl_email_phone_required")});

    // ---- columns; each mode stores them in its own order ----
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    using C = Codec;
    using R = ResetKind;
    // A list position the new save remembers and its reset puts back.
    auto kept = [&](Col c, const char* key) -> Col {
        // In edit mode the column comes back unchanged, so editing an old ad does not alter the
        // positions remembered for the next new one. The argument is a copy, which is why it has
        // to be returned.
        if (isNew)
            c.remember(defaults, QString::fromLatin1(key), Remember::Index, QStringLiteral("0")).reset(R::Setting);
        return c;
    };
    // The same as kept, but for a check box: Remember::Flag takes the place of the list position.
    auto flag = [&](Col c, const char* key) -> Col {
        if (isNew)
            c.remember(defaults, QString::fromLatin1(key), Remember::Flag, QStringLiteral("0")).reset(R::Setting);
        return c;
    };
    // Optional texts: the new save leaves out an empty one, the edit save
    // stores it emptied.
    auto optional = [isNew](Col c) -> Col { return isNew ? c.notEmpty().reset(R::Clear) : c; };
    // A pool in which order does not matter; the lists below decide it. whole and half are 1 when
    // checked and 0 otherwise; id_s_pos_FR is 2 for rbFront, 3 for rbRear and 0 for neither. With
    // chkHalf and rbRear checked and chkWhole clear, the three values are 0, 1 and 3. The currency
    // of an edited ad carries whenSelected() in place of the remembered position.
    const QList<ColumnDesc> all = {
        Col("l_s_firms", {"CBFirms"}, C::Id).reset(R::Id, QStringLiteral("1"), 1),
        Col("ayear", {"fAYEAR"}, C::ShownText).reset(R::CurrentYear),
        Col("origcode", {"fORIGCODE"}).reset(R::Clear),
        kept(Col("id_s_name_engine", {"fENGINETYPE"}, C::EnumId), "APRTS_ENG_TYPE"),
        Col("volume", {"fVOLUME"}, C::Integer).reset(R::Clear),
        kept(Col("id_s_name_helm", {"fHELMTYPE"}, C::EnumId), "APRTS_HLM_TYPE"),
        kept(Col("id_s_driving_gear", {"CBPrivod"}, C::EnumId), "APRTS_RPI_TYPE"),
        Col("id_s_color", {"CBColor"}, C::EnumId).reset(R::Id, QStringLiteral("1"), 0),
        isNew ? Col("pricein", {"fPRICEIN"}).notEmpty().reset(R::Text, QStringLiteral("0")) : Col("pricein", {"fPRICEIN"}),
        isNew ? kept(Col("id_s_typecurrency", {"fTypeCurr"}, C::EnumId), "APRTS_CURR")
              : Col("id_s_typecurrency", {"fTypeCurr"}, C::EnumId).whenSelected(),
        flag(Col("whole", {"chkWhole"}, C::Choice).noneAs(QStringLiteral("0")), "APRTS_WHOLE"),
        flag(Col("half", {"chkHalf"}, C::Choice).noneAs(QStringLiteral("0")), "APRTS_HALF"),
        Col("id_s_pos_FR", {"rbFront", "rbRear"}, C::Choice).noneAs(QStringLiteral("0")).reset(R::Clear),
        Col("l_s_marks", {"CBMarks"}, C::Id),
        optional(Col("body", {"fMODEL"})),
        optional(Col("engine", {"fENGINE"})),
        PresenceColumn(),
        TownColumn(QStringLiteral("l_s_town")),
        optional(Col("note", {"fNOTE"}, C::Memo)),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
        isNew ? Col("photo", {"PhotoBlock"}, C::Photos).notEmpty() : Col("photo", {"PhotoBlock"}, C::Photos),
        kept(Col("transtype", {"fTRANSTYPE"}, C::EnumId), "APRTS_TRS_TYPE"),
    };
    // Kept apart from the pool because it is a whole block of columns, put in at one place of the
    // order.
    const QList<ColumnDesc> contactColumns = ModernContactColumns(mode, d.contactsSection);
    // Here the transmission comes after the contacts, at the end of the ad's own columns.
    // "<contacts>" is a marker, not a column name.
    const QStringList newOrder {"l_s_firms", "ayear", "origcode", "id_s_name_engine", "volume", "id_s_name_helm",
        "id_s_driving_gear", "id_s_color", "pricein", "id_s_typecurrency", "whole", "half", "id_s_pos_FR", "l_s_marks",
        "body", "engine", "id_s_presence", "l_s_town", "note", "video_url", "photo", "<contacts>", "transtype"};
    // Holds the same names as newOrder in another sequence: the transmission moves up behind the
    // currency and the contacts come last. A column added to the pool has to be added to both
    // lists to be used in both modes.
    const QStringList editOrder {"l_s_firms", "origcode", "ayear", "l_s_marks", "id_s_name_engine", "volume",
        "id_s_name_helm", "id_s_driving_gear", "id_s_color", "pricein", "id_s_typecurrency", "transtype", "whole", "half",
        "id_s_pos_FR", "l_s_town", "body", "engine", "note", "id_s_presence", "video_url", "photo", "<contacts>"};
    // Walks the chosen order and copies the matching column each time. In edit mode the second
    // name is origcode, so the third entry of the pool becomes the second stored column.
    for (const QString& name : isNew ? newOrder : editOrder) {
        // Replaces the marker with the whole contact block; the jump skips the search, as no
        // column has that name.
        if (name == QLatin1String("<contacts>")) {
            d.columns << contactColumns;
            continue;
        }
        // A name without a match adds nothing and raises no error, so a misspelt name in an order
        // list would silently drop its column.
        for (const ColumnDesc& c : all)
            if (c.column == name)
                d.columns << c;
    }
    // Comes after the ordering loop so that these columns close the list in new mode.
    if (isNew)
        d.columns << NewAdTail();

    // ---- checks; each mode tests them in its own order ----
    const RuleDesc nullF {QStringLiteral("null"), MsgNotFilled};
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    // Gives each named list the same two rules, the empty choice before the wrong value, and keeps
    // the given order of names. It captures the rules by reference, so it must not be used outside
    // this function.
    auto lists = [&](std::initializer_list<const char*> names) {
        QList<CheckDesc> r;
        for (const char* n : names)
            r << Chk(QString::fromLatin1(n), {nullF, bad});
        return r;
    };
    // Built apart because both modes place it after different lists. There is no null rule, unlike
    // in the car dialog. The number test comes before the limits, under which 450 is caught by
    // smaller_than=500 and 12000 by bigger_than=10000. The sign is put at the field's label.
    const Chk volume = Chk("fVOLUME",
        {{QStringLiteral("not_int"), MsgIncorrectValue}, {QStringLiteral("bigger_than=10000"), MsgBiggerThan},
            {QStringLiteral("smaller_than=500"), MsgSmallerThan}})
                           .signAt("lblfVOLUME");
    // Also kept apart for the two orders; like the volume it has no null rule.
    const Chk price("fPRICEIN", {{QStringLiteral("not_float"), MsgIncorrectValue}});
    // The sides share group 5 with the private / organisation boxes.
    const QList<CheckDesc> sides = {
        Chk("rbFront", {{QStringLiteral("null"), isNew ? QString() : QStringLiteral(" "), true}}, 5),
        Chk("rbRear", {{QStringLiteral("null"), MsgChooseOne, true}}, 5),
    };
    // The contact, presence and typed-text checks open the list in both modes; the orders part
    // only after them.
    d.checks = ModernContactChecks();
    d.checks << PresenceChecks(QStringLiteral("rb_present"))
             << Chk("fMODEL", {bad}) << Chk("fENGINE", {bad}) << Chk("fORIGCODE", {bad});
    // A new ad tests town and year right after the transmission, an edited ad only after the
    // sides. The currency is tested for a new ad alone, which matches whenSelected() on its edit
    // column.
    if (isNew) {
        d.checks << lists({"CBFirms", "CBMarks", "fTRANSTYPE", "CBTown", "fAYEAR", "fENGINETYPE"}) << volume
                 << lists({"fHELMTYPE", "CBPrivod", "CBColor"}) << price << lists({"fTypeCurr"}) << sides;
    } else {
        d.checks << lists({"CBFirms", "CBMarks", "fTRANSTYPE", "fENGINETYPE"}) << volume
                 << lists({"fHELMTYPE", "CBPrivod", "CBColor"}) << price << sides << lists({"CBTown", "fAYEAR"});
    }
    // The note and the photo rows are tested last in both modes.
    d.checks << Chk("fNOTE", {bad}) << PhotoRowChecks();
    return d;
}

// Fixed to the new-ad mode, so it gets the remembered positions and the resets that the
// description gives in that mode.
TFrmNewHlam::TFrmNewHlam(QWidget* parent)
    : TAdDialog(HlamDialogDesc(AdMode::New), parent)
    , m_variable(FrmNewHlam, this)
{
}

void NewNoticeHlam() { OpenNewNotice(FrmNewHlam); }

} // namespace vx
