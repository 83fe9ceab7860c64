/*
 * Shows a large text preview under an input field and keeps it within the right edge of the
 * desktop. ShowFieldHint closes the window held in FieldHintWindow, then builds and activates a
 * new one. New texts and moves both end in place(), which corrects the position and shows the
 * window. ShowFieldHint returns the window without storing it, so the caller has to put it in
 * FieldHintWindow for the hiding and application-state functions to reach it. PricePreviewText is
 * independent of the window and only formats a price.
 */
#include "adforms/common/FieldHint.h"

#include "adforms/common/ErrorRules.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace vx {

// The pointer turns null by itself when the window is destroyed along with its owner field, so a
// test for null is enough before use.
QPointer<TMyHintWindow> FieldHintWindow;

namespace {

const QColor kBackground(243, 242, 235);
const QColor kText(95, 95, 95);

// The right edge of the whole virtual desktop in global coordinates: two screens of 1920 side by
// side from 0 give 3840. The result is 0 when there is no screen.
int desktopWidth(const QWidget* field)
{
    QScreen* screen = field ? field->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect desk = screen->virtualGeometry();
    return desk.x() + desk.width();
}

} // namespace

TMyHintWindow::TMyHintWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_field(owner)
{
    // place() calls show() for each new text, which must not take the activation from the field
    // being typed in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_canvasFont = QFont(QStringLiteral("Tahoma"));
    m_canvasFont.setPixelSize(30);
    FBasePoint = fieldBasePoint();
}

QPoint TMyHintWindow::fieldBasePoint() const
{
    return m_field ? m_field->mapToGlobal(QPoint(0, m_field->height() + 5)) : QPoint();
}

QSize TMyHintWindow::textSize(const QString& text) const
{
    const QFontMetrics fm(m_canvasFont);
    return {fm.horizontalAdvance(text), fm.height()};
}

void TMyHintWindow::ActivateHint(const QRect& rect, const QString& hint)
{
    FActivating = true;
    // The bounds go in first because SetHintCaption starts from the window's current top left
    // corner. Only that corner of the rectangle lasts; the size is measured again from the text.
    setGeometry(rect);
    SetHintCaption(hint);
    FActivating = false;
}

void TMyHintWindow::SetHintCaption(const QString& value)
{
    FHintCaption = value;
    const QSize s = textSize(value);
    // The 42 extra pixels cover the 18 pixel left inset of paintEvent and leave 24 on the right.
    place(QRect(geometry().topLeft(), QSize(s.width() + 42, s.height())));
}

void TMyHintWindow::SetHintRect()
{
    FBasePoint = fieldBasePoint();
    const QSize s = textSize(FHintCaption);
    place(QRect(FBasePoint, QSize(s.width() + 42, s.height())));
}

void TMyHintWindow::place(QRect r)
{
    const int desk = desktopWidth(m_field);
    const int right = r.x() + r.width();
    // Read before setGeometry below, since the old right edge tells whether the text got shorter.
    const int currentRight = geometry().x() + geometry().width();
    // With a desktop edge of 1920 and a right side of 1930 the shift is 1920 - 5 - 1930 = -15,
    // which puts the right side at 1915.
    if (desk < right + 20)
        r.translate(desk - 5 - right, 0);
    else if (right + 20 < desk && right < currentRight && r.x() < FBasePoint.x())
        // Once pushed left by the edge, a shorter text keeps the window flush with it.
        r.translate(desk - 5 - right, 0);
    setGeometry(r);
    show();
    raise();
    update();
}

void TMyHintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setFont(m_canvasFont);
    p.setPen(kText);
    const QRect textRect = rect().adjusted(18, 0, 0, 0);
    // A text wider than the room right of the inset ends in an ellipsis instead of being cut.
    const QString shown = QFontMetrics(m_canvasFont).elidedText(FHintCaption, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs, shown);
}

TMyHintWindow* ShowFieldHint(QWidget* field)
{
    if (!field)
        return nullptr;
    CloseFieldHint(FieldHintWindow);
    auto* w = new TMyHintWindow(field);
    const QString hint = field->toolTip();
    const QFontMetrics fm(w->CanvasFont());
    // Without a screen the width would be 0; the wrapping rectangle is kept at least one pixel
    // wide.
    const int screenWidth = std::max(1, desktopWidth(field));
    QRect r = fm.boundingRect(QRect(0, 0, screenWidth, 0), Qt::TextWordWrap, hint);
    const QPoint origin = field->mapToGlobal(QPoint(0, 0));
    r.moveTo(origin.x(), origin.y() + field->height() + 6);
    r.setWidth(r.width() + 12);
    r.setHeight(r.height() + 2);
    w->ActivateHint(r, hint);
    return w;
}

void SetFieldHintText(TMyHintWindow* window, const QString& text)
{
    if (window)
        window->SetHintCaption(text);
}

void CloseFieldHint(QPointer<TMyHintWindow>& window)
{
    // The window is deleted at once, not on a later event, so the old preview is gone before a new
    // one is built.
    if (window)
        delete window.data();
    window = nullptr;
}

void HideFieldHint()
{
    if (FieldHintWindow)
        FieldHintWindow->hide();
}

void FieldHintApplicationState(Qt::ApplicationState state)
{
    if (!FieldHintWindow)
        return;
    // Reactivating with the window's own geometry and text runs place() again, so the edge
    // correction is repeated.
    if (state == Qt::ApplicationActive)
        FieldHintWindow->ActivateHint(FieldHintWindow->geometry(), FieldHintWindow->HintCaption());
    else
        FieldHintWindow->hide();
}

QString PricePreviewText(const QString& priceText, const QString& currencyText)
{
    double value = 0;
    if (!ReadProgramFloat(priceText, &value))
        value = 0;
    // The sign follows the rounded amount: -0.004 rounds to 0 hundredths and is shown as "0,00"
    // without a minus.
    const bool negative = value < 0 && std::round(std::fabs(value) * 100) != 0;
    const QString digits = QString::asprintf("%.2f", std::fabs(value));
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const QString whole = digits.left(dot);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A blank goes in where the digits left are a multiple of three: in "1500000" before index
        // 1 (six left) and index 4 (three left), giving "1 500 000".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char(' ');
        grouped += whole.at(i);
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + QLatin1Char(',') + digits.mid(dot + 1)
        + QLatin1Char(' ') + currencyText;
}

} // namespace vx
