/*
 * Converts between typed text, delimited lists and the form in which text is stored in the
 * database, and adds helpers for lookups, inserts, radio buttons and picture files. One reader,
 * readList, serves both public splitting functions, and UnicodeToStr falls back on it for
 * references in an irregular form. StoredText and UnicodeToStr belong together: what the first
 * returns, the second must turn back into the typed text. InsertRow, FindId and GetFieldById run
 * through the same query slot SQ3, so a result left there must be read before the next of them is
 * called.
 */
#include "sections/SData2.h"

#include "platform/Jpeg.h"
#include "sections/DM.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>

#include <stdexcept>

namespace vx {

TFieldInfo::TFieldInfo(const QString& info)
{
    // The description is split at "|" and read by position; the second piece is not used. A
    // missing piece reads as empty text, which differs from "0" and so sets its flag.
    const QStringList p = info.split(QLatin1Char('|'));
    f_name = p.value(0);
    f_not_null = p.value(2) != QLatin1String("0");
    f_defaut_value = p.value(3);
    f_primary_key = p.value(4) != QLatin1String("0");
}

namespace {

// A piece ends at a delimiter or at any character of code 32 and below, the
// character U+0000 included; such characters between pieces are dropped, so
// that the reading always moves on.
template <typename IsDelimiter>
QStringList readList(const QString& text, IsDelimiter isDelimiter)
{
    // With "|" as delimiter, the text "a ""b"""|5| (quotes included) gives three pieces: a "b",
    // then 5, then an empty one. An unquoted blank also separates, so a b|c gives a, b and c.
    QStringList out;
    const qsizetype n = text.size();
    auto isBlank = [&](qsizetype i) { return i < n && text[i].unicode() <= 32; };
    // Does not check the index, unlike isBlank, so callers must test p < n first.
    auto endsPiece = [&](qsizetype i) { return text[i].unicode() <= 32 || isDelimiter(text[i]); };
    qsizetype p = 0;
    while (isBlank(p))
        ++p;
    while (p < n) {
        QString piece;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    // Two quotes in a row inside a quoted piece stand for one quote and do not
                    // close it. A piece that is never closed runs to the end of the text.
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        piece += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                piece += text[p++];
            }
            // Anything glued to the closing quote belongs to the piece.
            while (p < n && !endsPiece(p))
                piece += text[p++];
        } else {
            while (p < n && !endsPiece(p))
                piece += text[p++];
        }
        // Empty pieces are kept, so a||b gives a, an empty piece and b; lists of names and values
        // would otherwise fall out of step.
        out << piece;
        while (isBlank(p))
            ++p;
        if (p < n && isDelimiter(text[p])) {
            // A delimiter as the very last character is followed by one more, empty piece, which
            // the loop would not reach on its own.
            if (p + 1 == n)
                out << QString();
            do
                ++p;
            while (isBlank(p));
        }
    }
    return out;
}

} // namespace

QStringList ReadDelimitedList(const QString& text, QChar delimiter)
{
    return readList(text, [delimiter](QChar c) { return c == delimiter; });
}

QStringList ReadValueList(const QString& text, const QString& delimiters)
{
    return readList(text, [&delimiters](QChar c) { return delimiters.contains(c); });
}

namespace {

// The common stored form, nothing but "&#digits;" references, read in one
// pass; false when the text is anything else (the general reading below
// decides then).
bool readPlainReferences(const QString& s, QString& out)
{
    const qsizetype n = s.size();
    const QChar* p = s.constData();
    out.resize(0);
    // The shortest reference, such as "&#9;", takes four characters, so a quarter of the length is
    // enough for the whole result.
    out.reserve(n / 4);
    qsizetype i = 0;
    while (i < n) {
        if (i + 3 >= n || p[i] != u'&' || p[i + 1] != u'#')
            return false;
        i += 2;
        int code = 0;
        int digits = 0;
        while (i < n && p[i] >= u'0' && p[i] <= u'9') {
            // Nine digits still fit an int; a longer number is left to the general reading, which
            // checks for overflow.
            if (++digits > 9)
                return false;
            code = code * 10 + (p[i].unicode() - u'0');
            ++i;
        }
        if (digits == 0 || i >= n || p[i] != u';')
            return false;
        ++i;
        // Only the low 16 bits count: 65601 is 0x10041 and gives 0x41, the letter A. By the same
        // rule 65536 gives 0 and is refused like 0 itself.
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned>(code) & 0xFFFFu);
        if (unit == 0)
            return false;
        out += QChar(unit);
    }
    return true;
}

} // namespace

