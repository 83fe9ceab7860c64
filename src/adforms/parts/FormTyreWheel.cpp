/*
 * Describes the dialog for tyres sold together with their wheels and opens it for adding or
 * editing. A single ad carries two sets of fields: the tyre's brand and model go to tr_ columns,
 * the wheel's data to wh_ ones, and the rest, such as price and town, is shared. The builder runs
 * once per mode, and the mode word that the openers write just before the window runs says which
 * job is done. Control names are the only link between controls, columns and checks.
 */
#include "adforms/parts/FormTyreWheel.h"

#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "adforms/parts/PartsDialog.h"
#include "adforms/parts/TyreLists.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/Records.h"

namespace vx {

LazyWindow<TFrmTyreWheel> FrmTyreWheel;
QString TyreWheelMode;

namespace {

constexpr int kSection = 10;

} // namespace

DialogDesc TyreWheelDialogDesc(AdMode mode)
{
    // The photo list comes as a function taking its page, because no page exists yet while the
    // description is being built.
    DialogDesc d = PartsDialogFrame(mode, kSection, QStringLiteral("FrmTyreWheel"), QStringLiteral("Резина с литьем"),
        QStringLiteral("TyreWheelPC"), [](QWidget* page) -> TPhotoList* { return new TNewTyreWheelPL(page); });
    const QString &notice = NoticePage, &more = MorePage, &contacts = ContactsPage;
    d.focusOnActivate = QStringLiteral("fWheelMarka");

    using K = CtlKind;
    const QString category = QStringLiteral("cbCategory");
    // Tyre fields sit in column 0 and wheel fields in column 1, listed in turn so that like stands
    // by like, as fTyreMarka and fWheelMarka do. The order code belongs to the whole ad and merely
    // fills the last place in column 1.
    d.controls = {
        PartsText(notice, "fTyreMarka", "Марка резины:", 0),
        PartsText(notice, "fWheelMarka", "Марка литья:", 1),
        PartsText(notice, "fTyreModel", "Модель резины:", 0),
        PartsText(notice, "fWheelModel", "Модель литья:", 1),
        Ctl("CBSeason", K::EnumList, notice, 0, QStringLiteral("Сезонность:")).loadedBy(HbSeasons, QStringLiteral("-")),
        PartsText(notice, "fOff", "Вынос:", 1),
        TyreYearControl(notice, 0),
        Ctl("fHole", K::Edit, notice, 1, QStringLiteral("Количество отв.:")).max(255).keys(KeyFilter::Digits),
        Ctl(category, K::EnumList, notice, 0, QStringLiteral("Категория:")).loadedBy(HbTyreCategories, QStringLiteral("-")),
        Ctl("cbPCD", K::EnumList, notice, 1, QStringLiteral("P.C.D.:")).loadedBy(HbPcd, QStringLiteral("-")),
        TyreSetControl(notice, 0),
        PartsText(notice, "fORIGCODE", "Код заказа:", 1),
    };
    d.controls << TyreSizeControls(notice, 2, QStringLiteral("Размер резины:"), category);
    // The radius and the currency have no caption and are placed beside the field declared just
    // before them, the width and the price, so each pair must stay together in this order.
    d.controls << Ctl("fFlanec", K::Edit, notice, 2, QStringLiteral("Размер диска:")).wide(80).max(255).keys(KeyFilter::Decimal)
               << Ctl("CBRadius", K::PickList, notice, 2).beside(80).dropsOnEntry().placeholderText(TyreRadiusPlaceholder)
                      .loadedBy(HbRadius, QStringLiteral("-"))
               << Ctl("CBTown", K::RefList, notice, 0, QStringLiteral("Местонахождение:")).loadedBy(HbTowns)
               << Ctl("fPricein", K::Edit, notice, 1, QStringLiteral("Цена:"))
                      .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fCurrType"))
               << Ctl("fCurrType", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-"));
    d.controls << PartsStatePresencePhotos(notice);
    d.controls << NoteMemo(more, QStringLiteral("Дополнительные сведения:"), 12) << NoteKeysLabel(more);
    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored ----
    using C = Codec;
    using R = ResetKind;
    // The keys used here are kept apart from the tyre dialog's, SEAS_TW here against SEAS_T there,
    // so the defaults of one dialog do not disturb the other's.
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    const auto optional = [mode](const char* column, const char* control, Codec codec = Codec::Text) {
        return TypedColumn(mode, column, control, codec);
    };
    // A stored town the list no longer holds shows the first town.
    ColumnDesc town = TownColumn(QStringLiteral("id_s_town"));
    town.firstWhenNone = true;
    // The brands of the tyre and of the wheel are separate columns of one row, which the fixed "3"
    // marks as a combined ad. The P.C.D. is stored as its shown text but remembered by index:
    // reordering that list leaves stored ads alone, yet makes a remembered 2 point to another
    // item. The entry without a column name writes to no column of the ad and only carries the
    // remembered state.
    d.columns = {
        Col("id_s_typetyre", {}).fixed(QStringLiteral("3")),
        TyreSetColumn(QStringLiteral("COMPL_TW")),
        optional("wh_marka", "fWheelMarka").reset(R::Clear),
        optional("wh_model", "fWheelModel").reset(R::Clear),
        optional("tr_marka", "fTyreMarka").reset(R::Clear),
        optional("tr_model", "fTyreModel").reset(R::Clear),
        optional("origcode", "fORIGCODE").reset(R::Clear),
        TyreSizeColumn(),
        SizeTextColumn(QStringLiteral("wh_size"), QStringLiteral("CBRadius"), TyreRadiusPlaceholder),
        Col("id_s_typetyre_weather", {"CBSeason"}, C::EnumId)
            .remember(defaults, QStringLiteral("SEAS_TW"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        // The state of the last ad is the next one's default: "0" new, "1"
        // used, anything else neither.
        Col({}, {"cb_use_new", "cb_use_use"}, C::Choice)
            .remember(defaults, QStringLiteral("COND_TW"), Remember::Value, QStringLiteral(" ")).reset(R::Setting),
        PresenceColumn(),
        // The width shows its placeholder until a number is typed over it;
        // an edit stores a changed width too.
        optional("wh_flanec", "fFlanec").reset(R::Text, TyreWidthPlaceholder),
        optional("wh_hole", "fHole").reset(R::Clear),
        optional("wh_off", "fOff").reset(R::Clear),
        Col("wh_pcb", {"cbPCD"}, C::ShownText)
            .remember(defaults, QStringLiteral("PCD_TW"), Remember::Index, QStringLiteral("0")).resetOr(0),
        Col("id_s_typetyre_category", {category}, C::Id)
            .remember(defaults, QStringLiteral("CAT_TW"), Remember::Index, QStringLiteral("0")).resetOr(0),
        TyreYearColumn(),
        town,
        optional("pricein", "fPricein").reset(R::Text, QStringLiteral("0")),
        Col("id_s_typecurrency", {"fCurrType"}, C::EnumId)
            .remember(defaults, QStringLiteral("TW_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        optional("note", "fNOTE", C::Memo).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
        TyreSuffixReset(),
    };
    d.columns << PartsTrailerColumns(mode, d.contactsSection);

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    // Given to the lists ahead of the incorrect-value rule. The loop over the typed fields uses
    // only the latter, so it never asks for a brand, a model or a note.
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    d.checks = ModernContactChecks();
    d.checks << StateChecks(MsgChooseOne);
    d.checks << PartsPresenceChecks();
    for (const char* field : {"fNOTE", "fSizeAP", "fORIGCODE", "fWheelMarka", "fWheelModel", "fTyreMarka", "fTyreModel"})
        d.checks << Chk(QString::fromLatin1(field), {bad});
    // The width is a whole number here.
    d.checks << Chk("fFlanec", {{QStringLiteral("not_int"), MsgIncorrectValue}})
             << Chk("fOff", {{QStringLiteral("not_float_sp"), MsgIncorrectValue}})
             << Chk("fHole", {{QStringLiteral("not_int"), MsgIncorrectValue}})
             << Chk("fPricein", {{QStringLiteral("not_float"), MsgIncorrectValue}});
    d.checks << Chk("CBSize1", {notFilled, bad}).signAt(QStringLiteral("lblCBSize1"));
    for (const char* list : {"CBSize2", "CBSize3", "CBYear", "CBSeason", "cbCategory", "CBCount"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    // The radius has no caption of its own, so its sign goes to the label of the width, "Размер
    // диска:", which covers both.
    d.checks << Chk("CBRadius", {notFilled, bad}).signAt(QStringLiteral("lblfFlanec"));
    for (const char* list : {"cbPCD", "CBTown", "fCurrType"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    d.checks << PhotoRowChecks();
    return d;
}

TFrmTyreWheel::TFrmTyreWheel(QWidget* parent)
    : TAdDialog(TyreWheelDialogDesc(AdMode::New), TyreWheelDialogDesc(AdMode::Edit), &TyreWheelMode, parent)
    , m_variable(FrmTyreWheel, this)
{
    // The base must have received the control descriptions before this call, and the name has to
    // match the category list's, since the size lists are tied to it.
    FollowTyreCategory(*this, QStringLiteral("cbCategory"));
}

void NewNoticeTyreWheel() { OpenForNew(FrmTyreWheel, TyreWheelMode); }

// With no ad selected in section 10 the call returns without touching the mode word.
void EditNoticeTyreWheel() { OpenForEdit(FrmTyreWheel, TyreWheelMode); }

} // namespace vx
