#include "adforms/common/AdDialog.h"

#include "adforms/common/ErrorBox.h"
#include "adforms/common/FieldHint.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/InputHelpers.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/Filters.h"
#include "sections/Records.h"
#include "sections/Rights.h"
#include "sections/SData2.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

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
constexpr int kStoredOnlyRole = 0x0107; // an item only a stored text put in
constexpr int kLabelRow = 16; // a row of a label of several rows

const QString kCrLf = QStringLiteral("\r\n");

bool isList(CtlKind k)
{
    return k == CtlKind::RefList || k == CtlKind::EnumList || k == CtlKind::FixedList || k == CtlKind::PickList;
}

bool isBox(CtlKind k) { return k == CtlKind::Check || k == CtlKind::Radio || k == CtlKind::PairCheck; }

// The memo's lines as the dialogs store them.
QStringList memoLines(const QPlainTextEdit* m)
{
    QStringList lines = m ? m->toPlainText().split(u'\n') : QStringList();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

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

void switchLayout(KbLayout l)
{
    if (l == KbLayout::Russian)
        SwitchToRussianLayout();
    else if (l == KbLayout::NotRussian)
        SwitchFromRussianLayout();
}

// The live preview under a field (one for the program).
void previewShow(QWidget* field, const QString& text)
{
    if (!FieldHintWindow || FieldHintWindow->Field() != field)
        FieldHintWindow = ShowFieldHint(field);
    SetFieldHintText(FieldHintWindow, text);
}
void previewClose() { CloseFieldHint(FieldHintWindow); }
QWidget* previewField() { return FieldHintWindow ? FieldHintWindow->Field() : nullptr; }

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

QString quoted(const QString& v) { return QLatin1Char('"') + QuoteSql(v) + QLatin1Char('"'); }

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

// The message boxes and the file chooser in use, passed through while a user
// action of a dialog runs, noting that a modal window came up.
class WatchedMessages : public MessageService {
public:
    WatchedMessages(MessageService& inner, bool& shown) : m_inner(inner), m_shown(shown) {}
    int messageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        m_shown = true;
        return m_inner.messageDlg(message, type, buttons);
    }
    int yesNo(const QString& mode, const QString& text) override
    {
        m_shown = true;
        return m_inner.yesNo(mode, text);
    }

private:
    MessageService& m_inner;
    bool& m_shown;
};

class WatchedChooser : public FileChooser {
public:
    WatchedChooser(FileChooser& inner, bool& shown) : m_inner(inner), m_shown(shown) {}
    QStringList choosePictures(QWidget* parent, const QString& startFolder, const Acceptor& accept) override
    {
        m_shown = true;
        return m_inner.choosePictures(parent, startFolder, accept);
    }

private:
    FileChooser& m_inner;
    bool& m_shown;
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

// ---- values -----------------------------------------------------------------------

QString TAdDialog::columnValue(const ColumnDesc& c) const
{
    const QString first = c.controls.value(0);
    QString v;
    if (saveColumn(c, v))
        return v;
    switch (c.codec) {
    case Codec::Text:
        if (auto* e = edit(first))
            v = e->text();
        break;
    case Codec::Memo:
        v = memoLines(memo(first)).join(kCrLf);
        break;
    case Codec::MemoLines:
        for (const QString& line : memoLines(memo(first)))
            v += line + kCrLf;
        break;
    case Codec::Id:
        if (auto* b = combo(first); b && b->currentIndex() >= 0)
            v = b->itemData(b->currentIndex(), IdRole).toString();
        break;
    case Codec::EnumId:
        v = QString::number(ComboSelectedId(combo(first)));
        break;
    case Codec::Position: {
        const int i = combo(first) ? combo(first)->currentIndex() : -1;
        v = i < c.minPosition ? c.none : QString::number(i);
        break;
    }
    case Codec::PositionPlusOne:
        v = QString::number((combo(first) ? combo(first)->currentIndex() : -1) + 1);
        break;
    case Codec::ShownText:
        if (auto* b = combo(first))
            v = b->currentText();
        break;
    case Codec::Choice:
        v = c.none;
        for (const QString& n : c.controls)
            if (auto* b = box(n); b && b->isChecked() && b->isEnabledTo(this)) {
                v = descOf(n)->value;
                break;
            }
        break;
    case Codec::RadioTag: {
        QList<QWidget*> boxes;
        for (const QString& n : c.controls)
            boxes << control(n);
        v = QString::number(GetRadioTag(boxes));
        break;
    }
    case Codec::BitSum: {
        qint64 sum = 0;
        for (const QString& n : c.controls)
            if (auto* b = box(n); b && b->isChecked())
                sum += descOf(n)->bit;
        v = QString::number(sum);
        break;
    }
    case Codec::Photos:
        if (m_photoBlock)
            v = m_photoBlock->GetPathString();
        break;
    case Codec::Video:
        v = GetEditTextByName(this, QStringLiteral("fVideo"));
        break;
    case Codec::Fixed:
        v = c.value;
        break;
    case Codec::ProgramId:
        v = GetProgramId();
        break;
    case Codec::Integer:
        v = QString::number(StoredInt(edit(first) ? edit(first)->text() : QString(), 0));
        break;
    case Codec::Joined: {
        QStringList parts;
        bool any = false;
        for (const QString& n : c.controls) {
            parts << textOf(n);
            any = any || !parts.last().isEmpty();
        }
        if (any)
            v = parts.join(c.separator);
        break;
    }
    case Codec::ValueList:
        if (auto* b = combo(first))
            v = NTCBListToReal(b->currentText(), c.valueList);
    case Codec::Composed:
        if (c.compose)
            v = c.compose(*this);
        break;
    }
    if (c.trim)
        v = v.trimmed();
    if (c.pipeToBlank)
        v.replace(QLatin1Char('|'), QLatin1Char(' '));
    if (v.isEmpty() && !c.empty.isEmpty())
        v = c.empty;
    return v;
}

void TAdDialog::clearGroup(const QString& group)
{
    auto it = m_groups.find(group);
    if (it == m_groups.end())
        return;
    QButtonGroup* g = it->second;
    const bool exclusive = g->exclusive();
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons())
        b->setChecked(false);
    g->setExclusive(exclusive);
}

