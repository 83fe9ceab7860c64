#pragma once
// Repair of old databases whose texts were stored in the Windows-1251 code
// page as if they were UTF-8.
#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vx {

class Database;

// The SQL function "CONVERT": text stored as Windows-1251 bytes comes back as
// UTF-8; text that already is valid UTF-8 comes back unchanged, so running the
// repair twice does no harm. NULL gives an empty text.
QVariant SqlConvert(const QVariant& argument);
bool RegisterSqlConvert(Database& db);

struct ConvertStep {
    QStringList tables;
    QStringList columns;
};
// The tables and the columns converted in each, in statement order.
const std::vector<ConvertStep>& ConvertSteps();

// The batch for this database: one UPDATE per table that exists, of the listed
// columns it has, then the closing mark "hb_update" = 2.
QString BuildConvertBatch(Database& db);

// The value of "hb_update"; a missing, empty or non-numeric value counts as
// 0. A table def that cannot be read is no version: SqlError.
int HbUpdateLevel(Database& db);
// Recreates a missing or empty "hb_update" row with 0. Throws SqlError when
// def cannot be read or written.
void EnsureHbUpdateRow(Database& db);

// Converts the whole database in one transaction; on any error everything is
// rolled back and the message is returned in error.
bool ConvertOldDatabase(Database& db, QString* error);

} // namespace vx
