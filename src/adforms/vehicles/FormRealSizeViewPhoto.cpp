/*
 * Shows the viewer's current photo pixel for pixel inside a scroll area. A show decodes the file
 * into the label, and a hide drops it again. The scroll bars hold the position and their signals
 * copy it to OffsetX and OffsetY. A drag on the label goes through the event filter to
 * DrawVisiblePart, which moves the bars and reads back where they stopped.
 */
#include "adforms/vehicles/FormRealSizeViewPhoto.h"

#include "adforms/vehicles/FormViewPhoto.h"
#include "platform/Jpeg.h"

#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vx {

LazyWindow<TRSForm> RSForm;

TRSForm::~TRSForm()
{
    // The global is reset only if it refers to this very object; destroying another instance
    // leaves it alone.
    if (RSForm.created() == this)
        RSForm = nullptr;
}

TRSForm::TRSForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RSForm"));
    setWindowTitle(QStringLiteral("Просмотр изображения - реальный размер"));
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("spSkinPanel1"));
    m_area->setFrameShape(QFrame::Panel);
    m_area->setFrameShadow(QFrame::Raised);
    m_area->setAlignment(Qt::AlignCenter);
    // The label keeps the size it is given, so a photo larger than the viewport brings up scroll
    // bars instead of being fitted.
    m_area->setWidgetResizable(false);
    spSkinPanel1 = m_area;
    RealSizeImage = new QLabel;
    RealSizeImage->setObjectName(QStringLiteral("RealSizeImage"));
    RealSizeImage->installEventFilter(this);
    m_area->setWidget(RealSizeImage);
    ScrollBarHor = m_area->horizontalScrollBar();
    ScrollBarHor->setObjectName(QStringLiteral("ScrollBarHor"));
    ScrollBarVert = m_area->verticalScrollBar();
    ScrollBarVert->setObjectName(QStringLiteral("ScrollBarVert"));
    connect(ScrollBarHor, &QScrollBar::valueChanged, this, [this](int v) { OffsetX = v; });
    connect(ScrollBarVert, &QScrollBar::valueChanged, this, [this](int v) { OffsetY = v; });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    resize(500, 500);
}

void TRSForm::FormShow()
{
    resize(500, 500);
    // Decoded anew from the file, because the picture held by the viewer may be a reduced copy.
    // Without a viewer the image is null and the label is emptied below.
    RealSizeBitmap = FrmViewPhoto ? jpeg::decodeFile(FrmViewPhoto->currentPath()) : QImage();
    const QString name = FrmViewPhoto ? FrmViewPhoto->LabelName->text() : QString();
    setWindowTitle(QStringLiteral("Просмотр иображения %1 [%2x%3] - реальный размер")
                       .arg(name)
                       .arg(RealSizeBitmap.width())
                       .arg(RealSizeBitmap.height()));
    if (RealSizeBitmap.isNull()) {
        RealSizeImage->clear();
        // clear() does not change the label's size, and the scroll area takes its ranges from that
        // size.
        RealSizeImage->resize(0, 0);
    } else {
        RealSizeImage->setPixmap(QPixmap::fromImage(RealSizeBitmap));
        RealSizeImage->resize(RealSizeBitmap.size());
    }
    DrawVisiblePart(0, 0);
}

void TRSForm::FormClose()
{
    RealSizeImage->clear();
    RealSizeImage->resize(0, 0);
    RealSizeBitmap = QImage();
    // A window hidden in mid-drag may get no button release, so the drag ends here.
    m_panning = false;
}

void TRSForm::DrawVisiblePart(int x, int y)
{
    // QScrollBar limits a value to its range, hence the reading back. With a photo 1200 wide in a
    // viewport 500 wide the range is 0 to 700: x = 900 ends as OffsetX = 700, x = -20 as 0.
    ScrollBarHor->setValue(x);
    ScrollBarVert->setValue(y);
    OffsetX = ScrollBarHor->value();
    OffsetY = ScrollBarVert->value();
}

void TRSForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window;
    // loading then would lose the position.
    if (!event->spontaneous())
        FormShow();
}

void TRSForm::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormClose();
}

bool TRSForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != RealSizeImage)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        RealSizeImage->setCursor(Qt::SizeAllCursor);
        // The anchor is mouse plus offset, so anchor minus mouse gives the new corner. A press at
        // (300, 200) with offset (100, 50) stores (400, 250); moving to (280, 200) gives corner
        // (120, 50). Global coordinates are used because the label itself moves under the mouse.
        m_anchor = e->globalPosition().toPoint() + QPoint(OffsetX, OffsetY);
        m_panning = true;
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_panning)
            break;
        const QPoint pos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const QPoint corner = m_anchor - pos;
        DrawVisiblePart(corner.x(), corner.y());
        // At an edge the picture stops; the drag goes on from there without
        // a jump when the mouse turns back.
        m_anchor = pos + QPoint(OffsetX, OffsetY);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        RealSizeImage->unsetCursor();
        m_panning = false;
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vx
