#pragma once
// The open-picture dialog: Qt's own file dialog shown as a grid of
// thumbnails, so that the user sees the photos before choosing them.
#include "platform/FileChooser.h"
#include "platform/Thumbnails.h"

#include <QFileDialog>
#include <QIcon>
#include <QIdentityProxyModel>

class QFileSystemModel;

namespace vx {

// An icon drawn from an image, centred in the box with its proportions; the
// image becomes a pixmap only when the icon is painted.
QIcon imageIcon(const QImage& image);

// The dialog's file list with JPEG files shown as small pictures of
// themselves. The list comes at once with the usual icons; each picture is
// made off the window thread and replaces its file's icon when it is ready.
class ThumbnailListModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit ThumbnailListModel(int side, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    thumbs::Loader* loader() const { return m_loader; }

private:
    void pictureMade(const QString& path, const QImage& picture);
    QFileSystemModel* files() const;

    thumbs::Loader* m_loader;
};

class ThumbnailDialog : public QFileDialog {
    Q_OBJECT
public:
    ThumbnailDialog(QWidget* parent, const QString& startFolder, FileChooser::Acceptor accept);
    ~ThumbnailDialog() override;

    // The side of the square the pictures are fitted into.
    static constexpr int IconSide = 96;

    ThumbnailListModel* listModel() const { return m_list; }

public slots:
    // Passes the chosen files to the acceptor before closing.
    void accept() override;

private:
    FileChooser::Acceptor m_accept;
    ThumbnailListModel* m_list = nullptr;
};

// The chooser that really shows the dialog.
class ThumbnailFileChooser : public FileChooser {
public:
    QStringList choosePictures(QWidget* parent, const QString& startFolder, const Acceptor& accept) override;
};

} // namespace vx
