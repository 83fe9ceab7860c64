#pragma once
// The marks of ads the gate has taken: the sending state and the site number
// that its answer gives each ad row. A mark that cannot be written into its
// row at once (another connection holding the write lock) is first kept in a
// small file beside the database ("data.vdb-sent"), flushed to the disk, and
// the file is dropped once the mark is in the row. Kept marks are written
// before anything else is posted, at the next post of the same sending, at
// the next sending, and at the next start: an ad the site has is never posted
// again because its mark was lost, not even after the program was killed.
#include <QString>
#include <QVector>

namespace vx {

class Database;
class TServerMessages;

struct RSentMark {
    QString table;  // the ad table
    QString id;     // the ad's local id (the answer's invnn)
    QString value;  // local_value: "1", or "2" for an ad taken without a site number
    QString siteId; // id_tnv; not written for a deletion
    bool deletion = false;
    bool operator==(const RSentMark&) const = default;
};

// The marks an answer gives: those of its "main" messages that are not
// refusals, for the table of the ad just posted.
QVector<RSentMark> MarksOfAnswer(const TServerMessages& answer, const QString& postedTable);

// The file of the kept marks of a database file.
QString SentMarksPath(const QString& dbPath);
// The marks kept for the database file (none when there is no file); false,
// with the reason, when the file cannot be read.
bool ReadSentMarks(const QString& dbPath, QVector<RSentMark>* marks, QString* error = nullptr);
// Keeps exactly these marks for the database file (none: the file goes), on
// the disk when it returns true.
bool KeepSentMarks(const QString& dbPath, const QVector<RSentMark>& marks, QString* error = nullptr);

// Writes the marks into their rows, all or none, as one transaction. Returns
// the marks that changed a row. Throws SqlError.
int WriteSentMarks(Database& db, const QVector<RSentMark>& marks);
// The message of kept marks that could not be written.
QString KeptMarksRefusedText(const QString& reason);
// Writes the marks kept for the connection's file and drops the file. True
// when none is left kept; otherwise the reason, worded for the user.
bool WriteKeptMarks(Database& db, QString* error = nullptr);

} // namespace vx
