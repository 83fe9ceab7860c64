#pragma once
// Operations on single ads: reading and writing a column of the selected ad,
// storing new and changed ads from the dialogs' field lists, the sold, unsold
// and deleted marks, the contacts of a whole section, the count of the
// current identity's ads and the moves of one section's ads into another.
//
// The selected ad of section k is SectionRows[k][RowSel[k].currRow - 1]; its
// second text is the ad's id. Every change of an ad row is followed by its
// history copy (ReserveRow); the changed rows are then read again into the
// section's rows and grid in place, so the grid keeps its order and selection.
#include <QList>
#include <QString>
#include <QStringList>

namespace vx {

// The current local date and time as day-number text ("41718,6593711458").
QString NowDayNumberText();
// A new ad hash: a fresh GUID as 32 upper-case hexadecimal digits.
QString NewNoticeHash();

// The id of the selected ad of the section; empty when the section has no
// row under its current grid row.
QString SelectedAdId(int section);

// The column of the selected ad, decoded by UnicodeToStr; "|" when the row is
// gone or cannot be read. Leaves value as it was when the section has no rows.
void GetCurrentRowField(int section, const QString& column, QString& value);

// Stores value (as given: it is bound, not quoted) in the column of the
// selected ad. True when a row was written.
bool SetCurrentRowField(int section, const QString& column, const QString& value);

// Rows of another table that belong to an ad through its hash, such as the
// chosen options of a car-audio ad (table "basesound_options", hash column
// "hash_basesound", each row {"id_s_sound_options|<id>"}). They are stored in
// the ad's own transaction: with a new ad when it is stored, and by a save in
// place of the ad's earlier rows; a failure keeps neither the ad's change nor
// its rows. An empty table means no such rows: nothing else is touched.
struct AdRows {
    QString table;
    QString hashColumn;        // takes the ad's hash in every row
    QList<QStringList> rows;   // per row its "name|value" (or "name=value") lines
};

// Stores a new ad of the section. names and values are lists separated by "|"
// or ","; every value is a double-quoted text with its inner double quotes
// doubled, or a bare number. Every value is trimmed and bound as StoredText
// gives it, so that reading it back gives what was typed (SaveNotice and
// UpdateSectionContacts store their texts the same way). Needs the right "adv_add" (refused: nothing is
// stored and hash is left alone). Stamps hash, datein and l_vxuser, makes the
// history copy, stores the ad's rows and adds the new ad at the end of the
// section's grid (shown there whatever the grid's search and display mode). A
// failed insert, history copy or row shows the error, empties hash and keeps
// none of them. True when stored.
bool CreateNotice(int section, QString names, QString values, QString& hash, const AdRows& adRows = {});
// The ad ids of the table of the database file up to highest are the
// site's (the record of the sending says so): a new ad of the table takes an
// id above them, even where the database lacks those ads (a restore from a
// copy). On the windows' thread.
void ReserveAdIds(const QString& dbPath, const QString& table, qint64 highest);

// Saves the selected ad of the section from "|"-separated lists of the same
// form, with datein and l_vxuser; history copy; the ad's rows of adRows.table
// replaced by adRows.rows; the ad's grid row is read again where it stands. A
// failure of the update, of its history copy or of the rows keeps none of them
// and shows "Неудалось обновить запись.". True when saved.
bool SaveNotice(int section, const QString& names, const QString& values, const AdRows& adRows = {});

// Mark the selected ad sold / not sold after the user's yes. A mark that
// cannot be stored with its history copy is taken back and shows
// "Неудалось обновить запись.".
void MarkSold(int section);
void MarkUnsold(int section);
// The sold command: needs "adv_edit"; a "0" ad is marked sold, a readable
// other value unsold; an ad whose mark cannot be read is left alone.
void SeldNotice(int section);

// Deletes the selected ad by marking it, after the right "adv_del" and the
// user's yes: "del", with "1" for an ad never sent and "0" otherwise, and the
// date; history copy; the row leaves the section's rows. The marks and the
// copy are stored together or not at all ("Неудалось обновить запись.").
// True when marked.
bool NoticeDelete(int section);

// Takes the selected row out of the section's rows and its grid.
void RemoveCurrentRow(int section);

// Rewrites the contact columns of every ad of the section (sections 8, 9,
// 10: of their tyre kind only). True when the statement ran; otherwise error,
// when given, holds the database's reason, so that a caller running it inside
// its own transaction can take the whole change back.
bool UpdateSectionContacts(int section, const QString& maincontact, const QString& contact, const QString& company,
    const QString& phone, const QString& email, const QString& web, const QString& icq, const QString& skype,
    QString* error = nullptr);

// 1 when the current identity has an ad not marked "del" in the table, 0
// when none, -1 on an error.
int CountOwnNotices(const QString& table);

// Move the current identity's ads that are not marked "del": half-cuts into
// cars for parts (the sources deleted), constructor sets into cars (the
// sources marked "del"). Need the rights "adv_add" and "adv_del". The copy
// and the change of the sources are one transaction. The photos are copied
// in any case once the rights are granted (into a target folder made when
// missing). A move the database refuses
// changes no row and is written to "sq_log.txt". True when the ads were moved.
bool TransferHalfToHlam();
bool TransferConstrToAuto();

} // namespace vx
