#include "platform/ThumbnailDialog.h"

#include "platform/Jpeg.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QListView>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>

namespace vx {

namespace {

// An icon drawn from an image: the image is made into a pixmap only when the
// view paints it, on the window thread, whichever thread made the icon.
class ImageIconEngine : public QIconEngine {
public:
    explicit ImageIconEngine(QImage image) : m_image(std::move(image)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const QSize s = m_image.size().scaled(rect.size(), Qt::KeepAspectRatio);
        const QRect target(rect.x() + (rect.width() - s.width()) / 2, rect.y() + (rect.height() - s.height()) / 2,
            s.width(), s.height());
        painter->drawImage(target, m_image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // The whole box, so that every file takes the same room in the view.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new ImageIconEngine(m_image); }

private:
    QImage m_image;
};

bool isJpegName(const QFileInfo& info)
{
    const QString s = info.suffix().toLower();
    return s == QLatin1String("jpg") || s == QLatin1String("jpeg");
}

class ChooserHolder {
public:
    FileChooser* installed = nullptr;
    ThumbnailFileChooser real;
};
ChooserHolder& holder()
{
    static ChooserHolder h;
    return h;
}

} // namespace

FileChooser& fileChooser()
{
    ChooserHolder& h = holder();
    return h.installed ? *h.installed : static_cast<FileChooser&>(h.real);
}

void setFileChooser(FileChooser* chooser) { holder().installed = chooser; }

QImage ThumbnailIconProvider::thumbnailOf(const QString& path, int side)
{
    const QImage full = jpeg::decodeFile(path);
    if (full.isNull())
        return QImage();
    if (full.width() <= side && full.height() <= side)
        return full;
    return full.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QIcon ThumbnailIconProvider::icon(const QFileInfo& info) const
{
    if (!info.isFile() || !isJpegName(info))
        return QFileIconProvider::icon(info);
    const QString key = info.absoluteFilePath() + QLatin1Char('|')
        + QString::number(info.lastModified().toMSecsSinceEpoch());
    QImage image;
    {
        QMutexLocker lock(&m_mutex);
        image = m_cache.value(key);
    }
    if (image.isNull()) {
        image = thumbnailOf(info.absoluteFilePath(), m_side);
        if (image.isNull())
            return QFileIconProvider::icon(info);
        QMutexLocker lock(&m_mutex);
        m_cache.insert(key, image);
    }
    return QIcon(new ImageIconEngine(image));
}

ThumbnailDialog::ThumbnailDialog(QWidget* parent, const QString& startFolder, FileChooser::Acceptor accept)
    : QFileDialog(parent), m_accept(std::move(accept))
{
    setObjectName(QStringLiteral("OpenPictureDialog"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    setSizeGripEnabled(true);
    // The file system is case-sensitive here: both spellings of the suffix.
    setNameFilter(QStringLiteral("Формат JPEG (*.jpg *.jpeg *.JPG *.JPEG *.Jpg *.Jpeg)"));
    setFilter(QDir::AllDirs | QDir::Files | QDir::Drives | QDir::Hidden | QDir::NoDotAndDotDot);
    setIconProvider(&m_icons);
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir())
        setDirectory(startFolder);
    setViewMode(QFileDialog::List);
    if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(96, 96));
        list->setGridSize(QSize(132, 140));
        list->setResizeMode(QListView::Adjust);
        list->setMovement(QListView::Static);
        list->setWrapping(true);
        list->setWordWrap(true);
    }
    resize(780, 560);
}

void ThumbnailDialog::accept()
{
    const QStringList files = selectedFiles();
    // A folder chosen is opened, not returned.
    if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
        QFileDialog::accept();
        return;
    }
    if (m_accept && !m_accept(files))
        return;
    QFileDialog::accept();
}

QStringList ThumbnailFileChooser::choosePictures(QWidget* parent, const QString& startFolder, const Acceptor& accept)
{
    ThumbnailDialog dialog(parent, startFolder, accept);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

} // namespace vx
