#include "adforms/parts/FormSound.h"

#include "adforms/common/ContactBlock.h"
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
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vx {

LazyWindow<TFrmSound> FrmSound;
QString SoundMode;

namespace {

constexpr int kSection = 11;
const QString kDefaults = QStringLiteral("DEFAULT_DATA");

} // namespace

DialogDesc SoundDialogDesc(AdMode mode)
{
    DialogDesc d = PartsDialogFrame(mode, kSection, QStringLiteral("FrmSound"), QStringLiteral("Автозвук"),
        QStringLiteral("SoundPC"), [](QWidget* page) -> TPhotoList* { return new TSoundPL(page); });
    const QString &notice = NoticePage, &more = MorePage, &contacts = ContactsPage;
    d.focusOnActivate = QStringLiteral("fORIGCODE");
    // Enter saves and Esc cancels only from the order code, the model, the
    // options and the price; Esc also from the first photo row's browse
    // button, which takes its own Enter as every button does. The lists, the
    // note and the contacts take neither.
    d.enterSavesIn = {QStringLiteral("fORIGCODE"), QStringLiteral("fModel"), QStringLiteral("fOptions"),
        QStringLiteral("fPricein")};
    d.escIn = d.enterSavesIn + QStringList {QStringLiteral("ReView_1")};

    using K = CtlKind;
    // The classes and sizes of the picked type, in the order stored.
    const auto ofType = [&](const char* name, const char* caption, const char* table) {
        return Ctl(QString::fromLatin1(name), K::EnumList, notice, 0, QString::fromUtf8(caption))
            .follows(QStringLiteral("cbType"),
                QStringLiteral("SELECT id, name FROM %1 WHERE id_s_sound_type = %2").arg(QString::fromLatin1(table), QStringLiteral("%1")))
            .leading(QStringLiteral("<не имеет значения>"), QString())
            .noRows(QStringLiteral("<нет значений>"));
    };
    d.controls = {
        PartsText(notice, "fORIGCODE", "Код заказа:", 0),
        Ctl("cbShMarka", K::EnumList, notice, 0, QStringLiteral("Штатная (марка):"))
            .loadedBy(HbAutoFirms, QStringLiteral("-")).leading(QStringLiteral("<не штатная>"), QString()),
        Ctl("cbProducer", K::EnumList, notice, 0, QStringLiteral("Производитель:"))
            .loadedBy(HbSoundFirms, QStringLiteral("-")).leading(QStringLiteral("<Нет в списке>"), QString()),
        PartsText(notice, "fModel", "Модель:", 0),
        Ctl("cbType", K::EnumList, notice, 0, QStringLiteral("Тип:")).loadedBy(HbSoundTypes, QStringLiteral("-")),
        ofType("cbClass", "Класс:", "s_sound_class"),
        ofType("cbSize", "Размер:", "s_sound_size"),
        // Wide enough for a few names, with "Добавить" beside it (see TFrmSound).
        PartsText(notice, "fOptions", "Опции:", 0).wide(430),
        Ctl("cbPlace", K::EnumList, notice, 1, QStringLiteral("Местонахождение:")).loadedBy(HbTowns, QStringLiteral("-")),
        Ctl("fPricein", K::Edit, notice, 1, QStringLiteral("Цена:"))
            .wide(100).max(255).keys(KeyFilter::Decimal).previewed(QStringLiteral("cbTypeCurrency")),
        Ctl("cbTypeCurrency", K::EnumList, notice, 1).beside(63).loadedBy(HbCurrencies, QStringLiteral("-")),
        // Filled by the loader; nothing shows, reads or stores it.
        Ctl("cbCondition", K::EnumList, notice, 1).loadedBy(HbSoundConditions).invisible(),
    };
    d.controls << PartsStatePresencePhotos(notice);
    // "|" may be typed into the note: its check refuses it.
    ControlDesc note = NoteMemo(more, QStringLiteral("Дополнительные сведения:"), 12);
    note.filter = KeyFilter::None;
    d.controls << note << NoteKeysLabel(more);
    d.controls << ModernContactControls(contacts);

    // ---- columns, in the order they are stored ----
    using C = Codec;
    using R = ResetKind;
    const auto optional = [mode](const char* column, const char* control, Codec codec = Codec::Text) {
        return TypedColumn(mode, column, control, codec);
    };
    // The town of the last ad of the other dialogs ([COMMON] LAST_TOWN); this
    // dialog remembers only its own position. The town and the currency show
    // nothing for a stored id they do not hold, so that the check asks for
    // one; the lists with a first item show that item.
    Col town("id_s_town", {"cbPlace"}, C::EnumId);
    town.remember(QStringLiteral("COMMON"), QStringLiteral("LAST_TOWN"), Remember::Text, QStringLiteral("Владивосток"), true, false)
        .remember(kDefaults, QStringLiteral("snd_town"), Remember::Index, {}, false, true)
        .reset(R::Setting);
    // The reset puts back the remembered state itself (see afterReset).
    ColumnDesc state = StateColumn(QStringLiteral("1"), QStringLiteral("cb_use_use"));
    state.settings << SettingDesc {kDefaults, QStringLiteral("Snd_COND"), Remember::Value, QStringLiteral(" "), false, true, {}};
    d.columns = {
        Col("id_s_typecurrency", {"cbTypeCurrency"}, C::EnumId)
            .remember(kDefaults, QStringLiteral("Snd_CURR"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        Col("id_s_sound_type", {"cbType"}, C::EnumId).orFirst()
            .remember(kDefaults, QStringLiteral("Snd_Typ"), Remember::Index, QStringLiteral("0")).reset(R::Setting),
        Col("id_s_sound_class", {"cbClass"}, C::EnumId).orFirst(),
        Col("id_s_sound_size", {"cbSize"}, C::EnumId).orFirst().reset(R::Index, {}, 0),
        town,
        Col("id_a_firms", {"cbShMarka"}, C::EnumId).orFirst().reset(R::Index, {}, 0),
        Col("id_s_firms", {"cbProducer"}, C::EnumId).orFirst().reset(R::Index, {}, 0),
        optional("origcode", "fORIGCODE").reset(R::Clear),
        optional("model", "fModel").reset(R::Clear),
        optional("pricein", "fPricein").reset(R::Text, QStringLiteral("0")),
        state,
        PresenceColumn(),
        optional("note", "fNOTE", C::Memo).reset(R::Clear),
        Col("video_url", {"fVideo"}, C::Video).reset(R::Clear),
    };
    d.columns << PartsTrailerColumns(mode, d.contactsSection, QStringLiteral("photo"), QStringLiteral("saled"));

    // ---- checks, in the order they are tested ----
    const RuleDesc bad {QStringLiteral("incorrect_value"), MsgIncorrectValue};
    const RuleDesc notFilled {QStringLiteral("null"), MsgNotFilled};
    d.checks = ModernContactChecks();
    d.checks << Chk("fNOTE", {bad}) << Chk("fPricein", {{QStringLiteral("not_float"), MsgIncorrectValue}})
             << StateChecks(MsgChooseOne);
    d.checks << PartsPresenceChecks();
    for (const char* field : {"fModel", "fORIGCODE"})
        d.checks << Chk(QString::fromLatin1(field), {bad});
    for (const char* list : {"cbPlace", "cbTypeCurrency", "cbShMarka", "cbProducer", "cbType", "cbClass", "cbSize"})
        d.checks << Chk(QString::fromLatin1(list), {notFilled, bad});
    d.checks << Chk("fOptions", {bad});
    d.checks << PhotoRowChecks();
    return d;
}

TFrmSound::TFrmSound(QWidget* parent)
    : TAdDialog(SoundDialogDesc(AdMode::New), SoundDialogDesc(AdMode::Edit), &SoundMode, parent)
    , m_variable(FrmSound, this)
{
    // The options are only shown here; the button beside them picks them.
    QLineEdit* options = edit(QStringLiteral("fOptions"));
    options->setReadOnly(true);
    const QRect r = options->geometry();
    m_optionButton = new QPushButton(QStringLiteral("Добавить"), options->parentWidget());
    m_optionButton->setObjectName(QStringLiteral("btOptionChange"));
    m_optionButton->setAutoDefault(false);
    constexpr int gap = 4;
    const int buttonWidth = m_optionButton->sizeHint().width() + 8;
    options->setGeometry(r.x(), r.y(), r.width() - buttonWidth - gap, r.height());
    m_optionButton->setGeometry(r.right() + 1 - buttonWidth, r.y() - 1, buttonWidth, r.height() + 2);
    m_optionButton->setEnabled(false);
    connect(m_optionButton, &QPushButton::clicked, this, [this] { runAction([this] { btOptionChangeClick(); }); });
    connect(options, &QLineEdit::textChanged, this, [this] { fOptionsChange(); });

    // A new type brings its classes and sizes (the engine refills them) and its options.
    connect(combo(QStringLiteral("cbType")), &QComboBox::currentIndexChanged, this, [this] { RefreshOptions(); });
    QComboBox* classes = combo(QStringLiteral("cbClass"));
    connect(classes, &QComboBox::currentIndexChanged, this, [this, classes] {
        m_classType = soundType();
        m_classId = ComboSelectedId(classes);
    });
}

int TFrmSound::soundType() const
{
    return ComboSelectedId(combo(QStringLiteral("cbType")));
}

void TFrmSound::RefreshOptions()
{
    const int type = soundType();
    int n = 0;
    if (SoundOptionsFrm) {
        SoundOptionsFrm->SoundType = type;
        n = SoundOptionsFrm->FillCheckList(nullptr);
    }
    m_optionButton->setEnabled(n > 0);
    showOptions();
}

void TFrmSound::showOptions()
{
    edit(QStringLiteral("fOptions"))->setText(OptionsToTxt(&SoundOptions, SoundOptionsFrm ? SoundOptionsFrm->SoundType : soundType()));
}

void TFrmSound::btOptionChangeClick()
{
    if (!SoundOptionsFrm)
        return;
    QString name;
    GetFieldById(QString::number(SoundOptionsFrm->SoundType), QStringLiteral("s_sound_type"), QStringLiteral("name"), QString(), name);
    SoundOptionsFrm->ChapterName1->setText(QLatin1Char('"') + UnicodeToStr(name) + QLatin1Char('"'));
    SoundOptionsFrm->setChosen(&SoundOptions);
    RunModal(SoundOptionsFrm);
    SoundOptionsFrm->setChosen(nullptr);
    showOptions();
}

// A hint shows the whole list when the edit is too narrow for it.
void TFrmSound::fOptionsChange()
{
    QLineEdit* options = edit(QStringLiteral("fOptions"));
    const QString text = options->text();
    const bool wider = QFontMetrics(options->font()).horizontalAdvance(text) > options->contentsRect().width() - 6;
    options->setToolTip(wider ? text : QString());
}

void TFrmSound::afterReset()
{
    SoundOptions.clear();
    // The state the last save stored: "0" new, "1" used, else neither.
    const QString state = InfoGet(kDefaults, QStringLiteral("Snd_COND"), QStringLiteral(" "));
    if (state == QLatin1String("0"))
        box(QStringLiteral("cb_use_new"))->setChecked(true);
    else if (state == QLatin1String("1"))
        box(QStringLiteral("cb_use_use"))->setChecked(true);
    if (QComboBox* currency = combo(QStringLiteral("cbTypeCurrency")); currency->currentIndex() < 0 && currency->count() > 0)
        currency->setCurrentIndex(0);
    // The class stays while the type does.
    QComboBox* classes = combo(QStringLiteral("cbClass"));
    if (m_classType == soundType() && m_classId > 0)
        for (int i = 0; i < classes->count(); ++i)
            if (const QVariant d = classes->itemData(i); d.typeId() == qMetaTypeId<TDataEnum>() && d.value<TDataEnum>().Id == m_classId)
                classes->setCurrentIndex(i);
    RefreshOptions();
}

void TFrmSound::beforeChecks()
{
    if (mode() != AdMode::Edit)
        return;
    // The options stored with the ad, as they are named now.
    SoundOptions.clear();
    QString hash;
    GetCurrentRowField(kSection, QStringLiteral("hash"), hash);
    if (DtModMain()) {
        QuerySlot& slot = DtModMain()->SQ3;
        slot.open(QStringLiteral("select ss.name as option_name, ss.id_s_sound_type as option_type, ss.id as option_id "
                                 "from basesound_options bs LEFT JOIN s_sound_options ss ON ss.id = bs.id_s_sound_options "
                                 "where hash_basesound = ?;"),
            {hash});
        if (slot.clientSet().Active()) {
            const Rows& rows = slot.clientSet().rows();
            const int name = rows.columnIndex(QStringLiteral("option_name"));
            const int type = rows.columnIndex(QStringLiteral("option_type"));
            const int id = rows.columnIndex(QStringLiteral("option_id"));
            for (const auto& r : rows.data) {
                TSoundOption o;
                o.fId = StoredInt(Field(r.value(id)).asString(), 0);
                o.fName = UnicodeToStr(Field(r.value(name)).asString());
                o.fOptionType = StoredInt(Field(r.value(type)).asString(), 0);
                o.fChecked = true;
                SoundOptions << o;
            }
        }
    }
    QString type;
    GetCurrentRowField(kSection, QStringLiteral("id_s_sound_type"), type);
    edit(QStringLiteral("fOptions"))->setText(OptionsToTxt(&SoundOptions, StoredInt(type.trimmed(), 0)));
}

AdRows TFrmSound::storedRows() const
{
    // Only the options of the type the ad has now.
    TSoundOptionList kept = SoundOptions;
    NormalizeSoundOptions(kept, SoundOptionsFrm ? SoundOptionsFrm->SoundType : soundType());
    AdRows rows {QStringLiteral("basesound_options"), QStringLiteral("hash_basesound"), {}};
    for (const TSoundOption& o : kept)
        rows.rows << QStringList {QStringLiteral("id_s_sound_options|") + QString::number(o.fId)};
    return rows;
}

void TFrmSound::done(int result)
{
    TAdDialog::done(result);
    SoundOptions.clear();
}

void NewNoticeSound() { OpenForNew(FrmSound, SoundMode); }

void EditNoticeSound() { OpenForEdit(FrmSound, SoundMode); }

} // namespace vx
