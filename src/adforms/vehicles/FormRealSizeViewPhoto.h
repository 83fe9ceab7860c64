#pragma once
// The real-size window of the photo viewer.
#include "platform/LazyWindow.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

class QLabel;
class QScrollArea;
class QScrollBar;

namespace vx {

// The real-size window: the selected photo pixel for pixel, panned with the
// scroll bars or by dragging.
class TRSForm : public QDialog {
    Q_OBJECT
public:
    explicit TRSForm(QWidget* parent = nullptr);
    ~TRSForm() override;

    // Loads the viewer's current photo, sets the caption and shows the top
    // left corner.
    void FormShow();
    void FormClose();
    // Shows the part of the photo whose top left corner is (x, y); a corner
    // that would show beyond the photo is pulled back to its edge.
    void DrawVisiblePart(int x, int y);

    QWidget* spSkinPanel1 = nullptr; // the picture area
    QLabel* RealSizeImage = nullptr; // the photo at its size
    QScrollBar* ScrollBarHor = nullptr;
    QScrollBar* ScrollBarVert = nullptr;
    QImage RealSizeBitmap;
    int OffsetX = 0;
    int OffsetY = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* m_area = nullptr;
    QPoint m_anchor;
    bool m_panning = false;
};

extern LazyWindow<TRSForm> RSForm;

} // namespace vx
