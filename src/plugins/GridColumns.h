#pragma once
// Columns of the database-bound history grid, as plain values: what a column
// shows (fields of the main and of the history query, captions, alignment,
// formats, value map) and how a stored value becomes the text of a cell.
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

namespace vx {

enum TVXAlign : quint8 { caLeft = 0, caRight = 1, caCenter = 2 };
enum TDataType : quint8 { dtVarChar = 0, dtDateTime = 1, dtImages = 2, dtCurrency = 3 };
enum TColKind : quint8 { ckDest = 0, ckNormal = 1, ckNode = 2 };
enum TColumnSort : quint8 { csDesc = 0, csAsc = 1, csNone = 2 };
enum TSearchMenuType : quint8 { smtEdit = 0, smtCombo = 1, smtNone = 2 };

// One column of the history grid. Master rows show FieldName (and
// AdditionalField as a second text), history rows NodeFieldName (and
// NodeAdditionalField).
class TVColumn {
public:
    TVColumn() = default;

    QString HeaderName;
    TVXAlign HeaderAlign = caCenter;
    TVXAlign ColumnAlign = caLeft;
    QString FieldName;
    QString NodeFieldName;
    QString AdditionalField;
    QString NodeAdditionalField;
    TDataType DataType = dtVarChar;
    TDataType ADataType = dtVarChar;
    QString DateTimeFormat;
    QString ADDateTimeFormat;
    int Width = 0;
    bool Visible = false;
    // The value map: entries "key|text"; see ReplaceValue.
    QStringList ReplaceVal;

    TSearchMenuType SearchType = smtEdit;
    QString ReserveTable;
    QString ReserveField;
    QStringList Data;
    QStringList SubData;
    int ColumnIndex = 0;
    bool BaseColumn = false;
    TColKind BaseKind = ckNormal;
    int SelfIndex = 0;
    TColKind Kind = ckNormal;
    TColumnSort SortDirection = csNone;

    // Kind := kind; any kind but the drop mark ckDest is the BaseKind too.
    void SetKind(TColKind kind)
    {
        Kind = kind;
        if (kind != ckDest)
            BaseKind = kind;
    }
    void RestoreKind() { Kind = BaseKind; }

    // The field whose value a cell of this column shows: master or history
    // row, main or additional value. Empty when the column has none.
    const QString& cellField(bool historyRow, bool additional) const;
};

// A column template of the section model; it belongs to no grid.
class TVXTColumn : public TVColumn {
public:
    TVXTColumn()
    {
        SortDirection = csDesc;
        Kind = ckDest;
    }
};

// The text a value map gives for a stored value: the text of the first entry
// whose key (the part before the first "|") equals the value without regard
// to case, else the value unchanged. An entry with an empty key names the
// text of an empty value; entries without "|" never match.
QString ReplaceValue(const QStringList& replaceVal, const QString& value);

// A day number (days since 30 December 1899, the time of day as the fraction)
// in the classic date-time pattern language: d dd ddd dddd ddddd dddddd, m mm
// mmm mmmm (minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz,
// c, t tt, am/pm, "/" and ":" as the locale's separators, quoted literals.
QString FormatDayNumber(double dayNumber, const QString& format, const QLocale& locale = QLocale());

// The text of one cell. valueOf reads a field of the row being shown. A
// column without a field for the row kind gives an empty text; dtVarChar
// passes the value through the value map; dtDateTime reads the stored text
// as a day number ("," or "." as separator) and formats it, and a text that
// is no number gives an empty text; dtImages and dtCurrency give an empty text.
QString CellText(const TVColumn& column, bool historyRow, bool additional,
    const std::function<QString(const QString& field)>& valueOf, const QLocale& locale = QLocale());

} // namespace vx
