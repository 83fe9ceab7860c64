/*
 * Edits the proxy settings of [CONNECT] in a dialog. LoadProxyForm reads them into a ProxyForm and
 * FillFromSettings puts that into the widgets; on the way back Form gathers the widgets and
 * SaveProxyForm writes the values through TProxyParam. Each change of a control passes through
 * MarkChanged, which raises state_param and reveals BApply. The window does not fill itself when
 * shown, so PrepareFrmParam has to run before that.
 */
#include "exchange/FormParam.h"

#include "exchange/UnitTransmit.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Settings.h"
#include "platform/ButtonKeys.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

LazyWindow<TFrmParam> FrmParam;

ProxyForm LoadProxyForm()
{
    const QString connect = QStringLiteral("CONNECT");
    ProxyForm form;
    // A missing key reads as its own name, so it checks the box.
    form.lan = !InfoGet(connect, QStringLiteral("ProxyServer"), QStringLiteral("-1")).isEmpty();
    // The same key is read again with an empty default, so that the "-1" used for the check box
    // does not appear in the field.
    form.server = InfoGet(connect, QStringLiteral("ProxyServer"), QString());
    form.port = InfoGet(connect, QStringLiteral("ProxyPort"), QString());
    form.user = InfoGet(connect, QStringLiteral("ProxyUsername"), QString());
    form.password = InfoGet(connect, QStringLiteral("ProxyPassword"), QString());
    return form;
}

void SaveProxyForm(const ProxyForm& form)
{
    // It is all or nothing: with the box checked, server "proxy" and an empty port, use is false,
    // and the typed server, user and password are stored as empty too.
    const bool use = form.lan && !form.server.isEmpty() && !form.port.isEmpty();
    TProxyParam proxy;
    proxy.SetHost(use ? form.server : QString());
    proxy.SetPort(use ? form.port : QString());
    proxy.SetUser(use ? form.user : QString());
    proxy.SetPassword(use ? form.password : QString());
}

TFrmParam::TFrmParam(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmParam"));
    setWindowTitle(QStringLiteral("Настройка соединений"));

    BLan = new QCheckBox(QStringLiteral("Использовать прокси-сервер для подключений LAN"), this);
    BLan->setObjectName(QStringLiteral("BLan"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // textChanged fires for setText as well as for typing, so filling the fields from code
        // also marks the window changed.
        connect(e, &QLineEdit::textChanged, this, &TFrmParam::MarkChanged);
        return e;
    };
    BProxyServer = edit("BProxyServer");
    BProxyPort = edit("BProxyPort");
    BProxyUsername = edit("BProxyUsername");
    BProxyPassword = edit("BProxyPassword");
    BProxyPassword->setEchoMode(QLineEdit::Password);
    connect(BLan, &QCheckBox::toggled, this, &TFrmParam::MarkChanged);

    auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // Enter on a focused button presses that button, so on BCancel it cancels; Enter that
        // reaches the window itself means BOk in keyPressEvent.
        TakesOwnEnter(b);
        b->setProperty("skinElement", QStringLiteral("vx_simple_button"));
        return b;
    };
    BOk = button("BOk", QStringLiteral("Ок"), QStringLiteral("Сохранить изменения и закрыть настройки"));
    BApply = button("BApply", QStringLiteral("Применить"), QStringLiteral("Сохранить изменения, но настройки не закрывать"));
    BCancel = button("BCancel", QStringLiteral("Отмена"), QStringLiteral("Закрыть настройки, не сохраняя изменения"));
    connect(BOk, &QPushButton::clicked, this, &TFrmParam::BOkClick);
    connect(BApply, &QPushButton::clicked, this, &TFrmParam::BApplyClick);
    connect(BCancel, &QPushButton::clicked, this, &TFrmParam::BCancelClick);

    auto* grid = new QGridLayout;
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Прокси:", BProxyServer}, {"Порт:", BProxyPort}, {"Пользователь:", BProxyUsername}, {"Пароль", BProxyPassword}};
    int row = 0;
    for (const auto& [caption, field] : rows) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOk);
    buttons->addWidget(BApply);
    buttons->addWidget(BCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BLan);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(420, 200);
    // A child hidden explicitly stays hidden when its window is shown; MarkChanged brings it back.
    BApply->hide();
}

TFrmParam::~TFrmParam()
{
    // The holder is cleared only by the instance it keeps; destroying another TFrmParam leaves it
    // alone.
    if (FrmParam.created() == this)
        FrmParam = nullptr;
}

void TFrmParam::FillFromSettings()
{
    const ProxyForm form = LoadProxyForm();
    BLan->setChecked(form.lan);
    BProxyServer->setText(form.server);
    BProxyPort->setText(form.port);
    BProxyUsername->setText(form.user);
    BProxyPassword->setText(form.password);
    // These two resets must come last: the setters above run MarkChanged whenever a value differs
    // from what the control held, which sets "1" and shows BApply.
    state_param = QStringLiteral("0");
    BApply->hide();
}

ProxyForm TFrmParam::Form() const
{
    // The order must follow the members of ProxyForm; four of them are strings, so a swapped pair
    // would still compile.
    return {BLan->isChecked(), BProxyServer->text(), BProxyPort->text(), BProxyUsername->text(), BProxyPassword->text()};
}

void TFrmParam::MarkChanged()
{
    // Nothing is compared with the stored values: text typed and then restored by hand still
    // counts as changed.
    state_param = QStringLiteral("1");
    BApply->show();
}

void TFrmParam::SaveParam() { SaveProxyForm(Form()); }

namespace {
// Saves; a settings file that cannot be written is reported, not swallowed.
bool trySave(TFrmParam& window)
{
    // Only a write error of the settings file is handled here; any other exception passes on to
    // the caller.
    try {
        window.SaveParam();
        return true;
    } catch (const IniWriteError& e) {
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, TMsgDlgButtons{bOK});
        return false;
    }
}
} // namespace

void TFrmParam::BOkClick()
{
    // After a failed save the window stays open with the typed values, so the user can try again
    // or cancel.
    if (trySave(*this))
        accept();
}

void TFrmParam::BApplyClick() { trySave(*this); }

void TFrmParam::BCancelClick() { reject(); }

void TFrmParam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    BProxyServer->setFocus();
}

void TFrmParam::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        BOkClick();
        return;
    case Qt::Key_Escape:
        BCancelClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void PrepareFrmParam()
{
    // showEvent only sets the focus, so a window shown without this refill keeps whatever its
    // controls last held.
    if (FrmParam)
        FrmParam->FillFromSettings();
}

} // namespace vx
