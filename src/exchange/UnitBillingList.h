#pragma once
// The paid-placement account: how many new ads wait per site area, the
// account request to the gate, the account state and the cost detail that the
// gate sends back as JSON inside its XML answer, and the totals the send
// dialog and the decision dialog show.
//
// TBillingList holds no widget. TBillingGrids draws a list into the send
// dialog's account grid and detail grid.
#include "exchange/UnitServerAnswerParser.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QTableWidget>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QJsonObject;

namespace vx {

class TBillingItem;
using TBillingListDataChangeEvent = std::function<void(TBillingItem* sender, bool needUpdGraphics)>;

// The figures of one site area.
class TBillingItem {
public:
    TBillingItem() = default;

    const QString& Id() const { return fId; }
    const QString& Name() const { return fName; }
    int TotalCount() const { return fTotalCount; }
    int FreeCount() const { return fFreeCount; }
    double FreeCost() const { return fFreeCost; }
    double FreeAtomCost() const { return fFreeAtomCost; }
    int NotFreeCount() const { return fNotFreeCount; }
    double NotFreeCost() const { return fNotFreeCost; }
    double NotFreeAtomCost() const { return fNotFreeAtomCost; }
    int InCreditCount() const { return fInCreditCount; }
    double InCreditCost() const { return fInCreditCost; }
    double InCreditAtomCost() const { return fInCreditAtomCost; }

    // Each setter stores the value, then calls OnDataChange.
    void setName(const QString& v);
    void setTotalCount(int v);
    void setFreeCount(int v);
    void setFreeCost(double v);
    void setFreeAtomCost(double v);
    void setNotFreeCount(int v);
    void setNotFreeCost(double v);
    void setNotFreeAtomCost(double v);
    void setInCreditCount(int v);
    void setInCreditCost(double v);
    void setInCreditAtomCost(double v);

    bool NeedUpdateGraphics = true;
    TBillingListDataChangeEvent OnDataChange;

private:
    friend class TBillingList;
    void changed();

    QString fId;
    QString fName;
    int fTotalCount = 0;
    int fFreeCount = 0;
    double fFreeCost = 0;
    double fFreeAtomCost = 0;
    int fNotFreeCount = 0;
    double fNotFreeCost = 0;
    double fNotFreeAtomCost = 0;
    int fInCreditCount = 0;
    double fInCreditCost = 0;
    double fInCreditAtomCost = 0;
};

// One row of the account grid.
struct AccountGridRow {
    QString label;
    QString value;  // drawn at 170 pixels
    QString suffix; // drawn right after the value
    bool band = false; // coloured band in bold
    QColor valueColor; // invalid: the grid's text colour
};

class TBillingList {
public:
    // Codes of GetBillingInfo and LoadServerAnswer.
    static constexpr int BillingRead = 0;
    static constexpr int BillingDetailFailed = 1;
    static constexpr int BillingUnreadable = 3;
    static constexpr int BillingEmpty = 4;
    static constexpr int BillingNoExchange = 5;
    static constexpr int BillingNoUrl = 6;
    static constexpr int BillingNoDetail = 7;
    static constexpr int BillingNoUser = 8;

    // The POST of the account request: true when an HTTP exchange took place,
    // whatever its status, with the answer body in *answer.
    using PostFunction = std::function<bool(const QString& url, const QByteArray& body, QByteArray* answer)>;

    TBillingList();
    ~TBillingList();
    TBillingList(const TBillingList&) = delete;
    TBillingList& operator=(const TBillingList&) = delete;

    // Items: area key -> figures, in list order.
    TBillingItem* AddItem(const QString& ItemId);
    TBillingItem* FindItem(const QString& ItemId) const;
    TBillingItem* GetItem(int ItemIndex) const;
    int ItemsCount() const { return static_cast<int>(fItems.size()); }
    void DeleteAllZeros();
    void MergeSame();
    void CalculateSummary();

    // Counts the new ads of the logged-in identity that wait, per area, in
    // the local database.
    void GetAdded();
    // The same from the new ads already counted per ad table (a table that is
    // absent could not be read and adds no area).
    void GetAdded(const QHash<QString, int>& newAdsOfTable);
    // The account request to Url. ServerAnswer receives the parsed answer
    // (also when the request fails). Returns one of the codes above.
    int GetBillingInfo(std::unique_ptr<TServerMessages>& ServerAnswer);
    int LoadServerAnswer(TServerMessages* answer);
    void RememberFirstCountDate();
    // The body of the account request for an identity, in Windows-1251.
    QByteArray AccountRequestBody(const QString& identity) const;

    // 0 read, 1 not readable. They keep what was read before a fault.
    int ParseStatusJSON(const QString& text);
    int ParseDetailJSON(const QString& text);

    // The caption of an area key or of a local key; empty when unknown.
    QString AreaCaption(const QString& key) const;

    // Settings of the owner.
    bool WriteLog = false;
    QString Url;
    QString TotalHeader, FreeHeader, NotFreeHeader, InCreditHeader;
    PostFunction HttpPost; // the transport; tests replace it
    // The owner's stop flag: set while the account request runs, it ends the
    // request (no exchange).
    const std::atomic<bool>* Stop = nullptr;

    // Called whenever the grids must be laid out again or repainted.
    std::function<void()> OnLayout;

