/*
 * Asks a manager to log in and lets them add, rename and delete local users, set passwords and
 * tick rights, with every change written through a Store. The window keeps no copy of the data: a
 * handler takes the selected user's id from the list, calls the Store and refreshes what the
 * change may have altered. fillUsers rebuilds the list and passes on to fillRights, which rebuilds
 * the grid and ends with showOpenUsers. Filling the grid raises the same cell signal as a click,
 * so m_filling separates the two. An id of 0 means "no user" throughout.
 */
#include "UsersWindow.h"

#include "platform/ButtonKeys.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace users {

namespace {

const QString Caption = QString::fromUtf8("Управление пользователями");
// Passed to Store::holds and compared with the identifier column of the grid, so it must equal the
// stored identifier letter for letter.
const QString ManageIdent = QString::fromUtf8("manag_users");

// The order must match the header labels set in the constructor. ColCount comes last and so gives
// the number of columns, 4.
enum RightColumn { ColDescr = 0, ColIdent, ColRead, ColWrite, ColCount };

// A focused button takes its own Enter, as it takes Space; Enter elsewhere
// goes to the window's default button, when it has one.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setProperty("skinElement", QString::fromUtf8("vx_simple_button"));
    vx::TakesOwnEnter(b);
    return b;
}

QLineEdit* field(const char* name, bool password, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

// A small form of labelled lines with "ОК" and "Отмена": it opens with the
// focus on its first line, and Enter in a line confirms it.
class EditForm : public QDialog {
public:
    // The buttons are made here, before any line exists, so the natural Tab order would put them
    // first; add() corrects that for each new line.
    EditForm(const QString& title, QWidget* parent)
        : QDialog(parent)
    {
        setObjectName(QString::fromUtf8("FrmUserEdit"));
        setWindowTitle(title);
        m_form = new QFormLayout;
        m_ok = button(QString::fromUtf8("ОК"), "BtnOk", this);
        m_cancel = button(QString::fromUtf8("Отмена"), "BtnCancel", this);
        // Enter in a line presses the default button, and that accepts the form.
        m_ok->setDefault(true);
        connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        m_layout = new QVBoxLayout(this);
        m_layout->addLayout(m_form);
        m_layout->addLayout(buttons);
    }
    // Appends a line and returns it, so the caller can read its text after exec(). The form owns
    // the line, which lives as long as the form does.
    QLineEdit* add(const QString& label, const char* name, bool password, const QString& text = {})
    {
        QLineEdit* e = field(name, password, this);
        e->setText(text);
        m_form->addRow(label, e);
        // The lines come first in the Tab order, then the buttons.
        if (m_last)
            setTabOrder(m_last, e);
        else
            e->setFocus();
        // The new line is linked to the buttons again each time. Adding a name and then a password
        // first gives name, ОК, Отмена, and after the second call name, password, ОК, Отмена.
        setTabOrder(e, m_ok);
        setTabOrder(m_ok, m_cancel);
        m_last = e;
        return e;
    }
    // A text under the lines.
    void note(const QString& text)
    {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromUtf8("LblNote"));
        label->setWordWrap(true);
        // Index 0 is the form's lines and index 1 the row of buttons, so the note lands between
        // them. A second note would stand above the first.
        m_layout->insertWidget(1, label);
    }

private:
    QFormLayout* m_form;
    QVBoxLayout* m_layout;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLineEdit* m_last = nullptr;
};

// The rights' descriptions as the form names them: «А», «Б».
QString named(const QVector<Right>& rights)
{
    QStringList names;
    for (const Right& r : rights)
        names << QString::fromUtf8("«%1»").arg(r.descr);
    return names.join(QString::fromUtf8(", "));
}

// Asks for a new password twice; false when cancelled or the two differ.
bool askPassword(EditForm& form, QLineEdit* pass, QLineEdit* again, QWidget* parent)
{
    if (form.exec() != QDialog::Accepted)
        return false;
    // The comparison is exact, case and spaces included. Two empty lines are equal, so an empty
    // password is passed on to the caller.
    if (pass->text() != again->text()) {
        QMessageBox::warning(parent, Caption, QString::fromUtf8("Пароли не совпадают. Пароль не изменен."));
        return false;
    }
    return true;
}

} // namespace

