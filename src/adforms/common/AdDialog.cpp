#include "adforms/common/AdDialog.h"
#include "adforms/common/AdDialogShared.h"

#include "adforms/common/ErrorBox.h"
#include "adforms/common/FieldHint.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/InputHelpers.h"
#include "adforms/common/PhotoList.h"
#include "sections/SData2.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

// ---- data look-ups ----------------------------------------------------------

ControlDesc* DialogDesc::control(const QString& name)
{
    for (ControlDesc& c : controls)
        if (c.name == name)
            return &c;
    return nullptr;
}

ColumnDesc* DialogDesc::column(const QString& name)
{
    for (ColumnDesc& c : columns)
        if (c.column == name)
            return &c;
    return nullptr;
}

CheckDesc* DialogDesc::check(const QString& control)
{
    for (CheckDesc& c : checks)
        if (c.control == control)
            return &c;
    return nullptr;
}

QStringList ListIds(const QComboBox* list)
{
    QStringList ids;
    if (!list)
        return ids;
    for (int i = 0; i < list->count(); ++i)
        ids << list->itemData(i, IdRole).toString();
    return ids;
}

int IndexOfListId(const QComboBox* list, const QString& id)
{
    if (!list)
        return -1;
    for (int i = list->count() - 1; i >= 0; --i)
        if (list->itemData(i, IdRole).toString() == id)
            return i;
    return -1;
}

int AddListItem(QComboBox* list, const QString& text, const QString& id)
{
    if (!list)
        return -1;
    const int i = list->count();
    list->addItem(text);
    list->setItemData(i, id, IdRole);
    list->setItemData(i, QVariant::fromValue(TDataEnum {StoredInt(id, 0), text, QString()}));
    return i;
}

PendingMark EditPendingMark(const QString& storedValue, const QString& storedParam, bool photosChanged)
{
    PendingMark m;
    if (storedValue != QLatin1String("0")) {
        m.localValue = QStringLiteral("0");
        m.localParam = photosChanged ? QStringLiteral("update_photo") : QStringLiteral("update");
    } else if (storedParam != QLatin1String("add") && photosChanged) {
        m.localParam = QStringLiteral("update_photo");
    }
    return m;
}

int StoredInt(const QString& text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

using namespace addialog;

namespace {

constexpr int kMargin = 12;
constexpr int kLabelWidth = 150;
constexpr int kFieldWidth = 170;
constexpr int kColumnWidth = 335;
constexpr int kFieldHeight = 21;
constexpr int kCheckedPitch = 36; // room for a validation message under the field
constexpr int kPlainPitch = 26;
constexpr int kButtonWidth = 140; // "Очистить форму" in the skin's font
constexpr int kPageSlack = 8;
constexpr int kLabelRow = 16; // a row of a label of several rows

bool isBox(CtlKind k) { return k == CtlKind::Check || k == CtlKind::Radio || k == CtlKind::PairCheck; }

KeyFilterKind filterKind(KeyFilter f)
{
    switch (f) {
    case KeyFilter::Digits: return KeyFilterKind::Digits;
    case KeyFilter::Decimal: return KeyFilterKind::Decimal;
    case KeyFilter::DecimalOneComma: return KeyFilterKind::DecimalOneComma;
    case KeyFilter::DigitsComma: return KeyFilterKind::DigitsComma;
    default: return KeyFilterKind::NoBar;
    }
}

// The text without halves of characters: a length limit counts 16-bit
// units, and cutting there may leave half of a character outside the first
// 65536 (an emoji), which would be stored as a "?".
QString wholeCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate()) {
            out += c;
        }
    }
    return out;
}

// A list that reports its drop-down opening and closing.
class DropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown, onCloseUp;
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        m_dropped = true;
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // Qt also calls this when the list is disabled (for instance with the
        // main window while the program starts); only a drop-down that really
        // was open closes up. A list that never dropped down has no popup, and
        // asking for its view would build one.
        if (!m_dropped)
            return QComboBox::hidePopup();
        const bool wasOpen = view() && view()->window() != window() && view()->window()->isVisible();
        QComboBox::hidePopup();
        if (wasOpen && onCloseUp)
            onCloseUp();
    }

private:
    bool m_dropped = false;
};

} // namespace

// ---- building ------------------------------------------------------------------

