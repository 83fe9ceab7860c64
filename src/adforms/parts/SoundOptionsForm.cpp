/*
 * Lists the options of one sound type as check boxes and hands the ticked ones back to a list that
 * the caller owns. SoundType and the chosen list have to be set before the window is shown,
 * because showing it runs the query and fills the rows. From then on m_items mirrors the rows
 * index by index: a tick arrives through itemChanged, ApplyChecks copies it into m_items and the
 * joined names are shown below. The caller's list changes only when "Добавить" calls
 * StoreChosenOptions; OptionsToTxt can then turn that list into text.
 */
#include "adforms/parts/SoundOptionsForm.h"
#include "platform/ButtonKeys.h"

#include "platform/ButtonKeys.h"

#include "sections/DM.h"
#include "sections/SData2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vx {

LazyWindow<TSoundOptionsFrm> SoundOptionsFrm;

namespace {

const QString kJoin = QStringLiteral(" / ");

} // namespace

// The list may mix types and unticked entries, since both are filtered out here. Two ticked
// options "A" and "B" of the type give "A / B"; a single one has no separator.
QString OptionsToTxt(const TSoundOptionList* list, int type)
{
    QStringList names;
    if (list)
        for (const TSoundOption& o : *list)
            if (o.fChecked && o.fOptionType == type)
                names << o.fName;
    return names.join(kJoin);
}

void NormalizeSoundOptions(TSoundOptionList& list, int type)
{
    // Works in place and keeps the order of what remains; ticked and unticked options of the type
    // both stay.
    list.removeIf([type](const TSoundOption& o) { return o.fOptionType != type; });
}