// Everything is built on a dialog that lives on the stack, so the widgets go with it on return.
// The password is checked only after the dialog has closed, and a wrong answer ends the call
// instead of asking again.
qint64 AskManager(Store& store, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QString::fromUtf8("FrmUsersLogin"));
    dialog.setWindowTitle(Caption);
    auto* hint = new QLabel(
        QString::fromUtf8("Войдите как пользователь с правом «Управление пользователями»."), &dialog);
    hint->setWordWrap(true);
    auto* login = new QComboBox(&dialog);
    login->setObjectName(QString::fromUtf8("CBLogin"));
    for (const User& u : store.users())
        login->addItem(u.login);
    QLineEdit* pass = field("EdPass", true, &dialog);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Пользователь:"), login);
    form->addRow(QString::fromUtf8("Пароль:"), pass);
    auto* ok = button(QString::fromUtf8("Войти"), "BtnOk", &dialog);
    auto* cancel = button(QString::fromUtf8("Отмена"), "BtnCancel", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The list already stands on its first login, so typing can start with the password.
    pass->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const qint64 id = store.userByLogin(login->currentText());
    // The order matters: the password and the right are looked up only for a user that was found.
    // All three failures share one message, which does not tell which of them it was.
    if (id != 0 && store.passwordMatches(id, pass->text()) && store.holds(id, ManageIdent))
        return id;
    QMessageBox::warning(parent, Caption,
        QString::fromUtf8("Неверный пароль, или у пользователя нет права «Управление пользователями»."));
    return 0;
}

