#pragma once
// Small services on the query slots shared by the record operations, the
// reference-list loader, the main window and the ad dialogs.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QComboBox;
class QWidget;

namespace vx {

// The object kept with an item of a reference list.
struct TDataEnum {
    int Id = 0;
    QString Name;
    QString StrTag;
};

// The kind of a column; never derived from its declared type.
enum TFieldType { ftUnknown };

// One column as "pragma table_info" reports it.
struct TFieldInfo {
    // "name|type|notnull|dflt_value|pk"
    explicit TFieldInfo(const QString& info);
    QString f_name;
    TFieldType f_type = ftUnknown;
    bool f_primary_key = false;
    bool f_not_null = false;
    QString f_defaut_value;
};

// Decodes text written as numeric character references ("&#1055;&#1088;").
// Text that does not start with "&#", holds a piece that is no number or a
// reference to U+0000, or holds U+0000 itself, comes back unchanged.
QString UnicodeToStr(const QString& s);
// Every UTF-16 unit of the text as a reference: "Аb" gives "&#1040;&#98;".
QString StrToUnicode(const QString& s);
// The form in which a typed text is stored, so that UnicodeToStr gives it
// back exactly: the text itself when it reads back unchanged (all plain
// text), otherwise (and for half of a surrogate pair) every unit as a
// reference.
QString StoredText(const QString& typed);

// Every double quote doubled, for a double-quoted SQL literal.
QString QuoteSql(const QString& text);
// Every single quote doubled and the text put in single quotes.
QString SqlLiteral(const QString& text);

// A value of a dialog's list without the blanks and control characters at
// its ends.
QString TrimControls(const QString& value);

// Rewrites a delimited list of double-quoted values as single-quoted SQL
// literals joined by the value delimiter.
void PrepareInsertValues(int section, QChar valueDelimiter, QChar nameDelimiter,
    const QString& names, QString& values);

// Reads a delimited list the way the old list class did: pieces end at the
// delimiter or at a character of code 32 and below (dropped); a stretch in
// double quotes is one piece with "" standing for one quote.
QStringList ReadDelimitedList(const QString& text, QChar delimiter);
// The same reading with any of the delimiters ending a piece.
QStringList ReadValueList(const QString& text, const QString& delimiters);

// Inserts one row through query slot 3; lines are "name=value" (or
// "name|value"). A row the database refuses is not stored and no error is
// raised.
void InsertRow(const QString& table, const QStringList& lines);
// The column names and the values, as they are stored, of such lines.
void ReadRowLines(const QStringList& lines, QStringList& names, QVariantList& values);
// "INSERT INTO table (names) VALUES(?,...);" with one parameter per name.
QString InsertRowSql(const QString& table, const QStringList& names);
// The id of the first matching row; 0 when none.
int FindId(const QString& value, const QString& table, const QString& column, const QString& condition);
// Reads one column of the row with that id (or, when statement is not empty,
// of the first row of id taken as a whole SELECT). Empty when no row, "-1" on
// an error.
void GetFieldById(const QString& id, const QString& table, const QString& column,
    const QString& statement, QString& value);

int ComboSelectedId(const QComboBox* combo);
// Radio boxes among the controls are told apart by their "Tag" property.
void SetRadioByTag(const QList<QWidget*>& controls, const QString& text);
int GetRadioTag(const QList<QWidget*>& controls);

// 0 file missing, -1 not a loadable JPEG picture, 1 loads.
int CheckJpegFile(const QString& path);
// Copies every byte; throws std::runtime_error naming the file on failure.
// A destination that is the source itself is left as it is.
void CopyOneFile(const QString& source, const QString& destination);
// Copies every "*.jpg" of the source folder; errors skip the file.
void CopyJpegFolder(const QString& sourceFolder, const QString& destinationFolder);

} // namespace vx

Q_DECLARE_METATYPE(vx::TDataEnum)
