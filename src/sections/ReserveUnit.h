#pragma once
// History copies of ad rows and the restore of an ad from one of them.
//
// After every change of an ad row its new state is copied into the section's
// history table ("_res"), with the action, the time and the local user who
// made the change. A restore writes a copy back into its ad. A copy leaves
// out the columns its history table lacks, and a restore the columns the ad
// table lacks, so that tables of older databases still work together.
#include <QString>

#include <memory>

namespace vx {

class Database;
class TRestoreStruct;

// Action codes of the history copies.
enum ReserveAction { raAdd = 0, raEdit = 1, raDelete = 2, raSaled = 3, raUnsaled = 4, raUpdate = 5 };

// "add", "edit", "delete", "saled", "unsaled", "update"; empty for any other code.
QString ReserveActionName(int action);

// The recipe of the restore (RestoreRecipe) and of the copy made after it
// (ReserveRecipe). Built once the user has logged in, with that user's
// identities; null before.
extern std::unique_ptr<TRestoreStruct> RestoreRecipe;
extern std::unique_ptr<TRestoreStruct> ReserveRecipe;
void InitRestoreRecipes();

// Copies an ad of the section into its history table: for raAdd the ad with
// that hash, otherwise the ad selected in the section's grid. A deleted car ad
// (raDelete, section 0) also moves its stock rows into their history tables,
// all of them or none. False when nothing was copied; error then holds the
// reason when the database refused the copy.
bool ReserveRow(int section, int action, const QString& hash = QString(), QString* error = nullptr);

// Copies ad `id` of the section into its history table with the action
// "update", by ReserveRecipe.
bool ReserveRowUpdate(int section, qint64 id);

// Writes history row `historyId` of the section back into its ad by
// RestoreRecipe, copies the result into history and reloads the section.
// A non-empty hash of the ad is never replaced by an empty one. The ad and
// its copy change together: a copy that cannot be written takes the restore
// back. False when the history row is missing, no recipe exists yet, or the
// ad was not restored (a refused update still gets its copy of the ad as it
// stands).
bool RestoreNotice(int section, qint64 historyId);

// A transaction on the connection, or a savepoint inside one already open:
// rolled back unless committed. Nests.
class DbSavepoint {
public:
    explicit DbSavepoint(Database& db); // throws SqlError
    ~DbSavepoint();
    DbSavepoint(const DbSavepoint&) = delete;
    DbSavepoint& operator=(const DbSavepoint&) = delete;
    void commit(); // throws SqlError

private:
    Database& m_db;
    bool m_outermost = false; // began the transaction
    bool m_done = false;
};

} // namespace vx
