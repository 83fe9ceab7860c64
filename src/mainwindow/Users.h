#pragma once
// Local users, the login and the identity of the installation and user.
#include <QString>
#include <QStringList>

namespace vx {

// The logged-in user; empty until the login.
extern QString CurDiskIdent;
extern QString CurUserIdent;
extern QString CurUserLogin;
extern QString CurUserName;
extern QString CurUserLName;
extern QString CurUserId;
extern QString CurUserPass;
extern QString PluginUserId;
void ClearCurrentUser();

// The identity sent to the site and stored in every ad: disk identity
// followed by user identity.
QString GetProgramId();

// Asks the user which login to use and the password. The program shows the
// user-selection window; tests answer from a script.
class UserChooser {
public:
    virtual ~UserChooser() = default;
    // False when the user cancelled; otherwise the index of the chosen login,
    // or ListAgain when the users were changed meanwhile and are to be
    // listed again.
    virtual bool choose(const QStringList& logins, int* index, QString* password) = 0;
    static constexpr int ListAgain = -2;
};

// Fills the def row "id_disk" when it is empty.
void EnsureDiskId();
// Inserts a user; the first user gets a new user identity, later ones share it.
// False when the row could not be written.
bool AddNewUser(const QString& login, const QString& password);
// Logs a user in; false means the program must close.
bool UserLogin(UserChooser& chooser);
// Appends an entry to "sq_log.txt" in the program folder.
void WriteToLogSQ(const QString& text);

} // namespace vx
