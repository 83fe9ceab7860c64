#pragma once
// The window "Настройка соединений": the proxy settings of [CONNECT].
#include "platform/LazyWindow.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vx {

// What the window shows, apart from the widgets.
struct ProxyForm {
    bool lan = false;
    QString server;
    QString port;
    QString user;
    QString password;
};

// The form as the menu command fills it from [CONNECT]: the box is checked
// when ProxyServer reads non-empty with the default "-1" (so a missing key
// checks it); the four fields come from the keys with an empty default.
ProxyForm LoadProxyForm();
// Stores the form: the typed values (untrimmed) when the box is checked and
// both server and port are not empty, else four empty values.
void SaveProxyForm(const ProxyForm& form);

class TFrmParam : public QDialog {
    Q_OBJECT
public:
    explicit TFrmParam(QWidget* parent = nullptr);
    ~TFrmParam() override;

    QCheckBox* BLan;
    QLineEdit* BProxyServer;
    QLineEdit* BProxyPort;
    QLineEdit* BProxyUsername;
    QLineEdit* BProxyPassword;
    QPushButton* BOk;
    QPushButton* BApply;
    QPushButton* BCancel;
    // "0" nothing changed since the window was filled, "1" changed.
    QString state_param = QStringLiteral("0");

    // Fills the controls from the settings file, marks nothing changed and
    // hides BApply (the main menu's "Настройка соединений").
    void FillFromSettings();
    ProxyForm Form() const;

    void MarkChanged();
    void SaveParam();
    void BOkClick();
    void BApplyClick();
    void BCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

extern LazyWindow<TFrmParam> FrmParam;

// Fills FrmParam from [CONNECT] before it is shown (nothing when it does not
// exist).
void PrepareFrmParam();

} // namespace vx
