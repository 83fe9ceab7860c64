#include "adforms/parts/FormPartsSpec.h"

#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorBox.h"
#include "adforms/common/ErrorRules.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "adforms/parts/PartsDialog.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/Records.h"
#include "sections/SData2.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

namespace vx {

LazyWindow<TFrmPartsSpec> FrmPartsSpec;

namespace {

constexpr int kSection = 12;

const QString kNotListed = QStringLiteral("<Нет в списке>");

// The controls standing under the name list, with their captions: they make
// room for the new-name row while it is open.
const char* const kBelowNameRow[] = {"cbProducer", "lblcbProducer", "fMarka", "lblfMarka", "cbYear", "lblcbYear", "fOEM",
    "lblfOEM", "cb_use_new", "lblcb_use_new", "cb_use_use"};

} // namespace

DialogDesc PartsSpecDialogDesc(AdMode mode)
{
    DialogDesc d = PartsDialogFrame(mode, kSection, QStringLiteral("FrmPartsSpec"), QStringLiteral("Запчасти для спецтехники"),
        QStringLiteral("PowerPartsPC"), [](QWidget* page) -> TPhotoList* { return new TPowerPartsPL(page); });
    const QString &notice = NoticePage, &more = MorePage, &contacts = ContactsPage;
    d.focusOnActivate = QStringLiteral("cbPartName");
    // A new ad starts with the first town, whatever the other dialogs remember.

    using K = CtlKind;
    // The texts have no key rule of their own: a "|" is refused by the checks.
    const auto text = [&](const char* name, const char* caption) {
        return Ctl(QString::fromLatin1(name), K::Edit, notice, 0, QString::fromUtf8(caption)).max(255);
    };
    // The new-name row is laid out open; the window starts with it closed.
    // The lists select by a typed first letter as lists do; only the
    // currency takes no key. The front/rear and up/down lists take typed
    // text, which the checks refuse when it names none of their items.
    d.controls = {
        Ctl("cbPartName", K::FixedList, notice, 0, QStringLiteral("Название:")).typeAhead(),
        text("fPartName", "Новое название:").captionObject(QStringLiteral("lbl_new_part_caption")),
        Ctl("cbProducer", K::EnumList, notice, 0, QStringLiteral("Производитель:")).loadedBy(HbPowerFirms).typeAhead(),
        text("fMarka", "Марка:"),
        Ctl("cbYear", K::FixedList, notice, 0, QStringLiteral("Год выпуска:")).loadedBy(HbPartsYears).typeAhead(),
        text("fOEM", "Код производителя:"),
        Ctl("cbPosRL", K::EnumList, notice, 1, QStringLiteral("Прав. / лев. :")).loadedBy(HbPosRL).typeAhead(),
        Ctl("cbPosFR", K::EnumList, notice, 1, QStringLiteral("Перед. / зад. :")).loadedBy(HbPosFR).editable(),
        Ctl("cbPosUD", K::EnumList, notice, 1, QStringLiteral("Верх. / низ. :")).loadedBy(HbPosUL).editable(),
        Ctl("cbCompl", K::EnumList, notice, 1, QStringLiteral("Комплектность:")).loadedBy(HbCompl).typeAhead(),
        Ctl("CBTown", K::EnumList, notice, 1, QStringLiteral("Местонахождение:")).loadedBy(HbTowns).typeAhead(),
        Ctl("fPricein", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("fCurrType")),
        Ctl("fCurrType", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies),
    };
    QList<ControlDesc> state = StateControls(notice);
    state[0].column = 0;
    d.controls << state;
    d.controls << PartsPresenceControls(notice);
    d.controls << Ctl("PhotoBlock", K::Photos, notice, 2);
    ControlDesc note = NoteMemo(more, QStringLiteral("Дополнительные сведения"), 12);
    note.filter = KeyFilter::None;
    d.controls << note << NoteKeysLabel(more);
    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored; every one always ----
    using C = Codec;
    using R = ResetKind;
    const QString defaults = QStringLiteral("DEFAULT_DATA");
    // A reference list: the item of the stored id, item 0 when none has it.
    const auto reference = [](const char* column, const char* list) {
        return Col(QString::fromLatin1(column), {QString::fromLatin1(list)}, C::EnumId).orFirst().reset(R::Index, {}, 0);
    };
    // The name: the picked one, or the typed new one (see saveColumn).
    Col name("name", {"cbPartName", "fPartName"});
    name.remember(defaults, QStringLiteral("PwP_PartName"), Remember::Value, {}, false, true);
    d.columns = {
        name,
        reference("id_s_firms", "cbProducer"),
        Col("mark", {"fMarka"}).reset(R::Clear),
        StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use")),
        PresenceColumn(),
        Col("ayear", {"cbYear"}, C::ShownText).keepsStoredText().reset(R::Index, {}, 0),
        Col("oem", {"fOEM"}).reset(R::Clear),
        reference("id_s_town", "CBTown")
            .remember(QStringLiteral("COMMON"), QStringLiteral("LAST_TOWN"), Remember::Text, {}, false, true),
        reference("id_s_pos_RL", "cbPosRL"),
        reference("id_s_pos_FR", "cbPosFR"),
        reference("id_s_pos_UL", "cbPosUD"),
        reference("id_s_compl", "cbCompl"),
        Col("pricein", {"fPricein"}).reset(R::Text, QStringLiteral("0")),
        reference("id_s_typecurrency", "fCurrType")
            .remember(defaults, QStringLiteral("PwP_CURR"), Remember::Index, {}, false, true),
        Col("note", {"fNOTE"}, C::Memo).reset(R::Clear),
        // The reset leaves the link: the next ad starts with the last one's.
        Col("video_url", {"fVideo"}, C::Video),
    };
    d.columns << PartsTrailerColumns(mode, d.contactsSection);

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    const RuleDesc required {QStringLiteral("null"), MsgRequired};
    d.checks = ModernContactChecks();
    // The name: picked, or typed while "<Нет в списке>" is picked (the
    // closed row is hidden and disabled, so it passes).
    d.checks << Chk("cbPartName", {required, bad}, 2).signAt(QStringLiteral("lblcbPartName"))
             << Chk("fPartName", {required, bad}, 2);
    d.checks << PartsPresenceChecks() << StateChecks(MsgChooseOne) << Chk("fMarka", {bad});
    d.checks << Chk("fPricein", {notFilled, {QStringLiteral("not_float"), MsgIncorrectValue}, {QStringLiteral("zero"), MsgRequired}})
                    .signAt(QStringLiteral("lblfPricein"));
    d.checks << Chk("fOEM", {bad}) << Chk("fNOTE", {bad});
    for (const char* list : {"cbProducer", "cbPosRL", "cbPosFR", "cbPosUD", "cbCompl", "CBTown", "fCurrType"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    d.checks << PhotoRowChecks();
    return d;
}

TFrmPartsSpec::TFrmPartsSpec(QWidget* parent)
    : TAdDialog(PartsSpecDialogDesc(AdMode::New), PartsSpecDialogDesc(AdMode::Edit), &GlobalMode, parent)
    , m_variable(FrmPartsSpec, this)
{
    // The layout has the row open; the window starts with it closed.
    QLineEdit* newName = edit(QStringLiteral("fPartName"));
    newName->setProperty("Tag", NameRowHeight);
    QComboBox* names = combo(QStringLiteral("cbPartName"));
    names->setCurrentIndex(-1);
    cbPartNameChange();
    connect(names, &QComboBox::currentIndexChanged, this, [this] { cbPartNameChange(); });
}

void TFrmPartsSpec::moveNameRowControls(int dy)
{
    for (const char* name : kBelowNameRow)
        if (QWidget* w = control(QString::fromLatin1(name)))
            w->move(w->x(), w->y() + dy);
}

void TFrmPartsSpec::cbPartNameChange()
{
    QLineEdit* newName = edit(QStringLiteral("fPartName"));
    QWidget* caption = control(QStringLiteral("lbl_new_part_caption"));
    const bool open = newName->property("Tag").toInt() == NameRowHeight;
    const bool notListed = combo(QStringLiteral("cbPartName"))->currentIndex() == 0;
    if (notListed && !open) {
        moveNameRowControls(NameRowHeight);
        newName->setEnabled(true);
        newName->show();
        caption->show();
        newName->setProperty("Tag", NameRowHeight);
    } else if (!notListed && open) {
        moveNameRowControls(-NameRowHeight);
        newName->hide();
        caption->hide();
        newName->setEnabled(false);
        newName->setProperty("Tag", 0);
    }
    // A message under a field that moved, or under the row, would stay behind.
    if (TErrorBox* box = ErrorBox()) {
        box->ResetHandlerByName(QStringLiteral("fPartName"));
        for (const char* name : kBelowNameRow)
            box->ResetHandlerByName(QString::fromLatin1(name));
    }
}

void TFrmPartsSpec::FillPartNames(bool selectFirst)
{
    QComboBox* names = combo(QStringLiteral("cbPartName"));
    {
        QSignalBlocker block(names);
        names->clear();
        names->addItem(kNotListed);
        if (DtModMain()) {
            QuerySlot& slot = DtModMain()->SQ1;
            slot.open(QStringLiteral("SELECT DISTINCT(name) FROM basepowerparts WHERE name <> \"\" order by name"));
            if (slot.clientSet().Active()) {
                // Names stored plain and as character references read the
                // same: each is offered once, decoded.
                QSet<QString> seen;
                for (const auto& r : slot.clientSet().rows().data) {
                    const QString name = UnicodeToStr(Field(r.value(0)).asString());
                    if (!name.isEmpty() && !seen.contains(name)) {
                        seen.insert(name);
                        names->addItem(name);
                    }
                }
            }
        }
        int pick = 0;
        if (!selectFirst) {
            const QString remembered = InfoGet(QStringLiteral("DEFAULT_DATA"), QStringLiteral("PwP_PartName"), QString());
            for (int i = 1; i < names->count() && pick == 0 && !remembered.isEmpty(); ++i)
                if (names->itemText(i) == remembered)
                    pick = i;
        }
        names->setCurrentIndex(pick);
    }
    cbPartNameChange();
}

void TFrmPartsSpec::afterReset()
{
    FillPartNames(true);
    edit(QStringLiteral("fPartName"))->clear();
}

bool TFrmPartsSpec::loadColumn(const ColumnDesc& c, const QString& value)
{
    if (c.column == QLatin1String("name")) {
        // A name the list does not hold (typed, or of an ad since removed)
        // shows as a new name.
        QComboBox* names = combo(QStringLiteral("cbPartName"));
        int at = 0;
        for (int i = 1; i < names->count() && at == 0; ++i)
            if (names->itemText(i) == value)
                at = i;
        names->setCurrentIndex(at);
        edit(QStringLiteral("fPartName"))->setText(at == 0 ? value : QString());
        return true;
    }
    return false;
}

bool TFrmPartsSpec::saveColumn(const ColumnDesc& c, QString& value) const
{
    if (c.column != QLatin1String("name"))
        return false;
    const QComboBox* names = combo(QStringLiteral("cbPartName"));
    value = names->currentIndex() <= 0 ? edit(QStringLiteral("fPartName"))->text() : names->currentText();
    return true;
}

// A stored name is in the list from now on; a new ad starts with it.
void TFrmPartsSpec::stored() { FillPartNames(false); }

void NewNoticePowerParts()
{
    if (FrmPartsSpec)
        OpenForNew(FrmPartsSpec, FrmPartsSpec->GlobalMode);
}

void EditNoticePowerParts()
{
    if (FrmPartsSpec)
        OpenForEdit(FrmPartsSpec, FrmPartsSpec->GlobalMode);
}

} // namespace vx
