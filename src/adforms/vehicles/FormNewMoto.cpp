/*
 * Describes the motorbike ad dialog as data and opens its new-ad window. MotoDialogDesc fills one
 * DialogDesc with controls, then stored columns, then checks, for the mode it is given; the
 * TFrmNewMoto constructor hands the AdMode::New result to TAdDialog. The three parts are linked
 * only by control names given as strings, so renaming a control means changing its column and its
 * checks too. NewNoticeMoto opens the window through the shared FrmNewMoto.
 */
#include "adforms/vehicles/FormNewMoto.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/GridHelpers.h"
#include "sections/Catalogue.h"

#include <QPointer>

namespace vx {

// The constructor passes this object and the window to m_variable, and NewNoticeMoto opens through
// it, so both work with the same window.
LazyWindow<TFrmNewMoto> FrmNewMoto;

// Starts from the common vehicle frame and overwrites or extends its parts. The result is returned
// by value, so a caller can change its copy without touching another dialog.
DialogDesc MotoDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d = VehicleDialogFrame(mode, 2, QStringLiteral("MotoPC"));
    // The pages are taken by position with no check of the list size, so the frame has to supply
    // at least three, in the order notice, note, contacts.
    const QString notice = d.pages[0].name, more = d.pages[1].name, contacts = d.pages[2].name;
    d.title = isNew ? QStringLiteral("Новое объявление \"Мотоциклы и велосипеды\"")
                    : QStringLiteral("Редактирование объявления \"Мотоциклы\"");
    d.size = {677, 521};
    // The new dialog puts the focus on no field.
    d.focusOnActivate = isNew ? QString() : QStringLiteral("CBFirms");
    d.photoBlock = PhotoBlockOf<TNewMotoPL, TEditMotoPL>(mode);

