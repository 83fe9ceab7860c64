#pragma once
// The windows of the users plug-in: the list of users with their rights, the
// small forms that add, rename and set a password, and the check of a
// manager's password when no one is logged in yet.
#include "UsersStore.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace users {

// Asks for the login and password of a user who may manage users. The id of
// that user, or 0 when the answer was cancelled or wrong (and then said so).
qint64 AskManager(Store& store, QWidget* parent);

class UsersWindow : public QDialog {
public:
    // `self` is the user this window runs for: it cannot delete itself.
    UsersWindow(Store& store, qint64 self, QWidget* parent);

    QListWidget* UserList;
    QTableWidget* RightsGrid;
    QLabel* RightsCaption;
    QLabel* RightsHint;
    QLabel* OpenWarning; // names the users anyone can log in as
    QPushButton* BtnAdd;
    QPushButton* BtnRename;
    QPushButton* BtnPassword;
    QPushButton* BtnDelete;
    QPushButton* BtnClose;

private:
    void fillUsers(qint64 select);
    void fillRights();
    void showOpenUsers();
    qint64 selectedUser() const;
    QString selectedLogin() const;
    void addUser();
    void renameUser();
    void changePassword();
    void deleteUser();
    void ruleChanged(int row, int column);
    void tell(const QString& text);
    // A yes/no question with the buttons "Да" and "Нет" ("Нет" the default);
    // true for "Да".
    bool ask(const QString& question);

    Store& m_store;
    qint64 m_self;
    bool m_filling = false;
};

} // namespace users
