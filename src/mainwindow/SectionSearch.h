#pragma once
// The quick search, the "Очистить" command and the header-click sort of the
// section grids, and the wiring of the search controls on a section's page.
#include <QObject>
#include <functional>

class QLabel;

namespace vx {

// Runs a handler when the label is clicked with the left button (press and
// release inside the label). The filter is a child of the label.
class LabelClick : public QObject {
public:
    LabelClick(QLabel* label, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_handler;
    bool m_pressed = false;
};

// The section's search condition from the text of its search edit, then a
// reload of the section.
void SearchSection(int section);

// Empties the search edit, the search condition and every column filter of
// CurrentSection and reloads it.
void ClearSearchAndFilters();

// A left-button release on the header cell of a grid column: the grid's mouse
// handling calls it only for a release inside that header cell and outside
// its last 18 pixels (the filter icon), in the column where the button went
// down, while no column was being resized. shift: the Shift key was held.
// The section's sort entries change as NextSortEntries says, its ORDER BY
// text follows them, and the section is read again while its grid is
// disabled.
void SortSection(int section, int column, bool shift);

// The extended search window for a section (the section shown).
void ShowExSearch(int section);

// Connects the search edit and the "Найти", "Расширенный поиск" and
// "Очистить" labels of a section's page (the section's controls in FrmMain).
void ConnectSectionSearch(int section);

} // namespace vx
