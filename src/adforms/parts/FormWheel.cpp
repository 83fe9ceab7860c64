#include "adforms/parts/FormWheel.h"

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

#include <QComboBox>

namespace vx {

LazyWindow<TFrmWheel> FrmWheel;
QString WheelMode;

namespace {

constexpr int kSection = 9;
// Texts the width and the radius show until the user gives them; neither is
// a number or an item, so the checks ask for both.
const QString kWidthPlaceholder = QStringLiteral("Ширина");
const QString kRadiusPlaceholder = QStringLiteral("Радиус");

} // namespace

DialogDesc WheelDialogDesc(AdMode mode)
{
    DialogDesc d = PartsDialogFrame(mode, kSection, QStringLiteral("FrmWheel"), QStringLiteral("Литье"),
        QStringLiteral("WheelPC"), [](QWidget* page) -> TPhotoList* { return new TWheelPL(page); });
    const QString &notice = NoticePage, &more = MorePage, &contacts = ContactsPage;
    d.focusOnActivate = QStringLiteral("fMarka");
    d.escCancelsAtOnce = true;

    using K = CtlKind;
    // The two parts of the size and the price take rows across the page, so
    // that a message under the width has room beside the radius's.
    d.controls = {
        PartsText(notice, "fMarka", "Марка:", 0),
        Ctl("cbPCD", K::RefList, notice, 1, QStringLiteral("P.C.D.:")).loadedBy(HbPcd),
        PartsText(notice, "fModel", "Модель:", 0),
        Ctl("fHole", K::Edit, notice, 1, QStringLiteral("Количество отв.:")).max(255).keys(KeyFilter::Digits),
        PartsText(notice, "fORIGCODE", "Код заказа:", 0),
        TyreSetControl(notice, 1),
        PartsText(notice, "fOff", "Вынос:", 0),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:")).loadedBy(HbTowns),
        // One caption for both parts of the size: the width, then the radius.
        Ctl("fFlanec", K::Edit, notice, 2, QStringLiteral("Размер диска:")).wide(120).max(255).keys(KeyFilter::Decimal),
        Ctl("CBRadius", K::PickList, notice, 2).beside(120).dropsOnEntry().loadedBy(HbRadius, QStringLiteral("-"))
            .placeholderText(kRadiusPlaceholder),
        Ctl("fPricein", K::Edit, notice, 2, QStringLiteral("Цена:"))
            .wide(120).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fCurrType")),
        Ctl("fCurrType", K::EnumList, notice, 2).beside(63).loadedBy(HbCurrencies),
    };
    d.controls << PartsStatePresencePhotos(notice);
    d.controls << NoteMemo(more, QStringLiteral("Дополнительные сведения:"), 12) << NoteKeysLabel(more);
    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored ----
    using C = Codec;
    using R = ResetKind;
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    const auto optional = [mode](const char* column, const char* control, Codec codec = Codec::Text) {
        return TypedColumn(mode, column, control, codec);
    };
    d.columns = {
        Col("id_s_typetyre", {}).fixed(QStringLiteral("2")),
        TyreSetColumn(QStringLiteral("COMPL_W")),
        optional("wh_marka", "fMarka").reset(R::Clear),
        optional("wh_model", "fModel").reset(R::Clear),
        optional("origcode", "fORIGCODE").reset(R::Clear),
        // The radius and the PCD are stored as the texts of their items.
        Col("wh_size", {"CBRadius"}, C::ShownText).reset(R::Clear),
        optional("wh_flanec", "fFlanec").reset(R::Text, kWidthPlaceholder),
        optional("wh_hole", "fHole").reset(R::Clear),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        PresenceColumn(),
        optional("wh_off", "fOff").reset(R::Clear),
        Col("wh_pcb", {"cbPCD"}, C::ShownText)
            .remember(defaults, QStringLiteral("PCD_W"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        optional("pricein", "fPricein").reset(R::Text, QStringLiteral("0")),
        // No default town: without a remembered one the list starts at its first item.
        Col("id_s_town", {"CBTown"}, C::Id)
            .remember(QStringLiteral("COMMON"), QStringLiteral("LAST_TOWN"), Remember::Text, QStringLiteral("-1"))
            .reset(R::Setting),
        // The same key as the water-craft dialogs' currency: one choice for both.
        Col("id_s_typecurrency", {"fCurrType"}, C::EnumId)
            .remember(defaults, QStringLiteral("W_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        optional("note", "fNOTE", C::Memo).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
    };
    d.columns << PartsTrailerColumns(mode, d.contactsSection);

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    d.checks = ModernContactChecks();
    d.checks << StateChecks(MsgChooseOne);
    d.checks << PartsPresenceChecks();
    for (const char* field : {"fNOTE", "fORIGCODE", "fMarka", "fModel"})
        d.checks << Chk(QString::fromLatin1(field), {bad});
    d.checks << Chk("CBCount", {notFilled, bad}) << Chk("fHole", {{QStringLiteral("not_int"), MsgIncorrectValue}})
             << Chk("fFlanec", {{QStringLiteral("not_float"), MsgIncorrectValue}})
             << Chk("CBRadius", {notFilled, bad}).signAt(QStringLiteral("lblfFlanec"))
             << Chk("fOff", {{QStringLiteral("not_float_sp"), MsgIncorrectValue}});
    for (const char* list : {"cbPCD", "CBTown"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    d.checks << Chk("fPricein", {{QStringLiteral("not_float"), MsgIncorrectValue}}) << Chk("fCurrType", {notFilled, bad});
    d.checks << PhotoRowChecks();
    return d;
}

TFrmWheel::TFrmWheel(QWidget* parent)
    : TAdDialog(WheelDialogDesc(AdMode::New), WheelDialogDesc(AdMode::Edit), &WheelMode, parent)
    , m_variable(FrmWheel, this)
{
}

bool TFrmWheel::loadColumn(const ColumnDesc& c, const QString& value)
{
    if (c.column != QLatin1String("wh_size"))
        return false;
    // The stored radius, or its item written with the other decimal
    // separator; else the placeholder, so that the save asks for a radius.
    QComboBox* radius = combo(QStringLiteral("CBRadius"));
    const int at = radius->findText(value, Qt::MatchExactly);
    radius->setCurrentIndex(at);
    if (at < 0 && !SelectBySeparatorSwap(value, radius)) {
        radius->setCurrentIndex(-1);
        radius->setEditText(kRadiusPlaceholder);
    }
    return true;
}

void NewNoticeWheel() { OpenForNew(FrmWheel, WheelMode); }

void EditNoticeWheel() { OpenForEdit(FrmWheel, WheelMode); }

} // namespace vx
