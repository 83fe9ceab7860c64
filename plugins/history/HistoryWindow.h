#pragma once
// The window of the plug-in "History": the program's history grid of the
// current section with its ads and their copies, and the restore of a copy.
#include "VxPlugin.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
struct sqlite3;

namespace history {

// What the program handed over when the plug-in started.
struct HostLink {
    VxHistoryGrid* grid = nullptr;
    sqlite3* db = nullptr;
    const VxHostApi* host = nullptr;
    uint64_t application = 0; // target of the unload request
    uint64_t mainForm = 0;    // target of the restore request
    void* library = nullptr;  // this library, as the program loaded it
    QString section;          // the section's name; empty when unknown
    int32_t debris = 0;       // the section's s_debris row
};

class HistoryWindow : public QDialog {
public:
    explicit HistoryWindow(const HostLink& link);
    // Keeps the grid's layout and the window's place, and asks the program
    // to unload the plug-in.
    ~HistoryWindow() override;

    // Connects the grid to the program's database, restores its layout and
    // loads its rows; false (and the user told) when they cannot be read.
    bool load();

private:
    // Restores the selected copy into the section after the user's yes.
    void restoreSelected();
    bool ask(const QString& question);
    void tell(const QString& text, bool warning);
    // The count of ads and what "Восстановить" may do, after a load or a
    // move of the selection to row.
    void refreshState(int row = -1);
    bool isCopy(int row) const;
    // The history count of the ad id's row; -1 when the grid has no such row.
    int copiesOf(int adId) const;
    QString cell(int column, int row, bool additional) const;
    // Until the user keeps an arrangement of the columns of his own, the
    // columns that tell the copies of an ad apart (the date, the action,
    // the price) come first, so that they are in view.
    void bringForwardTheDifferences();
    // A text of the section's s_debris row; empty when unknown.
    QString debrisText(const char* column) const;
    // When the history copy was made, to the second ("14.12.2026 15:02:07");
    // empty when that cannot be read.
    QString copyMade(int copyId) const;
    QString lastError() const;

    static void cursorMoved(VxHistoryGrid* grid, void* context, int32_t newRow, int32_t oldRow);

    HostLink m_link;
    QLabel* LblSection = nullptr;
    QLabel* LblCount = nullptr;
    QPushButton* BtnRestore = nullptr;
    QPushButton* BtnClose = nullptr;
};

} // namespace history
