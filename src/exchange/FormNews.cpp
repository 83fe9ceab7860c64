/*
 * Shows the stored site messages as collapsible panels in a fixed-size modal dialog. The list
 * lives for one showing: the show event goes through FormShow to FillMessages, which reads the
 * rows and builds a new TMesseger in the scroll box, and the hide event or the destructor goes to
 * FormClose, which deletes it. Meanwhile the list calls back into MarkRead, which writes to the
 * database and then changes the panel. A failed read or write is shown to the user.
 */
#include "exchange/FormNews.h"

#include "exchange/GatePaths.h"
#include "exchange/Messeger.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Windows.h"
#include "platform/ButtonKeys.h"
#include "platform/Skin.h"
#include "sections/DM.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace vx {

LazyWindow<TFrmNews> FrmNews;

namespace {

// A small triangle: pointing right for a closed message, down for an open one.
QPixmap markPixmap(bool open)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Both triangles stay inside the 16x16 square; the open one has its tip at (8,11), the closed
    // one at (11,8).
    QPainterPath path;
    if (open) {
        path.moveTo(3, 5);
        path.lineTo(13, 5);
        path.lineTo(8, 11);
    } else {
        path.moveTo(5, 3);
        path.lineTo(11, 8);
        path.lineTo(5, 13);
    }
    path.closeSubpath();
    p.fillPath(path, QColor(0x40, 0x40, 0x40));
    return pm;
}

} // namespace

// CustomizeWindowHint drops the default title bar buttons, and only the title is asked for again.
TFrmNews::TFrmNews(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmNews"));
    // The first letter is a Latin C, as the site has always written it.
    setWindowTitle(QStringLiteral("Cообщения с сервера"));
    ImageList1 = {markPixmap(false), markPixmap(true)};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bsSkinPanel1 = new QFrame(this);
    bsSkinPanel1->setObjectName(QStringLiteral("bsSkinPanel1"));
    bsSkinPanel1->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QVBoxLayout(bsSkinPanel1);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    spSkinScrollBox1 = new QScrollArea(bsSkinPanel1);
    spSkinScrollBox1->setObjectName(QStringLiteral("spSkinScrollBox1"));
    spSkinScrollBox1->setFrameShape(QFrame::NoFrame);
    spSkinScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    spSkinScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    panelLayout->addWidget(spSkinScrollBox1);
    layout->addWidget(bsSkinPanel1, 1);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("bsSkinPanel2"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(8, 6, 8, 6);
    stripLayout->addStretch();
    bsSkinButton1 = new QPushButton(QStringLiteral("Закрыть"), strip);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton1->setProperty(SkinElementProperty, QStringLiteral("vx_simple_button"));
    bsSkinButton1->setMinimumWidth(90);
    // Only the button closes the window: Enter elsewhere (in the list) does
    // not press it.
    TakesOwnEnter(bsSkinButton1);
    stripLayout->addWidget(bsSkinButton1);
    layout->addWidget(strip);

    setFixedSize(513, 327);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmNews::bsSkinButton1Click);
}

// Hiding normally frees the list; this call covers a window destroyed while still shown, since the
// base destructor no longer reaches this class's hideEvent. It runs before Qt deletes the child
// widgets, so the scroll box still exists when the list goes.
TFrmNews::~TFrmNews() { FormClose(); }

int TFrmNews::PreloadForm(bool LoadNews)
{
    Q_UNUSED(LoadNews);
    RunModal(this);
    return 0;
}

void TFrmNews::SetPathes() { vx::UpdateGatePaths(); }

void TFrmNews::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; rebuilding then would throw away the list the user is reading.
    if (!event->spontaneous())
        FormShow();
}

void TFrmNews::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormClose();
}

void TFrmNews::FormShow()
{
    // Repainting is held back while the list is rebuilt, so the panels appear together.
    spSkinScrollBox1->setUpdatesEnabled(false);
    FillMessages();
    spSkinScrollBox1->setUpdatesEnabled(true);
}

void TFrmNews::FormClose()
{
    delete fMesseger;
    // The null pointer makes a second call do nothing, as when the destructor follows a hide.
    fMesseger = nullptr;
}

void TFrmNews::bsSkinButton1Click() { accept(); }

void TFrmNews::FillMessages()
{
    // A repeated call must not leave an earlier list in the scroll box beside the new one.
    FormClose();
    TDtModMain* dm = DtModMain();
    std::vector<NewsRow> rows;
    try {
        if (dm)
            rows = ReadNewsRows(dm->DB1);
    } catch (const std::exception& e) {
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
        rows.clear();
    }
    // The layout knows the scroll box's size only once the window is laid out.
    if (QLayout* l = layout())
        l->activate();
    fMesseger = new TMesseger(spSkinScrollBox1, ImageList1);
    TNewPanel* root = fMesseger->root();
    root->setProperty(SkinElementProperty, QStringLiteral("RUpalnel"));
    // The element rule applies once the style sees the property.
    root->style()->unpolish(root);
    root->style()->polish(root);
    root->setChildOffset(3);
    fMesseger->fSourceFont = QFont(QStringLiteral("Tahoma"));
    fMesseger->fHeaderFont = QFont(QStringLiteral("Tahoma"), 8);
    fMesseger->fTextFont = QFont(QStringLiteral("Tahoma"), 8);
    fMesseger->fSourceSkinDataName = QStringLiteral("vx_label");
    fMesseger->fDateSkinDataName = QStringLiteral("vx_label");
    fMesseger->fLinkHLColor = QColor(0, 0, 255);
    fMesseger->fDatePrefix = QStringLiteral("Дата: ");
    fMesseger->fSourcePrefix = QStringLiteral("Источник: ");
    fMesseger->fReadInterval = 2;
    // The lambda's panel is its own copy of the pointer, so MarkRead's reference binds to that
    // copy.
    fMesseger->fMessageRead = [this](TNewPanel* panel) { MarkRead(panel); };
    for (const NewsRow& row : rows)
        fMesseger->AddMessage(row.params, row.note, false);
}

void TFrmNews::MarkRead(TNewPanel*& panel)
{
    if (!panel)
        return;
    TDtModMain* dm = DtModMain();
    try {
        if (!dm)
            return;
        // The database comes first: the panel turns read only after this call returns, so a
        // failure here cannot leave it shown as read.
        MarkNewsRead(dm->DB1, panel->storedId());
    } catch (const std::exception& e) {
        // The message stays unread.
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
        return;
    }
    panel->setHasRead(true);
}

} // namespace vx
