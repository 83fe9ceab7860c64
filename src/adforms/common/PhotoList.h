#pragma once
// The photo block of the ad dialogs: up to six photo rows (a read-only path
// field with "Обзор", "Просмотр" and a remove button), a button that adds a
// row, the video link row and the note about required fields.
//
// A dialog puts the block on its first page and drives it:
//   show:  Create()            one empty row, empty video link
//   edit:  FillAllBoxes()      rows from the selected ad's "photo" column
//   reset: ClearAllBoxes()
//   save, new ad:  photo = CopyWithDelete("")
//   save, edit:    when changed(): photo = CopyWithDelete(StrToPathStr(stored))
//   close: KillMF()
// The video link is the line edit "fVideo" (videoLink()/setVideoLink()).
//
// Stored photo lists are bare file names joined by ";"; the files lie in the
// section's photo folder (PhotoFolders) under the program folder. A copied
// photo is named PhotoFolderNames + the "counter_photo" value of table def
// with 15 digits + the source's extension.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

constexpr int MaxPhotoRows = 6;

// ---- stored lists and copies, no widgets ----

// The photo folder of a section, full path ending with "/".
QString PhotoFolderPath(int section);

// The rows' path string: row 1 always (even empty), then every later
// non-empty row, joined by ";".
QString PathString(const QStringList& rows);

// The path string that FillAllBoxes would show for a stored list: every name
// with the section's photo folder in front, joined by ";"; "" for "".
QString StrToPathStr(const QString& stored, int section);

// The name a copy gets for counter value c: prefix + 15 digits + extension.
QString PhotoFileName(int section, qint64 counter, const QString& sourcePath);

// Copies one picture into the section's photo folder under the next free
// number of "counter_photo" (numbers whose file exists are passed over; the
// counter is left after the number used). The copy's full path, or "" when
// the source is missing, the folder cannot be made or the copy fails.
// Throws ConversionError when "counter_photo" is missing or not a number.
QString CopyPhoto(const QString& source, int section);

// The stored list for the rows: paths found in the old path string (case
// ignored) are kept, every other one is copied by CopyPhoto. A picture that
// could not be copied is left out and its path appended to *failed.
QString CopyPhotos(const QStringList& rows, const QString& oldPathString, int section, QStringList* failed);

// The link with "http://" in front unless it starts with "http://",
// "https://" or "ftp://" (case ignored); trimmed.
QString NormalizeVideoUrl(const QString& link);

// Row texts after removing row k (1-based) of rows: later rows move up and
// the last row goes, except that the only row is just emptied.
QStringList RemovePhotoRow(QStringList rows, int k);

// Row texts after putting chosen files into rows k, k + 1, ... (adding rows,
// at most six; further files are dropped). One file put into row 1 adds an
// empty row 2 for the next choice.
QStringList PutChosenFiles(QStringList rows, int k, const QStringList& files);

// ---- the block ----

class TPhotoList : public QWidget {
    Q_OBJECT
public:
    explicit TPhotoList(QWidget* parent = nullptr);

    // Start of a dialog's show: cnt rows (1 to 6), all empty, empty video link.
    void Create(int cnt = 1);
    // End of the show: back to one empty row.
    void KillMF();

    int FCount() const { return m_count; }
    void Increase(); // adds a row (at most six)
    void Decrease(); // removes the last row; with one row empties it

    void ClearAllBoxes();
    // Rows from the "photo" column of the selected ad of CurrentSection.
    void FillAllBoxes();
    // Rows from a stored list of the section; a list of more than six names
    // fills no row (and is kept on save: changed() stays false).
    void FillFromStored(const QString& stored, int section);

    QStringList rowTexts() const;
    void setRowTexts(const QStringList& texts);
    QString GetPathString() const { return PathString(rowTexts()); }

    // True when the user changed the photo rows since the block was created,
    // filled or cleared, and they now differ from what they showed then. The
    // edit saves write "photo" only then.
    bool changed() const;

    // Copies the newly chosen pictures of CurrentSection's dialog and returns
    // the list to store. Pictures that cannot be copied are named in a
    // warning and left out. Throws ConversionError (bad "counter_photo").
    QString CopyWithDelete(const QString& oldPathString);

    QString videoLink() const;
    void setVideoLink(const QString& link);

    // How the buttons that open a modal window (choosing pictures, viewing
    // one) run: the dialog passes its user-action runner; by default they
    // run as they are.
    using ActionScope = std::function<void(const std::function<void()>&)>;
    void setActionScope(ActionScope scope) { m_scope = std::move(scope); }

    // Buttons of the block (row numbers from 1).
    void OnAdd();
    void OnDel(int row);
    void OnReView(int row);
    void OnView(int row);
    void OnLinkView();

    // Controls by their names.
    QLineEdit* photoEdit(int row) const;      // fPHOTO_n
    QPushButton* reviewButton(int row) const; // ReView_n
    QPushButton* viewButton(int row) const;   // View_n
    QPushButton* delButton(int row) const;    // DelPhoto_n
    QPushButton* Add = nullptr;
    QLabel* Photo_lbl = nullptr;
    QLabel* fVideo_lbl = nullptr;
    QLineEdit* fVideo = nullptr;
    QPushButton* fVideo_view = nullptr;
    QLabel* fRequiredLbl = nullptr;

private:
    struct Row {
        QLineEdit* edit = nullptr;
        QPushButton* review = nullptr;
        QPushButton* view = nullptr;
        QPushButton* del = nullptr;
    };
    void buildRow(int n);
    void destroyRow(int n);
    void ResetPosition();
    void setRowText(int n, const QString& text);
    void markBaseline();
    void userChanged() { m_touched = true; }

    QGridLayout* m_grid = nullptr;
    Row m_rows[MaxPhotoRows];
    int m_count = 0;
    QString m_baseline;
    bool m_touched = false;
    ActionScope m_scope;
};

// The block of each dialog, one class per dialog.
#define VX_PHOTO_LIST(Name)                                                                                            \
    class Name : public TPhotoList {                                                                                   \
    public:                                                                                                            \
        using TPhotoList::TPhotoList;                                                                                  \
    }
VX_PHOTO_LIST(TNewAutoPL);
VX_PHOTO_LIST(TEditAutoPL);
VX_PHOTO_LIST(TNewSpecPL);
VX_PHOTO_LIST(TEditSpecPL);
VX_PHOTO_LIST(TNewMotoPL);
VX_PHOTO_LIST(TEditMotoPL);
VX_PHOTO_LIST(TNewWaterPL);
VX_PHOTO_LIST(TEditWaterPL);
VX_PHOTO_LIST(TNewHalfPL);
VX_PHOTO_LIST(TEditHalfPL);
VX_PHOTO_LIST(TNewHlamPL);
VX_PHOTO_LIST(TEditHlamPL);
VX_PHOTO_LIST(TNewConstrPL);
VX_PHOTO_LIST(TEditConstrPL);
VX_PHOTO_LIST(TTuningPL);
VX_PHOTO_LIST(TTyrePL);
VX_PHOTO_LIST(TWheelPL);
VX_PHOTO_LIST(TNewTyreWheelPL);
VX_PHOTO_LIST(TSoundPL);
VX_PHOTO_LIST(TPowerPartsPL);
VX_PHOTO_LIST(TMotoPartsPL);
#undef VX_PHOTO_LIST

} // namespace vx
