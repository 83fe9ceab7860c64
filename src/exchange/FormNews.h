#pragma once
// The window "Cообщения с сервера": the site's messages stored in the
// database, as collapsible panels; a message left open 2 seconds is marked
// read.
#include "platform/LazyWindow.h"

#include <QDialog>
#include <QList>
#include <QPixmap>

class QFrame;
class QPushButton;
class QScrollArea;

namespace vx {

class TMesseger;
class TNewPanel;

class TFrmNews : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNews(QWidget* parent = nullptr);
    ~TFrmNews() override;

    QFrame* bsSkinPanel1;
    QScrollArea* spSkinScrollBox1;
    QPushButton* bsSkinButton1;
    // The marks of a closed and of an open message, in this order.
    QList<QPixmap> ImageList1;

    // Shows the window modally and returns 0. Loading news from the site is
    // not part of this program: with LoadNews set the window shows the stored
    // messages all the same.
    int PreloadForm(bool LoadNews);
    // The dispatcher request (the gate addresses of the settings file).
    static void SetPathes();

    void FormShow();
    void FormClose();
    void bsSkinButton1Click();
    // Fills the list from the database (the last 301 messages).
    void FillMessages();
    // A message stayed open long enough: it is marked read in the database.
    void MarkRead(TNewPanel*& panel);

    // The list of this showing; nullptr while the window is closed.
    TMesseger* Messeger() const { return fMesseger; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TMesseger* fMesseger = nullptr;
};

extern LazyWindow<TFrmNews> FrmNews;

} // namespace vx
