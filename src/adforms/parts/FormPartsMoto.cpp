/*
 * Describes the ad dialog of section 13 as data and lets the TAdDialog engine run it: controls,
 * then columns in storage order, then checks in test order. The three lists refer to each other by
 * control name, so a renamed control has to be changed in all of them. The same function yields
 * the adding and the editing description, and GlobalMode, handed to the openers, tells which one
 * applies. The one piece of own behaviour is loadColumn, which finds the category of a stored part
 * type because the ad itself does not keep it.
 */
#include "adforms/parts/FormPartsMoto.h"

#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "adforms/parts/PartsDialog.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/Records.h"
#include "sections/SData2.h"

namespace vx {

LazyWindow<TFrmPartsMoto> FrmPartsMoto;
QString GlobalMode;

namespace {

constexpr int kSection = 13;

} // namespace

DialogDesc PartsMotoDialogDesc(AdMode mode)
{
    // The description is built before its pages exist, so the photo list is given as a function
    // that creates it once the page is known.
    DialogDesc d = PartsDialogFrame(mode, kSection, QStringLiteral("FrmPartsMoto"), QStringLiteral("Запчасти для мотоциклов"),
        QStringLiteral("MotoPartsPC"), [](QWidget* page) -> TPhotoList* { return new TMotoPartsPL(page); });
    const QString &notice = NoticePage, &more = MorePage, &contacts = ContactsPage;
    d.focusOnActivate = QStringLiteral("cbPartCat");
    // Only the price and the first photo row save on Enter and cancel on Esc;
    // the other fields take neither key.
    d.enterSavesIn = d.escIn = {QStringLiteral("fPricein"), QStringLiteral("fPHOTO_1")};
    // New and used exclude each other, but neither has to stay ticked.
    d.freeGroups = {QStringLiteral("UseGroup")};
    // The next ad starts with the photos and the link of the last one.
    d.resetKeepsPhotos = true;

    using K = CtlKind;
    // Free texts: a typed "|" is left to the checks.
    const auto text = [&](const char* name, const char* caption, int column) {
        // Names are plain ASCII, captions are Cyrillic literals: hence fromLatin1 for one and
        // fromUtf8 for the other.
        return Ctl(QString::fromLatin1(name), K::Edit, notice, column, QString::fromUtf8(caption)).max(255);
    };
    // The step names the handbook that fills the list, so one helper serves lists with quite
    // different contents.
    const auto list = [&](const char* name, const char* caption, int column, int step) {
        return Ctl(QString::fromLatin1(name), K::EnumList, notice, column, QString::fromUtf8(caption))
            .loadedBy(step).typeAhead();
    };
    ControlDesc note = NoteMemo(more, QStringLiteral("Дополнительные сведения"), 12);
    // Lifts the memo's key filter, as for the other free texts; the fNOTE check further down
    // judges the content.
    note.filter = KeyFilter::None;
    // cbPartType depends on cbPartCat: with category 5 chosen, its query asks for the part types
    // whose category is "5". The two state boxes share UseGroup, "0" standing for new and "1" for
    // used.
    d.controls = {
        list("cbPartCat", "Категория запчасти:", 0, HbMotoPartCategories).loadedBy(HbMotoPartCategories, QStringLiteral("-")),
        Ctl("cbPartType", K::EnumList, notice, 0, QStringLiteral("Тип запчасти:"))
            .follows(QStringLiteral("cbPartCat"),
                QStringLiteral("SELECT id, name FROM s_typemotoparts WHERE id_s_typemotoparts_category = \"%1\" ORDER BY name"))
            .typeAhead(),
        text("fPartName", "Уточнение названия:", 0),
        Ctl("cbYear", K::FixedList, notice, 0, QStringLiteral("Год:")).years().typeAhead(),
        list("cb_posRL", "Лев./Прав.:", 0, HbPosRL),
        list("cb_posFR", "Пер. /Зад.:", 0, HbPosFR),
        list("cb_posUD", "Верх / Низ:", 0, HbPosUL),
        list("cbFirm", "Производитель мото:", 1, HbMotoFirms),
        text("fMark", "Модель мото:", 1),
        list("cbType", "Тип:", 1, HbMotoTypes),
        text("fFrame", "Рама:", 1),
        text("fEngine", "Двигатель:", 1),
        list("CBTown", "Местонахождение:", 1, HbTowns),
        Ctl("fPricein", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fCurrType")),
        Ctl("fCurrType", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies),
        Ctl("cb_use_new", K::PairCheck, notice, 2, QStringLiteral("Состояние:"))
            .says(QStringLiteral("новая")).inGroup(QStringLiteral("UseGroup"), QStringLiteral("0")),
        Ctl("cb_use_old", K::PairCheck, notice, 2).beside().says(QStringLiteral("б/у"))
            .inGroup(QStringLiteral("UseGroup"), QStringLiteral("1")),
    };
    d.controls << PartsPresenceControls(notice);
    d.controls << Ctl("PhotoBlock", K::Photos, notice, 2);
    d.controls << note << NoteKeysLabel(more);
    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored ----
    using C = Codec;
    using R = ResetKind;
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    // For lists where an unknown id falls back to the first item and a reset returns to index 0.
    // Lists that should start with the last used item are written out below with remember()
    // instead.
    const auto first = [](const char* column, const char* control) {
        return Col(QString::fromLatin1(column), {QString::fromLatin1(control)}, Codec::EnumId).orFirst().reset(ResetKind::Index, {}, 0);
    };
    // The shared town column is adapted to this table: the town is kept as the id of its list
    // item, and the first item is taken when none matches.
    ColumnDesc town = TownColumn(QStringLiteral("id_s_town"));
    town.codec = C::EnumId;
    town.firstWhenNone = true;
    // The category stands before the part type because the type list is filled from it. Motorbike
    // type and currency reset to their remembered index, the other lists of ids mostly to the
    // first item. The price resets to "0", which has a rule of its own in the checks, so a price
    // left untouched is not taken as filled in.
    d.columns = {
        first("id_s_firms", "cbFirm"),
        Col("mark", {"fMark"}).reset(R::Clear),
        Col("id_s_typemoto", {"cbType"}, C::EnumId).orFirst()
            .remember(defaults, QStringLiteral("MtP_TYPE"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        Col("frame", {"fFrame"}).reset(R::Clear),
        Col("engine", {"fEngine"}).reset(R::Clear),
        town,
        Col("pricein", {"fPricein"}).reset(R::Text, QStringLiteral("0")),
        Col("id_s_typecurrency", {"fCurrType"}, C::EnumId).orFirst()
            .remember(defaults, QStringLiteral("MtP_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        // The category is not stored: the part type names it.
        first("", "cbPartCat"),
        first("id_s_typemotoparts", "cbPartType"),
        Col("name", {"fPartName"}).reset(R::Clear),
        Col("ayear", {"cbYear"}, C::ShownText).keepsStoredText().reset(R::CurrentYear),
        first("id_s_pos_RL", "cb_posRL"),
        first("id_s_pos_FR", "cb_posFR"),
        first("id_s_pos_UL", "cb_posUD"),
        Col("use_", {"cb_use_new", "cb_use_old"}, C::Choice).noneAs(QStringLiteral("0")).reset(R::Clear),
        ColumnDesc(PresenceColumn()),
        Col("note", {"fNOTE"}, C::Memo).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video),
    };
    // Appended last, since the position in this list is the position in storage. It needs the
    // contacts section that the frame has put into d.
    d.columns << PartsTrailerColumns(mode, d.contactsSection);

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    // Tests the same "null" condition as required; only the message differs.
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    const RuleDesc required {QStringLiteral("null"), MsgRequired};
    // The contact checks open the list and are therefore tested before those of the part.
    d.checks = ModernContactChecks();
    d.checks << Chk("cbPartCat", {required, bad}).signAt("lblcbPartCat")
             << Chk("cbPartType", {required, bad}).signAt("lblcbPartType") << Chk("fPartName", {bad});
    for (const char* l : {"cbYear", "cb_posRL", "cb_posFR", "cb_posUD"})
        d.checks << Chk(QString::fromLatin1(l), {notFilled, bad});
    // Both boxes carry the "null" rule, but the second has an empty message, so the request to
    // choose one appears once for the pair.
    d.checks << Chk("cb_use_new", {{QStringLiteral("null"), MsgChooseOne, true}}, 2).signAt("lblcb_use_new")
             << Chk("cb_use_old", {{QStringLiteral("null"), QString(), true}}, 2);
    d.checks << PartsPresenceChecks();
    for (const char* l : {"cbFirm", "cbType"})
        d.checks << Chk(QString::fromLatin1(l), {notFilled, bad});
    // No "null" rule here: model, frame and engine may stay empty, and only a bad value is
    // refused.
    for (const char* field : {"fMark", "fFrame", "fEngine"})
        d.checks << Chk(QString::fromLatin1(field), {bad});
    for (const char* l : {"CBTown", "fCurrType"})
        d.checks << Chk(QString::fromLatin1(l), {notFilled, bad});
    // Three rules in turn: an empty price, a zero price, then a text that is not a number. The
    // first two share one message.
    d.checks << Chk("fPricein", {required, {QStringLiteral("zero"), MsgRequired}, {QStringLiteral("not_float"), MsgIncorrectValue}})
                    .signAt("lblfPricein");
    d.checks << Chk("fNOTE", {bad}) << PhotoRowChecks();
    return d;
}

// The base class gets the address of GlobalMode, not its present value, so a word written later by
// an opener is seen by the window.
TFrmPartsMoto::TFrmPartsMoto(QWidget* parent)
    : TAdDialog(PartsMotoDialogDesc(AdMode::New), PartsMotoDialogDesc(AdMode::Edit), &GlobalMode, parent)
    , m_variable(FrmPartsMoto, this)
{
}

// The stored part type brings its category along: the category is chosen
// first (which refills the part types), then the type; either falls back to
// the first item when the lists do not hold it.
bool TFrmPartsMoto::loadColumn(const ColumnDesc& c, const QString& value)
{
    // False hands the column back to the engine's ordinary loading; only the part type needs the
    // extra lookup.
    if (c.column != QLatin1String("id_s_typemotoparts"))
        return false;
    // Turned into a number first, with 0 as the default, so nothing but digits and a sign can
    // enter the query text below.
    const int typeId = StoredInt(value, 0);
    QString category;
    GetFieldById(QStringLiteral("SELECT id_s_typemotoparts_category FROM s_typemotoparts WHERE id=\"%1\"").arg(typeId),
        QStringLiteral("s_typemotoparts"), QStringLiteral("id_s_typemotoparts_category"), QStringLiteral("statement"),
        category);
    // A throwaway column without a name, used only to address cbPartCat through the id codec. If
    // the lookup leaves category empty, the id becomes 0.
    setColumnValue(Col({}, {"cbPartCat"}, Codec::EnumId).orFirst(), QString::number(StoredInt(category, 0)));
    // Must follow the category: set earlier, the type would be looked for in the previous
    // category's list and then lost in the refill.
    setColumnValue(c, QString::number(typeId));
    return true;
}

// Adding and editing share one window and one mode word, so each opener passes the same pair and
// differs only in the job it asks for.
void NewNoticeMotoParts() { OpenForNew(FrmPartsMoto, GlobalMode); }

void EditNoticeMotoParts() { OpenForEdit(FrmPartsMoto, GlobalMode); }

} // namespace vx
