/*
 * Describes the car ad dialog as data for both modes and adds the behaviour that the description
 * cannot hold. CarDialogDesc builds the pages, then the controls, the columns and the checks;
 * columns and checks refer to controls by object name, so renaming a control means changing those
 * entries too. TFrmNewAuto hands the description to TAdDialog, lends its lists to the grid
 * look-ups and gives the option page a popup menu. The code held in edition() decides through
 * ApplyCarEdition whether the run-in-Russia and constructor boxes are shown, and the reset and
 * check hooks apply it again.
 */
#include "adforms/vehicles/FormNewAuto.h"

#include "mainwindow/GridHelpers.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/Rights.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace vx {

LazyWindow<TFrmNewAuto> FrmNewAuto;

namespace {

// Holds the one code that the getter and the setter below share. As a local static it is built on
// the first call, so it does not depend on the order in which other files' statics are set up.
QString& edition()
{
    static QString code = QStringLiteral("RU");
    return code;
}

// Rules and their messages.
const RuleDesc kNullF {QStringLiteral("null"), MsgNotFilled};
// The same "null" test as kNullF with another message, for the year and the volume in the checks
// below.
const RuleDesc kNullR {QStringLiteral("null"), MsgRequired};
const RuleDesc kBad {QStringLiteral("incorrect_value"), MsgIncorrectValue};

// The pair used for the list controls: nothing chosen is tested before a wrong value.
QList<RuleDesc> listRules() { return {kNullF, kBad}; }

} // namespace

QString ProgramEdition() { return edition(); }
// A dialog that already exists does not change at once. The new-ad dialog takes the new code when
// ApplyCarEdition next runs, after a reset or before the checks.
void setProgramEdition(const QString& code) { edition() = code; }

