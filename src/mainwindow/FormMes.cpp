#include "mainwindow/FormMes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace vx {

TFrmMes* FrmMes = nullptr;

namespace {

constexpr int AnswerYes = 1;
constexpr int AnswerNo = 7;

QString QuestionMode;
QString QuestionText;

QFont FormFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

} // namespace

void SetMesQuestion(const QString& mode, const QString& text)
{
    QuestionMode = mode;
    QuestionText = text;
}

QString MesMode() { return QuestionMode; }
QString MesText() { return QuestionText; }

TFrmMes::TFrmMes(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMes"));
    setFixedSize(221, 95);

    WText1 = new QLabel(this);
    WText1->setObjectName(QStringLiteral("WText1"));
    WText1->setGeometry(8, 12, 205, 16);
    Wtext2 = new QLabel(this);
    Wtext2->setObjectName(QStringLiteral("Wtext2"));
    Wtext2->setGeometry(8, 32, 205, 16);
    for (QLabel* label : {WText1, Wtext2}) {
        label->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
    }

    spSkinButton2 = new QPushButton(QStringLiteral("Да"), this);
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton2"));
    spSkinButton2->setGeometry(30, 60, 75, 25);
    spSkinButton1 = new QPushButton(QStringLiteral("Нет"), this);
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
    spSkinButton1->setGeometry(116, 60, 75, 25);
    for (QPushButton* button : {spSkinButton2, spSkinButton1})
        button->setProperty("skinElement", QStringLiteral("vx_simple_button"));
    connect(spSkinButton2, &QPushButton::clicked, this, [this] { done(AnswerYes); });
    connect(spSkinButton1, &QPushButton::clicked, this, [this] { done(AnswerNo); });
}

int TFrmMes::Ask(const QString& mode, const QString& text)
{
    SetMesQuestion(mode, text);
    return exec();
}

void TFrmMes::reject()
{
    done(AnswerNo);
}

void TFrmMes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TFrmMes::FormActivate()
{
    spSkinButton2->setFocus();
    setFont(FormFont());

    const QString mode = QuestionMode.toLower();
    if (mode == QLatin1String("seld")) {
        setWindowTitle(QStringLiteral("Продано"));
        WText1->setText(QStringLiteral("Объявлению под номером ") + QuestionText);
        Wtext2->setText(QStringLiteral("будет присвоен статус \"продано\""));
    } else if (mode == QLatin1String("unseld")) {
        setWindowTitle(QStringLiteral("Возврат"));
        WText1->setText(QStringLiteral("Объявлению под номером ") + QuestionText);
        Wtext2->setText(QStringLiteral("будет присвоен статус \"не продано\""));
    } else if (mode == QLatin1String("delete")) {
        setWindowTitle(QStringLiteral("Удалить"));
        WText1->setText(QStringLiteral("Объявление под номером ") + QuestionText);
        Wtext2->setText(QStringLiteral("будет удалено"));
    }
    update();
}

void TFrmMes::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        spSkinButton2->click();
        break;
    case Qt::Key_Escape:
        spSkinButton1->click();
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace vx