QString UnicodeToStr(const QString& s)
{
    if (!s.startsWith(QLatin1String("&#")))
        return s;
    {
        QString plain;
        if (readPlainReferences(s, plain))
            return plain;
    }
    // References are written in plain digits: a text holding U+0000 is no
    // such text.
    if (s.contains(QChar(u'\0')))
        return s;
    // Without "&" and ";" the references are a list separated by "#": "&#65; &#66;" becomes "#65
    // #66" and reads as AB, the blank between them being dropped.
    QString rest = s;
    rest.remove(QLatin1Char('&'));
    rest.remove(QLatin1Char(';'));
    const QStringList pieces = ReadDelimitedList(rest, QLatin1Char('#'));
    QString out;
    // Starts at 1 because the text begins with "#", which makes the first piece empty.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QString piece = pieces[i];
        for (QChar c : {u'(', u')', u'[', u']', u'$', u'^', u'*'})
            piece.remove(c);
        if (piece.isEmpty())
            continue;
        bool ok = false;
        const int code = piece.toInt(&ok, 10);
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned>(code) & 0xFFFFu);
        // One broken value must not stop a whole list, and no reference
        // stands for U+0000: such a text stays as it was stored.
        if (!ok || unit == 0)
            return s;
        out += QChar(unit);
    }
    return out;
}

QString StrToUnicode(const QString& s)
{
    QString out;
    // Seven characters is the length of a four-digit reference such as "&#1072;"; a guess for
    // speed only, as the text can still grow.
    out.reserve(s.size() * 7);
    // Works on UTF-16 units, so a character outside the basic plane becomes two references, which
    // UnicodeToStr joins again in order.
    for (QChar c : s)
        out += QStringLiteral("&#") + QString::number(c.unicode()) + QLatin1Char(';');
    return out;
}

QString StoredText(const QString& typed)
{
    // Half of a surrogate pair would not survive the database's UTF-8; as a
    // reference it does.
    if (UnicodeToStr(typed) == typed && QStringView(typed).isValidUtf16())
        return typed;
    return StrToUnicode(typed);
}

// Only doubles the inner double quotes; the caller puts the enclosing ones around the result, as
// FindId does.
QString QuoteSql(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return out;
}

