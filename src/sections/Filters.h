#pragma once
// The conditions that narrow and order a section's grid list: the value lists
// behind coded columns, the column filter values and the condition built from
// them, the display-mode and quick-search conditions, and the packed sort entry.
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

#include "sections/Catalogue.h"

namespace vx {

// "YesNoArray": the shown words for a column that has a value or not (photos).
struct RYesNoValues {
    QString YesValues;
    QString NoValues;
};
// "NTCBArray": shown text and the value stored in the column.
struct RNTCBValues {
    QString ListValues;
    QString RealValues;
};
// "LikeArray": shown text and a whole condition added to the filter text.
struct RLikeValues {
    QString ListValues;
    QString Pattern;
};

// Indexed by the list number a descriptor's Srcfield names.
extern QVector<QVector<RYesNoValues>> YesNoValueLists;
extern QVector<QVector<RNTCBValues>> NTCBValueLists;
extern QVector<QVector<RLikeValues>> LikeValueLists;

// Per section, one filter value per grid column except the last; empty means
// no filter on that column.
extern std::array<QStringList, SectionCount> FilterValues;
// Per section, the conditions the grid list's WHERE carries: each empty or a
// run of conditions starting with "and".
extern std::array<QString, SectionCount> SearchWhere;
extern std::array<QString, SectionCount> StateWhere;
extern std::array<QString, SectionCount> FilterWhere;

// The display modes of a section's filter combo.
extern const QString StateWhereAll;     // index 0, "Все"
extern const QString StateWhereNotSent; // index 1, "Не переданные"

// Builders.
void FillValueLists();
// Every FilterValues list sized to the section's columns minus one, all empty;
// every FilterWhere empty. Needs ColumnConverts.
void ResetFilterState();
// SearchWhere empty and StateWhere "all ads" for every section.
void InitWhereTexts();

// Look-ups between the texts shown in list filters and the stored values;
// letter case is ignored; where several entries match, the last one wins.
// 0 when the text is the list's "no" word, 1 for its "yes" word, -1 otherwise.
int YesNoValueOf(const QString& text, int list);
QString NTCBListToReal(const QString& shown, int list);
QString NTCBRealToList(const QString& stored, int list);
QString LikeListToPattern(const QString& shown, int list);
QString LikePatternToList(const QString& pattern, int list);

// The filter condition of a section from its FilterValues.
QString BuildFilterWhere(int section);
// Rebuilds FilterWhere of CurrentSection and reloads that section through the
// reload set below.
void ApplyFilters();
void SetFiltersReload(std::function<void(int section)> reload);

// Sets the section's StateWhere for the display-mode index (0 all, 1 not yet
// sent); false, with nothing changed, for any other index or section.
bool SetStateWhere(int section, int index);

// The quick-search condition of a section for the typed text; empty for the
// sections without searched columns.
QString BuildSearchWhere(int section, const QString& typed);

// The ORDER BY text (without "order by") for a section's sort entries.
QString BuildSortOrder(int section, const QStringList& entries);

// The sort entries after a click on a header cell of a column. A plain click
// cycles that column ascending, descending, unsorted and makes it the only
// sorted column; a Shift click does the same to that column alone and keeps
// the others, appending a column not yet sorted, so that Shift clicks build a
// sort over several columns in click order.
QStringList NextSortEntries(const QStringList& entries, int column, bool shift);

// The pick list of a column's list filter, as both the in-grid combo and the
// extended search show it: the "any" entry first, then the reference table's
// names (decoded for display) or the value list's texts. stored[i] is the
// FilterValues entry that choosing shown[i] gives: empty for the "any" entry,
// the name exactly as the reference table keeps it, the stored value of an
// "NTCBArray" entry, the word of a "YesNoArray" entry, the condition of a
// "LikeArray" entry.
struct ColumnFilterList {
    QStringList shown;
    QStringList stored;
    bool referenceTable = false;
};
// Empty for a column without a list filter. A reference table is read through
// the first query slot.
ColumnFilterList ColumnFilterItems(int section, int column);
// The FilterValues entry for an item of the list; empty for the "any" entry
// or an item that is not there.
QString FilterValueOfItem(const ColumnFilterList& list, int item);
// The item that shows a FilterValues entry: 0 for an empty entry, -1 when no
// item matches. Names of a reference table are matched exactly, value-list
// entries without regard to case; where several match, the last one wins.
int ItemOfFilterValue(const ColumnFilterList& list, const QString& value);

// a, b and c as at least 2, 2 and 6 upper-case hexadecimal digits, joined.
QString PackHexTriple(int a, int b, int c);
// Characters 1-2, 3-4 and 5-10 read as hexadecimal; false, with the outputs
// untouched, when a piece is missing or is no hexadecimal number.
bool UnpackHexTriple(const QString& text, int& a, int& b, int& c);

} // namespace vx
