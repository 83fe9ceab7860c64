/*
 * Puts a yes/no question about one ad and gives the answer back as the dialog's result code. The
 * mode word and the ad number wait in two file-level strings; each show reads them, words the
 * title and both lines, then sizes the window to fit. Buttons, Enter, Escape and closing the
 * window lead to done() with 1 or 7, which exec() returns to Ask.
 */
#include "mainwindow/FormMes.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace vx {

LazyWindow<TFrmMes> FrmMes;

namespace {

// Both answers are non-zero, so a caller has to compare with 1; testing the result as a truth
// value would take "no" for "yes".
constexpr int AnswerYes = 1;
constexpr int AnswerNo = 7;

// The window's client area when its texts fit; it only grows beyond it.
constexpr int FormWidth = 221;
constexpr int FormHeight = 95;
constexpr int TextMargin = 8;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 11;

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

    WText1 = new QLabel(this);
    WText1->setObjectName(QStringLiteral("WText1"));
    Wtext2 = new QLabel(this);
    Wtext2->setObjectName(QStringLiteral("Wtext2"));
    for (QLabel* label : {WText1, Wtext2}) {
        label->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
    }

    spSkinButton2 = new QPushButton(QStringLiteral("Да"), this);
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton2"));
    spSkinButton1 = new QPushButton(QStringLiteral("Нет"), this);
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
    for (QPushButton* button : {spSkinButton2, spSkinButton1})
        button->setProperty("skinElement", QStringLiteral("vx_simple_button"));
    connect(spSkinButton2, &QPushButton::clicked, this, [this] { done(AnswerYes); });
    connect(spSkinButton1, &QPushButton::clicked, this, [this] { done(AnswerNo); });
    // The labels are still empty, so this gives the smallest window, 221 by 95.
    FitTexts();
}

// Measures the labels as they are now, so it has to run again after a change of text or font. A
// longest line of 230 pixels gives a width of 230 + 16 = 246; the two buttons and their gap take
// 161, so they start at (246 - 161) / 2 = 42 and 128.
void TFrmMes::FitTexts()
{
    int textWidth = 0;
    for (const QLabel* label : {WText1, Wtext2})
        textWidth = std::max(textWidth, QFontMetrics(label->font()).horizontalAdvance(label->text()));
    // The ad number and the font in use decide how long a line gets: the
    // window widens rather than cutting a line off.
    const int width = std::max(FormWidth, textWidth + 2 * TextMargin);
    setFixedSize(width, FormHeight);
    WText1->setGeometry(TextMargin, 12, width - 2 * TextMargin, 16);
    Wtext2->setGeometry(TextMargin, 32, width - 2 * TextMargin, 16);
    const int left = (width - (2 * ButtonWidth + ButtonGap)) / 2;
    spSkinButton2->setGeometry(left, 60, ButtonWidth, ButtonHeight);
    spSkinButton1->setGeometry(left + ButtonWidth + ButtonGap, 60, ButtonWidth, ButtonHeight);
}

int TFrmMes::Ask(const QString& mode, const QString& text)
{
    SetMesQuestion(mode, text);
    return exec();
}

void TFrmMes::reject()
{
    // QDialog's own reject() would end exec() with 0, which is neither answer.
    done(AnswerNo);
}

void TFrmMes::showEvent(QShowEvent* event)
{
    // The texts and the size are settled before the dialog centres itself.
    FormActivate();
    QDialog::showEvent(event);
}

void TFrmMes::FormActivate()
{
    spSkinButton2->setFocus();
    // The labels take their font from the dialog, so it is set before FitTexts measures them.
    setFont(FormFont());

    // Case does not matter: "Seld" works as "seld". Any other word leaves the title and both lines
    // as they were.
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
    FitTexts();
    update();
}

void TFrmMes::keyPressEvent(QKeyEvent* event)
{
    // The keys press the buttons instead of calling done(), so both ways of answering share one
    // path. A focused button takes Enter itself, so with the focus on "Нет" Enter answers no.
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