void TAdDialog::setColumnValue(const ColumnDesc& c, const QString& value)
{
    const FillScope filling(m_fillDepth);
    const QString first = c.controls.value(0);
    auto uncheckAll = [&] {
        for (const QString& n : c.controls) {
            const ControlDesc* s = descOf(n);
            if (s && !s->group.isEmpty())
                clearGroup(s->group);
            else if (auto* b = box(n))
                b->setChecked(false);
        }
    };
    switch (c.codec) {
    case Codec::Text:
    case Codec::Integer:
        if (auto* e = edit(first))
            e->setText(value);
        break;
    case Codec::Memo:
    case Codec::MemoLines:
        if (auto* m = memo(first)) {
            QString t = value;
            t.replace(kCrLf, QStringLiteral("\n"));
            t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            m->setPlainText(t);
        }
        break;
    case Codec::Id:
        if (auto* b = combo(first)) {
            int i = IndexOfListId(b, value);
            if (i < 0 && c.firstWhenNone && b->count() > 0)
                i = IndexOfListId(b, QString::number(StoredInt(value, 0)));
            if (i < 0 && c.firstWhenNone && b->count() > 0)
                i = 0;
            const bool same = b->currentIndex() == i;
            b->setCurrentIndex(i);
            if (same) // the models follow the maker even when it did not change
                for (const ControlDesc& d : m_desc.controls)
                    if (d.dependsOn == first)
                        SetMarks(d.name);
        }
        break;
    case Codec::EnumId:
        if (auto* b = combo(first)) {
            const int id = StoredInt(value, c.firstWhenNone ? 0 : -1);
            int found = -1;
            for (int i = 0; i < b->count() && found < 0; ++i) {
                const QVariant d = b->itemData(i);
                if (d.typeId() == qMetaTypeId<TDataEnum>() && d.value<TDataEnum>().Id == id)
                    found = i;
            }
            if (found < 0 && c.firstWhenNone && b->count() > 0)
                found = 0;
            b->setCurrentIndex(found);
        }
        break;
    case Codec::Position:
    case Codec::PositionPlusOne:
        if (auto* b = combo(first)) {
            // A stored value that is no number reads as nothing chosen.
            int i = StoredInt(value, 0) - (c.codec == Codec::PositionPlusOne ? 1 : 0);
            if (i >= b->count())
                i = -1;
            b->setCurrentIndex(std::max(-1, i));
            if (i < 0 && b->isEditable())
                b->setEditText(QString());
        }
        break;
    case Codec::ShownText:
        if (auto* b = combo(first)) {
            const ControlDesc* s = descOf(first);
            if (s && s->yearItems)
                FillYears(first);
            int i = b->findText(value, Qt::MatchExactly);
            if (i < 0 && c.keepStoredText && !value.isEmpty()) {
                i = b->count();
                b->addItem(value);
                b->setItemData(i, true, kStoredOnlyRole);
            }
            if (i < 0 && c.firstWhenNone && b->count() > 0)
                i = 0;
            b->setCurrentIndex(i);
            if (i < 0 && b->isEditable())
                b->setEditText(QString());
        }
        break;
    case Codec::Choice: {
        uncheckAll();
        QString target = c.otherwise;
        for (const QString& n : c.controls)
            if (const ControlDesc* s = descOf(n); s && s->value == value)
                target = n;
        if (auto* b = box(target))
            b->setChecked(true);
        break;
    }
    case Codec::RadioTag: {
        uncheckAll();
        QList<QWidget*> boxes;
        for (const QString& n : c.controls)
            boxes << control(n);
        SetRadioByTag(boxes, value);
        break;
    }
    case Codec::BitSum: {
        bool ok = false;
        qint64 bits = value.trimmed().toLongLong(&ok);
        if (!ok)
            bits = 0;
        for (const QString& n : c.controls)
            if (auto* b = box(n)) {
                const qint64 bit = descOf(n)->bit;
                b->setChecked((bits & bit) == bit);
            }
        break;
    }
    case Codec::Video:
        SetEditTextByName(this, QStringLiteral("fVideo"), value);
        break;
    case Codec::Joined: {
        // One part per control, the last one keeping the rest.
        QStringList parts = value.split(c.separator);
        for (qsizetype i = 0; i < c.controls.size(); ++i) {
            const QString part = i + 1 < c.controls.size() ? parts.value(i) : parts.mid(i).join(c.separator);
            if (auto* e = edit(c.controls[i]))
                e->setText(part);
            else if (auto* m = memo(c.controls[i]))
                m->setPlainText(QString(part).replace(kCrLf, QStringLiteral("\n")));
        }
        break;
    }
    case Codec::ValueList:
        // The record layer stores values trimmed (" - " comes back as "-").
        if (auto* b = combo(first))
            b->setCurrentIndex(b->findText(NTCBRealToList(value, c.valueList), Qt::MatchExactly));
    case Codec::Composed:
        if (c.restore)
            c.restore(*this, value);
        break;
    case Codec::Photos:
    case Codec::Fixed:
    case Codec::ProgramId:
        break;
    }
}

