#pragma once
// The photo viewer: one photo large with its file name and size, and a column
// of up to six thumbnails to switch between the photos of one ad.
#include "platform/LazyWindow.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::thumbs {
class Loader;
}

class QFrame;
class QLabel;
class QPushButton;

namespace vx {

// A byte count as text with a unit: "512 байт", "1,5 Кбайт", "150 Кбайт".
// Four significant digits; at most four divisions by 1024 ("Тбайт").
QString ConvertSize(double bytes);

// The picture area: a photo smaller than the area in both directions is
// shown centred at its natural size, any other one centred and scaled down
// with its proportions.
class TPhotoImage : public QWidget {
    Q_OBJECT
public:
    explicit TPhotoImage(QWidget* parent = nullptr);
    // natural: the photo's own size, when the image is a smaller copy of it
    // (read at a DCT scale); by default the image's size.
    void setImage(const QImage& image, QSize natural = QSize());
    void clear() { setImage(QImage()); }
    const QImage& image() const { return m_image; }
    QSize naturalSize() const { return m_natural; }
    // Where the photo is drawn, in the widget's coordinates.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QSize m_natural;
};

class TFrmViewPhoto : public QDialog {
    Q_OBJECT
public:
    explicit TFrmViewPhoto(QWidget* parent = nullptr);
    ~TFrmViewPhoto() override;

    // The full paths of the photos to show; the opener sets it before the
    // modal show and empties it afterwards.
    QStringList PhotoList;
    // Index into PhotoList of the photo shown large.
    int CurrentPhoto = 0;

    // Start of a show: everything of the previous list is cleared, then the
    // first photo and the thumbnails are shown.
    void FormShow();
    // Marks thumbnail ItemNo (0 to 5; -1 means 0) as the selected one.
    void ChangeFocus(int ItemNo);
    // Loads PhotoList[CurrentPhoto] into the picture and writes both labels;
    // a file that is gone or does not load leaves all three empty.
    void ShowCurrentPhoto();
    // The thumbnail N (1 to 6) was clicked.
    void Image_1Click(int N);
    // "Реальный размер": the real-size window for a photo that loads.
    void Rs_LabelClick();
    // The photo shown large (empty when none).
    QString currentPath() const;
    // True from the show until every thumbnail is in place (the busy cursor
    // is shown meanwhile).
    bool MakingThumbnails() const { return m_busy; }

    // Controls named as the program reaches them.
    QLabel* fS = nullptr;
    QLabel* LabelName = nullptr;
    QLabel* fHW = nullptr;
    QLabel* LabelSize = nullptr;
    QLabel* Rs_Label = nullptr;
    QPushButton* bsSkinButton2 = nullptr; // "Закрыть" (hidden; Enter and Esc)
    QPushButton* bsPhotoReal = nullptr;   // hidden
    QPushButton* bsPhoto = nullptr;       // hidden
    QWidget* Panel1 = nullptr;
    QWidget* ViewPanel = nullptr;
    TPhotoImage* fPHOTO = nullptr;
    QWidget* spSkinPanel4 = nullptr; // thumbnail column
    QWidget* spSkinPanel1 = nullptr; // its inner panel
    QList<QLabel*> Images;           // Image_1 ... Image_6
    QList<QLabel*> Focus;            // Focus_1 ... Focus_6

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeThumbnails();
    void ThumbnailMade(const QString& path, const QImage& picture);
    void SetBusy(bool busy);
    // The window was painted: the thumbnails a show waits for are started.
    void Painted();
    void ClearAll();

    thumbs::Loader* m_thumbs = nullptr;
    QList<bool> m_waiting;       // per thumbnail place: its picture is being made
    bool m_thumbsWanted = false; // a show waits for its first paint
    bool m_painted = false;      // painted since it was shown
    bool m_busy = false;         // the busy cursor is ours
};

extern LazyWindow<TFrmViewPhoto> FrmViewPhoto;

} // namespace vx
