#pragma once
// Loading the sections' ads into their grids and keeping the controls around
// a grid in step with its rows and selected row.
//
// The texts (SELECT, display values, cell rules, count label, status text)
// are plain functions; the routines that touch the main window's controls
// work on FrmMain and do nothing without it.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <vector>

namespace vx {

class Database;
class Query;
struct RConvert;

// ---- texts, no widgets ----

// The grid list of a section: its SELECT with the identity, search, display
// mode and filter conditions and the sort.
QString SectionSelectSql(int section);

// One item of a display expression for the query's current row.
QString FormatSubField(const QString& item, const Query& query);
// The display text of one column for the query's current row.
QString ColumnDisplayValue(const RConvert& descriptor, const Query& query);

// What grid cell (column) of a section shows for the stored display text.
QString CellDisplayText(int section, int column, const QString& stored);

// "(n объявлений)" with the ending for n; for a section not read whole it
// says so: "(n объявлений, раздел прочитан не полностью)".
QString CountLabelText(qint64 count, bool whole = true);

// The server status of an ad from its local_value and site number; empty for
// any other combination.
QString ServerStatusText(const QString& localValue, const QString& serverId);

// Rows of a section's grid list chosen by a condition on its ads (for
// instance "bs.id = ?"), in the given order, as display texts; the section's
// identity, search, display-mode and filter conditions do not apply. Throws
// SqlError.
QVector<QStringList> ReadGridRows(int section, const QString& condition, const QVariantList& binds,
    const QString& order);

// Reads a section's rows from the database into SectionRows, on the windows'
// thread's own connection to the file (TDtModMain::SectionReader; on the
// program's connection while a transaction is open there, or where the
// other cannot read them). Called on the windows' thread only. A failed
// SELECT leaves the section with the rows read before the error (its count
// then says it was not read whole) and writes the error to "sq_log.txt";
// false then.
bool ReadSectionRows(int section);
// The processors the program may run on.
size_t UsableProcessors();
// Reads the sections' rows as ReadSectionRows reads each, when the database
// is a file of at least fromBytes and the program's connection has no
// transaction open: several at once, each reader on a connection of its own
// in a thread of its own, or on one processor one after another on a
// connection of its own on this thread. Otherwise one after another on the
// program's connection.
constexpr qint64 SectionsAtOnceFromBytes = 4 * 1024 * 1024;
void ReadSectionsAtOnce(const std::vector<int>& sections, qint64 fromBytes = SectionsAtOnceFromBytes);
// Opens another connection to the program's database file for a thread of
// its own (db made for Database::Use::OneThread): its SQL texts work there as
// on the program's connection ("lower" and "CONVERT" registered). It sees
// only what is committed. False, with the reason in error when given, when it
// cannot be had.
bool OpenOwnConnection(Database& db, const QString& path, QString* error = nullptr);
// The same for a thread that reads sections, as ReadSectionsAtOnce's readers
// open theirs: a section is read in one pass, so a small page cache serves it.
bool OpenReaderConnection(Database& db, const QString& path);

// The column widths of every grid from the [Grid] keys. dataColumns[k] is the
// number of data columns of grid k, captionWidths[k][c] the width of caption c
// (+ 32 is added here). Columns that no key sets keep the default width 50.
QVector<QVector<int>> ColumnWidthsFromSettings(const QVector<int>& dataColumns,
    const QVector<QVector<int>>& captionWidths);
// Writes [Grid]: one key per data column of every grid, numbered from 1.
void WriteColumnWidths(const QVector<QVector<int>>& widths);

// ---- the main window's grids ----

void LoadSection(int section);
void LoadAllSections(const QString& mode);
void FillSectionGrid(int section, int mode);
// Repaints grid rows of a section from SectionRows after single rows changed.
// gridRow counts from 1 (grid row r shows SectionRows[r - 1]); mode is
// "insert last" (the last row, when gridRow is it), "update part" (every row
// from SectionRows[gridRow] on) or "update row" (that row). The row count
// follows the rows; then the section's view is refreshed.
void RefreshGridRows(int section, int gridRow, const QString& mode);
void RefreshSectionView(int section);
// Display mode of a section (0 all ads, 1 those not yet sent) and a reload.
void SetStateFilter(int section, int state);
void SaveColumnWidths();
// Captions and column widths of every grid (part of the section-table build).
void SetupSectionGrids();
// The columns and widths of one section's grid, as SetupSectionGrids set them.
void SetupSectionGrid(int section);

} // namespace vx
