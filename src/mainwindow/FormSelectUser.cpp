/*
 * Lets the user pick a login and type a password, and hands both to the caller through
 * WindowUserChooser. The dialog does not check the password: its controls only end it with 1
 * (select), 2 (cancel) or ListAgain, and choose() turns that code into its return value and
 * outputs. One event filter serves the list, the password field and the clickable label.
 */
#include "mainwindow/FormSelectUser.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/Windows.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

LazyWindow<TFrmSelectUser> FrmSelectUser;

TFrmSelectUser::TFrmSelectUser(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmSelectUser"));
    setWindowTitle(QStringLiteral("Выбор пользователя"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Текущее удостоверение"), this);
    caption->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
    Login = new QListWidget(this);
    Login->setObjectName(QStringLiteral("Login"));
    auto* passRow = new QHBoxLayout;
    auto* passLabel = new QLabel(QStringLiteral("Пароль:"), this);
    Pass = new QLineEdit(this);
    Pass->setObjectName(QStringLiteral("Pass"));
    Pass->setEchoMode(QLineEdit::Password);
    passRow->addWidget(passLabel);
    passRow->addWidget(Pass, 1);
    auto* buttons = new QHBoxLayout;
    SelectBtn = new QPushButton(QStringLiteral("Выбрать"), this);
    SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* b : {SelectBtn, CancelBtn}) {
        b->setProperty("skinElement", QStringLiteral("vx_simple_button"));
        // Buttons in a dialog are autodefault, and a focused one would take Enter as its own
        // click. Here Enter is to select, which the key handlers below see to.
        b->setAutoDefault(false);
    }
    buttons->addStretch();
    buttons->addWidget(SelectBtn);
    buttons->addWidget(CancelBtn);
    layout->addWidget(caption);
    layout->addWidget(Login, 1);
    spSkinStdLabel1 = new QLabel(QStringLiteral("Управление удостоверениями"), this);
    spSkinStdLabel1->setObjectName(QStringLiteral("spSkinStdLabel1"));
    spSkinStdLabel1->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
    spSkinStdLabel1->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; the filter makes one out of a left-button release.
    spSkinStdLabel1->installEventFilter(this);
    layout->addLayout(passRow);
    layout->addWidget(spSkinStdLabel1);
    layout->addLayout(buttons);
    resize(300, 260);
    connect(SelectBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    Login->installEventFilter(this);
    Pass->installEventFilter(this);
}

// The dialog ends only if the plug-in was started and the window is still open. Otherwise it stays
// as it is, with the typed password kept.
void TFrmSelectUser::spSkinStdLabel1Click()
{
    // The users may have changed meanwhile: the login lists them again.
    if (FrmMain && FrmMain->RunPlugin(QStringLiteral("Users")) && isVisible())
        done(ListAgain);
}

bool TFrmSelectUser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == spSkinStdLabel1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        spSkinStdLabel1Click();
        return true;
    }
    // The filter sees the keys before the list or the field does. Returning true stops the event
    // here, so it cannot travel on to keyPressEvent and click a second time.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SelectBtn->click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            CancelBtn->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Serves the controls without the filter, such as the buttons. Escape goes through CancelBtn and
// so gives 2, not the 0 of QDialog's own handling.
void TFrmSelectUser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        SelectBtn->click();
    else if (event->key() == Qt::Key_Escape)
        CancelBtn->click();
    else
        QDialog::keyPressEvent(event);
}

bool WindowUserChooser::choose(const QStringList& logins, int* index, QString* password)
{
    TFrmSelectUser* w = FrmSelectUser;
    std::unique_ptr<TFrmSelectUser> own;
    // Without a shared window, one is made for this call and deleted by own on return.
    if (!w) {
        own = std::make_unique<TFrmSelectUser>();
        w = own.get();
    }
    // The window can be kept from an earlier login, and addItems appends, so the old names go
    // first.
    w->Login->clear();
    w->Login->addItems(logins);
    if (!logins.isEmpty())
        w->Login->setCurrentRow(0);
    w->Pass->setFocus();
    const int result = RunModal(w);
    // True is returned though nobody was chosen: *index carries the request and *password is not
    // touched. The ListAgain stored here is the chooser's constant, not the dialog's result code
    // 3.
    if (result == TFrmSelectUser::ListAgain) {
        *index = ListAgain;
        return true;
    }
    // Cancel (2) and closing the window (0) both end here, with the outputs unchanged. After a
    // selection from an empty list *index becomes -1, the row of a list without a current item.
    if (result != 1)
        return false;
    *index = w->Login->currentRow();
    *password = w->Pass->text();
    return true;
}

} // namespace vx
