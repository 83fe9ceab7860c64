#include "platform/ThumbnailDialog.h"

#include "platform/Jpeg.h"

#include <QDateTime>
#include <QDir>
#include <QFileSystemModel>
#include <QFileInfo>
#include <QIconEngine>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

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

QString PictureStartFolder(const QString& remembered)
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return QDir(remembered).absolutePath();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QIcon imageIcon(const QImage& image) { return QIcon(new ImageIconEngine(image)); }

ThumbnailListModel::ThumbnailListModel(int side, QObject* parent)
    : QIdentityProxyModel(parent), m_loader(new thumbs::Loader(thumbs::Shape{QSize(side, side), false}, this))
{
    connect(m_loader, &thumbs::Loader::made, this, &ThumbnailListModel::pictureMade);
}

QFileSystemModel* ThumbnailListModel::files() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

QVariant ThumbnailListModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0) {
        if (QFileSystemModel* fs = files()) {
            const QFileInfo info = fs->fileInfo(mapToSource(index));
            if (info.isFile() && isJpegName(info)) {
                // Asked for when the view lays out or paints the entry: the
                // picture is made then, and the usual icon stands meanwhile.
                QImage picture;
                if (m_loader->request(info, &picture) == thumbs::Loader::Ready)
                    return imageIcon(picture);
            }
        }
    }
    return QIdentityProxyModel::data(index, role);
}

void ThumbnailListModel::pictureMade(const QString& path, const QImage& picture)
{
    if (picture.isNull())
        return;
    QFileSystemModel* fs = files();
    if (!fs)
        return;
    const QModelIndex at = mapFromSource(fs->index(path));
    if (at.isValid())
        emit dataChanged(at, at, {Qt::DecorationRole});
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
    // Hidden folders (the settings and caches of a home folder) are left out.
    setFilter(QDir::AllDirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot);
    // The list model is set before the folder, so that the view never
    // lays the folder out without it.
    m_list = new ThumbnailListModel(IconSide, this);
    setProxyModel(m_list);
    setDirectory(PictureStartFolder(startFolder));
    setViewMode(QFileDialog::List);
    if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
        list->setViewMode(QListView::IconMode);
        list->setIconSize(QSize(IconSide, IconSide));
        list->setGridSize(QSize(132, 140));
        list->setResizeMode(QListView::Adjust);
        list->setMovement(QListView::Static);
        list->setWrapping(true);
        list->setWordWrap(true);
    }
    resize(780, 560);
}

ThumbnailDialog::~ThumbnailDialog()
{
    // The views go with the base class: no picture may arrive for them.
    m_list->loader()->cancel();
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
