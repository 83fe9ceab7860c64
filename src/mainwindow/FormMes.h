#pragma once
// The yes/no box that confirms marking an ad sold or unsold and deleting it.

#include "platform/LazyWindow.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace vx {

// The question of the next yes/no box: its mode word ("seld", "unseld",
// "delete") and the ad number. Both keep their values until set again.
void SetMesQuestion(const QString& mode, const QString& text);
QString MesMode();
QString MesText();

class TFrmMes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMes(QWidget* parent = nullptr);

    // Stores the question, shows the box modally and returns 1 (yes) or 7 (no).
    int Ask(const QString& mode, const QString& text);

    QLabel* WText1 = nullptr;
    QLabel* Wtext2 = nullptr;
    QPushButton* spSkinButton2 = nullptr; // "Да"
    QPushButton* spSkinButton1 = nullptr; // "Нет"

public slots:
    // Closing the box other than with a button answers no.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormActivate();
    // Sizes the window to its texts and places the controls.
    void FitTexts();
};

// The program's one yes/no box, built when first asked for.
extern LazyWindow<TFrmMes> FrmMes;

} // namespace vx
