#pragma once
// The send dialog "Передача объявлений": counts the ads of the logged-in
// identity that wait to be added, changed and deleted, asks the gate for its
// links and (when new ads wait) for the account state, lets the user decide
// when the money does not cover the new ads, and runs the sending thread.
// When the thread reports its end, every section is read again.
//
// Each showing counts once the dialog has been painted; until the counts
// are in, its start button does nothing, and a press of its account button
// runs once they are in.
//
// Esc during a run (the links or account request, or the sending) stops it as
// the stop button does and leaves the dialog open with the run's status
// lines; Esc again closes it. A close while the thread runs is remembered and
// done once the thread has ended. A close or the stop button while the links or account request runs
// ends that request at once: nothing is sent, and a close then takes effect.
// After a stop the status list ends with a line that says so.
#include "exchange/PendingCounts.h"
#include "platform/LazyWindow.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vx {

class TBillingGrids;
class TBillingList;
class TMessagesList;
class TSendNotice;
class TSendSummary;

// The gate addresses of the links answer.
struct TActiveLinks {
    QString PartsLink;
    QString NoPartsLink;
};

// Reads the links answer: true when its first line is "ok" and it names a
// notice_path (the one address the sending needs).
bool ParseActiveLinks(const QByteArray& answer, TActiveLinks* links);

class TfrmBillingDisplay : public QDialog {
    Q_OBJECT
public:
    // Modal results of the decision.
    static constexpr int SendAll = 14;
    static constexpr int SendNotNew = 6;

    explicit TfrmBillingDisplay(QWidget* parent = nullptr);
    ~TfrmBillingDisplay() override;

    QLabel* Label1 = nullptr;
    QTableWidget* ProcessInfo = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* SendInfo = nullptr;
    QLabel* Label3 = nullptr;
    QTableWidget* BillingInfoLong = nullptr;
    QTableWidget* BillingInfoDetail = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QPushButton* btnGetBilling = nullptr;

    std::unique_ptr<TBillingList> BillingList;
    TSendSummary* SendSummary = nullptr;
    TMessagesList* MessagesList = nullptr;
    QPointer<TSendNotice> SendThread;
    bool fNeedToClose = false;
    bool fSafeToClose = true;
    bool OnlyGetBillingInfo = false;

    // Gate access, replaceable by tests: the links GET (true: an HTTP
    // exchange took place) and the billing decision of a request code.
    std::function<bool(const QString& url, QByteArray* answer)> LinksGet;
    std::function<int(int code, bool showSend)> Decide;
    // Called with every thread before it starts (tests hook its transport).
    std::function<void(TSendNotice*)> OnThreadCreated;

    // 0 idle, 1 busy (a gate request; the stop button ends it), 2 sending.
    void SetButtonsState(int state);
    int ButtonsState() const { return m_state; }
    // Prepares the lists (run when the dialog is shown); the counts follow
    // its first paint.
    void FormShow();
    void CountPending();
    bool GetActiveLinks(const QString& url, TActiveLinks& links);
    // The start button (onlyBilling false) and the account button (true).
    void BitBtn3Click(bool onlyBilling = false);
    void btnGetBillingClick() { BitBtn3Click(true); }
    void BitBtn4Click();
    void ReloadSections();
    // The billing decision for a request code (decision dialog).
    int ShowDialog(int code, bool showSend);
    // A request to close; false while it must wait.
    bool FormClose();
    bool RequestRunning() const { return m_busy; }
    // Shown, the waiting ads not yet counted: the buttons wait for them.
    bool CountsDue() const { return m_countDue; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void ApplicationEvents1Message();
    // The counts of the showing, once; then the buttons act on them.
    void CountDue(int showing);
    void StartThread(bool sendNew, const TActiveLinks& links, const QString& linksUrl);
    void AddStatus(const QString& type, const QString& text);
    void SetStatusText(const QString& text);
    void ReleaseLists();
    void FinishRequest();
    // After the links or the account request: when the user stopped it, the
    // run ends (idle again, or closed when a close was asked for).
    bool EndedByStop();

    int m_state = 0;
    bool m_busy = false;
    int m_showing = 0;        // the showings so far
    bool m_countDue = false;  // shown, the counts not yet in
    bool m_counting = false;
    bool m_billingDue = false; // the account button was pressed during the count
    bool m_sendingStopped = false; // the stop button ended the thread's sending
    // The new ads in doubt (RecordKey) the user said to post again, and those
    // left alone: asked before the account request, which counts only the
    // ads the sending will post.
    QSet<QString> m_resend, m_held;
    // The stop flag of the links and account requests.
    std::atomic<bool> m_requestStop{false};
    std::unique_ptr<TBillingGrids> m_billingGrids;
};

extern LazyWindow<TfrmBillingDisplay> frmBillingDisplay;

} // namespace vx