void TAdDialog::FillYears(const QString& list)
{
    QComboBox* b = combo(list);
    if (!b)
        return;
    QSignalBlocker block(b);
    b->clear();
    if (const ControlDesc* s = descOf(list); s && !s->leadText.isEmpty())
        b->addItem(s->leadText);
    for (int year = clock().now().date().year(); year >= 1970; --year)
        b->addItem(QString::number(year));
    b->setCurrentIndex(-1);
}

bool TAdDialog::SetMarks(const QString& list)
{
    const ControlDesc* s = descOf(list);
    QComboBox* marks = combo(list);
    QComboBox* parent = s ? combo(s->dependsOn) : nullptr;
    if (!marks || !parent)
        return false;
    QSignalBlocker block(marks);
    marks->clear();
    // A pick list with a placeholder shows it until the user picks an item.
    const bool placeholder = s->kind == CtlKind::PickList && !s->placeholder.isEmpty();
    if (placeholder)
        marks->setEditText(s->placeholder);
    if (parent->currentIndex() < 0)
        return false;
    // A leading item ("Не имеет значения") stands before the rows.
    if (!s->leadText.isEmpty())
        AddListItem(marks, s->leadText, s->leadId);
    const QString id = parent->itemData(parent->currentIndex(), IdRole).toString();
    if (!DtModMain())
        return true;
    QuerySlot& slot = DtModMain()->SQ1;
    slot.open(s->dependentSql.arg(id));
    if (slot.clientSet().Active()) {
        const Rows& rows = slot.clientSet().rows();
        const int name = rows.columnIndex(QStringLiteral("NAME"));
        const int rid = rows.columnIndex(QStringLiteral("id"));
        // Each item carries its id and its reference object, as the loaded lists do.
        for (const auto& r : rows.data)
            AddListItem(marks, UnicodeToStr(Field(r.value(name)).asString()), Field(r.value(rid)).asString());
    }
    if (!s->noRowsText.isEmpty()) {
        const bool none = marks->count() == (s->leadText.isEmpty() ? 0 : 1);
        if (none) {
            marks->clear();
            marks->addItem(s->noRowsText);
        }
        marks->setEnabled(!none);
    }
    marks->setCurrentIndex(marks->count() > 0 && !placeholder ? 0 : -1);
    if (placeholder)
        marks->setEditText(s->placeholder);
    return true;
}

// ---- openers --------------------------------------------------------------------------

