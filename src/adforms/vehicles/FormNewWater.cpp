/*
 * Describes the water-craft ad dialog as data and opens its new-ad window. WaterDialogDesc lays
 * out the controls once, then gives each mode its own list of stored columns, built partly from
 * shared column variables. The checks are nearly the same for both modes, but the video check is
 * pulled out of the photo group and tested last. The TFrmNewWater constructor passes the
 * AdMode::New description to TAdDialog, and NewNoticeWater opens the window through FrmNewWater.
 */
#include "adforms/vehicles/FormNewWater.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/GridHelpers.h"
#include "sections/Catalogue.h"

#include <QPointer>

namespace vx {

// The constructor ties the window to this object, and NewNoticeWater reaches the window through
// it.
LazyWindow<TFrmNewWater> FrmNewWater;

// Besides the title and photo list type, the mode decides whether "|" is refused throughout, which
// keys the volume takes, which columns are stored in what order, and how blank fields are stored.
DialogDesc WaterDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d = VehicleDialogFrame(mode, 3, QStringLiteral("WaterPC"));
    // Read by position without a size check, so the frame has to supply these three pages in this
    // order.
    const QString notice = d.pages[0].name, more = d.pages[1].name, contacts = d.pages[2].name;
    d.title = (isNew ? QStringLiteral("Новое объявление") : QStringLiteral("Редактирование объявления"))
        + QStringLiteral(" \"Водная техника\"");
    d.size = QSize(677, 520);
    d.focusOnActivate = QStringLiteral("CBType");
    // The new dialog refuses "|" everywhere; the edit dialog in its own
    // fields only (a contact's "|" is left to the checks).
    d.pipeRefused = isNew;
    d.photoBlock = PhotoBlockOf<TNewWaterPL, TEditWaterPL>(mode);

