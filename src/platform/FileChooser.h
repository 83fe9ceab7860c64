#pragma once
// Choosing files to open. The program asks through this interface so that
// tests answer from a script and never wait on a modal file dialog.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vx {

class FileChooser {
public:
    virtual ~FileChooser() = default;

    // Tests the files the user confirms; false keeps the dialog open so that
    // the user picks again.
    using Acceptor = std::function<bool(const QStringList& files)>;

    // Asks for one or more JPEG pictures, starting in startFolder, or where
    // PictureStartFolder says when that is no folder. The chosen full paths
    // in the dialog's order; empty when the user cancels.
    virtual QStringList choosePictures(QWidget* parent, const QString& startFolder, const Acceptor& accept) = 0;
};

// The folder the picture chooser opens in: the remembered one (the folder
// the user last took a photo from) while it is a folder, else the user's
// pictures folder, else the home folder; never the working folder, which is
// the program folder when the program is started from it.
QString PictureStartFolder(const QString& remembered);

// The chooser in use; never null (the thumbnail dialog by default).
FileChooser& fileChooser();
// Installs a chooser (not owned); nullptr restores the thumbnail dialog.
void setFileChooser(FileChooser* chooser);

} // namespace vx