void TAdDialog::LoadFromRow()
{
    m_ready = false; // the dialog sets it once it is shown
    for (const ColumnDesc& c : m_desc.columns) {
        if (c.loadLast || c.column.isEmpty() || !c.load || c.codec == Codec::Photos || c.codec == Codec::Video || c.codec == Codec::Fixed
            || c.codec == Codec::ProgramId)
            continue;
        QString v;
        GetCurrentRowField(m_desc.section, c.column, v);
        if (!loadColumn(c, v))
            setColumnValue(c, v);
        if (QComboBox* list = combo(c.controls.value(0)); c.firstWhenNone && list && list->currentIndex() < 0)
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
    // Then the columns whose values need the lists the others filled.
    for (const ColumnDesc& c : m_desc.columns)
        if (c.loadLast && !c.column.isEmpty() && c.load) {
            QString v;
            GetCurrentRowField(m_desc.section, c.column, v);
            if (!loadColumn(c, v))
                setColumnValue(c, v);
        }
}

void TAdDialog::FillContactsFromSettings(bool withTown)
{
    if (m_desc.contactPrefill) {
        const FillScope filling(m_fillDepth);
        m_desc.contactPrefill(*this);
    } else {
        FillContactPage(m_desc.contactsSection);
    }
    if (auto* town = combo(QStringLiteral("CBTown")); town && withTown)
        town->setCurrentIndex(
            town->findText(InfoGet(QStringLiteral("Common"), QStringLiteral("last_town"), QStringLiteral("Владивосток"))));
}

void TAdDialog::FillContactPage(const QString& section, const ContactFill& how)
{
    const FillScope filling(m_fillDepth);
    auto* privatePerson = box(QStringLiteral("chk_private"));
    if (IniFile(SettingsFilePath()).sectionExists(section)) {
        if (how.privateFirst && privatePerson)
            privatePerson->setChecked(true);
        for (const ColumnDesc& c : m_desc.columns)
            for (const SettingDesc& s : c.settings) {
                if (s.section.compare(m_desc.contactsSection, Qt::CaseInsensitive) != 0)
                    continue;
                const QString v = InfoGet(section, s.key, QString());
                if (c.codec == Codec::Choice) {
                    // Only a known value changes the boxes.
                    for (const QString& n : c.controls)
                        if (descOf(n) && descOf(n)->value == v)
                            if (auto* b = box(n))
                                b->setChecked(true);
                } else {
                    setColumnValue(c, v);
                }
            }
        return;
    }
    const QString common = QStringLiteral("COMMON");
    auto set = [this](const char* name, const QString& text) {
        if (auto* e = edit(QString::fromLatin1(name)))
            e->setText(text);
        else if (auto* m = memo(QString::fromLatin1(name)))
            m->setPlainText(QString(text).replace(kCrLf, QStringLiteral("\n")));
    };
    set("edtnew_maincontact", InfoGet(common, QStringLiteral("CL_NAME"), QString()));
    set("edtnew_contact_phone", InfoGet(common, QStringLiteral("CL_MAINNAME"), QString()));
    set("edtnew_contact_email", InfoGet(common, QStringLiteral("CL_EMAIL"), QString()));
    set("memnew_contact", InfoGet(common, QStringLiteral("CL_REM"), QString()));
    if (!how.keepWebOnCommon)
        for (const char* n : {"edtnew_contact_web", "edtnew_contact_icq", "edtnew_contact_skype"})
            set(n, QString());
    if (privatePerson)
        privatePerson->setChecked(true);
}

// ---- reset ----------------------------------------------------------------------------

void TAdDialog::resetColumn(const ColumnDesc& c)
{
    const QString first = c.controls.value(0);
    QComboBox* list = combo(first);
    auto select = [list, &c](int i) {
        if (list)
            list->setCurrentIndex(i >= 0 && i < list->count() ? i : (c.firstWhenNone && list->count() > 0 ? 0 : -1));
    };
    switch (c.reset.kind) {
    case ResetKind::Keep:
        return;
    case ResetKind::Clear: {
        const ControlDesc* s = descOf(first);
        if (list && s && s->kind == CtlKind::PickList) {
            if (s->yearItems)
                FillYears(first);
            else
                list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            list->setCurrentIndex(-1);
            list->setEditText(s->placeholder);
        } else if (c.codec == Codec::Choice || c.codec == Codec::RadioTag || c.codec == Codec::BitSum) {
            for (const QString& n : c.controls) {
                const ControlDesc* cs = descOf(n);
                if (cs && !cs->group.isEmpty())
                    clearGroup(cs->group);
                else if (auto* b = box(n))
                    b->setChecked(false);
            }
        } else if (c.codec == Codec::Video) {
            SetEditTextByName(this, QStringLiteral("fVideo"), QString());
        } else if (list) {
            list->setCurrentIndex(-1);
        } else {
            setColumnValue(c, QString());
        }
        return;
    }
    case ResetKind::Text:
        setColumnValue(c, c.reset.value);
        return;
    case ResetKind::Index:
        select(c.reset.fallback);
        return;
    case ResetKind::CurrentYear:
        FillYears(first);
        select(0);
        return;
    case ResetKind::Id: {
        const int i = IndexOfListId(list, c.reset.value);
        select(i >= 0 ? i : c.reset.fallback);
        return;
    }
    case ResetKind::Setting:
        for (const SettingDesc& s : c.settings) {
            if (!s.readOnReset)
                continue;
            const QString v = InfoGet(s.section, s.key, s.def);
            if (s.what == Remember::Flag) {
                if (QAbstractButton* b = box(first))
                    b->setChecked(StoredInt(v, 0) != 0);
            } else if (s.what == Remember::Index) {
                if (c.reset.keepWithoutKey && !InfoExists(s.section, s.key)) {
                    if (list && list->currentIndex() < 0 && list->count() > 0)
                        list->setCurrentIndex(0);
                    return;
                }
                const int i = StoredInt(v, StoredInt(s.def, 0));
                const bool bad = !list || i < 0 || i >= list->count();
                select(bad && c.reset.fallbackOnBadIndex ? c.reset.fallback : i);
            } else if (s.what == Remember::Text) {
                const int i = list ? list->findText(v, Qt::MatchExactly) : -1;
                select(i >= 0 ? i : 0);
            } else if (c.codec == Codec::BitSum && StoredInt(v, 0) <= 0) {
                // Only a remembered sum above 0 checks boxes.
                setColumnValue(c, QStringLiteral("0"));
            } else {
                setColumnValue(c, v);
            }
            return;
        }
        return;
    }
}

void TAdDialog::ClearNoticeForm()
{
    m_ready = false;
    // The items an edited ad's stored texts put in go again.
    for (const ColumnDesc& c : m_desc.columns)
        if (QComboBox* list = combo(c.controls.value(0)); c.keepStoredText && list) {
            QSignalBlocker block(list);
            for (int i = list->count() - 1; i >= 0; --i)
                if (list->itemData(i, kStoredOnlyRole).toBool())
                    list->removeItem(i);
        }
    if (m_photoBlock && !m_desc.resetKeepsPhotos)
        m_photoBlock->ClearAllBoxes();
    for (const ColumnDesc& c : m_desc.columns)
        resetColumn(c);
    // The model lists follow the makers the reset picked.
    for (const ControlDesc& d : m_desc.controls)
        if (!d.dependsOn.isEmpty())
            SetMarks(d.name);
    // A dependent list's own default (a remembered position) applies to the
    // items of the parent the reset picked.
    for (const ColumnDesc& c : m_desc.columns)
        if (const ControlDesc* s = descOf(c.controls.value(0));
            s && !s->dependsOn.isEmpty() && c.reset.kind != ResetKind::Keep)
            resetColumn(c);
    afterReset();
    m_ready = true;
}

// ---- showing and closing ------------------------------------------------------------------

void TAdDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || m_open)
        return;
    FormShow();
    FormActivate();
}

