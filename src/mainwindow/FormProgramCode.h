#pragma once
#include "platform/LazyWindow.h"

#include <QDialog>

class QLineEdit;

namespace vx {

// Shows the identity of the installation and user.
class TFrmProgramcode : public QDialog {
    Q_OBJECT
public:
    explicit TFrmProgramcode(QWidget* parent = nullptr);
    QLineEdit* fPcode;

    void CopyToClipboard();

protected:
    void showEvent(QShowEvent* event) override;
};

extern LazyWindow<TFrmProgramcode> FrmProgramcode;

} // namespace vx