TAdDialog::TAdDialog(DialogDesc desc, QWidget* parent)
    : QDialog(parent)
    , m_desc(std::move(desc))
{
    setObjectName(m_desc.window);
    setWindowTitle(m_desc.title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    build();
    const QList<HandbookTarget> targets = DialogHandbookLists(m_desc);
    int n = 0;
    for (const ControlDesc& c : m_desc.controls)
        if (c.handbookStep > 0) {
            HandbookTarget t = targets[n++];
            t.list = combo(c.name);
            // A maker list refills its models (every list that follows it)
            // once the loader picked a maker.
            QStringList children;
            for (const ControlDesc& d : m_desc.controls)
                if (d.dependsOn == c.name)
                    children << d.name;
            if (!children.isEmpty())
                t.afterPick = [this, children] {
                    bool filled = true;
                    for (const QString& n : children)
                        filled = SetMarks(n) && filled;
                    return filled;
                };
            RegisterHandbookList(t);
        }
}

QList<HandbookTarget> DialogHandbookLists(const DialogDesc& desc)
{
    QList<HandbookTarget> targets;
    for (const ControlDesc& c : desc.controls)
        if (c.handbookStep > 0) {
            HandbookTarget t;
            t.step = c.handbookStep;
            t.pick = c.handbookPick;
            t.leadText = c.leadText;
            t.leadId = c.leadId;
            // A list the loader leaves without a choice ("-") empties its
            // children; that is no failure.
            const bool parent = std::any_of(desc.controls.begin(), desc.controls.end(),
                [&c](const ControlDesc& d) { return d.dependsOn == c.name; });
            t.guarded = parent && c.handbookPick != QLatin1String("-");
            targets << t;
        }
    return targets;
}

QList<QComboBox*> TAdDialog::handbookLists() const
{
    QList<QComboBox*> lists;
    for (const ControlDesc& c : m_desc.controls)
        if (c.handbookStep > 0)
            if (QComboBox* list = combo(c.name))
                lists << list;
    return lists;
}

TAdDialog::TAdDialog(DialogDesc addDesc, DialogDesc editDesc, const QString* modeWord, QWidget* parent)
    : TAdDialog(DialogDesc(addDesc), parent)
{
    Q_ASSERT(addDesc.controls.size() == editDesc.controls.size());
    m_addDesc = std::move(addDesc);
    m_editDesc = std::move(editDesc);
    m_modeWord = modeWord;
}

TAdDialog::~TAdDialog()
{
    if (m_open)
        qApp->removeEventFilter(this);
}

void TAdDialog::build()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(m_desc.pageControl);
    // Room before each tab's caption for the validation's "!" mark.
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab { padding-left: 20px; }"));
    // A one-page dialog without its tab shows the page as a panel.
    m_pages->setTabBarAutoHide(!m_desc.tabsShown);
    for (const PageDesc& p : m_desc.pages) {
        auto* page = new QWidget;
        page->setObjectName(p.name);
        m_pages->addTab(page, p.caption);
    }
    auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setProperty("skinElement", QStringLiteral("vx_simple_button"));
        b->setAutoDefault(false);
        return b;
    };
    m_reset = button(m_desc.resetButton, QStringLiteral("Очистить форму"));
    m_reset->setVisible(m_desc.mode == AdMode::New);
    m_save = button(m_desc.saveButton, m_desc.saveCaption);
    m_cancel = button(m_desc.cancelButton, m_desc.cancelCaption);
    connect(m_save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_reset, &QPushButton::clicked, this, [this] {
        ClearNoticeForm();
        if (m_errorBox && m_desc.resetClearsMarks)
            m_errorBox->ResetAllHandlers();
    });

    // Controls flow down two columns per page; column 2 spans the page below both.
    std::map<QString, std::array<int, 3>> ys;
    std::map<QString, int> rights;
    QRect last;
    for (const ControlDesc& c : m_desc.controls) {
        auto& y = ys.try_emplace(c.page, std::array<int, 3> {12, 12, 12}).first->second;
        const bool checked = m_desc.check(c.name) != nullptr;
        const int pitch = (c.kind == CtlKind::Memo ? c.lines * 17 + 10 + (c.caption.isEmpty() ? 0 : 20)
                                                   : c.kind == CtlKind::Label && c.lines > 1 ? c.lines * kLabelRow
                                                                                              : kFieldHeight)
            + (checked || c.kind == CtlKind::Edit || isList(c.kind) || c.kind == CtlKind::Memo ? kCheckedPitch - kFieldHeight
                                                                                             : kPlainPitch - kFieldHeight);
        int x, top;
        if (c.sameRow) {
            x = last.right() + 7;
            top = last.top();
        } else {
            const int col = std::clamp(c.column, 0, 2);
            if (col == 2)
                y[0] = y[1] = y[2] = std::max({y[0], y[1], y[2]});
            x = kMargin + (col == 1 ? kColumnWidth : 0);
            top = y[col];
        }
        buildControl(c, x, top, c.width);
        if (QWidget* made = control(c.name)) {
            last = made->geometry();
            if (!c.hidden)
                rights[c.page] = std::max(rights[c.page], last.right() + 1);
        }
        // A control that is never shown takes no room.
        if (!c.sameRow && !c.hidden) {
            const int col = std::clamp(c.column, 0, 2);
            const int height = c.kind == CtlKind::Photos && control(c.name) ? control(c.name)->parentWidget()->height() + 6 : pitch;
            if (col == 2)
                y[0] = y[1] = y[2] = top + height;
            else
                y[col] = top + height;
        }
    }
    fitToContent(ys, rights);
    // Controls that are enabled only while a box is checked follow it.
    for (const ControlDesc& c : m_desc.controls) {
        QAbstractButton* owner = c.enabledWhile.isEmpty() ? nullptr : box(c.enabledWhile);
        QWidget* w = control(c.name);
        if (!owner || !w)
            continue;
        w->setEnabled(owner->isChecked());
        connect(owner, &QAbstractButton::toggled, w, &QWidget::setEnabled);
    }
}

