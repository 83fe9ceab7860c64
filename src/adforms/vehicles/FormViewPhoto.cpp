/*
 * Shows the photos of one list, one large and up to six as thumbnails. A show clears the old
 * state, decodes the first photo at once and sets the busy cursor; the thumbnails are requested by
 * a queued call after the window has been painted. The loader delivers a thumbnail either directly
 * or later through its signal, and the busy state ends when no place waits any more. PhotoList has
 * to be filled before the show, since the show event reads it, and CurrentPhoto selects the path
 * used by the picture, the labels and the real-size window.
 */
#include "adforms/vehicles/FormViewPhoto.h"

#include "adforms/vehicles/FormRealSizeViewPhoto.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/Windows.h"
#include "platform/Thumbnails.h"
#include "platform/Skin.h"
#include "sections/SData2.h"

#include <QApplication>
#include <QHideEvent>
#include <QShowEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

LazyWindow<TFrmViewPhoto> FrmViewPhoto;

QString ConvertSize(double bytes)
{
    static const char* const units[] = {"байт", "Кбайт", "Мбайт", "Гбайт", "Тбайт"};
    double value = bytes;
    int unit = 0;
    // Once the value is below 1024 the remaining passes change nothing, so unit equals the number
    // of divisions. 1536 becomes 1.5 with unit 1, giving "1,5 Кбайт"; 1023 stays in bytes.
    for (int i = 1; i <= 4; ++i) {
        if (value >= 1024) {
            value /= 1024;
            unit = i;
        }
    }
    // The 'g' format drops trailing zeros, so 153600 bytes give "150" and not "150.0".
    // QString::number writes a point in every locale, so the comma is put in by hand.
    QString text = QString::number(value, 'g', 4);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}

// ---- picture area ----

TPhotoImage::TPhotoImage(QWidget* parent) : QWidget(parent)
{
    // The photo may cover only part of the widget, so Qt must go on painting the background around
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPhotoImage::setImage(const QImage& image, QSize natural)
{
    m_image = image;
    // A null image also drops the natural size, so the two members never describe different
    // photos.
    m_natural = image.isNull() ? QSize() : (natural.isValid() ? natural : image.size());
    update();
}

QRect TPhotoImage::pictureRect() const
{
    if (m_image.isNull())
        return QRect();
    QSize s = m_natural;
    // The test uses the natural size, because a reduced copy could seem to fit when the photo does
    // not. If either side reaches the area's, the photo is scaled, never upwards: 1000x500 in an
    // area of 500x380 becomes 500x250, placed at (0, 65).
    if (!(s.height() < height() && s.width() < width()))
        s = s.scaled(size(), Qt::KeepAspectRatio);
    return QRect((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

void TPhotoImage::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is stretched to the rectangle, so a reduced copy takes the same place as the whole
    // photo would.
    p.drawImage(pictureRect(), m_image);
}

// ---- viewer ----

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, const char* element)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty(SkinElementProperty, QString::fromLatin1(element));
    return l;
}

QPixmap focusMarker(int width, int height)
{
    QPixmap pm(width, height);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setPen(Qt::white);
    // The line starts at 1, which leaves the top left pixel black like the rest of the bar.
    p.drawLine(0, 1, 0, height - 1);
    return pm;
}

} // namespace

TFrmViewPhoto::~TFrmViewPhoto()
{
    // The override cursor belongs to the whole application and would outlive a window destroyed
    // while busy.
    SetBusy(false);
    // Deleted here and not left to the QObject destructor, which removes children only after this
    // class's own members are gone.
    delete m_thumbs; // waits for a thumbnail being made
    m_thumbs = nullptr;
    if (FrmViewPhoto.created() == this)
        FrmViewPhoto = nullptr;
}

