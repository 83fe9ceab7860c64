#pragma once
#include "mainwindow/Users.h"

#include "platform/LazyWindow.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vx {

// The user-selection window of the login.
class TFrmSelectUser : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectUser(QWidget* parent = nullptr);

    QListWidget* Login;
    QLineEdit* Pass;
    QPushButton* SelectBtn;
    QPushButton* CancelBtn;
    QLabel* spSkinStdLabel1; // "Управление удостоверениями": starts the plug-in "Users"

    void spSkinStdLabel1Click();
    // The result that asks the login to read the users again.
    static constexpr int ListAgain = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern LazyWindow<TFrmSelectUser> FrmSelectUser;

// The login's chooser on the user-selection window.
class WindowUserChooser : public UserChooser {
public:
    bool choose(const QStringList& logins, int* index, QString* password) override;
};

} // namespace vx