    using K = CtlKind;
    // ---- controls; the two columns in tab order ----
    d.controls = {
        Ctl("fORIGCODE", K::Edit, notice, 0, QStringLiteral("Код заказа:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("fVOLUME", K::Edit, notice, 1, QStringLiteral("Объем, сс:"))
            .max(255).keys(isNew ? KeyFilter::Digits : KeyFilter::DigitsComma),
        Ctl("CBFirms", K::EnumList, notice, 0, QStringLiteral("Марка:"))
            .kb(KbLayout::NotRussian).loadedBy(HbWaterFirms),
        Ctl("fPOWER", K::Edit, notice, 1, QStringLiteral("Мощность, л.с.:")).max(255).keys(KeyFilter::Decimal),
        Ctl("CBMarks", K::Edit, notice, 0, QStringLiteral("Модель:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("fLEN", K::Edit, notice, 1, QStringLiteral("Длина:")).wide(100).max(255).keys(KeyFilter::Decimal),
        Ctl("fTypeLen", K::EnumList, notice, 1).beside(63).loadedBy(HbLengths, QStringLiteral("-")),
        Ctl("fAYEAR", K::FixedList, notice, 0, QStringLiteral("Год выпуска:"))
            .wide(80).years().kb(KbLayout::NotRussian),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:"))
            .kb(KbLayout::Russian).loadedBy(HbTowns),
        Ctl("CBType", K::RefList, notice, 0, QStringLiteral("Тип:")).kb(KbLayout::Russian).loadedBy(HbWaterTypes),
        Ctl("fPRICEIN", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fTypeCurr")),
        Ctl("fTypeCurr", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-")),
    };
    // The photo rows, then the state and the presence, on the page and in
    // the Tab chain.
    d.controls << Ctl("PhotoBlock", K::Photos, notice, 2);
    // Added after the photo block, because the order of d.controls is also the Tab order.
    d.controls << StateControls(notice)
               << PresenceControls(notice, {QStringLiteral("rb_present"), QStringLiteral("rb_byorder"), QStringLiteral("rb_ontheway")});
    d.controls << QList<ControlDesc> {
        NoteMemo(more, {}, 12),
        NoteKeysLabel(more),
    };
    d.controls << ModernContactControls(contacts,
        ContactNotes {QStringLiteral("lbl_name_required"), QStringLiteral("lbl_email_phone_required")});

    // ---- columns, in the order each save stores them ----
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    using C = Codec;
    using R = ResetKind;
    // EnumId goes with the EnumList kind of this control; the motorbike and special-vehicle makers
    // use RefList and Id. A reset looks for id 1 and otherwise falls back to the item at index 1.
    const Col firm = Col(ColumnName(mode, "l_s_firms"), {"CBFirms"}, C::EnumId).reset(R::Id, QStringLiteral("1"), 1);
    const Col origcode = Col(ColumnName(mode, "origcode"), {"fORIGCODE"}).reset(R::Clear);
    const Col year = Col(ColumnName(mode, "ayear"), {"fAYEAR"}, C::ShownText).reset(R::CurrentYear);
    // What is remembered is the position in the list, not the id, with "0", the first item, as the
    // default. A change in the order of the types would therefore make a saved position point to
    // another type.
    const Col type = Col("L_S_TYPE", {"CBType"}, C::Id)
                         .remember(defaults, QStringLiteral("TYPE_W"), Remember::Index, QStringLiteral("0"))
                         .reset(R::Setting);
    const ColumnDesc town = TownColumn(ColumnName(mode, "l_s_town"));
    // One remembered currency for the water-craft and the wheel dialogs.
    const Col currency = Col("id_s_typecurrency", {"fTypeCurr"}, C::EnumId)
                             .remember(defaults, QStringLiteral("W_CURR"), Remember::Index, QStringLiteral("0"))
                             .reset(R::Setting);
    // The state column is given "cb_use_new" here, where the motorbike and special-vehicle dialogs
    // give "cb_use_use".
    const ColumnDesc use = StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_new"));
    const ColumnDesc presence = PresenceColumn();
    // Not const like its neighbours, because the edit branch still changes it with whenSelected().
    // That call has to come before the column list is filled, as the list takes a copy.
    Col length = Col("l_s_length", {"fTypeLen"}, C::EnumId)
                     .remember(defaults, QStringLiteral("TYPE_WL"), Remember::Index, QStringLiteral("0"))
                     .reset(R::Setting);
    const Col video = Col("video_url", {"fVideo"}, C::Video).reset(R::Clear);
    // Both lists hold the same 17 columns in different orders, so a column added to one has to be
    // added to the other. The variables above are those described alike for both modes, apart from
    // the change to length.
    if (isNew) {
        // A blank price is stored as "0", and a reset also puts "0" back into the field. The
        // model, volume, power, length and note are marked notEmpty and cleared on a reset.
        d.columns = {firm, origcode, year, Col("MARK", {"CBMarks"}).notEmpty().reset(R::Clear), type, town, currency,
            use, presence, Col("VOLUME", {"fVOLUME"}).notEmpty().reset(R::Clear),
            Col("POWER", {"fPOWER"}).notEmpty().reset(R::Clear), Col("LEN", {"fLEN"}).notEmpty().reset(R::Clear),
            length, Col("PRICE", {"fPRICEIN"}).emptyAs(QStringLiteral("0")).reset(R::Text, QStringLiteral("0")),
            Col("NOTE", {"fNOTE"}, C::Memo).notEmpty().reset(R::Clear), video,
            Col("PHOTO", {"PhotoBlock"}, C::Photos).notEmpty()};
    } else {
        // A unit of length the list does not hold leaves the list disabled,
        // and the ad's own unit stays as stored. An emptied volume or note is
        // stored empty.
        length.whenSelected();
        // A blank power, length or price of an edited ad becomes "0", so clearing the price field
        // stores "0" and not an empty text. These columns carry no reset, unlike their
        // counterparts for a new ad.
        d.columns = {firm, origcode, year, type, Col("mark", {"CBMarks"}), town,
            Col("power", {"fPOWER"}).emptyAs(QStringLiteral("0")), Col("len", {"fLEN"}).emptyAs(QStringLiteral("0")),
            use, presence, length, Col("price", {"fPRICEIN"}).emptyAs(QStringLiteral("0")), Col("volume", {"fVOLUME"}),
            currency, Col("note", {"fNOTE"}, C::Memo), video, Col("photo", {"PhotoBlock"}, C::Photos)};
    }
    d.columns << ModernContactColumns(mode, d.contactsSection);
    // These columns close the list for a new ad and are left out when an ad is edited.
    if (isNew)
        d.columns << NewAdTail();

    // ---- checks, in the order they are tested ----
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFloat {QStringLiteral("not_float"), MsgIncorrectValue};
    // Held apart from the note check so that the two can be added in either order below.
    const QList<CheckDesc> state = StateChecks(MsgChooseOne) + PresenceChecks(QStringLiteral("rb_present"));
    const CheckDesc note = Chk("fNOTE", {bad});
    // A changeable copy, because the video check is taken out of it before the rest is added.
    QList<CheckDesc> photos = PhotoRowChecks();
    // A fallback, kept only if the photo group brings no check for "fVideo"; otherwise the loop
    // replaces it.
    CheckDesc videoCheck = Chk("fVideo", {bad}).named();
    // Runs from the end so that takeAt(i) moves only items already visited: removing item 2 of 5
    // shifts items 3 and 4, while 1 and 0 keep their places. With several matches all are removed
    // and the one nearest the front is kept. An empty list starts at -1 and skips the loop, which
    // needs the signed qsizetype.
    for (qsizetype i = photos.size() - 1; i >= 0; --i)
        if (photos[i].control == QLatin1String("fVideo"))
            videoCheck = photos.takeAt(i);
    // Assigns the list, so the contact checks come first and the lines below extend them.
    d.checks = ModernContactChecks();
    // A new ad is tested for state and presence before the note, an edited ad the other way round.
    if (isNew)
        d.checks << state << note;
    else
        d.checks << note << state;
    // The photo rows are tested before the fields of the first page here, while the motorbike and
    // special-vehicle dialogs test them last.
    d.checks << photos;
    // One order for both modes. The unit of length only has to be chosen, while the length itself
    // has to be a number; the video check taken from the photo group closes the list.
    d.checks << Chk("fORIGCODE", {bad}) << Chk("CBFirms", {notFilled}) << Chk("CBMarks", {notFilled}).signAt("lblCBMarks")
             << Chk("CBType", {notFilled}) << Chk("CBTown", {notFilled}) << Chk("fTypeCurr", {notFilled})
             << Chk("fAYEAR", {notFilled}) << Chk("fPRICEIN", {notFloat})
             << Chk("fVOLUME", {{QStringLiteral("not_int"), MsgIncorrectValue}}) << Chk("fPOWER", {notFloat})
             << Chk("fLEN", {notFloat}) << Chk("fTypeLen", {notFilled}) << videoCheck;
    return d;
}

// The engine gets the new-ad description first, and only then are the ids of "CBFirms" registered.
// They are passed without a shift, so an id's place is its item's place in the list.
TFrmNewWater::TFrmNewWater(QWidget* parent)
    : TAdDialog(WaterDialogDesc(AdMode::New), parent)
    , m_variable(FrmNewWater, this)
{
    // IndexOfWaterFirm finds ids in this dialog's maker list.
    SetIdArray(IdArrayKind::WaterFirms, idSource(QStringLiteral("CBFirms")));
}

void NewNoticeWater() { OpenNewNotice(FrmNewWater); }

} // namespace vx