// The dialog takes the size its fullest page needs (every photo row
// present), with the buttons below the pages.
void TAdDialog::fitToContent(const std::map<QString, std::array<int, 3>>& ys, const std::map<QString, int>& rights)
{
    QSize content(kMargin + 2 * kColumnWidth, 0);
    for (const auto& [page, y] : ys)
        content.setHeight(std::max(content.height(), std::max({y[0], y[1], y[2]})));
    for (const auto& [page, right] : rights)
        content.setWidth(std::max(content.width(), right + kMargin));
    // Some slack for a skin whose tab captions are taller.
    content += QSize(0, kPageSlack);
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setMinimumSize(content);
    QSize tabs = m_pages->minimumSizeHint();
    tabs.setWidth(std::max(tabs.width(), m_pages->tabBar()->sizeHint().width() + 4));
    const int buttonRow = 27 + 2 * 8;
    QSize size(tabs.width() + 10, 5 + tabs.height() + buttonRow);
    if (m_desc.size.isValid())
        size = size.expandedTo(m_desc.size);
    // A dialog larger than a small screen shows its pages in a scrolled room,
    // the buttons always below it.
    const QSize shown = size.boundedTo(AdDialogWorkArea.shrunkBy(AdDialogFrame));
    const QRect pagesRoom(5, 5, shown.width() - 10, shown.height() - 5 - buttonRow);
    if (shown == size) {
        m_pages->setGeometry(pagesRoom);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("PagesScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_pages->resize(size.width() - 10, size.height() - 5 - buttonRow);
        m_scroll->setWidget(m_pages);
        m_scroll->setGeometry(pagesRoom);
    }
    const int by = shown.height() - buttonRow + 8;
    m_reset->setGeometry(10, by, kButtonWidth, 27);
    // A caption longer than the usual ones widens its button (with room for
    // the skin's larger font).
    const auto widthOf = [](const QPushButton* b) {
        return std::max(kButtonWidth, b->fontMetrics().horizontalAdvance(b->text()) * 5 / 4 + 24);
    };
    const int saveWidth = widthOf(m_save), cancelWidth = widthOf(m_cancel);
    m_save->setGeometry(shown.width() - saveWidth - cancelWidth - 20, by, saveWidth, 27);
    m_cancel->setGeometry(shown.width() - cancelWidth - 10, by, cancelWidth, 27);
    resize(shown);
    setFixedSize(shown);
}

void TAdDialog::buildControl(const ControlDesc& c, int x, int y, int fieldWidth)
{
    QWidget* page = this->page(c.page);
    if (!page)
        return;
    const bool sameRow = c.sameRow;
    int fx = x;
    if (!c.caption.isEmpty() && !sameRow && c.kind != CtlKind::Label) {
        auto* l = new QLabel(c.caption, page);
        l->setObjectName(c.captionName.isEmpty() ? QStringLiteral("lbl") + c.name : c.captionName);
        l->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        // As wide as its text, so that a red sign stands right after it; a
        // memo's caption stands above it, a long caption pushes its control on.
        const int textWidth = l->sizeHint().width();
        l->setGeometry(x, y + 3, textWidth, 16);
        m_controls[l->objectName()] = l;
        fx = x + std::max(kLabelWidth, textWidth + 20);
        if (c.kind == CtlKind::Memo) {
            fx = x;
            y += 20;
        }
    } else if (!sameRow && c.kind != CtlKind::Label && c.kind != CtlKind::Photos && c.kind != CtlKind::Memo
        && !isBox(c.kind)) {
        fx = x + kLabelWidth; // a memo without a caption starts at the margin
    }
    const int width = fieldWidth > 0 ? fieldWidth : kFieldWidth;
    QWidget* w = nullptr;
    switch (c.kind) {
    case CtlKind::Edit: {
        auto* e = new QLineEdit(page);
        e->setProperty("skinElement", QStringLiteral("vx_edit"));
        if (c.filter != KeyFilter::None)
            InstallKeyFilter(e, filterKind(c.filter));
        // The length limit holds what is typed or pasted; the text the
        // opener puts in is kept whole (see keepLimit).
        connect(e, &QLineEdit::textChanged, this, [this, e, max = c.maxLength] {
            int cursor = e->cursorPosition();
            const QString whole = keepLimit(e, e->text(), max, &cursor);
            if (whole.size() != e->text().size()) {
                e->setText(whole); // changes the text again: that change previews it
                e->setCursorPosition(cursor);
                return;
            }
            previewChange(e);
        });
        e->setGeometry(fx, y, width, kFieldHeight);
        w = e;
        break;
    }
    case CtlKind::Memo: {
        auto* m = new QPlainTextEdit(page);
        m->setProperty("skinElement", QStringLiteral("vx_memo"));
        if (c.filter != KeyFilter::None)
            InstallKeyFilter(m, filterKind(c.filter));
        // Tab moves on to the next control (Shift+Tab back), as in every
        // other field: a memo takes no tab characters.
        m->setTabChangesFocus(true);
        connect(m, &QPlainTextEdit::textChanged, this, [this, m, max = c.maxLength] {
            const QString t = m->toPlainText();
            int cursor = m->textCursor().position();
            const QString kept = keepLimit(m, t, max, &cursor);
            if (kept.size() != t.size()) {
                QSignalBlocker block(m);
                m->setPlainText(kept);
                QTextCursor at = m->textCursor();
                at.setPosition(std::min<int>(cursor, int(kept.size())));
                m->setTextCursor(at);
            }
        });
        m->setGeometry(fx, y, fieldWidth > 0 ? fieldWidth : 650 - (fx - x), c.lines * 17 + 8);
        w = m;
        break;
    }
    case CtlKind::RefList:
    case CtlKind::EnumList:
    case CtlKind::FixedList:
    case CtlKind::PickList: {
        auto* b = new DropDownList(page);
        b->setProperty("skinElement", QStringLiteral("vx_combobox"));
        // A price's currency: the preview leaves the screen while the list is
        // open and shows the price with the currency chosen when it closes.
        for (const ControlDesc& p : m_desc.controls)
            if (p.previewCurrency == c.name) {
                b->onDropDown = [] { HideFieldHint(); };
                b->onCloseUp = [this, price = p.name] {
                    if (QWidget* field = control(price))
                        previewShow(field, previewText(field));
                };
            }
        b->setMaxVisibleItems(20);
        b->addItems(c.items);
        if (c.kind == CtlKind::PickList) {
            b->setEditable(true);
            b->setInsertPolicy(QComboBox::NoInsert);
            b->lineEdit()->setReadOnly(true);
            b->setCurrentIndex(-1);
            b->setEditText(c.placeholder);
        } else {
            if (c.typedText) { // Qt's own completion proposes the rest of an item
                b->setEditable(true);
                b->setInsertPolicy(QComboBox::NoInsert);
            }
            b->setCurrentIndex(c.items.isEmpty() ? -1 : 0);
        }
        if (c.yearItems) { // filled when the dialog is reset or loaded
            QSignalBlocker block(b);
            b->clear();
        }
        connect(b, &QComboBox::currentIndexChanged, this, [this, name = c.name] {
            for (const ControlDesc& d : m_desc.controls)
                if (d.dependsOn == name)
                    SetMarks(d.name);
            // The price preview follows its currency.
            if (m_ready)
                for (const ControlDesc& p : m_desc.controls)
                    if (p.previewCurrency == name)
                        if (QWidget* price = control(p.name))
                            previewShow(price, previewText(price));
        });
        b->setGeometry(fx, y, width, kFieldHeight);
        w = b;
        break;
    }
    case CtlKind::Check:
    case CtlKind::PairCheck:
    case CtlKind::Radio: {
        QAbstractButton* box;
        if (c.kind == CtlKind::Radio)
            box = new QRadioButton(c.text, page);
        else
            box = new QCheckBox(c.text, page);
        box->setProperty("skinElement", QStringLiteral("vx_checkbox"));
        if (c.tag)
            box->setProperty("Tag", c.tag);
        if (!c.group.isEmpty()) {
            QButtonGroup*& g = m_groups[c.group];
            const bool free = m_desc.freeGroups.contains(c.group);
            if (!g) {
                g = new QButtonGroup(this);
                g->setObjectName(c.group);
                g->setExclusive(!free);
            }
            g->addButton(box);
            if (free) // ticking it clears the others; it can be cleared again
                connect(box, &QAbstractButton::toggled, this, [g, box](bool on) {
                    if (on)
                        for (QAbstractButton* other : g->buttons())
                            if (other != box)
                                other->setChecked(false);
                });
        }
        box->setGeometry(fx, y, fieldWidth > 0 ? fieldWidth : std::max(22, box->sizeHint().width() + 4), kFieldHeight);
        w = box;
        break;
    }
    case CtlKind::Label: {
        auto* l = new QLabel(c.text, page);
        l->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        l->setWordWrap(c.lines > 1);
        l->setGeometry(fx, y + 3, fieldWidth > 0 ? fieldWidth : 620, c.lines > 1 ? c.lines * kLabelRow : 16);
        w = l;
        break;
    }
    case CtlKind::Photos: {
        // The block keeps its rows at the top of the room left for six rows.
        auto* room = new QWidget(page);
        room->setObjectName(QStringLiteral("PhotoRoom"));
        auto* stack = new QVBoxLayout(room);
        stack->setContentsMargins(0, 0, 0, 0);
        TPhotoList* block = m_desc.photoBlock ? m_desc.photoBlock(room) : new TPhotoList(room);
        block->setActionScope([this](const std::function<void()>& action) { runAction(action); });
        stack->addWidget(block);
        stack->addStretch(1);
        // Room for every row the block may get.
        block->Create(MaxPhotoRows);
        const int full = block->sizeHint().height();
        block->Create(1);
        room->setGeometry(fx, y, fieldWidth > 0 ? fieldWidth : 650, full);
        m_photoBlock = block;
        w = block;
        break;
    }
    }
    if (!w)
        return;
    if (!c.name.isEmpty())
        w->setObjectName(c.name);
    if (!c.hint.isEmpty())
        w->setToolTip(c.hint);
    if (c.hidden)
        w->hide();
    m_controls[c.name] = w;
}

// ---- typing limits -----------------------------------------------------------------

// The text a field may keep after a change: while the opener or the reset
// puts a value in, all of it (a stored text longer than the typing limit
// stays whole); otherwise the change is held to the limit. Halves of
// characters never stay.
QString TAdDialog::keepLimit(QWidget* field, const QString& text, int limit, int* cursor)
{
    QString kept = text;
    if (m_fillDepth == 0 && limit > 0)
        kept = LimitEditedText(m_shownText[field], text, limit, cursor);
    const QString whole = wholeCharacters(kept);
    if (whole.size() != kept.size() && cursor)
        *cursor = std::min<int>(*cursor, int(whole.size()));
    m_shownText[field] = whole;
    return whole;
}

// ---- access ---------------------------------------------------------------------

// The text of an edit, or of a memo with its lines joined by CR LF.
QString TAdDialog::textOf(const QString& control) const
{
    if (auto* e = edit(control))
        return e->text();
    return memoLines(memo(control)).join(kCrLf);
}

const ControlDesc* TAdDialog::descOf(const QString& name) const
{
    for (const ControlDesc& c : m_desc.controls)
        if (c.name == name)
            return &c;
    return nullptr;
}

QWidget* TAdDialog::control(const QString& name) const
{
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second.data();
}
QComboBox* TAdDialog::combo(const QString& name) const { return qobject_cast<QComboBox*>(control(name)); }
QLineEdit* TAdDialog::edit(const QString& name) const { return qobject_cast<QLineEdit*>(control(name)); }
QPlainTextEdit* TAdDialog::memo(const QString& name) const { return qobject_cast<QPlainTextEdit*>(control(name)); }
QAbstractButton* TAdDialog::box(const QString& name) const { return qobject_cast<QAbstractButton*>(control(name)); }

QWidget* TAdDialog::page(const QString& name) const
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == name)
            return m_pages->widget(i);
    return nullptr;
}

QStringList TAdDialog::ids(const QString& list) const { return ListIds(combo(list)); }

std::function<QStringList()> TAdDialog::idSource(const QString& list, int skip)
{
    return [self = QPointer<TAdDialog>(this), list, skip] {
        if (!self)
            return QStringList();
        QStringList ids(skip);
        return ids + self->ids(list);
    };
}

} // namespace vx
