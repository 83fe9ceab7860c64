/*
 * Lets the user filter every filterable column of the section in CurrentSection from one modal
 * window. ShowForm sizes the window, builds the fields from the section's column descriptors and
 * stored values, and runs it. The window object may be shown again and again, but its fields live
 * for one showing: both closing buttons end in done(), which deletes them. Entered values reach
 * FilterValues only in Src_btnClick, which has to read the controls before it calls done().
 */
#include "mainwindow/FormExSearch.h"

#include "mainwindow/Windows.h"
#include "platform/ButtonFit.h"
#include "platform/ButtonKeys.h"
#include "sections/ColumnDescriptors.h"
#include "sections/SectionModel.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace vx {

LazyWindow<TFrmExSearch> FrmExSearch;

namespace {

constexpr int ClientWidth = 279;
constexpr int RowStep = 25;
constexpr int FieldHeight = 20;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 20;
constexpr int BottomHeight = 45; // divider and buttons below the panel
// A new edit's and a new combo box's width before they are stretched.
constexpr int EditStartWidth = 121;
constexpr int ComboStartWidth = 145;

QFont fieldFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

// CurrentSection serves as an index into the per-section tables, so each method that reads them
// asks here first.
bool validSection(int k) { return k >= 0 && k < SectionCount; }

} // namespace