// Unlike QuoteSql this returns the complete literal with its single quotes: O'Neil becomes
// 'O''Neil'.
QString SqlLiteral(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString TrimControls(const QString& value)
{
    // Blanks and control characters inside the value stay. When the value has nothing else, b
    // meets e and the result is empty.
    qsizetype b = 0, e = value.size();
    while (b < e && value[b].unicode() <= 32)
        ++b;
    while (e > b && value[e - 1].unicode() <= 32)
        --e;
    return value.mid(b, e - b);
}

void PrepareInsertValues(int, QChar valueDelimiter, QChar, const QString&, QString& values)
{
    // Reading the list removes the double quotes around each value, so that it can be quoted anew:
    // "a"|5 becomes 'a'|'5', with numbers quoted as well.
    const QStringList pieces = ReadDelimitedList(values, valueDelimiter);
    QStringList out;
    for (const QString& v : pieces)
        out << SqlLiteral(TrimControls(v));
    values = out.join(valueDelimiter);
}

void ReadRowLines(const QStringList& lines, QStringList& names, QVariantList& values)
{
    for (const QString& line : lines) {
        // A name ends at its "=" (or "|", as the car-audio options pass their
        // pairs); column names hold neither, a value may hold both.
        qsizetype eq = line.indexOf(QLatin1Char('='));
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        if (bar >= 0 && (eq < 0 || bar < eq))
            eq = bar;
        // The name is trimmed but the value is not. A line with neither separator is taken as a
        // name with an empty value, and results are appended to whatever the two lists already
        // hold.
        names << (eq < 0 ? line : line.left(eq)).trimmed();
        values << StoredText(eq < 0 ? QString() : line.mid(eq + 1));
    }
}

QString InsertRowSql(const QString& table, const QStringList& names)
{
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    // Table and column names go into the statement as they are, so they must not come from typed
    // text; only the values are bound.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES(%3);")
        .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

void InsertRow(const QString& table, const QStringList& lines)
{
    if (!DtModMain())
        return;
    QStringList names;
    QVariantList values;
    ReadRowLines(lines, names, values);
    // The values are bound, so a quote or a column's name in a value is
    // stored as text; a refused row is dropped (the slot keeps the reason).
    DtModMain()->SQ3.open(InsertRowSql(table, names), values);
}

// Returns the id of the first match, and 0 when there is none or its id does not convert to a
// number. The value is compared as given, so text stored as references has to be passed in that
// form.
int FindId(const QString& value, const QString& table, const QString& column, const QString& condition)
{
    QString sql;
    if (!condition.isEmpty())
        sql = QStringLiteral("select id from %1 where (%2=\"%3\") and (%4)").arg(table, column, QuoteSql(value), condition);
    else
        sql = QStringLiteral("select id from %1 where %2=\"%3\"").arg(table, column, QuoteSql(value));
    QuerySlot& slot = DtModMain()->SQ3;
    slot.open(sql);
    if (slot.clientSet().RecordCount() == 0)
        return 0;
    try {
        return static_cast<int>(slot.query().FieldByName(QStringLiteral("id")).asInteger());
    } catch (const ConversionError&) {
        return 0;
    }
}

void GetFieldById(const QString& id, const QString& table, const QString& column,
    const QString& statement, QString& value)
{
    value.clear();
    try {
        // A non-empty statement changes the meaning of id: it then holds the complete SQL text,
        // and table and column are not used.
        const QString sql = statement.isEmpty()
            ? QStringLiteral("select %1 from %2 where id =\"%3\"").arg(column, table, QuoteSql(id))
            : id;
        QuerySlot& slot = DtModMain()->SQ3;
        slot.open(sql);
        if (slot.clientSet().RecordCount() > 0)
            value = UnicodeToStr(slot.query().FieldByIndex(0).asString());
    } catch (const std::exception&) {
        // Tells an error apart from a missing row, which leaves the value empty.
        value = QStringLiteral("-1");
    }
}

int ComboSelectedId(const QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return 0;
    const QVariant d = combo->itemData(combo->currentIndex());
    // The exact type is checked too, because canConvert would also accept another type that merely
    // converts to TDataEnum.
    if (!d.canConvert<TDataEnum>() || d.typeId() != qMetaTypeId<TDataEnum>())
        return 0;
    return d.value<TDataEnum>().Id;
}

void SetRadioByTag(const QList<QWidget*>& controls, const QString& text)
{
    bool ok = false;
    int n = text.trimmed().toInt(&ok);
    // Text that is not a number selects tag 0, which is also what a button without a Tag property
    // reads as. When no button matches, the checks stay as they are.
    if (!ok)
        n = 0;
    for (QWidget* w : controls) {
        auto* r = qobject_cast<QRadioButton*>(w);
        if (r && r->property("Tag").toInt() == n) {
            r->setChecked(true);
            return;
        }
    }
}

int GetRadioTag(const QList<QWidget*>& controls)
{
    for (QWidget* w : controls) {
        auto* r = qobject_cast<QRadioButton*>(w);
        if (r && r->isChecked()) {
            const int tag = r->property("Tag").toInt();
            // A tag outside 1 to 3 is reported as 1, the same answer as when no button is checked.
            return (tag >= 1 && tag <= 3) ? tag : 1;
        }
    }
    return 1;
}

// Gives 0 when there is no such file, -1 when it does not decode as a JPEG and 1 when it does. The
// whole picture is decoded, so this costs more than a look at its header.
int CheckJpegFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return 0;
    return jpeg::decodeFile(path).isNull() ? -1 : 1;
}

void CopyOneFile(const QString& source, const QString& destination)
{
    // Emptying the destination would wipe a source that is the same file
    // (reached by another spelling of its path); its bytes are there already.
    const QFileInfo from(source);
    const QFileInfo to(destination);
    // Both files must exist before the paths are compared, since canonicalFilePath is empty for a
    // missing file.
    if (from.isFile() && to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return;
    QFile in(source);
    // The source is opened before the destination, so a source that cannot be opened leaves an
    // existing destination untouched.
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file \"" + source + "\". " + in.errorString()).toStdString());
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(("Cannot create file \"" + destination + "\". " + out.errorString()).toStdString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            throw std::runtime_error(("Cannot read file \"" + source + "\". " + in.errorString()).toStdString());
        if (out.write(chunk) != chunk.size())
            throw std::runtime_error(("Cannot write file \"" + destination + "\". " + out.errorString()).toStdString());
    }
    // Written data may still sit in the buffer, so a full disk can show up only here; closing in
    // the destructor would not report it.
    if (!out.flush())
        throw std::runtime_error(("Cannot write file \"" + destination + "\". " + out.errorString()).toStdString());
}

// Existing pictures of the same name are overwritten. The destination folder is not created here:
// if it is missing, every copy fails quietly, so the caller has to make it first.
void CopyJpegFolder(const QString& sourceFolder, const QString& destinationFolder)
{
    QDir src(sourceFolder);
    const QStringList files = src.entryList({QStringLiteral("*.jpg")},
        QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    QString dest = destinationFolder;
    if (!dest.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    for (const QString& name : files) {
        try {
            CopyOneFile(src.filePath(name), dest + name);
        } catch (const std::exception&) {
            // one unreadable picture must not stop the rest
        }
    }
}

} // namespace vx