TFrmViewPhoto::TFrmViewPhoto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmViewPhoto"));
    setWindowTitle(QStringLiteral("Просмотр изображений"));
    setFixedSize(614, 482);
    // The thumbnail labels below have the same 80 by 60; the two sizes belong together.
    m_thumbs = new thumbs::Loader(thumbs::Shape{QSize(80, 60), true}, this);
    connect(m_thumbs, &thumbs::Loader::made, this, &TFrmViewPhoto::ThumbnailMade);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    top->setFixedHeight(75);
    fS = label(top, "fS", QStringLiteral("Имя файла:"), "vx_stdlabel");
    fS->setGeometry(12, 8, 110, 18);
    LabelName = label(top, "LabelName", QString(), "vx_stdlabel");
    LabelName->setGeometry(124, 8, 470, 18);
    fHW = label(top, "fHW", QStringLiteral("Размер файла:"), "vx_stdlabel");
    fHW->setGeometry(12, 29, 110, 18);
    LabelSize = label(top, "LabelSize", QString(), "vx_stdlabel");
    LabelSize->setGeometry(124, 29, 470, 18);
    Rs_Label = label(top, "Rs_Label", QStringLiteral("<a href=\"#\">Реальный размер</a>"), "vx_link");
    Rs_Label->setTextFormat(Qt::RichText);
    Rs_Label->setCursor(Qt::PointingHandCursor);
    Rs_Label->setGeometry(12, 50, 150, 18);
    connect(Rs_Label, &QLabel::linkActivated, this, [this] { Rs_LabelClick(); });

    bsSkinButton2 = new QPushButton(QStringLiteral("Закрыть"), top);
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    // click() works on a hidden button as long as it is enabled, so keyPressEvent can close the
    // window through it.
    bsSkinButton2->hide();
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::accept);
    bsPhotoReal = new QPushButton(QStringLiteral("Реальный размер"), top);
    bsPhotoReal->setObjectName(QStringLiteral("bsPhotoReal"));
    bsPhotoReal->hide();
    bsPhoto = new QPushButton(QStringLiteral("Стандартный размер"), top);
    bsPhoto->setObjectName(QStringLiteral("bsPhoto"));
    bsPhoto->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ViewPanel = new QWidget(Panel1);
    ViewPanel->setObjectName(QStringLiteral("ViewPanel"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(ViewPanel);
    fPHOTO = new TPhotoImage(ViewPanel);
    fPHOTO->setObjectName(QStringLiteral("fPHOTO"));
    auto* viewLayout = new QVBoxLayout(ViewPanel);
    viewLayout->setContentsMargins(9, 15, 9, 12);
    viewLayout->addWidget(fPHOTO);
    fPHOTO->installEventFilter(this);

    spSkinPanel4 = new QWidget(this);
    spSkinPanel4->setObjectName(QStringLiteral("spSkinPanel4"));
    spSkinPanel4->setFixedWidth(96);
    spSkinPanel1 = new QWidget(spSkinPanel4);
    spSkinPanel1->setObjectName(QStringLiteral("spSkinPanel1"));
    spSkinPanel1->setGeometry(0, 8, 96, 400);
    // Places are 64 pixels apart. A marker begins 3 pixels above its thumbnail and ends 3 below:
    // the first thumbnail spans y 7 to 67, its marker 4 to 70. Neighbouring markers would overlap
    // by 2 pixels, but ChangeFocus shows one at a time. Object names count from 1, list indices
    // from 0.
    for (int i = 0; i < 6; ++i) {
        auto* img = new QLabel(spSkinPanel1);
        img->setObjectName(QStringLiteral("Image_%1").arg(i + 1));
        img->setGeometry(4, 7 + 64 * i, 80, 60);
        img->setCursor(Qt::PointingHandCursor);
        img->installEventFilter(this);
        Images << img;
        auto* mark = new QLabel(spSkinPanel1);
        mark->setObjectName(QStringLiteral("Focus_%1").arg(i + 1));
        mark->setGeometry(85, 4 + 64 * i, 3, 66);
        mark->hide();
        Focus << mark;
    }

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(Panel1, 1);
    body->addWidget(spSkinPanel4);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(top);
    main->addLayout(body, 1);
}

// value() returns an empty string for an index outside the list, so an empty PhotoList gives an
// empty path and no failure.
QString TFrmViewPhoto::currentPath() const { return PhotoList.value(CurrentPhoto); }

void TFrmViewPhoto::ClearAll()
{
    // With the requests cancelled and m_waiting empty, a late ThumbnailMade finds no place to
    // fill. Dropping the busy state also makes a MakeThumbnails call still in the queue return at
    // once. PhotoList is left alone, because FormShow reads it right after this.
    m_thumbs->cancel();
    m_waiting.clear();
    m_thumbsWanted = false;
    SetBusy(false);
    fPHOTO->clear();
    LabelName->clear();
    LabelSize->clear();
    for (QLabel* img : Images)
        img->clear();
    for (QLabel* mark : Focus)
        mark->hide();
    CurrentPhoto = 0;
}

void TFrmViewPhoto::SetBusy(bool busy)
{
    // Override cursors form a stack; this test keeps one push to one pop, however often the same
    // state is set.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFrmViewPhoto::FormShow()
{
    // Nothing of the previous list may show through when a photo of this one
    // does not load.
    ClearAll();
    // Decided before the photo is loaded, because hiding the column widens the picture area and
    // ShowCurrentPhoto decodes for that area's size.
    spSkinPanel4->setVisible(PhotoList.size() > 1);
    if (PhotoList.isEmpty())
        return;
    CurrentPhoto = 0;
    ShowCurrentPhoto();
    ChangeFocus(-1);
    // The window is painted first, with the busy cursor; the thumbnails
    // follow one by one while the user can already act.
    SetBusy(true);
    m_thumbsWanted = true;
    // On a repeated FormShow in a window already painted there is no first paint to wait for. The
    // flag is dropped before queuing so that the next paint does not start a second round.
    if (m_painted && isVisible()) {
        m_thumbsWanted = false;
        QMetaObject::invokeMethod(this, &TFrmViewPhoto::MakeThumbnails, Qt::QueuedConnection);
    }
}

void TFrmViewPhoto::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    Painted();
}

void TFrmViewPhoto::Painted()
{
    m_painted = true;
    // Reached on every paint of the window or picture; the flag lets one of them through per show.
    // The call is queued so that the paint finishes before any thumbnail work begins.
    if (m_thumbsWanted) {
        m_thumbsWanted = false;
        QMetaObject::invokeMethod(this, &TFrmViewPhoto::MakeThumbnails, Qt::QueuedConnection);
    }
}

void TFrmViewPhoto::MakeThumbnails()
{
    if (!m_busy)
        return; // cleared since
    const int n = int(std::min(PhotoList.size(), qsizetype(Images.size())));
    // Sized for all places, not just for n, so that its indices match Images; places without a
    // photo stay false.
    m_waiting = QList<bool>(Images.size(), false);
    for (int k = 0; k < n; ++k) {
        const QFileInfo info(PhotoList[k]);
        QImage picture;
        thumbs::Loader::Status s;
        // The photo shown large is decoded already: its thumbnail is made
        // from that picture, not from the file again.
        if (k == CurrentPhoto && !fPHOTO->image().isNull())
            s = m_thumbs->requestFrom(info, fPHOTO->image(), fPHOTO->naturalSize(), &picture);
        else
            s = m_thumbs->request(info, &picture);
        if (s == thumbs::Loader::Ready && !picture.isNull())
            Images[k]->setPixmap(QPixmap::fromImage(picture));
        else
            Images[k]->clear();
        m_waiting[k] = s == thumbs::Loader::Pending;
    }
    // If every thumbnail was ready or failed at once, no later signal would end the busy state.
    if (!m_waiting.contains(true))
        SetBusy(false);
}

void TFrmViewPhoto::ThumbnailMade(const QString& path, const QImage& picture)
{
    // Both sides are compared as absolute paths, so a relative entry in PhotoList still matches.
    const QString made = QFileInfo(path).absoluteFilePath();
    // The loop does not stop at the first match: a file listed at places 0 and 2 fills both from
    // one signal.
    for (int k = 0; k < m_waiting.size(); ++k) {
        if (!m_waiting[k] || QFileInfo(PhotoList.value(k)).absoluteFilePath() != made)
            continue;
        m_waiting[k] = false;
        // A failed thumbnail leaves its place empty but no longer waiting; otherwise the busy
        // cursor would stay.
        if (picture.isNull())
            Images[k]->clear();
        else
            Images[k]->setPixmap(QPixmap::fromImage(picture));
    }
    if (m_busy && !m_waiting.isEmpty() && !m_waiting.contains(true))
        SetBusy(false);
}

void TFrmViewPhoto::ChangeFocus(int ItemNo)
{
    if (ItemNo < 0)
        ItemNo = 0;
    // An index past the last marker matches none, so all of them are hidden.
    for (int i = 0; i < Focus.size(); ++i) {
        if (i == ItemNo) {
            Focus[i]->setPixmap(focusMarker(Focus[i]->width(), Focus[i]->height()));
            Focus[i]->show();
        } else {
            Focus[i]->hide();
        }
    }
}

void TFrmViewPhoto::ShowCurrentPhoto()
{
    // Whatever was shown belongs to another photo: a photo that cannot be
    // shown leaves the picture and both labels empty, never the previous
    // photo's name and size over this one's place.
    fPHOTO->clear();
    LabelName->clear();
    LabelSize->clear();
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return;
    // The photo is never shown larger than the picture area: it is read at
    // the DCT scale that still covers the area (a photo that fits comes
    // whole), not decoded whole only to be drawn smaller.
    if (layout())
        layout()->activate();
    QSize natural;
    // The area's size must be current here, which is why the layout is activated first. natural
    // receives the photo's full size even when the returned image is smaller.
    const QImage image = thumbs::decodePhoto(path, fPHOTO->size(), &natural);
    if (image.isNull())
        return;
    fPHOTO->setImage(image, natural);
    const qint64 size = info.isFile() ? info.size() : 0;
    // The dimensions come from natural, not from the decoded image: a file of 1572864 bytes with
    // 3000 by 2000 pixels reads "1,5 Мбайт (3000x2000)" at whatever scale it was read.
    LabelSize->setText(ConvertSize(double(size))
        + QStringLiteral(" (%1x%2)").arg(natural.width()).arg(natural.height()));
    LabelName->setText(info.fileName());
}

void TFrmViewPhoto::Image_1Click(int N)
{
    const int k = N - 1;
    // Places without a photo are ignored, and so is the photo already shown, which would otherwise
    // be decoded again.
    if (N < 1 || N > Images.size() || k == CurrentPhoto || k < 0 || k >= PhotoList.size())
        return;
    ChangeFocus(k);
    // Must be set before ShowCurrentPhoto, which finds its file through this index.
    CurrentPhoto = k;
    ShowCurrentPhoto();
}

void TFrmViewPhoto::Rs_LabelClick()
{
    // No path is handed over: the real-size window asks FrmViewPhoto for currentPath() when it is
    // shown.
    if (CheckJpegFile(currentPath()) == 1 && RSForm)
        RunModal(RSForm);
}

void TFrmViewPhoto::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window also sends a show event, but a spontaneous one; reacting to it
    // would jump back to the first photo.
    if (!event->spontaneous())
        FormShow();
}

void TFrmViewPhoto::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) {
        // Closing before the thumbnails are done also takes the busy cursor away. With m_painted
        // reset, the next show waits for a paint of its own.
        ClearAll();
        m_painted = false;
    }
}

void TFrmViewPhoto::keyPressEvent(QKeyEvent* event)
{
    // Escape is caught before QDialog sees it, so it ends the dialog with accept() like Enter, not
    // with reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        bsSkinButton2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmViewPhoto::eventFilter(QObject* watched, QEvent* event)
{
    // A skin may paint the panels over the whole window: the picture is
    // painted in any case.
    if (watched == fPHOTO && event->type() == QEvent::Paint)
        Painted();
    if (event->type() == QEvent::MouseButtonPress) {
        // For anything but a label the cast gives null, which is not in Images, so the index is -1
        // and the event passes on.
        const int i = Images.indexOf(qobject_cast<QLabel*>(watched));
        if (i >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Image_1Click(i + 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vx