UsersWindow::UsersWindow(Store& store, qint64 self, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_self(self)
{
    setObjectName(QString::fromUtf8("FrmUsers"));
    setWindowTitle(Caption);

    UserList = new QListWidget(this);
    UserList->setObjectName(QString::fromUtf8("UserList"));
    BtnAdd = button(QString::fromUtf8("Добавить..."), "BtnAdd", this);
    BtnRename = button(QString::fromUtf8("Переименовать..."), "BtnRename", this);
    BtnPassword = button(QString::fromUtf8("Пароль..."), "BtnPassword", this);
    BtnDelete = button(QString::fromUtf8("Удалить"), "BtnDelete", this);
    BtnClose = button(QString::fromUtf8("Закрыть"), "BtnClose", this);

    RightsCaption = new QLabel(this);
    RightsCaption->setObjectName(QString::fromUtf8("RightsCaption"));
    RightsHint = new QLabel(this);
    RightsHint->setObjectName(QString::fromUtf8("RightsHint"));
    OpenWarning = new QLabel(this);
    OpenWarning->setObjectName(QString::fromUtf8("OpenWarning"));
    OpenWarning->setWordWrap(true);
    OpenWarning->setStyleSheet(QString::fromUtf8("color: #b00000; font-weight: bold;"));
    OpenWarning->hide();
    RightsGrid = new QTableWidget(0, ColCount, this);
    RightsGrid->setObjectName(QString::fromUtf8("RightsGrid"));
    RightsGrid->setHorizontalHeaderLabels(
        {QString::fromUtf8("Право"), QString::fromUtf8("Идентификатор"), QString::fromUtf8("Чтение"), QString::fromUtf8("Запись")});
    RightsGrid->verticalHeader()->hide();
    RightsGrid->setSelectionMode(QAbstractItemView::NoSelection);
    // This stops the texts from being edited but not the boxes from being ticked: a box follows
    // its item's flags, not the edit triggers.
    RightsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RightsGrid->horizontalHeader()->setSectionResizeMode(ColDescr, QHeaderView::Stretch);
    for (int c : {ColIdent, ColRead, ColWrite})
        RightsGrid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QString::fromUtf8("Пользователи"), this));
    left->addWidget(UserList, 1);
    for (QPushButton* b : {BtnAdd, BtnRename, BtnPassword, BtnDelete})
        left->addWidget(b);
    auto* right = new QVBoxLayout;
    right->addWidget(RightsCaption);
    right->addWidget(RightsGrid, 1);
    right->addWidget(RightsHint);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(OpenWarning);
    layout->addLayout(bottom);
    resize(720, 420);

    connect(UserList, &QListWidget::currentRowChanged, this, [this] { fillRights(); });
    // cellChanged also comes when code sets a cell, not only on a click; ruleChanged ignores those
    // while m_filling is set.
    connect(RightsGrid, &QTableWidget::cellChanged, this, [this](int row, int column) { ruleChanged(row, column); });
    connect(BtnAdd, &QPushButton::clicked, this, [this] { addUser(); });
    connect(BtnRename, &QPushButton::clicked, this, [this] { renameUser(); });
    connect(BtnPassword, &QPushButton::clicked, this, [this] { changePassword(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { deleteUser(); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    // This must stay last: filling touches the grid, both labels, the warning and the buttons, so
    // all of them must exist by then.
    fillUsers(self);
}

void UsersWindow::tell(const QString& text) { QMessageBox::information(this, Caption, text); }

// The buttons are added by hand to carry their own captions, so the answer is read from
// clickedButton() and not from the result of exec(). Escape counts as "Нет".
bool UsersWindow::ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, Caption, question, QMessageBox::NoButton, this);
    QPushButton* yes = box.addButton(QString::fromUtf8("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromUtf8("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

// The id travels in the item's user data, put there by fillUsers. Without a current item the
// result is 0, which the callers take as "nothing to do".
qint64 UsersWindow::selectedUser() const
{
    const QListWidgetItem* item = UserList->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

QString UsersWindow::selectedLogin() const
{
    const QListWidgetItem* item = UserList->currentItem();
    return item ? item->text() : QString();
}

// Rebuilds the list and selects the user with the given id. With ids 7 and 3 in list order, select
// = 3 gives row 1; an id that is not in the list leaves row 0.
void UsersWindow::fillUsers(qint64 select)
{
    // Without the block, clearing the old rows could run fillRights on a half-built list.
    UserList->blockSignals(true);
    UserList->clear();
    int row = 0;
    for (const User& u : m_store.users()) {
        auto* item = new QListWidgetItem(u.login, UserList);
        item->setData(Qt::UserRole, u.id);
        // An item made with the list as its parent is appended at once, so its row is count() - 1.
        if (u.id == select)
            row = UserList->count() - 1;
    }
    UserList->blockSignals(false);
    UserList->setCurrentRow(UserList->count() > 0 ? row : -1);
    // The row change above may have filled the grid already, but an empty list stays at row -1 and
    // sends no signal; this call clears the grid and disables the buttons in that case.
    fillRights();
}

// Rebuilds the grid from the Store, so it also serves to undo a tick that was refused. Dropping
// the rows deletes their items: no pointer to a cell may be used after this call.
void UsersWindow::fillRights()
{
    const qint64 user = selectedUser();
    const bool first = user != 0 && user == m_store.firstUserId();
    // Set before the first cell is touched and cleared after the last. Otherwise each box set
    // below would reach ruleChanged as if the user had ticked it.
    m_filling = true;
    RightsGrid->setRowCount(0);
    if (user != 0) {
        const QVector<Right> rights = m_store.rights(user);
        RightsGrid->setRowCount(static_cast<int>(rights.size()));
        for (int r = 0; r < rights.size(); ++r) {
            auto* descr = new QTableWidgetItem(rights[r].descr);
            // The right's id is kept on the description cell, where ruleChanged reads it back.
            descr->setData(Qt::UserRole, rights[r].pointId);
            RightsGrid->setItem(r, ColDescr, descr);
            RightsGrid->setItem(r, ColIdent, new QTableWidgetItem(rights[r].ident));
            for (int c : {ColRead, ColWrite}) {
                auto* box = new QTableWidgetItem;
                box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                const bool on = c == ColRead ? rights[r].read : rights[r].write;
                // The state must be set even for an unticked box: an item without a check state
                // shows no box at all.
                box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                RightsGrid->setItem(r, c, box);
            }
        }
    }
    m_filling = false;
    RightsCaption->setText(user == 0 ? QString() : QString::fromUtf8("Права пользователя «%1»").arg(selectedLogin()));
    RightsHint->setText(user == 0 ? QString()
            : first               ? QString::fromUtf8("Первый пользователь обладает всеми правами.")
                                  : QString::fromUtf8("Право действует, когда отмечены и чтение, и запись."));
    // Adding, renaming and deleting all end here through fillUsers, so the warning follows them
    // without calls of their own.
    showOpenUsers();
    const bool any = user != 0;
    BtnRename->setEnabled(any);
    BtnPassword->setEnabled(any);
    BtnDelete->setEnabled(any);
}

// Sets the text for one user or for several. With none the old text stays in the label, which is
// merely hidden.
void UsersWindow::showOpenUsers()
{
    const QStringList open = m_store.openToAnyone();
    QStringList names;
    for (const QString& login : open)
        names << QString::fromUtf8("«%1»").arg(login);
    if (open.size() == 1)
        OpenWarning->setText(QString::fromUtf8("Пользователь %1 обладает всеми правами, а пароля у него нет: войти под "
                                               "ним может любой. Задайте ему пароль кнопкой «Пароль...».")
                                 .arg(names.first()));
    else if (open.size() > 1)
        OpenWarning->setText(QString::fromUtf8("Пользователи %1 обладают всеми правами, а паролей у них нет: войти "
                                               "под ними может любой. Задайте им пароли кнопкой «Пароль...».")
                                 .arg(names.join(QString::fromUtf8(", "))));
    OpenWarning->setVisible(!open.isEmpty());
}

// The box has already changed when this runs, so a refusal has to put the stored state back by
// calling fillRights.
void UsersWindow::ruleChanged(int row, int column)
{
    if (m_filling || (column != ColRead && column != ColWrite))
        return;
    const qint64 user = selectedUser();
    const QTableWidgetItem* descr = RightsGrid->item(row, ColDescr);
    const QTableWidgetItem* read = RightsGrid->item(row, ColRead);
    const QTableWidgetItem* write = RightsGrid->item(row, ColWrite);
    if (user == 0 || !descr || !read || !write)
        return;
    // The first user holds every right whatever the bits say, so no change is written for them;
    // the text only differs for the right to manage users.
    if (user == m_store.firstUserId()) {
        const QString ident = RightsGrid->item(row, ColIdent)->text();
        tell(ident == ManageIdent
                ? QString::fromUtf8("Право «Управление пользователями» нельзя отнять у первого пользователя: он "
                                 "обладает всеми правами, и без него управлять пользователями будет некому.")
                : QString::fromUtf8("Первый пользователь обладает всеми правами, их нельзя отнять."));
        fillRights();
        // fillRights has just deleted the items behind descr, read and write, so the method must
        // leave here.
        return;
    }
    // Both bits of the row are sent whichever box was clicked: ticking "Запись" beside a ticked
    // "Чтение" sends true, true.
    if (!m_store.setRule(user, descr->data(Qt::UserRole).toLongLong(), read->checkState() == Qt::Checked,
            write->checkState() == Qt::Checked)) {
        QMessageBox::warning(this, Caption, m_store.error());
        fillRights();
        return;
    }
    // The grid already shows what was stored, but a granted or withdrawn right may change who
    // belongs in the warning.
    showOpenUsers();
}

void UsersWindow::addUser()
{
    EditForm form(QString::fromUtf8("Новый пользователь"), this);
    QLineEdit* login = form.add(QString::fromUtf8("Имя пользователя:"), "EdLogin", false);
    QLineEdit* pass = form.add(QString::fromUtf8("Пароль:"), "EdPass", true);
    QLineEdit* again = form.add(QString::fromUtf8("Повторите пароль:"), "EdPass2", true);
    // Both lists go into one arg() call, which fills the places in a single pass: a "%2" inside a
    // right's description is left as it is.
    form.note(QString::fromUtf8("Новый пользователь сразу получит права: %1.\nПрава %2 он получит, только если вы "
                                "отметите их в таблице прав.")
                  .arg(named(m_store.newUserRights(true)), named(m_store.newUserRights(false))));
    if (!askPassword(form, pass, again, this))
        return;
    qint64 id = 0;
    // The login loses its outer spaces, while the password is passed on exactly as typed.
    if (!m_store.addUser(login->text().trimmed(), pass->text(), &id)) {
        QMessageBox::warning(this, Caption, m_store.error());
        return;
    }
    fillUsers(id);
}

void UsersWindow::renameUser()
{
    const qint64 user = selectedUser();
    if (user == 0)
        return;
    EditForm form(QString::fromUtf8("Переименование пользователя"), this);
    QLineEdit* login = form.add(QString::fromUtf8("Новое имя:"), "EdLogin", false, selectedLogin());
    if (form.exec() != QDialog::Accepted)
        return;
    if (!m_store.renameUser(user, login->text().trimmed()))
        QMessageBox::warning(this, Caption, m_store.error());
    // The list is ordered by login, so the new name may move the row; the user is found again by
    // id. After a failure this simply shows the stored name again.
    fillUsers(user);
}

void UsersWindow::changePassword()
{
    const qint64 user = selectedUser();
    if (user == 0)
        return;
    EditForm form(QString::fromUtf8("Пароль пользователя «%1»").arg(selectedLogin()), this);
    QLineEdit* pass = form.add(QString::fromUtf8("Новый пароль:"), "EdPass", true);
    QLineEdit* again = form.add(QString::fromUtf8("Повторите пароль:"), "EdPass2", true);
    if (!askPassword(form, pass, again, this))
        return;
    if (!m_store.setPassword(user, pass->text()))
        QMessageBox::warning(this, Caption, m_store.error());
    // The list and the rights do not depend on the password, only the warning does, so nothing
    // else is refilled.
    showOpenUsers();
}

// Both refusals come before the question, so nobody is asked to confirm a deletion that would then
// be turned down.
void UsersWindow::deleteUser()
{
    const qint64 user = selectedUser();
    if (user == 0)
        return;
    if (user == m_self) {
        tell(QString::fromUtf8("Нельзя удалить пользователя «%1»: под ним выполнен вход.").arg(selectedLogin()));
        return;
    }
    if (!m_store.othersRemain(user)) {
        tell(QString::fromUtf8("Нельзя удалить последнего пользователя: управлять пользователями будет некому."));
        return;
    }
    if (!ask(QString::fromUtf8("Удалить пользователя «%1»?").arg(selectedLogin())))
        return;
    if (!m_store.deleteUser(user))
        QMessageBox::warning(this, Caption, m_store.error());
    // The deleted id is gone, so the selection returns to the user the window runs for. Refilling
    // also asks for the first user anew: with ids 1, 4 and 9, deleting 1 makes 4 the holder of
    // every right.
    fillUsers(m_self);
}

} // namespace users