void TAdDialog::takeMode()
{
    // The word is compared without regard to case ("Edit" edits too).
    const bool edit = m_modeWord->compare(QLatin1String("edit"), Qt::CaseInsensitive) == 0;
    m_desc = edit ? m_editDesc : m_addDesc;
    setWindowTitle(m_desc.title);
    m_save->setText(m_desc.saveCaption);
    m_cancel->setText(m_desc.cancelCaption);
    m_reset->setVisible(!edit);
}

void TAdDialog::FormShow()
{
    if (m_modeWord)
        takeMode();
    m_open = true;
    qApp->installEventFilter(this);
    m_ready = false;
    m_pages->tabBar()->setContentsMargins(0, 0, 0, 0);
    if (m_photoBlock)
        m_photoBlock->Create(1);
    m_save->setEnabled(true);
    m_cancel->setEnabled(true);
    if (m_desc.mode == AdMode::New) {
        ClearNoticeForm();
        if (m_modeWord) {
            // The town is the reset's: the town column's own remembered
            // town, else its first item.
            FillContactsFromSettings(false);
            if (QComboBox* town = combo(QStringLiteral("CBTown")); town && town->currentIndex() < 0 && town->count() > 0)
                town->setCurrentIndex(0);
        }
        m_ready = false;
    } else {
        if (m_modeWord) {
            // The add description's reset clears every field first.
            std::swap(m_desc, m_addDesc);
            ClearNoticeForm();
            std::swap(m_desc, m_addDesc);
            LoadFromRow();
        }
        for (const ColumnDesc& c : m_desc.columns) {
            if (c.codec == Codec::Photos && m_photoBlock) {
                m_photoBlock->FillAllBoxes();
            } else if (c.codec == Codec::Video) {
                QString v;
                GetCurrentRowField(m_desc.section, c.column, v);
                setColumnValue(c, v);
            }
        }
    }
    beforeChecks();
    buildChecks();
    formShown();
    if (m_desc.mode == AdMode::New)
        m_ready = true;
}

