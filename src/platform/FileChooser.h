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

    // Asks for one or more JPEG pictures, starting in startFolder (a folder
    // that does not exist leaves the choice to the dialog). The chosen full
    // paths in the dialog's order; empty when the user cancels.
    virtual QStringList choosePictures(QWidget* parent, const QString& startFolder, const Acceptor& accept) = 0;
};

// The chooser in use; never null (the thumbnail dialog by default).
FileChooser& fileChooser();
// Installs a chooser (not owned); nullptr restores the thumbnail dialog.
void setFileChooser(FileChooser* chooser);

} // namespace vx