    // Figures.
    const QString& SummaryTotal() const { return fSummaryTotal; }
    const QString& SummaryFree() const { return fSummaryFree; }
    const QString& SummaryNotFree() const { return fSummaryNotFree; }
    const QString& SummaryInCredit() const { return fSummaryInCredit; }
    const QString& SummarySum() const { return fSummarySum; }
    const QString& SummaryCurrentSum() const { return fSummaryCurentSum; }
    const QString& SummaryDifference() const { return fSummaryDifference; }
    int DSummaryTotal() const { return fDSummaryTotal; }
    int DSummaryFree() const { return fDSummaryFree; }
    int DSummaryNotFree() const { return fDSummaryNotFree; }
    int DSummaryInCredit() const { return fDSummaryInCredit; }
    double Sum() const { return fSum; }
    double CurrentSum() const { return fCurrentSum; }
    void setCurrentSum(double v) { fCurrentSum = v; }
    double Differnce() const { return fDiffernce; }

    int BillingLastAddCount() const { return fBillingLastAddCount; }
    void setBillingLastAddCount(int v) { fBillingLastAddCount = v; }
    // "dd.mm.yyyy hh:nn:ss", empty while no date is known; written in the
    // gate's form "yyyy-mm-dd hh:nn:ss" (anything else stores no date).
    QString BillingLastCountDate() const;
    void setBillingLastCountDate(const QString& gateText);
    // "dd.mm.yyyy", empty while BillingLastCountDate is.
    QString BillingFirstCountDate() const;

    // Writing an id also takes the currency's name from s_typecurrency.
    int BillingCurrId() const { return fBillingCurrId; }
    void setBillingCurrId(int id);
    const QString& BillingCurrName() const { return fBillingCurrName; }
    void setBillingCurrName(const QString& name); // blank names are not kept
    int CurrId() const { return fCurrId; }
    void setCurrId(int id);
    const QString& CurrName() const { return fCurrName; }
    void setCurrName(const QString& name);

    const QString& BillingResult() const { return fBillingResult; }
    const QString& BillingPossible() const { return fBillingPossible; }
    double BillingCost() const { return fBillingCost; }
    int AdditionalState() const { return fAdditionalState; }
    bool IsValidStatusJSON() const { return fIsValidStatusJSON; }
    bool IsValidDetailJSON() const { return fIsValidDetailJSON; }
    TServerMessage* DetailServerMessage() const { return fDetailServerMessage; }
    TServerMessage* StatusServerMessage() const { return fStatusServerMessage; }

    // The links of the last answer ("account" message first); empty outside.
    QString BillingLinks(int index) const;
    int BillingLinksCount() const { return fBillingLinks.size(); }

    // Minimum widths of the detail grid's columns.
    int MimnumColWidths(int index) const;
    void setMimnumColWidths(int index, int width);
    int MimnumColCount() const { return fMimnumColWidths.size(); }

    // What the grids show.
    static constexpr int AccountGridRows = 7;
    AccountGridRow AccountGridCell(int row) const;
    int DetailGridRowCount() const { return ItemsCount() + 2; }
    static constexpr int DetailGridColumns = 4;
    QString DetailGridText(int col, int row) const;

private:
    void ItemDataChange(TBillingItem* sender, bool needUpdGraphics);
    // The money left and the texts of the money and of what is left.
    void MoneyTexts();
    void layout();
    QString currencyName(int id) const;
    int JsonInt(const QJsonObject& o, const QString& key, bool& valid) const;
    QString JsonStr(const QJsonObject& o, const QString& key, bool& valid) const;
    double JsonFloat(const QJsonObject& o, const QString& key, bool& valid) const;
    void WriteLogLine(const QString& text) const;
    void WriteLogLine(const QByteArray& text) const;

    std::vector<std::unique_ptr<TBillingItem>> fItems;
    QStringList fBillingLinks;
    QStringList fMimnumColWidths;
    QString fSummaryTotal, fSummaryFree, fSummaryNotFree, fSummaryInCredit;
    QString fSummarySum, fSummaryCurentSum, fSummaryDifference;
    int fDSummaryTotal = 0, fDSummaryFree = 0, fDSummaryNotFree = 0, fDSummaryInCredit = 0;
    QString fBillingResult;
    QString fBillingPossible;
    double fBillingCost = 0;
    int fBillingCurrId = 0;
    QString fBillingCurrName;
    QList<QPair<QString, QString>> fBoundList;   // area key, caption
    QList<QPair<QString, QString>> fBoundDBList; // local key, area key
    int fBillingLastAddCount = 0;
    double fBillingLastCountDate = 0; // day number
    QDate fBillingFirstCountDate;
    double fSum = 0;
    double fCurrentSum = 0;
    double fDiffernce = 0;
    int fCurrId = 0;
    QString fCurrName;
    TServerMessage* fDetailServerMessage = nullptr;
    TServerMessage* fStatusServerMessage = nullptr;
    int fAdditionalState = 0;
    bool fIsValidStatusJSON = false;
    bool fIsValidDetailJSON = false;
};

// A number with thousands separated by a blank and "," before the decimals.
QString BillingNumber(double value, int decimals);

// Draws a billing list into the send dialog's two grids and keeps them laid
// out as the figures change. Neither grid lets a cell be selected. The owner
// destroys the view before the list; the grids outlive both.
class TBillingGrids : public QObject {
    Q_OBJECT
public:
    TBillingGrids(TBillingList* list, QTableWidget* longGrid, QTableWidget* detailGrid);
    ~TBillingGrids() override;

    void LongGridSetup();
    void DetailGridSetup();
    // Restores the remembered widths and widens the last column to the edge.
    void DetailGridTopLeftChanged();
    void Repaint();

private:
    TBillingList* fList;
    QPointer<QTableWidget> fLongGrid;
    QPointer<QTableWidget> fDetailGrid;
};

} // namespace vx