void TAdDialog::buildChecks()
{
    m_errorBox = std::make_unique<TErrorBox>();
    m_errorBox->fName = QStringLiteral("ErrorBox !!!");
    QWidget* first = m_pages->widget(0);
    for (const CheckDesc& k : m_desc.checks) {
        QList<FieldRule> rules;
        for (const RuleDesc& r : k.rules)
            rules << FieldRule {r.word, r.message, r.group};
        QWidget* sign = k.signLabel.isEmpty() ? nullptr : control(k.signLabel);
        if (k.byName) {
            m_errorBox->AddNamedField(first, k.control, rules, k.group, sign);
        } else if (QWidget* w = control(k.control)) {
            m_errorBox->AddField(w, rules, k.group, sign, k.sign);
        }
    }
}

void TAdDialog::FormActivate()
{
    m_pages->setCurrentIndex(0);
    if (QWidget* w = control(m_desc.focusOnActivate))
        w->setFocus();
    if (m_desc.mode == AdMode::Edit)
        m_ready = true;
}

void TAdDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (FieldHintWindow && isVisible() && isAncestorOf(FieldHintWindow->Field()))
        FieldHintWindow->SetHintRect();
}

void TAdDialog::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TAdDialog::FormClose()
{
    if (!m_open)
        return;
    m_open = false;
    qApp->removeEventFilter(this);
    m_pages->setCurrentIndex(0);
    previewClose();
    m_errorBox.reset();
    if (m_photoBlock)
        m_photoBlock->KillMF();
    m_ready = false;
}

// ---- keys and preview ----------------------------------------------------------------------

QString TAdDialog::previewText(QWidget* field) const
{
    const ControlDesc* s = descOf(field->objectName());
    auto* e = qobject_cast<QLineEdit*>(field);
    if (!s || !e)
        return QString();
    if (!s->previewCurrency.isEmpty()) {
        QComboBox* currency = combo(s->previewCurrency);
        return PricePreviewText(e->text(), currency ? currency->currentText() : QString());
    }
    return e->text();
}

void TAdDialog::previewEnter(QWidget* field) { previewShow(field, previewText(field)); }

void TAdDialog::previewChange(QWidget* field)
{
    const ControlDesc* s = descOf(field->objectName());
    if (!m_ready || !s || !s->preview)
        return;
    previewShow(field, previewText(field));
}

QString TAdDialog::PreviewShown()
{
    return FieldHintWindow ? FieldHintWindow->HintCaption() : QString();
}