// Builds a fresh description on each call and keeps nothing between calls. One function serves
// both modes so that the field lists stay together; isNew picks the object names, captions, length
// limits and storing rules that differ.
DialogDesc CarDialogDesc(AdMode mode)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d;
    d.window = isNew ? QStringLiteral("FrmNewAuto") : QStringLiteral("FrmEditAuto");
    d.mode = mode;
    d.section = 0;
    d.title = (isNew ? QStringLiteral("Новое объявление") : QStringLiteral("Редактирование объявления"))
        + QStringLiteral(" \"Автомобиль\"");
    d.pageControl = QStringLiteral("AutoPC");
    // The page name differs between the modes in letter case. Controls are placed through this
    // variable, not a literal, so that they match the name given in d.pages.
    const QString notice = isNew ? QStringLiteral("NoticeTS") : QStringLiteral("NoticeTs");
    const QString more = QStringLiteral("AdditionalTS");
    const QString contacts = QStringLiteral("PrivateTS");
    d.pages = {{notice, QStringLiteral("Основные параметры")}, {more, QStringLiteral("Дополнительные параметры")},
        {contacts, QStringLiteral("Контактная информация")}};
    d.saveButton = isNew ? QStringLiteral("spSkinButton3") : QStringLiteral("bsSkinButton1");
    d.saveCaption = isNew ? QStringLiteral("Добавить") : QStringLiteral("Сохранить");
    d.cancelButton = isNew ? QStringLiteral("spSkinButton2") : QStringLiteral("bsSkinButton2");
    d.resetButton = isNew ? QStringLiteral("spSkinButton4") : QStringLiteral("spSkinButton1");
    d.focusOnActivate = QStringLiteral("fORIGCODE");
    // Must be set before the contact columns are built near the end, since they are given this
    // value.
    d.contactsSection = QStringLiteral("CONTACTS_") + SectionKeys[0];
    // isNew is captured by value because the function object leaves with the returned description,
    // when this call's local variables are gone.
    d.photoBlock = [isNew](QWidget* page) -> TPhotoList* {
        if (isNew)
            return new TNewAutoPL(page);
        return new TEditAutoPL(page);
    };
    // The %1 is the place for a maker's id: CBMarks follows CBFirms, so its models are those of
    // the chosen maker. The two texts differ only in the case of the table name.
    const QString marksSql = isNew ? QStringLiteral("SELECT * FROM S_MARKS WHERE id_s_firms =\"%1\" ORDER BY name")
                                   : QStringLiteral("SELECT * FROM s_marks WHERE id_s_firms =\"%1\" ORDER BY name");

    using K = CtlKind;
    // ---- controls, page by page (left column, right column, then across) ----
    d.controls = {
        Ctl("CBFirms", K::RefList, notice, 0, isNew ? QStringLiteral("Фирма:") : QStringLiteral("Марка:"))
            .kb(KbLayout::NotRussian).loadedBy(HbAutoFirms, QStringLiteral("TOYOTA")),
        Ctl("CBMarks", K::RefList, notice, 0, QStringLiteral("Модель:"))
            .kb(KbLayout::NotRussian).follows(QStringLiteral("CBFirms"), marksSql),
        Ctl("fMODEL", K::Edit, notice, 0, QStringLiteral("Модель кузова:"))
            .max(255).keys(KeyFilter::NoPipe).kb(KbLayout::NotRussian),
        Ctl("fAYEAR", K::PickList, notice, 0, QStringLiteral("Дата выпуска:")).dropsOnEntry()
            .wide(80).years().placeholderText(QStringLiteral("Год")).kb(KbLayout::NotRussian),
        Ctl("fAMONTH", K::PickList, notice, 0).dropsOnEntry()
            .beside(83).placeholderText(QStringLiteral("Месяц"))
            .list({QStringLiteral("не знаю"), QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март"),
                QStringLiteral("апрель"), QStringLiteral("май"), QStringLiteral("июнь"), QStringLiteral("июль"),
                QStringLiteral("август"), QStringLiteral("сентябрь"), QStringLiteral("октябрь"),
                QStringLiteral("ноябрь"), QStringLiteral("декабрь")}),
        Ctl("CBType", K::RefList, notice, 0, QStringLiteral("Тип автомобиля:"))
            .kb(KbLayout::Russian).loadedBy(HbAutoTypes, QStringLiteral("легковая")),
        Ctl("fENGINETYPE", K::FixedList, notice, 0, QStringLiteral("Тип двигателя:"))
            .kb(KbLayout::Russian)
            .list({QStringLiteral("бензиновый"), QStringLiteral("дизельный"), QStringLiteral("газовый")}),
        Ctl("fENGINE", K::Edit, notice, 0, QStringLiteral("Модель двигателя:"))
            .max(255).keys(KeyFilter::NoPipe).kb(KbLayout::NotRussian),
        Ctl("fVOLUME", K::Edit, notice, 0, isNew ? QStringLiteral("Объем, cc:") : QStringLiteral("Объем, сс.:"))
            .max(9).keys(KeyFilter::Digits),
        Ctl("fTRANSTYPE", K::FixedList, notice, 0, QStringLiteral("Тип трансмиссии:"))
            .kb(KbLayout::Russian).list({QStringLiteral("автоматическая"), QStringLiteral("механическая")}),

        Ctl("CBPrivod", K::RefList, notice, 1, QStringLiteral("Тип привода:"))
            .kb(KbLayout::Russian).loadedBy(HbDrivingGear),
        Ctl("fHELMTYPE", K::FixedList, notice, 1, QStringLiteral("Положение руля:"))
            .kb(KbLayout::Russian).list({QStringLiteral("правый"), QStringLiteral("левый")}),
        Ctl("CBColor", K::RefList, notice, 1, QStringLiteral("Цвет автомобиля:"))
            .kb(KbLayout::Russian).loadedBy(HbColors),
        Ctl("fRUN", K::Edit, notice, 1, QStringLiteral("Пробег, км:")).max(isNew ? 255 : 9).keys(KeyFilter::Digits),
        Ctl("fPRICEIN", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(isNew ? 18 : 9).keys(KeyFilter::Decimal).previewed(QStringLiteral("fTypeCurr")),
        Ctl("fTypeCurr", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-")),
        Ctl("CBTown", K::RefList, notice, 1, QStringLiteral("Местонахождение:"))
            .kb(KbLayout::Russian).loadedBy(HbTowns),
        Ctl("fORIGCODE", K::Edit, notice, 1, QStringLiteral("Код заказа:")).max(255).keys(KeyFilter::NoPipe),
        Ctl("cb_run_yes", K::Radio, notice, 1, QStringLiteral("... по России"))
            .says(QStringLiteral("есть")).inGroup(QStringLiteral("RunGroup"), QStringLiteral("1")),
        Ctl("cb_run_no", K::Radio, notice, 1).beside().says(QStringLiteral("нет"))
            .inGroup(QStringLiteral("RunGroup"), QStringLiteral("0")),
        Ctl("chb_constr", K::Check, notice, 1, QStringLiteral("Авто под документы (конструктор)"))
            .captionObject(QStringLiteral("spSkinStdLabel5")).stands(QStringLiteral("0")),
    };
    // The state and presence boxes come from shared builders. The order of names here is this
    // dialog's own; rb_ontheway, the first, is also the name given to PresenceChecks below.
    d.controls << StateControls(notice) << PresenceControls(notice, {QStringLiteral("rb_ontheway"), QStringLiteral("rb_present"), QStringLiteral("rb_byorder")});
    d.controls << QList<ControlDesc> {
        Ctl("PhotoBlock", K::Photos, notice, 2),
        Ctl("lblPhotoSize", K::Label, notice, 2)
            .says(QStringLiteral("(общий объем фотографий не должен превышать 2,5 Mб)")).invisible(),
    };
    // The position in this array fixes an option's bit. Inserting, removing or moving an entry
    // would change what the sums already stored in "options" mean; a new option can only go at the
    // end, and the count of 20 here, in the loop below and in N2Click must then grow with it.
    const char* const options[20] = {"Audio", "MD", "Full Time", "Суперсалон", "Эл. табло", "Radio", "ABS", "Airbag",
        "Кондиционер", "Навигация", "CD", "4WD", "TRC", "Climat Control", "Литые диски", "Changer", "4WS",
        "Cruise Control", "\"Метла\"", "Сигнализация"};
    QStringList optionBoxes;
    // Box n is named with two digits and gets bit n - 1. For n = 7, "ABS", that is w07 with 1 << 6
    // = 64; for n = 20 it is w20 with 524288. With Audio, MD and ABS checked, the bits add up to 1
    // + 2 + 64 = 67. The first ten boxes go to the left column, the rest to the right.
    for (int n = 1; n <= 20; ++n) {
        // Width 2 with '0' as the fill gives w01, not w1. N2Click builds the same names to find
        // the boxes.
        const QString name = QStringLiteral("w%1").arg(n, 2, 10, QLatin1Char('0'));
        optionBoxes << name;
        d.controls << Ctl(name, K::Check, more, n <= 10 ? 0 : 1).says(QString::fromUtf8(options[n - 1]))
                          .option(qint64(1) << (n - 1));
    }
    d.controls << NoteMemo(more, QStringLiteral("Дополнительные сведения:"), 10) << NoteKeysLabel(more);

    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored ----
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    using C = Codec;
    using R = ResetKind;
    // l_s_firms stands before l_s_marks because the model list depends on the chosen maker. For a
    // new ad, model, engine, run, note and photo carry notEmpty(); in edit mode they do not, so
    // that clearing a field can reach the stored ad. run_by_russia is 1 for cb_run_yes, 0 for
    // cb_run_no and 2 when neither is checked; pts_record is 0 with chb_constr checked and 1
    // without.
    d.columns = {
        Col("l_s_firms", {"CBFirms"}, C::Id).reset(R::Id, QStringLiteral("1"), 1),
        Col("origcode", {"fORIGCODE"}).reset(R::Clear),
        Col("ayear", {"fAYEAR"}, C::ShownText).reset(R::Clear),
        Col("amonth", {"fAMONTH"}, C::Position).noneAs(QStringLiteral("0"), 1).reset(R::Clear),
        Col("l_s_marks", {"CBMarks"}, C::Id),
        Col("l_s_type", {"CBType"}, C::Id).remember(defaults, QStringLiteral("TYPE_A"), Remember::Index, QStringLiteral("3"))
            .reset(R::Setting),
        Col("l_autobase_driving_gear", {"CBPrivod"}, C::Id)
            .remember(defaults, QStringLiteral("A_PRIVOD"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        Col("l_autobase_color", {"CBColor"}, C::Id).reset(R::Id, QStringLiteral("1"), 0),
        Col("helmtype", {"fHELMTYPE"}, C::PositionPlusOne).reset(R::Index, {}, 0),
        Col("transtype", {"fTRANSTYPE"}, C::PositionPlusOne).reset(R::Index, {}, 0),
        TownColumn(QStringLiteral("l_s_town")),
        isNew ? Col("model", {"fMODEL"}).notEmpty().reset(R::Clear) : Col("model", {"fMODEL"}),
        isNew ? Col("engine", {"fENGINE"}).notEmpty().reset(R::Clear) : Col("engine", {"fENGINE"}),
        Col("enginetype", {"fENGINETYPE"}, C::PositionPlusOne)
            .remember(defaults, QStringLiteral("ENG_TYPE"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        Col("id_s_typecurrency", {"fTypeCurr"}, C::EnumId)
            .remember(defaults, QStringLiteral("A_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        Col("volume", {"fVOLUME"}).notEmpty().reset(R::Clear),
        // An emptied mileage of an edited ad is stored empty.
        isNew ? Col("run", {"fRUN"}).notEmpty().reset(R::Clear) : Col("run", {"fRUN"}),
        Col("run_by_russia", {"cb_run_yes", "cb_run_no"}, C::Choice).noneAs(QStringLiteral("2")).reset(R::Clear),
        PresenceColumn(),
        isNew ? Col("pts_record", {"chb_constr"}, C::Choice).noneAs(QStringLiteral("1"))
                    .remember(defaults, QStringLiteral("HAVE_PTS"), Remember::Value, QStringLiteral("1"))
                    .reset(R::Setting)
              : Col("pts_record", {"chb_constr"}, C::Choice).noneAs(QStringLiteral("1")),
        StateColumn(QStringLiteral("0"), QStringLiteral("cb_use_use")),
        isNew ? Col("pricein", {"fPRICEIN"}).trimmed().emptyAs(QStringLiteral("0")).reset(R::Text, QStringLiteral("0"))
              : Col("pricein", {"fPRICEIN"}).emptyAs(QStringLiteral("0")),
        Col("options", optionBoxes, C::BitSum)
            .remember(defaults, QStringLiteral("OPTIONS_SET"), Remember::Value, QStringLiteral("0"), true, false)
            .reset(R::Setting),
        // An emptied note of an edited ad is stored empty.
        isNew ? Col("note", {"fNOTE"}, C::MemoLines).notEmpty().reset(R::Clear) : Col("note", {"fNOTE"}, C::Memo),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
        isNew ? Col("photo", {"PhotoBlock"}, C::Photos).notEmpty() : Col("photo", {"PhotoBlock"}, C::Photos),
    };
    // The contact columns come after the ad's own columns, so they are also stored after them.
    d.columns << ModernContactColumns(mode, d.contactsSection);
    // The closing columns belong to a new ad alone; an edited ad is stored without them.
    if (isNew)
        d.columns << NewAdTail();

    // ---- checks, in the order they are tested ----
    const RuleDesc chooseOne {QStringLiteral("null"), MsgChooseOne, true};
    // The second box of the run-in-Russia pair has a single space as its message. Both boxes are
    // in group 2, and the readable text is given once, at the label of cb_run_yes.
    const RuleDesc blankGroup {QStringLiteral("null"), QStringLiteral(" "), true};
    // Assigned, not appended, so the contact checks come first; the blocks below are added behind
    // them and their order is the order of testing.
    d.checks = ModernContactChecks();
    d.checks << QList<CheckDesc> {
        Chk("cb_run_yes", {chooseOne}, 2).signAt("lblcb_run_yes"),
        Chk("cb_run_no", {blankGroup}, 2),
    };
    d.checks << StateChecks(MsgChooseOne) << PresenceChecks(QStringLiteral("rb_ontheway"));
    // fAYEAR and fVOLUME have the "required" message for an empty value, while price, mileage,
    // order code and the other typed texts have no null rule and may stay empty. The volume is
    // tested as a number before its limits: 450 falls under smaller_than=500 and 12000 under
    // bigger_than=10000. Within one control the rules also stand in the order of testing, so the
    // null rule comes before the number rules.
    d.checks << QList<CheckDesc> {
        Chk("fPRICEIN", {{QStringLiteral("not_float"), MsgIncorrectValue}}),
        Chk("fMODEL", {kBad}),
        Chk("fAYEAR", {kNullR, kBad}).signAt("lblfAYEAR"),
        Chk("fAMONTH", {kBad}),
        Chk("CBFirms", listRules()),
        Chk("CBMarks", listRules()),
        Chk("CBTown", listRules()),
        Chk("CBType", listRules()),
        Chk("fENGINETYPE", listRules()),
        Chk("fTRANSTYPE", listRules()),
        Chk("CBPrivod", listRules()),
        Chk("fHELMTYPE", listRules()),
        Chk("CBColor", listRules()),
        Chk("fTypeCurr", listRules()),
        Chk("fENGINE", {kBad}),
        Chk("fVOLUME",
            {kNullR, {QStringLiteral("not_int"), MsgIncorrectValue}, {QStringLiteral("bigger_than=10000"), MsgBiggerThan},
                {QStringLiteral("smaller_than=500"), MsgSmallerThan}})
            .signAt("lblfVOLUME"),
        Chk("fRUN", {{QStringLiteral("not_int"), MsgIncorrectValue}}),
        Chk("fORIGCODE", {kBad}),
        Chk("fNOTE", {kBad}),
    };
    d.checks << PhotoRowChecks();
    return d;
}

// Works on a finished dialog, not on the description, because the edition can be set after the
// description was built. It takes the base class, so it is not tied to the new-ad dialog.
void ApplyCarEdition(TAdDialog& dialog)
{
    // The comparison is exact and case-sensitive: "RU", the starting value, and any code other
    // than "JP" hide the boxes.
    const bool shown = ProgramEdition() == QLatin1String("JP");
    // The labels are listed beside their boxes, as hiding a box alone would leave its caption on
    // the page. A name the dialog does not have is skipped.
    for (const char* name : {"cb_run_yes", "cb_run_no", "lblcb_run_yes", "chb_constr", "spSkinStdLabel5"})
        if (QWidget* w = dialog.control(QString::fromLatin1(name)))
            w->setVisible(shown);
    // With the boxes shown, the user's choice must stand, so nothing is set. With them hidden,
    // fixed values are forced: run_by_russia gets the 0 of cb_run_no, and pts_record the 1 of an
    // unchecked box.
    if (shown)
        return;
    // Not run in Russia, with documents.
    if (QAbstractButton* no = dialog.box(QStringLiteral("cb_run_no")))
        no->setChecked(true);
    if (QAbstractButton* constr = dialog.box(QStringLiteral("chb_constr")))
        constr->setChecked(false);
}

// The base class is built first from the description, so the lists and pages that the body asks
// for by name already exist.
TFrmNewAuto::TFrmNewAuto(QWidget* parent)
    : TAdDialog(CarDialogDesc(AdMode::New), parent)
    , m_variable(FrmNewAuto, this)
{
    // The grid look-ups find ids in this dialog's lists.
    SetIdArray(IdArrayKind::AutoColor, idSource(QStringLiteral("CBColor")));
    // These sources belong to this dialog's controls, so the names must be those of the reference
    // lists in CarDialogDesc.
    SetIdArray(IdArrayKind::AutoPrivod, idSource(QStringLiteral("CBPrivod")));
    SetIdArray(IdArrayKind::AutoFirms, idSource(QStringLiteral("CBFirms")));
    // The option page's popup menu.
    QWidget* options = page(QStringLiteral("AdditionalTS"));
    // The dialog is the menu's parent and deletes it, so no member is needed to hold it.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* n1 = menu->addAction(QStringLiteral("Запомнить расположение опций"));
    n1->setObjectName(QStringLiteral("N1"));
    QAction* n2 = menu->addAction(QStringLiteral("Очистить опции"));
    n2->setObjectName(QStringLiteral("N2"));
    connect(n1, &QAction::triggered, this, &TFrmNewAuto::N1Click);
    connect(n2, &QAction::triggered, this, &TFrmNewAuto::N2Click);
    // Without this policy Qt does not emit customContextMenuRequested and the menu would not open.
    options->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a point within the page while popup() needs screen coordinates, hence
    // mapToGlobal. With the dialog as the context object, the connection ends when the dialog is
    // destroyed.
    connect(options, &QWidget::customContextMenuRequested, this,
        [menu, options](const QPoint& at) { menu->popup(options->mapToGlobal(at)); });
}

// Writes the checked set at once, without waiting for an ad to be saved. The section and key are
// those named by the "options" column, whose reset takes the remembered set back.
void TFrmNewAuto::N1Click()
{
    // columnValue turns the boxes into the column's own form, so the remembered value has the same
    // bit sum as a stored ad.
    if (const ColumnDesc* options = desc().column(QStringLiteral("options")))
        InfoSave(QStringLiteral("DEFAULT_DATA"), QStringLiteral("OPTIONS_SET"), columnValue(*options));
}

// Clears the boxes on the page and also the remembered set; if the set were kept, the next reset
// would check the old options again.
void TFrmNewAuto::N2Click()
{
    // Runs over the same w01 to w20 as CarDialogDesc; a box that is not found is passed over.
    for (int n = 1; n <= 20; ++n)
        if (QAbstractButton* b = box(QStringLiteral("w%1").arg(n, 2, 10, QLatin1Char('0'))))
            b->setChecked(false);
    InfoSave(QStringLiteral("DEFAULT_DATA"), QStringLiteral("OPTIONS_SET"), QString());
}

// The edition's state is put back after every reset, so that each ad of a
// session gets it, not only the first.
void TFrmNewAuto::afterReset() { ApplyCarEdition(*this); }
// Fixes the hidden boxes just before testing. Otherwise the choose-one rule of the run-in-Russia
// pair could fail on boxes the user cannot see.
void TFrmNewAuto::beforeChecks() { ApplyCarEdition(*this); }

void NewNoticeAuto() { OpenNewNotice(FrmNewAuto); }

} // namespace vx
