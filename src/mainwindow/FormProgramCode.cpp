/*
 * Shows the text from GetProgramId in a read-only field and copies it to the clipboard on request.
 * The field is filled again on each show, so a code that changed while the dialog was hidden is
 * not shown stale.
 */
#include "mainwindow/FormProgramCode.h"

#include "mainwindow/Users.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

LazyWindow<TFrmProgramcode> FrmProgramcode;

TFrmProgramcode::TFrmProgramcode(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmProgramcode"));
    setWindowTitle(QStringLiteral("Код программы"));
    auto* layout = new QVBoxLayout(this);
    fPcode = new QLineEdit(this);
    fPcode->setObjectName(QStringLiteral("fPcode"));
    // A read-only field still lets its text be selected and copied by hand, which a disabled one
    // would not.
    fPcode->setReadOnly(true);
    auto* copy = new QPushButton(QStringLiteral("Скопировать в буфер обмена"), this);
    copy->setObjectName(QStringLiteral("CopyBtn"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    for (QPushButton* b : {copy, close})
        b->setProperty("skinElement", QStringLiteral("vx_simple_button"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addWidget(fPcode);
    layout->addLayout(buttons);
    resize(360, 100);
    connect(copy, &QPushButton::clicked, this, &TFrmProgramcode::CopyToClipboard);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmProgramcode::CopyToClipboard()
{
    fPcode->selectAll();
    QApplication::clipboard()->setText(fPcode->text());
    // Moving the cursor drops the selection and brings the start of a long code back into view.
    // The copy itself takes the whole text, whatever is selected.
    fPcode->setCursorPosition(0);
}

void TFrmProgramcode::showEvent(QShowEvent* event)
{
    fPcode->setText(GetProgramId());
    // The dialog centres itself on its owner, the main window.
    QDialog::showEvent(event);
}

} // namespace vx