    using K = CtlKind;
    // Built apart from the other controls because the entry for a maker outside the list, with id
    // "-1", is put in front only when editing. This has to happen before d.controls is filled,
    // since the list takes a copy of firms.
    Ctl firms = Ctl("CBFirms", K::RefList, notice, 0, QStringLiteral("Марка:")).kb(KbLayout::NotRussian).loadedBy(HbMotoFirms);
    if (!isNew)
        firms.leading(QStringLiteral("<Нет в списке>"), QStringLiteral("-1"));
    // ---- controls: the two columns of the first page pair by pair, then across ----
    d.controls = {
        Ctl("fORIGCODE", K::Edit, notice, 0, QStringLiteral("Код заказа:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("CBType", K::RefList, notice, 1, QStringLiteral("Тип:")).kb(KbLayout::Russian).loadedBy(HbMotoTypes),
        firms,
        Ctl("fVOLUME", K::Edit, notice, 1, QStringLiteral("Объем, сс:")).max(255).keys(KeyFilter::Digits),
        Ctl("CBMarks", K::Edit, notice, 0, QStringLiteral("Модель:"))
            .max(255).keys(KeyFilter::NoPipe).kb(isNew ? KbLayout::NotRussian : KbLayout::Keep),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:")).kb(KbLayout::Russian).loadedBy(HbTowns),
        Ctl("fAYEAR", K::FixedList, notice, 0, QStringLiteral("Год выпуска:")).years().kb(KbLayout::NotRussian),
        // A second "," passes the keys and fails the number check.
        Ctl("fPRICEIN", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fTypeCurr")),
        Ctl("fTypeCurr", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-")),
        Ctl("PhotoBlock", K::Photos, notice, 2),
    };
    // PresenceChecks below is given "rb_present", the first of these button names, so the two
    // places have to change together.
    d.controls << StateControls(notice) << PresenceControls(notice, {QStringLiteral("rb_present"), QStringLiteral("rb_byorder"), QStringLiteral("rb_ontheway")});
    d.controls << QList<ControlDesc> {
        NoteMemo(more, {}, 12),
        NoteKeysLabel(more, isNew ? QStringLiteral("[Ctrl] +[Enter] - перевод строки") : QStringLiteral("[Ctrl] + [Enter] - перевод строки")),
    };
    d.controls << ModernContactControls(contacts);

    // ---- columns; each mode stores them in its own order ----
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    using C = Codec;
    using R = ResetKind;
    // Columns whose name depends on the mode go through this helper; those written as plain
    // literals, such as "video_url", have one name in both modes.
    const auto name = [mode](const char* column) { return ColumnName(mode, column); };
    // The sequence here has no effect on storage; the name lists below decide it. A blank volume
    // or price of an edited ad is stored as "0", while the new dialog marks the volume notEmpty
    // instead.
    const QList<ColumnDesc> fields = {
        // The first maker when none has the id 1.
        Col(name("l_s_firms"), {"CBFirms"}, C::Id).reset(R::Id, QStringLiteral("1"), 0),
        Col(name("origcode"), {"fORIGCODE"}).reset(R::Clear),
        Col(name("ayear"), {"fAYEAR"}, C::ShownText).reset(R::CurrentYear),
        isNew ? Col(name("mark"), {"CBMarks"}).notEmpty().reset(R::Clear) : Col(name("mark"), {"CBMarks"}),
        Col(name("l_s_type"), {"CBType"}, C::Id).remember(defaults, QStringLiteral("TYPE_M"), Remember::Index, QStringLiteral("0"))
            .reset(R::Setting),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        PresenceColumn(),
        TownColumn(name("l_s_town")),
        isNew ? Col(name("volume"), {"fVOLUME"}).notEmpty().reset(R::Clear)
              : Col(name("volume"), {"fVOLUME"}).emptyAs(QStringLiteral("0")),
        isNew ? Col(name("price"), {"fPRICEIN"}).emptyAs(QStringLiteral("0")).reset(R::Text, QStringLiteral("0"))
              : Col(name("price"), {"fPRICEIN"}).emptyAs(QStringLiteral("0")),
        Col("id_s_typecurrency", {"fTypeCurr"}, C::EnumId)
            .remember(defaults, QStringLiteral("M_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        // An emptied note of an edited ad is stored empty.
        isNew ? Col(name("note"), {"fNOTE"}, C::MemoLines).notEmpty().reset(R::Clear) : Col(name("note"), {"fNOTE"}, C::Memo),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
        isNew ? Col(name("photo"), {"PhotoBlock"}, C::Photos).notEmpty() : Col(name("photo"), {"PhotoBlock"}, C::Photos),
    };
    // Both lists name the same 14 columns as fields. A new column needs an entry in fields and in
    // both lists: a field not named here is dropped without a message, and a name without a field
    // adds nothing.
    const QStringList order = isNew
        ? QStringList {"l_s_firms", "ayear", "origcode", "mark", "l_s_type", "l_s_town", "id_s_typecurrency", "use_",
              "id_s_presence", "volume", "price", "note", "video_url", "photo"}
        : QStringList {"l_s_firms", "origcode", "ayear", "mark", "l_s_type", "use_", "id_s_presence", "l_s_town", "volume",
              "price", "id_s_typecurrency", "note", "video_url", "photo"};
    // The names run in the outer loop, so the result follows them and not fields: for a new ad
    // "ayear" is the third field but the second name, and is stored second. Case is ignored, so
    // the spelling ColumnName returns need not match the lists letter for letter.
    for (const QString& column : order)
        for (const ColumnDesc& c : fields)
            if (c.column.compare(column, Qt::CaseInsensitive) == 0)
                d.columns << c;
    // The contact columns follow the ad's own. Their section is not set in this function; it comes
    // with the frame.
    d.columns << ModernContactColumns(mode, d.contactsSection);
    if (isNew)
        d.columns << NewAdTail();

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    // Built once and added at one of two places below, because the modes test the state and the
    // presence at different moments.
    const QList<CheckDesc> condition = StateChecks(MsgChooseOne) + PresenceChecks(QStringLiteral("rb_present"));
    // The new dialog also tests its lists for a bad value; the edit dialog only for a choice.
    const QList<RuleDesc> listRules = isNew ? QList<RuleDesc> {notFilled, bad} : QList<RuleDesc> {notFilled};
    // This assigns where the later lines append, so it has to stay first; the contacts are
    // therefore tested before the fields of the first page.
    d.checks = ModernContactChecks();
    // A new ad has its state and presence tested ahead of the order code, maker and model; an
    // edited ad only after the lists.
    if (isNew)
        d.checks << condition;
    d.checks << Chk("fORIGCODE", {bad}) << Chk("CBFirms", listRules)
             << Chk("CBMarks", {notFilled, bad}).signAt("lblCBMarks");
    for (const char* list : {"CBType", "CBTown", "fTypeCurr"})
        d.checks << Chk(QString::fromLatin1(list), listRules);
    if (!isNew)
        d.checks << condition;
    // The volume limit is part of the rule's text. An entry of 12000 is a whole number, so it gets
    // past "not_int" and is left to the second rule, which has its own message.
    d.checks << Chk("fAYEAR", {notFilled}) << Chk("fPRICEIN", {{QStringLiteral("not_float"), MsgIncorrectValue}})
             << Chk("fVOLUME", {{QStringLiteral("not_int"), MsgIncorrectValue}, {QStringLiteral("bigger_than=10000"), MsgBiggerThan}})
             << Chk("fNOTE", {bad}) << PhotoRowChecks();
    return d;
}

// The base class receives the whole description before the body runs, so the "CBFirms" control is
// already described when its ids are registered. The shift of 1 puts the ids of items 0, 1, 2 at
// entries 1, 2, 3; it is needed because the new dialog's list has no "-1" entry in front.
TFrmNewMoto::TFrmNewMoto(QWidget* parent)
    : TAdDialog(MotoDialogDesc(AdMode::New), parent)
    , m_variable(FrmNewMoto, this)
{
    // The grid look-ups read the maker ids one ahead of the list: entry 0 is
    // empty and item i's id is entry i + 1.
    SetIdArray(IdArrayKind::MotoFirms, idSource(QStringLiteral("CBFirms"), 1));
}

void NewNoticeMoto() { OpenNewNotice(FrmNewMoto); }

} // namespace vx
