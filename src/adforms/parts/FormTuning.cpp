/*
 * Describes the tuning ad dialog as data for the ad dialog engine and adds the handling of the
 * category and type lists that data alone does not cover. The constructor builds one description
 * for new ads and one for editing, and passes the engine the address of the mode word that the two
 * openers also use. Picking a category enables the type list. An ad stores its type without the
 * category, so loading works backwards: the type's category is looked up and picked first, then
 * the type is sought in the refilled list.
 */
#include "adforms/parts/FormTuning.h"

#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "adforms/parts/PartsDialog.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/Records.h"
#include "sections/SData2.h"

#include <QComboBox>

namespace vx {

LazyWindow<TFrmTuning> FrmTuning;
// The window keeps the address of this word, so it has to stay a variable that outlives the
// window.
QString TuningMode;

namespace {

constexpr int kSection = 7;

} // namespace

// The control names are the links here: columns, checks, dependent lists and the class methods
// find a control by its string. A renamed control has to be renamed in each of them, and the
// compiler will not notice one that was missed.
DialogDesc TuningDialogDesc(AdMode mode)
{
    DialogDesc d = PartsDialogFrame(mode, kSection, QStringLiteral("FrmTuning"), QStringLiteral("Тюнинг"),
        QStringLiteral("TuningPC"), [](QWidget* page) -> TPhotoList* { return new TTuningPL(page); });
    const QString &notice = NoticePage, &more = MorePage, &contacts = ContactsPage;
    d.focusOnActivate = QStringLiteral("CBFirms");

    using K = CtlKind;
    const QString anyValue = QStringLiteral("Не имеет значения");
    // A list with follows() is filled by a query whose %1 stands for the id picked in the list it
    // names. With maker 5 picked, the models come from id_s_firms = "5".
    d.controls = {
        Ctl("CBFirms", K::RefList, notice, 0, QStringLiteral("Марка авто:"))
            .loadedBy(HbAutoFirms).leading(anyValue, QStringLiteral("0")),
        PartsText(notice, "fORIGCODE", "Код заказа:", 1),
        Ctl("CBMarks", K::RefList, notice, 0, QStringLiteral("Модель авто:"))
            .follows(QStringLiteral("CBFirms"), QStringLiteral("SELECT * FROM s_marks WHERE id_s_firms = \"%1\" ORDER BY name"))
            .leading(anyValue, QStringLiteral("0")),
        PartsText(notice, "fModel", "Модель:", 1),
        PartsText(notice, "fBody", "Модель кузова:", 0),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:")).loadedBy(HbTowns),
        Ctl("fcattuning", K::PickList, notice, 0, QStringLiteral("Категория:")).loadedBy(HbTuningCategories).dropsOnEntry(),
        Ctl("fPricein", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fCurrType")),
        Ctl("fCurrType", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies),
        Ctl("ftypetuning", K::PickList, notice, 0, QStringLiteral("Тип:"))
            .follows(QStringLiteral("fcattuning"),
                QStringLiteral("SELECT * FROM s_typetuning WHERE id_s_typetuning_category = \"%1\" ORDER BY name")),
        PartsText(notice, "fName", "Название:", 0),
    };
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
    // The maker stands before the model and the category before the type, so the list that decides
    // comes ahead of the one that follows it.
    d.columns = {
        Col("id_s_firms", {"CBFirms"}, C::Id).reset(R::Index, {}, 0),
        optional("origcode", "fORIGCODE").reset(R::Clear),
        Col("id_s_marks", {"CBMarks"}, C::Id),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        TownColumn(QStringLiteral("id_s_town")),
        optional("body", "fBody").reset(R::Clear),
        optional("pricein", "fPricein").reset(R::Text, QStringLiteral("0")),
        optional("name", "fName").reset(R::Clear),
        optional("model", "fModel").reset(R::Clear),
        Col("id_s_typecurrency", {"fCurrType"}, C::EnumId)
            .remember(defaults, QStringLiteral("Tu_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        // The category is not stored: the type names it.
        // Without a remembered category the reset keeps the one shown.
        Col({}, {"fcattuning"}, C::EnumId)
            .remember(defaults, QStringLiteral("CAT_Tu"), Remember::Index, QStringLiteral("0")).resetOrKeep(),
        Col("id_s_typetuning", {"ftypetuning"}, C::EnumId)
            .remember(defaults, QStringLiteral("TYPE_Tu"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        ColumnDesc(PresenceColumn()),
        optional("note", "fNOTE", C::Memo).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
    };
    // The index is counted by hand from the list above: id_s_firms is 0, the category 10,
    // id_s_typetuning 11 and the presence column 12. An entry added or removed before it shifts
    // the count, and these settings would land on another column. The reference must not be used
    // after the append below, which may move the elements.
    ColumnDesc& presenceColumn = d.columns[12];
    presenceColumn.settings << SettingDesc {defaults, QStringLiteral("PRES_Tu"), Remember::Value, QStringLiteral("1"), true, true, {}};
    presenceColumn.reset = {R::Setting, {}, 0};
    d.columns << PartsTrailerColumns(mode, d.contactsSection);

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    d.checks = ModernContactChecks();
    d.checks << Chk("fNOTE", {bad}) << Chk("fPricein", {{QStringLiteral("not_float"), MsgIncorrectValue}})
             << Chk("fBody", {bad}) << StateChecks(MsgChooseOne);
    d.checks << PartsPresenceChecks();
    // These text fields get no "null" rule, so leaving one empty is not reported here; the lists
    // below carry both rules.
    for (const char* field : {"fModel", "fName", "fORIGCODE"})
        d.checks << Chk(QString::fromLatin1(field), {bad});
    for (const char* list : {"fcattuning", "CBFirms", "CBMarks", "CBTown", "fCurrType", "ftypetuning"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    d.checks << PhotoRowChecks();
    return d;
}

TFrmTuning::TFrmTuning(QWidget* parent)
    : TAdDialog(TuningDialogDesc(AdMode::New), TuningDialogDesc(AdMode::Edit), &TuningMode, parent)
    , m_variable(FrmTuning, this)
{
    // Types can be picked only in a known category.
    QComboBox* category = combo(QStringLiteral("fcattuning"));
    // The signal comes when the index changes, not when text is put into the edit line. Code that
    // sets such text has to set the enabled state itself.
    connect(category, &QComboBox::currentIndexChanged, this, [this, category] {
        combo(QStringLiteral("ftypetuning"))->setEnabled(ComboSelectedId(category) > 0);
    });
}

// Returns true once both lists show the type. For type 12 of category 3, the lookup gives "3",
// that category is picked, and "12" is then sought among its types. If either step fails, both
// lists are left unpicked with a placeholder text and the result is false.
bool TFrmTuning::SelectTuningType(int typeId)
{
    QComboBox* category = combo(QStringLiteral("fcattuning"));
    QComboBox* type = combo(QStringLiteral("ftypetuning"));
    QString categoryId;
    GetFieldById(QString::number(typeId), QStringLiteral("s_typetuning"), QStringLiteral("id_s_typetuning_category"),
        QString(), categoryId);
    // An empty or non-numeric answer counts as no category and skips the list search.
    bool number = false;
    categoryId.trimmed().toInt(&number);
    const int categoryAt = number ? IndexOfListId(category, categoryId.trimmed()) : -1;
    if (categoryAt >= 0) {
        // Setting the index a combo box already has sends no signal, so the type list would not be
        // refilled; it is asked for directly in that case.
        if (category->currentIndex() == categoryAt)
            SetMarks(QStringLiteral("ftypetuning"));
        else
            category->setCurrentIndex(categoryAt);
        // The position is valid only for the list as refilled for this category, so the search has
        // to follow the category change.
        const int typeAt = IndexOfListId(type, QString::number(typeId));
        if (typeAt >= 0) {
            type->setCurrentIndex(typeAt);
            return true;
        }
    }
    // The order matters: dropping the index and clearing the list both empty the edit line, so
    // each placeholder is written afterwards. The type list is disabled explicitly because an
    // index that was already -1 sends no signal.
    category->setCurrentIndex(-1);
    category->setEditText(QStringLiteral("не указана"));
    type->clear();
    type->setEditText(QStringLiteral("не выбран"));
    type->setEnabled(false);
    return false;
}

// True tells the caller that the column has been dealt with here; false hands it back.
bool TFrmTuning::loadColumn(const ColumnDesc& c, const QString& value)
{
    if (c.column == QLatin1String("id_s_typetuning")) {
        const int typeId = StoredInt(value, 0);
        // A type can fail although its row still exists, for instance when its category is not in
        // the list; the message then shows its name. A name of "-1" is blanked. The column still
        // counts as loaded, leaving the user to pick another type.
        if (!SelectTuningType(typeId)) {
            QString name;
            GetFieldById(QString::number(typeId), QStringLiteral("s_typetuning"), QStringLiteral("name"), QString(), name);
            if (name == QLatin1String("-1"))
                name.clear();
            SkinMessageDlg(QStringLiteral("Текущий тип тюнинга: \"%1\"\r\nДанный тип больше не существует. "
                                          "Выберите другой тип тюнинга.")
                               .arg(UnicodeToStr(name)),
                ftInformation, {bOK});
        }
        return true;
    }
    // A maker, model or town the lists no longer hold shows the first item.
    if (c.codec == Codec::Id) {
        // For maker and model the first item is "Не имеет значения" with id 0; the town list has
        // no such item, so its first town appears. An empty list stays at -1.
        setColumnValue(c, value);
        if (QComboBox* list = combo(c.controls.value(0)); list && list->currentIndex() < 0)
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
        return true;
    }
    return false;
}

// Both openers pass the same window and mode word, so adding and editing share one dialog.
void NewNoticeTuning() { OpenForNew(FrmTuning, TuningMode); }

void EditNoticeTuning() { OpenForEdit(FrmTuning, TuningMode); }

} // namespace vx
