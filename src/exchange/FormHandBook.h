#pragma once
// The window "Обновление справочников": runs the update of the reference
// tables from the gate and shows its progress. After a complete update the
// program must be started again: the close button then ends it.
#include "exchange/HandbookUpdate.h"

#include "platform/LazyWindow.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vx {

class TFrmHandBook : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHandBook(QWidget* parent = nullptr);
    ~TFrmHandBook() override;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* UpdProc;
    QProgressBar* bsSkinGauge1;
    QPlainTextEdit* Memo1;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;

    void FormCreate();
    void FormShow();
    void FormActivate();
    // Enter that reaches the window itself (the focus not on a button, which
    // takes its own Enter) acts as a click of the update button while it is
    // enabled: it starts the update, or stops the one under way; Esc acts as
    // the close button.
    void FormKeyPress(int key);
    // Runs the update of every table. While it runs, the button reads
    // "Прекратить" and stops it (StopUpdate).
    void bsSkinButton1Click();
    // Stops the update under way: a request in flight ends at once, the
    // lines of a table before their next line, and the table is left as it
    // was; the tables done keep their rows and the window stays open.
    void StopUpdate();
    // Closes the window; after a complete update it ends the program. During
    // an update it stops it as StopUpdate does, and the window closes once
    // the update has returned.
    void bsSkinButton2Click();

    void UpdateAllHandbooks();
    void UpdateHandbook(const QString& table);

    // The stop flag (no further table is updated), and whether an update is
    // under way.
    bool StopFlag() const { return m_update && m_update->stop; }
    bool Running() const { return m_running; }
    // The update the window runs; its bounds may be set before a run.
    HandbookUpdate& Updater();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    class View;
    friend class View;
    void ensureUpdate();
    void finishClose();
    void placeButtons();

    std::unique_ptr<View> m_view;
    std::unique_ptr<HandbookUpdate> m_update;
    bool m_ran = false; // the last run of this showing ended without a stop
    bool m_running = false;
    bool m_closeWanted = false; // the close button ran during an update
    bool m_closing = false;
};

extern LazyWindow<TFrmHandBook> FrmHandBook;

} // namespace vx
