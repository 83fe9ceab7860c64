#pragma once
// The open-picture dialog: Qt's own file dialog shown as a grid of
// thumbnails, so that the user sees the photos before choosing them.
#include "platform/FileChooser.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMutex>

namespace vx {

// Icons for the file list: a JPEG file shows a small picture of itself, any
// other entry the usual icon. Decoded pictures are kept by path and date.
class ThumbnailIconProvider : public QFileIconProvider {
public:
    explicit ThumbnailIconProvider(int side = 96) : m_side(side) {}
    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;

    // A picture no larger than side x side with the photo's proportions; a
    // null image when the file does not load as JPEG.
    static QImage thumbnailOf(const QString& path, int side);

private:
    int m_side;
    mutable QMutex m_mutex;
    mutable QHash<QString, QImage> m_cache; // path + "|" + modification time
};

class ThumbnailDialog : public QFileDialog {
    Q_OBJECT
public:
    ThumbnailDialog(QWidget* parent, const QString& startFolder, FileChooser::Acceptor accept);

public slots:
    // Passes the chosen files to the acceptor before closing.
    void accept() override;

private:
    FileChooser::Acceptor m_accept;
    ThumbnailIconProvider m_icons;
};

// The chooser that really shows the dialog.
class ThumbnailFileChooser : public FileChooser {
public:
    QStringList choosePictures(QWidget* parent, const QString& startFolder, const Acceptor& accept) override;
};

} // namespace vx
