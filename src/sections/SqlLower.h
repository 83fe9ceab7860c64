#pragma once
// Letter case in searches and text filters.
//
// User texts are stored as numeric character references ("&#1040;&#1041;"),
// and SQLite's own lower() knows only the Latin letters. The program replaces
// lower() on its connection with one that decodes the references and
// lower-cases every Unicode letter, and lower-cases the typed text the same
// way, so that a search matches whatever case was typed or stored.
#include <QString>
#include <QVariant>

struct sqlite3;

namespace vx {

class Database;

// Replaces lower() on that connection; false when the connection refuses it.
bool RegisterSqlLower(Database& db);
// The same on a connection the caller holds (e.g. an extension's).
bool RegisterSqlLowerOn(sqlite3* db);

// What the registered lower() gives for one argument (text as UTF-8 bytes,
// numbers, NULL).
QVariant SqlLowerValue(const QVariant& value);

// The typed text as the registered lower() would give it.
QString LowerForSearch(const QString& text);

} // namespace vx
