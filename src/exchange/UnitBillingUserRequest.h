#pragma once
// The billing decision: after the account request the send dialog turns the
// request's code and the account figures into a mode and a status line, and,
// unless the money suffices, lets the user choose in the dialog
// "Информация от системы биллинга" whether everything, everything but the new
// ads, or nothing is sent.
#include "platform/LazyWindow.h"

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;

namespace vx {

class TBillingList;

// Modal results of the decision.
inline constexpr int BillingSendAll = 14;
inline constexpr int BillingSendNotNew = 6;
inline constexpr int BillingClose = 3;

// The action rows of the dialog, as bits of an action set.
enum BillingAction {
    baChangeList = 0,
    baToRegister = 1,
    baRegisterHelp = 2,
    baSendAll = 3,
    baSendNotAll = 4,
    baHowToFillAccount = 5,
    baClose = 6,
};
inline constexpr int BillingActionCount = 7;
inline constexpr unsigned actionBit(BillingAction a) { return 1u << a; }

enum class BillingIcon { None, Error, Warning, Information };

// What waits besides the new ads decides whether "send all but the new ads"
// is offered: the progress total less the new ads and their photos.
struct BillingPending {
    int total = 0;
    int totalForAdd = 0;
    int totalPhotoForNew = 0;
    bool otherWorkWaits() const { return total - totalForAdd - totalPhotoForNew > 0; }
};

// The mode (0-6) and the status line that goes to the send dialog's list.
struct BillingDecision {
    int mode = 0;
    QString statusType; // "error", "warning" or empty for no line
    QString statusText;
};
// s_res is the code of TBillingList::GetBillingInfo.
BillingDecision DecideBillingMode(int s_res, const TBillingList& list);

// The dialog's content for a mode.
struct BillingPage {
    QString text; // line breaks as CR LF
    BillingIcon icon = BillingIcon::None;
    int textHeight = 0;
    unsigned actions = 0; // bits of BillingAction
};
BillingPage BillingPageForMode(int mode, const TBillingList& list, const BillingPending& pending, bool showSend);

// Whether the row can be clicked (the help rows need their link).
bool BillingActionEnabled(BillingAction action, const TBillingList& list, bool showSend);
// Does what a click on the row does: the help rows open their billing link
// (web addresses only) and every row but "change list" gives its modal
// result; 0 means the click closes nothing.
int PerformBillingAction(BillingAction action, const TBillingList& list);

// The decision of the send dialog: adds the status line through addStatus
// (type, text), gives 14 at once when the money suffices, else shows
// frmBillingUserRequest modally and gives its result.
using BillingStatusSink = std::function<void(const QString& type, const QString& text)>;
int ShowBillingDecision(int s_res, bool ShowSend, TBillingList& list, const BillingPending& pending,
                        const BillingStatusSink& addStatus);

class TfrmBillingUserRequest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBillingUserRequest(QWidget* parent = nullptr);
    ~TfrmBillingUserRequest() override;

    // Set before every showing.
    int ShowMode = 0;
    BillingPending SendSummary;
    TBillingList* BillingList = nullptr; // not owned
    bool ShowSend = true;

    // Builds text, icon and rows of ShowMode.
    void FillForMode();
    void LayoutActions(unsigned actions);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* image(BillingAction a) const { return fImages[a]; }
    QLabel* label(BillingAction a) const { return fLabels[a]; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void click(BillingAction a);
    void setHover(BillingAction a, bool on);
    void setUnderline(BillingAction a, bool on);
    int actionOf(QObject* o, bool* isImage) const;

    QLabel* fImages[BillingActionCount] = {};
    QLabel* fLabels[BillingActionCount] = {};
    bool ImageEventProccess = false;
    bool LabelEventProccess = false;
};

// The bitmap of a row by its resource name ("views24", "views24_h",
// "views24_d" ...), compared without regard to case; 24 x 24.
QPixmap BillingBitmap(const QString& resourceName);

extern LazyWindow<TfrmBillingUserRequest> frmBillingUserRequest;

} // namespace vx
