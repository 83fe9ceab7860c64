/*
 * Describes the tyre ad dialog as data and opens it in one of its two modes. One builder makes
 * both descriptions, and the constructor hands them to the engine base together with the address
 * of the mode word. Controls, columns and checks are tied together only by control names written
 * as strings, so a rename must reach every list. The openers write the mode word and then run the
 * window through helpers shared by the parts dialogs.
 */
#include "adforms/parts/FormTyre.h"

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

LazyWindow<TFrmTyre> FrmTyre;
QString TyreMode;

namespace {

constexpr int kSection = 8;

} // namespace

// The mode reaches the frame, the typed columns and the trailer columns. The controls and the
// checks are built without it, so adding and editing show the same fields and hold them to the
// same rules.
DialogDesc TyreDialogDesc(AdMode mode)
{
    DialogDesc d = PartsDialogFrame(mode, kSection, QStringLiteral("FrmTyre"), QStringLiteral("Резина"),
        QStringLiteral("TyrePC"), [](QWidget* page) -> TPhotoList* { return new TTyrePL(page); });
    const QString &notice = NoticePage, &more = MorePage, &contacts = ContactsPage;
    // "|" cannot be typed anywhere in this dialog, the contacts included.
    d.pipeRefused = true;

    using K = CtlKind;
    // The list, the size controls and the stored column share this name; the check list below and
    // the constructor spell it out again and have to agree with it.
    const QString category = QStringLiteral("cbCategory");
    d.controls = {
        Ctl(category, K::EnumList, notice, 0, QStringLiteral("Категория:")).loadedBy(HbTyreCategories, QStringLiteral("-")),
        PartsText(notice, "fMarka", "Марка:", 1),
        Ctl("CBSeason", K::EnumList, notice, 0, QStringLiteral("Сезонность:")).loadedBy(HbSeasons, QStringLiteral("-")),
        PartsText(notice, "fModel", "Модель:", 1),
        TyreYearControl(notice, 0),
        PartsText(notice, "fORIGCODE", "Код заказа:", 1),
        TyreSetControl(notice, 0),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:")).loadedBy(HbTowns),
        Ctl("fPricein", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fCurrType")),
        Ctl("fCurrType", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-")),
    };
    d.controls << TyreSizeControls(notice, 2, QStringLiteral("Размер:"), category);
    d.controls << PartsStatePresencePhotos(notice);
    d.controls << NoteMemo(more, QStringLiteral("Дополнительные сведения"), 12) << NoteKeysLabel(more);
    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored ----
    using C = Codec;
    using R = ResetKind;
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    const auto optional = [mode](const char* column, const char* control, Codec codec = Codec::Text) {
        return TypedColumn(mode, column, control, codec);
    };
    // A stored town the list no longer holds shows the first town.
    ColumnDesc town = TownColumn(QStringLiteral("id_s_town"));
    // Set before the list below is built, because the list takes a copy of the column.
    town.firstWhenNone = true;
    // The fixed "1" marks the row as a tyre among the rows of basetyre, where wheels carry "2" and
    // tyres on wheels "3". The category is stored by its id but remembered by its index, so the
    // fallback "0" is a place in the list and not an id.
    d.columns = {
        Col("id_s_typetyre", {}).fixed(QStringLiteral("1")),
        TyreSetColumn(QStringLiteral("COMPL_T")),
        optional("tr_marka", "fMarka").reset(R::Clear),
        optional("tr_model", "fModel").reset(R::Clear),
        optional("origcode", "fORIGCODE").reset(R::Clear),
        TyreSizeColumn(),
        Col("id_s_typetyre_weather", {"CBSeason"}, C::EnumId)
            .remember(defaults, QStringLiteral("SEAS_T"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        TyreYearColumn(),
        // Selected by its id; the size lists follow it.
        Col("id_s_typetyre_category", {category}, C::Id)
            .remember(defaults, QStringLiteral("CAT_T"), Remember::Index, QStringLiteral("0")).resetOr(0),
        town,
        optional("pricein", "fPricein").reset(R::Text, QStringLiteral("0")),
        Col("id_s_typecurrency", {"fCurrType"}, C::EnumId)
            .remember(defaults, QStringLiteral("Ty_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        optional("note", "fNOTE", C::Memo).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        PresenceColumn(),
        TyreSuffixReset(),
    };
    d.columns << PartsTrailerColumns(mode, d.contactsSection);

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    // An assignment, so it has to stay ahead of the appends, which it would otherwise discard.
    d.checks = ModernContactChecks();
    d.checks << Chk("fNOTE", {bad}) << StateChecks(MsgChooseOne);
    d.checks << PartsPresenceChecks();
    d.checks << Chk("fPricein", {{QStringLiteral("not_float"), MsgIncorrectValue}});
    d.checks << Chk("CBSize1", {notFilled, bad}).signAt(QStringLiteral("lblCBSize1"));
    for (const char* list : {"CBSize2", "CBSize3", "CBCount"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    for (const char* field : {"fMarka", "fModel"})
        d.checks << Chk(QString::fromLatin1(field), {bad});
    // Same rules as the loop over the size lists, kept apart because merging the loops would
    // change the order of testing.
    for (const char* list : {"CBTown", "fCurrType", "cbCategory"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    for (const char* field : {"fSizeAP", "fORIGCODE"})
        d.checks << Chk(QString::fromLatin1(field), {bad});
    for (const char* list : {"CBSeason", "CBYear"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    d.checks << PhotoRowChecks();
    return d;
}

// The base gets the address of TyreMode and not its value, since the openers write the word when
// the window already exists.
TFrmTyre::TFrmTyre(QWidget* parent)
    : TAdDialog(TyreDialogDesc(AdMode::New), TyreDialogDesc(AdMode::Edit), &TyreMode, parent)
    , m_variable(FrmTyre, this)
{
    FollowTyreCategory(*this, QStringLiteral("cbCategory"));
}

void NewNoticeTyre() { OpenForNew(FrmTyre, TyreMode); }

// Does nothing when no ad is selected in this section's grid.
void EditNoticeTyre() { OpenForEdit(FrmTyre, TyreMode); }

} // namespace vx
