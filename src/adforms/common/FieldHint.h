#pragma once
// The field preview: while the user types a contact or a price, a large
// window under the field shows the text the buyer will see. One preview
// exists at a time for the whole program (FieldHintWindow). It is a tool-tip
// window that never takes the focus from the field.
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace vx {

class TMyHintWindow : public QWidget {
    Q_OBJECT
public:
    // A preview for the field (its owner: it goes with the field).
    explicit TMyHintWindow(QWidget* owner);

    // Takes the bounds and the text, and shows the window.
    void ActivateHint(const QRect& rect, const QString& hint);
    // New text: the window is sized to it from its current left and top, kept
    // 5 pixels inside the desktop's right edge, and shown on top.
    void SetHintCaption(const QString& value);
    // Anchors the window again under its field (after the dialog moved).
    void SetHintRect();

    QString HintCaption() const { return FHintCaption; }
    QPoint BasePoint() const { return FBasePoint; }
    QWidget* Field() const { return m_field; }
    // The font the text is measured and drawn with.
    QFont CanvasFont() const { return m_canvasFont; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint fieldBasePoint() const;
    QSize textSize(const QString& text) const;
    void place(QRect rect);

    bool FActivating = false;
    QString FHintCaption;
    QPoint FBasePoint;
    QPointer<QWidget> m_field;
    QFont m_canvasFont;
};

// The preview shown by any dialog, or null.
extern QPointer<TMyHintWindow> FieldHintWindow;

// Creates, places and shows a preview under the field (with the field's tool
// tip as its first text) and returns it. A preview still shown elsewhere is
// closed first, so there is never more than one.
TMyHintWindow* ShowFieldHint(QWidget* field);
void SetFieldHintText(TMyHintWindow* window, const QString& text);
// Closes the preview held by the variable and clears it.
void CloseFieldHint(QPointer<TMyHintWindow>& window);

// The application lost or got back the user's attention: the preview leaves
// the screen while another program is active (the window object stays in
// FieldHintWindow) and comes back with its own bounds and text.
void FieldHintApplicationState(Qt::ApplicationState state);
// Takes the preview off the screen without closing it (a list dropped down
// over it); the next text or activation shows it again.
void HideFieldHint();

// The price as the preview shows it: the number with thousands separated by
// blanks, "," and two decimals, a blank and the currency ("1 500 000,00 руб.").
// A price that is no number shows as zero.
QString PricePreviewText(const QString& priceText, const QString& currencyText);

} // namespace vx