TSoundOptionsFrm::TSoundOptionsFrm(QWidget* parent)
    : QDialog(parent)
    , m_variable(SoundOptionsFrm, this)
{
    setObjectName(QStringLiteral("SoundOptionsFrm"));
    setWindowTitle(QStringLiteral("Автозвук - Опции"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* heading = new QLabel(QStringLiteral("Выбранные опции для раздела"), this);
    heading->setObjectName(QStringLiteral("lblChapter"));
    ChapterName1 = new QLabel(this);
    ChapterName1->setObjectName(QStringLiteral("ChapterName1"));
    QFont bold = ChapterName1->font();
    bold.setBold(true);
    ChapterName1->setFont(bold);

    lbSoundOptions = new QListWidget(this);
    lbSoundOptions->setObjectName(QStringLiteral("lbSoundOptions"));
    // Two columns: the items run left to right and wrap after the second.
    lbSoundOptions->setFlow(QListView::LeftToRight);
    lbSoundOptions->setWrapping(true);
    lbSoundOptions->setResizeMode(QListView::Adjust);
    lbSoundOptions->setUniformItemSizes(true);
    lbSoundOptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(lbSoundOptions, &QListWidget::itemChanged, this, [this] { lbSoundOptionsListBoxClick(); });
    // The viewport is watched rather than the list itself, because the cell width depends on the
    // room left inside the frame and scroll bars.
    lbSoundOptions->viewport()->installEventFilter(this);

    fSoundOptions = new QPlainTextEdit(this);
    fSoundOptions->setObjectName(QStringLiteral("fSoundOptions"));
    fSoundOptions->setReadOnly(true);
    fSoundOptions->setFixedHeight(60);

    SaveBtn = new QPushButton(QStringLiteral("Добавить"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    TakesOwnEnter(SaveBtn);
    TakesOwnEnter(CancelBtn);
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        // The list is replaced before accept(), so code that reacts to the accepted dialog already
        // finds the new choice.
        StoreChosenOptions();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(heading);
    top->addWidget(ChapterName1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    auto* all = new QVBoxLayout(this);
    all->addWidget(lbSoundOptions, 1);
    all->addLayout(top);
    all->addWidget(fSoundOptions);
    all->addLayout(buttons);
    resize(440, 330);
}

void TSoundOptionsFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. Refilling then would throw away ticks not yet stored.
    if (event->spontaneous())
        return;
    FillCheckList(m_chosen);
}

bool TSoundOptionsFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbSoundOptions->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

void TSoundOptionsFrm::fitColumns()
{
    // Room is left for a vertical scroll bar, which the view keeps free when it wraps.
    const int width = std::max(40, (lbSoundOptions->viewport()->width() - 24) / 2);
    lbSoundOptions->setGridSize(QSize(width, lbSoundOptions->fontMetrics().height() + 8));
}

int TSoundOptionsFrm::FillCheckList(const TSoundOptionList* chosen)
{
    // The chosen list may be the one "Добавить" later replaces: work on a copy.
    const TSoundOptionList ticked = chosen ? *chosen : TSoundOptionList();
    // Setting a check state on an item already in the list emits itemChanged. Unblocked, that
    // would run the click handler while m_items is still one entry behind the rows.
    QSignalBlocker block(lbSoundOptions);
    lbSoundOptions->clear();
    m_items.clear();
    fSoundOptions->clear();
    if (DtModMain()) {
        QuerySlot& slot = DtModMain()->SQ1;
        slot.open(QStringLiteral("select * from s_sound_options where id_s_sound_type = \"%1\"").arg(SoundType));
        // Without an open result the check list simply stays empty and the function returns 0.
        if (slot.clientSet().Active()) {
            const Rows& rows = slot.clientSet().rows();
            const int id = rows.columnIndex(QStringLiteral("id"));
            const int name = rows.columnIndex(QStringLiteral("name"));
            const int type = rows.columnIndex(QStringLiteral("id_s_sound_type"));
            for (const auto& r : rows.data) {
                TSoundOption o;
                o.fId = StoredInt(Field(r.value(id)).asString(), 0);
                o.fName = UnicodeToStr(Field(r.value(name)).asString());
                o.fOptionType = StoredInt(Field(r.value(type)).asString(), 0);
                // The id takes no part in the match; the new entry carries the id of the row just
                // read, whatever the chosen entry held.
                for (const TSoundOption& c : ticked)
                    if (c.fOptionType == o.fOptionType && c.fName.compare(o.fName, Qt::CaseInsensitive) == 0)
                        o.fChecked = true;
                // Giving the list as parent appends the item at once. The option is appended to
                // m_items in the same pass, which keeps row i and m_items[i] the same option.
                auto* item = new QListWidgetItem(o.fName, lbSoundOptions);
                // Replaces the default flags, so a row can be ticked but not selected or edited.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(o.fChecked ? Qt::Checked : Qt::Unchecked);
                m_items << o;
            }
        }
    }
    QString text;
    // The flags in m_items already agree with the boxes here, so only the text is needed.
    ApplyChecks(text, false);
    fSoundOptions->setPlainText(text);
    return int(m_items.size());
}

bool TSoundOptionsFrm::ApplyChecks(QString& text, bool fromClick)
{
    text.clear();
    // The shorter length bounds both loops, so neither container is read past its end.
    const int n = std::min(int(m_items.size()), lbSoundOptions->count());
    if (fromClick) {
        // One click changes one box, so the first difference is the one clicked. If box 2 is
        // ticked while m_items[2] is not, index 2 is flipped and the two agree again.
        int changed = -1;
        for (int i = 0; i < n && changed < 0; ++i)
            if ((lbSoundOptions->item(i)->checkState() == Qt::Checked) != m_items[i].fChecked)
                changed = i;
        // itemChanged also reports changes other than ticks. The text is already cleared at this
        // point, so the caller must not show it when false comes back.
        if (changed < 0)
            return false;
        m_items[changed].fChecked = !m_items[changed].fChecked;
    }
    QStringList names;
    for (int i = 0; i < n; ++i)
        if (lbSoundOptions->item(i)->checkState() == Qt::Checked)
            names << m_items[i].fName;
    text = names.join(kJoin);
    return true;
}

void TSoundOptionsFrm::lbSoundOptionsListBoxClick()
{
    QString text;
    if (ApplyChecks(text, true))
        fSoundOptions->setPlainText(text);
}

void TSoundOptionsFrm::StoreChosenOptions()
{
    if (!m_chosen)
        return;
    // Safe to empty first, as the ticked options come from m_items. Those copied keep fChecked
    // set, which OptionsToTxt requires.
    m_chosen->clear();
    for (const TSoundOption& o : std::as_const(m_items))
        if (o.fChecked)
            *m_chosen << o;
}

} // namespace vx