TFrmExSearch::TFrmExSearch(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmExSearch"));
    setWindowTitle(QStringLiteral("Расширенный поиск"));
    spSkinPanel1 = new QWidget(this);
    spSkinPanel1->setObjectName(QStringLiteral("spSkinPanel1"));
    spSkinPanel1->installEventFilter(this);
    Divider = new QFrame(this);
    Divider->setObjectName(QStringLiteral("Divider"));
    Divider->setFrameShape(QFrame::HLine);
    Divider->setFrameShadow(QFrame::Sunken);
    const auto button = [this](const char* name, const QString& caption, void (TFrmExSearch::*handler)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        TakesOwnEnter(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    spSkinButton1 = button("spSkinButton1", QStringLiteral("Очистить"), &TFrmExSearch::spSkinButton1Click);
    Src_btn = button("Src_btn", QStringLiteral("Найти"), &TFrmExSearch::Src_btnClick);
    spSkinButton2 = button("spSkinButton2", QStringLiteral("Закрыть"), &TFrmExSearch::spSkinButton2Click);
    // A height for nine captions, 9 * 25 + 110 = 335 pixels. It stays when StFormSize below finds
    // no valid section or no captions.
    setFixedSize(ClientWidth, 9 * RowStep + 110);
    placeButtons();
    // Built when first needed: sized for the section shown, as it would be
    // had it followed every change of section.
    StFormSize();
}

TFrmExSearch::~TFrmExSearch()
{
    // The global holder is emptied only if it holds this very window; the end of another instance
    // leaves it alone.
    if (FrmExSearch.created() == this)
        FrmExSearch = nullptr;
}

void TFrmExSearch::placeButtons()
{
    const int h = height();
    spSkinPanel1->setGeometry(0, 0, ClientWidth, h - BottomHeight);
    Divider->setGeometry(0, h - BottomHeight, ClientWidth, 2);
    // A caption that the font at hand makes wider than the button widens it.
    int total = 0;
    for (QPushButton* b : {spSkinButton1, Src_btn, spSkinButton2}) {
        b->setFixedSize(FittedButtonWidth(b, ButtonWidth), ButtonHeight);
        total += b->width();
    }
    // Three buttons of 75 pixels make 225, so the gap is (279 - 225) / 4 = 13, held to 12, and the
    // row starts at (279 - 225 - 24) / 2 = 15. Wider captions shrink the gap, down to 0.
    const int gap = std::clamp((ClientWidth - total) / 4, 0, 12);
    int x = (ClientWidth - total - 2 * gap) / 2;
    for (QPushButton* b : {spSkinButton1, Src_btn, spSkinButton2}) {
        b->move(x, h - BottomHeight + (BottomHeight - ButtonHeight) / 2);
        x += b->width() + gap;
    }
}

void TFrmExSearch::StFormSize()
{
    const int k = CurrentSection;
    if (!validSection(k) || ColumnCaptions[k].isEmpty())
        return;
    // Counts all captions, also those of columns that get no field. Four captions give 4 * 25 +
    // 110 = 210 pixels.
    setFixedSize(ClientWidth, int(ColumnCaptions[k].size()) * RowStep + 110);
    placeButtons();
}

void TFrmExSearch::ShowForm()
{
    StFormSize();
    buildFields();
    RunModal(this);
}

void TFrmExSearch::buildFields()
{
    // Fields of an earlier build go first, so that no column ends up with two.
    freeFields();
    const int k = CurrentSection;
    if (!validSection(k))
        return;
    const QVector<RConvert>& cols = ColumnConverts[k];
    const QStringList& captions = ColumnCaptions[k];
    const QStringList& values = FilterValues[k];
    const int panelWidth = spSkinPanel1->width();
    int r = 0;
    for (int i = 0; i < captions.size() && i < cols.size(); ++i) {
        const RConvert& d = cols[i];
        // A column without a filter takes no row: r counts the fields placed and i the columns.
        // Field::column keeps i, by which Src_btnClick finds the value's place again.
        if (d.TypeOfField == FilterKind::None)
            continue;
        Field f;
        f.column = i;
        f.label = new QLabel(captions[i].trimmed(), spSkinPanel1);
        f.label->setObjectName(QStringLiteral("lbl") + d.DestField);
        f.label->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        f.label->setFont(fieldFont());
        f.label->resize(f.label->sizeHint().width(), FieldHeight);
        f.label->move(20, r * RowStep + 10);
        QWidget* control = nullptr;
        int startWidth = EditStartWidth;
        if (d.TypeOfField == FilterKind::Edit) {
            f.edit = new QLineEdit(spSkinPanel1);
            f.edit->setObjectName(QStringLiteral("edt") + d.DestField);
            f.edit->setProperty("skinElement", QStringLiteral("vx_edit"));
            f.edit->setText(values.value(i));
            control = f.edit;
        } else {
            f.combo = new QComboBox(spSkinPanel1);
            f.combo->setObjectName(QStringLiteral("cmb") + d.DestField);
            f.combo->setProperty("skinElement", QStringLiteral("vx_combobox2"));
            f.combo->setCursor(Qt::PointingHandCursor);
            // With LikeArray as source the combo box stays empty and offered stays false;
            // Src_btnClick then leaves the column's stored value as it was.
            f.offered = d.SrcTable.compare(QLatin1String("LikeArray"), Qt::CaseInsensitive) != 0;
            if (f.offered) {
                f.items = ColumnFilterItems(k, i);
                f.combo->addItems(f.items.shown);
                f.combo->setCurrentIndex(ItemOfFilterValue(f.items, values.value(i)));
            }
            control = f.combo;
            startWidth = ComboStartWidth;
        }
        control->setFont(fieldFont());
        // A caption wider in the font at hand than in the one the window was
        // laid out for pushes its field to the right rather than under it.
        const int left = std::max(panelWidth - startWidth - 35, f.label->geometry().right() + 5);
        // With a short caption an edit starts at 279 - 121 - 35 = 123 and is 279 - 123 - 20 = 136
        // pixels wide; a combo box starts at 99 and is 160 wide. Both end 20 pixels before the
        // panel's edge.
        control->setGeometry(left, f.label->y() - 3, panelWidth - left - f.label->x(), FieldHeight);
        f.label->show();
        control->show();
        m_fields.push_back(f);
        ++r;
    }
}

void TFrmExSearch::freeFields()
{
    // Focus in a combo box, or in a child of one, moves to a button that outlives the fields
    // before the combo box is deleted.
    QWidget* focus = QApplication::focusWidget();
    for (const Field& f : m_fields)
        if (f.combo && (focus == f.combo || f.combo->isAncestorOf(focus)))
            spSkinButton2->setFocus();
    for (const Field& f : m_fields) {
        delete f.label;
        delete f.edit;
        delete f.combo;
    }
    m_fields.clear();
}

void TFrmExSearch::Src_btnClick()
{
    const int k = CurrentSection;
    if (validSection(k)) {
        QStringList& values = FilterValues[k];
        for (const Field& f : m_fields) {
            // The stored list can be shorter than the column list; a field past its end is not
            // stored.
            if (f.column >= values.size())
                continue;
            // An emptied edit clears its column's filter: the grid then shows
            // what the window showed.
            if (f.edit)
                values[f.column] = f.edit->text();
            else if (f.combo && f.offered)
                values[f.column] = FilterValueOfItem(f.items, f.combo->currentIndex());
        }
        // Comes after the loop, so the filters are applied once for all fields together.
        ApplyFilters();
    }
    // Has to be last, as done() deletes the controls read above.
    done(QDialog::Accepted);
}

void TFrmExSearch::spSkinButton1Click()
{
    // FilterValues is not touched: closing the window after this keeps the old filters, and
    // Src_btnClick makes the emptied fields count.
    for (const Field& f : m_fields) {
        if (f.edit)
            f.edit->clear();
        if (f.combo && f.combo->count() > 0)
            f.combo->setCurrentIndex(0);
    }
}

void TFrmExSearch::spSkinButton2Click() { done(QDialog::Rejected); }

void TFrmExSearch::done(int result)
{
    freeFields();
    QDialog::done(result);
}

bool TFrmExSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The keys a field leaves alone pass on to the panel: Enter and Escape
    // end there.
    if (watched == spSkinPanel1 && (enter || key == Qt::Key_Escape)) {
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmExSearch::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Escape are kept from QDialog, whose own handling would click the default
        // button or call reject().
        Src_btnClick();
        return;
    case Qt::Key_Escape:
        spSkinButton2Click();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace vx