// While the dialog is shown it sees the events of all its widgets (the photo
// rows and the video link are made at run time) through one filter on the
// application, and only there: a second filter on a widget would see each of
// its events twice.
bool TAdDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // A window of its own coming up during a user action (the photo viewer,
    // a box) is a modal child of the dialog.
    if (event->type() == QEvent::Show && m_actionDepth > 0 && w && w != this && w->isWindow()
        && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window))
        m_childShown = true;
    const bool mine = w && (w == this || isAncestorOf(w));
    if (!mine)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (m_open && handleKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusIn: {
        // In scrolled pages the field taking the focus comes into view.
        if (m_scroll && m_pages->isAncestorOf(w))
            m_scroll->ensureWidgetVisible(w);
        const ControlDesc* s = descOf(w->objectName());
        if (!s)
            break;
        if (s->kind == CtlKind::Edit && s->layout != KbLayout::Keep)
            switchLayout(s->layout);
        if (s->preview)
            previewEnter(w);
        // A list that opens on entry drops down on every entry (the mouse,
        // Tab, a failed check giving it the focus), not when its own
        // drop-down closes or the dialog comes back active.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (s->opensOnEntry && isList(s->kind) && m_ready && reason != Qt::PopupFocusReason
            && reason != Qt::ActiveWindowFocusReason)
            if (auto* b = qobject_cast<QComboBox*>(w))
                b->showPopup();
        break;
    }
    case QEvent::FocusOut: {
        // A list's own drop-down does not leave the list.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            break;
        const ControlDesc* s = descOf(w->objectName());
        QWidget* shown = previewField();
        const ControlDesc* owner = shown ? descOf(shown->objectName()) : nullptr;
        if (s && shown && (shown == w || (owner && owner->previewCurrency == s->name)))
            previewClose();
        break;
    }
    case QEvent::MouseButtonPress:
        if (qobject_cast<QLabel*>(w)) {
            // The caption of a lone check box toggles it.
            for (const ControlDesc& c : m_desc.controls)
                if (c.kind == CtlKind::Check && !c.caption.isEmpty()
                    && (c.captionName.isEmpty() ? QStringLiteral("lbl") + c.name : c.captionName) == w->objectName())
                    if (auto* b = box(c.name); b && b->isVisible())
                        b->toggle();
        } else if (w == this || m_pages->indexOf(w) >= 0) {
            previewClose();
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool TAdDialog::handleKey(QObject* watched, QKeyEvent* key)
{
    const int k = key->key();
    QWidget* w = qobject_cast<QWidget*>(watched);
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        if (key->modifiers() & Qt::ControlModifier) {
            if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
                m->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            if (auto* m = qobject_cast<QPlainTextEdit*>(w ? w->parentWidget() : nullptr)) {
                m->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
        // A dialog that saves on Enter in some fields only.
        if (!m_desc.enterSavesIn.isEmpty() && !(w && m_desc.enterSavesIn.contains(w->objectName())))
            return true;
        if (m_desc.enterSaves && m_save->isEnabled())
            m_save->click();
        return true;
    }
    // A dialog whose fields all refuse "|".
    if (m_desc.pipeRefused && key->text() == QLatin1String("|"))
        return true;
    if (k == Qt::Key_Escape) {
        // A dialog whose Esc acts in some fields only.
        if (!m_desc.escIn.isEmpty() && !(w && m_desc.escIn.contains(w->objectName())))
            return true;
        // Esc first hides a shown preview, unless the dialog cancels at once.
        // Taken here, the key never reaches QDialog, which would close.
        if (FieldHintWindow && !m_desc.escCancelsAtOnce)
            previewClose();
        else if (m_desc.escCancels)
            m_cancel->click();
        return true;
    }
    // A list takes no typed characters: the key switches the keyboard layout
    // and jumps to the next item starting with it.
    QComboBox* list = qobject_cast<QComboBox*>(w);
    if (!list && w && qobject_cast<QLineEdit*>(w))
        list = qobject_cast<QComboBox*>(w->parentWidget());
    const ControlDesc* s = list ? descOf(list->objectName()) : nullptr;
    if (s && isList(s->kind)) {
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (s->layout != KbLayout::Keep) {
            switchLayout(s->layout);
            FireChar(text.at(0), list);
        }
        const bool refused = s->filter == KeyFilter::NoPipe && text == QLatin1String("|");
        return !(s->ownKeys || s->typedText) || refused;
    }
    return false;
}

void TAdDialog::FireChar(QChar key, QComboBox* list) { vx::FireChar(key, list); }

// ---- saving ---------------------------------------------------------------------------------

// A user action of the dialog. A modal window it brings up (a message box,
// the file chooser, the photo viewer) leaves the dialog active again when it
// closes, and every activation shows the first page with the focus in its
// first field (FormActivate).
void TAdDialog::runAction(const std::function<void()>& action)
{
    if (m_actionDepth > 0) {
        action();
        return;
    }
    MessageService& boxes = messages();
    FileChooser& chooser = fileChooser();
    m_childShown = false;
    WatchedMessages watchedBoxes(boxes, m_childShown);
    WatchedChooser watchedChooser(chooser, m_childShown);
    struct Scope {
        Scope(int& depth, MessageService* b, FileChooser* c, MessageService& oldB, FileChooser& oldC)
            : depth(depth), oldBoxes(oldB), oldChooser(oldC)
        {
            ++depth;
            setMessageService(b);
            setFileChooser(c);
        }
        ~Scope()
        {
            setFileChooser(&oldChooser);
            setMessageService(&oldBoxes);
            --depth;
        }
        int& depth;
        MessageService& oldBoxes;
        FileChooser& oldChooser;
    };
    {
        const Scope scope(m_actionDepth, &watchedBoxes, &watchedChooser, boxes, chooser);
        action();
    }
    if (m_childShown && m_open && isVisible())
        FormActivate();
    m_childShown = false;
}

bool TAdDialog::SaveClick()
{
    bool stored = false;
    runAction([this, &stored] { stored = saveNow(); });
    return stored;
}

bool TAdDialog::saveNow()
{
    // A typed text naming an item (case aside) is that item, as leaving the
    // list would have made it; Enter saves before the list is left.
    for (const ControlDesc& c : m_desc.controls)
        if (QComboBox* b = c.typedText ? combo(c.name) : nullptr)
            if (const int i = b->findText(b->currentText(), Qt::MatchFixedString); i >= 0)
                b->setCurrentIndex(i);
    if (const std::optional<bool> own = ownSave())
        return *own;
    if (m_desc.mode == AdMode::New) {
        if (m_errorBox && !m_errorBox->Check())
            return false;
        return StoreNewNotice();
    }
    if (!CheckRight(QStringLiteral("adv_edit"), true))
        return false;
    if (m_errorBox && !m_errorBox->Check())
        return false;
    return StoreEditedNotice();
}

bool TAdDialog::buildLists(QString& names, QString& values, bool& photosChanged)
{
    photosChanged = false;
    names.clear();
    values.clear();
    m_newCopies.clear();
    for (const ColumnDesc& c : m_desc.columns) {
        QString v;
        if (c.codec == Codec::Photos) {
            if (!m_photoBlock)
                continue;
            QStringList storedNames;
            if (m_desc.mode == AdMode::New) {
                v = m_photoBlock->CopyWithDelete(QString());
            } else {
                if (!m_photoBlock->changed())
                    continue;
                photosChanged = true;
                QString stored;
                GetCurrentRowField(m_desc.section, c.column, stored);
                v = m_photoBlock->CopyWithDelete(StrToPathStr(stored, m_desc.section));
                storedNames = stored.split(QLatin1Char(';'));
            }
            // The copies made now; they go again when the ad is not stored.
            for (const QString& name : v.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!storedNames.contains(name, Qt::CaseInsensitive))
                    m_newCopies << PhotoFolderPath(m_desc.section) + name;
        } else {
            v = columnValue(c);
        }
        // A list not in use (disabled, or with nothing chosen) stores nothing
        // and remembers nothing.
        if (c.when == When::Selected) {
            const QComboBox* list = combo(c.controls.value(0));
            if (!list || !list->isEnabled() || list->currentIndex() < 0)
                continue;
        }
        for (const SettingDesc& s : c.settings) {
            if (!s.writeOnSave)
                continue;
            QString kept = s.control.isEmpty() ? v : textOf(s.control);
            if (s.what == Remember::Flag)
                kept = box(c.controls.value(0)) && box(c.controls.value(0))->isChecked() ? QStringLiteral("-1")
                                                                                        : QStringLiteral("0");
            else if (s.what == Remember::Index)
                kept = QString::number(combo(c.controls.value(0)) ? combo(c.controls.value(0))->currentIndex() : -1);
            else if (s.what == Remember::Text)
                kept = combo(c.controls.value(0)) ? combo(c.controls.value(0))->currentText() : QString();
            InfoSave(s.section, s.key, kept);
        }
        if (c.column.isEmpty() || (c.when == When::NotEmpty && v.isEmpty()))
            continue;
        if (!names.isEmpty()) {
            names += QLatin1Char('|');
            values += QLatin1Char('|');
        }
        names += c.column;
        values += c.bare ? v : quoted(v);
    }
    return true;
}

// A save that stored nothing leaves no photo copies behind: the rows still
// name the user's own pictures, and the next save copies them again.
void TAdDialog::dropNewCopies()
{
    for (const QString& path : std::as_const(m_newCopies))
        QFile::remove(path);
    m_newCopies.clear();
}

// The column and value lists of what the dialog holds; a failure (a photo
// that cannot be copied into place, say) is shown and leaves no copies.
bool TAdDialog::collectLists(QString& names, QString& values, bool& photosChanged)
{
    try {
        buildLists(names, values, photosChanged);
    } catch (const std::exception& e) {
        dropNewCopies();
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
        return false;
    }
    return true;
}

AdRows TAdDialog::storedRows() const
{
    return {};
}

bool TAdDialog::StoreNewNotice()
{
    // Nothing is copied or remembered for a user who may not add ads.
    if (!CheckRight(QStringLiteral("adv_add"), true))
        return false;
    QString names, values;
    bool photosChanged = false;
    if (!collectLists(names, values, photosChanged))
        return false;
    m_lastNames = names;
    m_lastValues = values;
    QString hash;
    if (!CreateNotice(m_desc.section, names, values, hash, storedRows())) {
        dropNewCopies();
        return false; // the dialog keeps what was typed
    }
    ClearNoticeForm();
    stored();
    return true;
}

bool TAdDialog::StoreEditedNotice()
{
    if (!editChecks()) {
        reject();
        return false;
    }
    // A list the ad cannot do without (the models of the maker) is empty:
    // nothing is stored and the dialog closes.
    if (const QComboBox* list = combo(m_desc.emptyListGuard.list); list && list->count() == 0) {
        SkinMessageDlg(m_desc.emptyListGuard.message, ftError, {bOK});
        reject();
        return false;
    }
    QString names, values;
    bool photosChanged = false;
    if (!collectLists(names, values, photosChanged))
        return false;
    QString storedValue = QStringLiteral("|"), storedParam = QStringLiteral("|");
    GetCurrentRowField(m_desc.section, QStringLiteral("local_value"), storedValue);
    GetCurrentRowField(m_desc.section, QStringLiteral("local_param"), storedParam);
    const PendingMark mark = EditPendingMark(storedValue, storedParam, photosChanged);
    if (mark.localValue) {
        names += QStringLiteral("|local_value");
        values += QLatin1Char('|') + quoted(*mark.localValue);
    }
    if (mark.localParam) {
        names += QStringLiteral("|local_param");
        values += QLatin1Char('|') + quoted(*mark.localParam);
    }
    m_lastNames = names;
    m_lastValues = values;
    if (!SaveNotice(m_desc.section, names, values, storedRows())) {
        dropNewCopies();
        return false; // the dialog stays open with the changes
    }
    stored();
    accept();
    return true;
}

} // namespace vx
