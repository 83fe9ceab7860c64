#include "mainwindow/SectionViews.h"

#include "mainwindow/DbConvert.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/GridScroll.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "mainwindow/Volumes.h"
#include "platform/Codec.h"
#include "platform/Format.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/Filters.h"
#include "sections/SData2.h"
#include "sections/SectionModel.h"
#include "sections/SectionSql.h"
#include "sections/SqlLower.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <QFileInfo>

#include <sqlite3.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace vx {

namespace {

bool validSection(int k) { return k >= 0 && k < SectionCount; }

// Sections read at once: at most this many threads, each with a page cache
// of this many KiB.
constexpr size_t MaxReaderThreads = 4;
constexpr int ReaderCacheKiB = 128;

// The replace map of a display column: field=value=shown text[=command].
struct ReplaceMap {
    QString field;
    QString value;
    QString shown;
    bool replaceMode = false;
};

ReplaceMap parseReplace(const QString& text)
{
    ReplaceMap m;
    const QStringList items = ReadDelimitedList(text, u'=');
    if (items.size() < 3)
        return m;
    m.field = items[0];
    m.value = items[1];
    m.shown = QString(items[2]).remove(u'#');
    m.replaceMode = items.size() > 3 && items[3].toLower() == QLatin1String("replace");
    return m;
}

double readNumber(const QString& text)
{
    double v = 0;
    return StrToFloat(text.trimmed(), &v) ? v : 0.0;
}

// A number with a blank between thousands and "," before the decimals.
QString numberText(double value, int decimals)
{
    const QString plain = QString::number(std::fabs(value), 'f', decimals);
    const int dot = plain.indexOf(u'.');
    QString whole = dot < 0 ? plain : plain.left(dot);
    const QString fraction = dot < 0 ? QString() : plain.mid(dot + 1);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    QString r = (value < 0 && std::fabs(value) >= 0.5 * std::pow(10.0, -decimals) ? QStringLiteral("-") : QString()) + whole;
    if (!fraction.isEmpty())
        r += u',' + fraction;
    return r;
}

// A stored whole number of at most 15 digits (a price as the dialogs store
// it) shown as numberText(value, 0) shows it, without reading it as a double.
bool wholeNumberText(const QString& stored, QString* shown)
{
    const qsizetype n = stored.size();
    if (n == 0 || n > 15)
        return false;
    for (QChar c : stored)
        if (c < u'0' || c > u'9')
            return false;
    qsizetype first = 0;
    while (first + 1 < n && stored.at(first) == u'0')
        ++first;
    const qsizetype digits = n - first;
    QString r;
    r.reserve(digits + digits / 3);
    for (qsizetype i = first; i < n; ++i) {
        if (i > first && (n - i) % 3 == 0)
            r += u' ';
        r += stored.at(i);
    }
    *shown = r;
    return true;
}

// The suffix of a stored tyre size ("185/65/14 LT ").
QString tyreSizeSuffix(const QString& size)
{
    QString width, profile, diameter, suffix;
    SplitTyreSize(size, width, profile, diameter, suffix);
    return suffix;
}

// The display expression of a column with the query's column positions
// resolved once: a load looks a column up by name once, not once per cell.
// A column the query lacks is reported (FieldNotFoundError) only when a row
// needs it, as a lookup by name would.
class ColumnPlan {
public:
    // The decoded texts of the current row, by column position.
    class Row {
    public:
        virtual ~Row() = default;
        virtual const QString& decoded(int column) const = 0;
    };

    ColumnPlan(const RConvert& d, const QStringList& columns)
        : m_columns(columns)
        , m_map(parseReplace(d.Replace))
    {
        m_joined = d.DestField.contains(u'+');
        if (!m_joined) {
            m_single = resolve(d.DestField);
            m_singleReplace = m_map.replaceMode && d.DestField.compare(m_map.field, Qt::CaseInsensitive) == 0;
            return;
        }
        const QStringList items = ReadDelimitedList(d.DestField, u'+');
        if (m_map.replaceMode) {
            bool listed = false;
            for (const QString& item : items) {
                const QString name = item.startsWith(u'!') ? item.mid(2) : item;
                if (name.compare(m_map.field, Qt::CaseInsensitive) == 0)
                    listed = true;
            }
            if (listed)
                m_wholeReplace = indexOf(m_map.field);
        }
        m_mapValueLower = m_map.value.toLower();
        for (const QString& item : items) {
            Item it = compileItem(item);
            it.mapField = item == m_map.field;
            it.lowerColumn = item.isEmpty() ? -1 : indexOf(item);
            m_items.push_back(it);
        }
    }

    // One item alone (no replace map).
    ColumnPlan(const QString& item, const QStringList& columns)
        : m_columns(columns)
    {
        m_joined = true;
        m_items.push_back(compileItem(item));
    }

    // The column whose stored text is shown as it is (not joined, replaced
    // or formatted); -1 for any other plan.
    int plainColumn() const { return !m_joined && !m_singleReplace ? m_single.column : -1; }

    // Marks the query's columns the plan reads in used (one place a column).
    void markColumns(std::vector<char>& used) const
    {
        const auto mark = [&used](int column) {
            if (column >= 0)
                used[size_t(column)] = 1;
        };
        mark(m_single.column);
        mark(m_wholeReplace);
        for (const Item& item : m_items) {
            mark(item.ref.column);
            mark(item.lowerColumn);
        }
    }

    QString value(const Row& row) const
    {
        if (!m_joined) {
            const QString& value = text(row, m_single);
            if (m_singleReplace && value.compare(m_map.value, Qt::CaseInsensitive) == 0)
                return m_map.shown;
            return value;
        }
        if (m_wholeReplace >= 0 && row.decoded(m_wholeReplace).compare(m_map.value, Qt::CaseInsensitive) == 0)
            return m_map.shown;
        if (m_items.size() == 1 && !m_items[0].mapField)
            return itemText(row, m_items[0]);
        QString result;
        for (const Item& item : m_items) {
            if (item.mapField) {
                const QString lower = item.lowerColumn >= 0 ? row.decoded(item.lowerColumn).toLower() : QString();
                if (lower == m_mapValueLower) {
                    result += m_map.shown;
                    continue;
                }
            }
            result += itemText(row, item);
        }
        return result;
    }

private:
    struct Ref {
        int column = -1;
        QString name; // for the error when the query lacks it
    };
    struct Item {
        enum class Kind { Empty, Literal, Money, Date, OtherForm, Column } kind = Kind::Empty;
        QString literal;
        Ref ref;
        bool mapField = false;
        int lowerColumn = -1;
        mutable QHash<QString, QString> formatted; // stored text -> shown (prices, days)
    };
    static constexpr qsizetype MaxFormatted = 1024;

    int indexOf(const QString& name) const
    {
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    Ref resolve(const QString& name) const { return Ref{indexOf(name), name}; }

    Item compileItem(const QString& item) const
    {
        Item it;
        if (item.isEmpty())
            return it; // an empty item never names a column
        if (item.startsWith(u'#') && item.endsWith(u'#')) {
            it.kind = Item::Kind::Literal;
            it.literal = QString(item).remove(u'#');
            return it;
        }
        if (item.startsWith(u'!')) {
            const QString rest = QString(item).remove(u'!');
            if (rest.isEmpty())
                return it;
            const QChar form = rest.at(0);
            it.kind = form == u'c' ? Item::Kind::Money : form == u'd' ? Item::Kind::Date : Item::Kind::OtherForm;
            it.ref = resolve(rest.mid(1));
            return it;
        }
        it.kind = Item::Kind::Column;
        it.ref = resolve(item);
        return it;
    }

    static const QString& text(const Row& row, const Ref& ref)
    {
        if (ref.column < 0)
            throw FieldNotFoundError(ref.name);
        return row.decoded(ref.column);
    }

    static QString itemText(const Row& row, const Item& item)
    {
        switch (item.kind) {
        case Item::Kind::Empty:
            return QString();
        case Item::Kind::Literal:
            return item.literal;
        case Item::Kind::Column:
            return text(row, item.ref);
        case Item::Kind::Money:
        case Item::Kind::Date: {
            const QString& t = text(row, item.ref);
            QString whole;
            if (item.kind == Item::Kind::Money && wholeNumberText(t, &whole))
                return whole;
            // Days and other prices repeat from ad to ad: each is formatted once.
            const auto known = item.formatted.constFind(t);
            if (known != item.formatted.constEnd())
                return known.value();
            QString shown;
            if (item.kind == Item::Kind::Money) {
                const bool fractional = t.contains(u',') || t.contains(u'.');
                shown = numberText(readNumber(t), fractional ? 2 : 0);
            } else {
                shown = DayNumberToDateTime(readNumber(t)).toString(QStringLiteral("dd.MM.yyyy"));
            }
            if (item.formatted.size() < MaxFormatted)
                item.formatted.insert(t, shown);
            return shown;
        }
        case Item::Kind::OtherForm:
            text(row, item.ref); // the column must still be there
            return QString();
        }
        return QString();
    }

    QStringList m_columns;
    ReplaceMap m_map;
    QString m_mapValueLower;
    bool m_joined = false;
    Ref m_single;
    bool m_singleReplace = false;
    int m_wholeReplace = -1;
    QVector<Item> m_items;
};

// The current row of a query, each column decoded when first asked for.
class QueryRow final : public ColumnPlan::Row {
public:
    explicit QueryRow(const Query& q)
        : m_query(q)
        , m_texts(q.FieldCount())
        , m_have(q.FieldCount(), false)
    {
    }
    const QString& decoded(int column) const override
    {
        if (!m_have[column]) {
            m_texts[column] = UnicodeToStr(m_query.FieldByIndex(column).asString());
            m_have[column] = true;
        }
        return m_texts[column];
    }

private:
    const Query& m_query;
    mutable QVector<QString> m_texts;
    mutable QVector<bool> m_have;
};

QStringList queryColumns(const Query& q)
{
    QStringList columns;
    for (int i = 0; i < q.FieldCount(); ++i)
        columns << q.FieldName(i);
    return columns;
}

// The current row of a reader. A column's text is decoded once per row; a
// text seen before in the same column (reference names, currencies, flags)
// is taken from a small cache of that column and shares its characters. A
// column whose texts rarely repeat (ids, notes) soon stops being cached.
class ReaderRow final : public ColumnPlan::Row {
public:
    explicit ReaderRow(const RowReader& reader)
        : m_reader(reader)
        , m_columns(reader.columns().size())
    {
    }
    // The next row, the bytes of the columns the plans read as
    // RowReader::rowBytes gave them.
    void nextRow(const std::vector<QByteArrayView>& cells, const std::vector<char>& exact)
    {
        ++m_row;
        m_cells = &cells;
        m_exact = &exact;
    }
    const QString& decoded(int column) const override
    {
        Column& c = m_columns[column];
        if (c.row == m_row)
            return c.text;
        c.row = m_row;
        const QByteArrayView bytes = (*m_cells)[size_t(column)];
        if (!(*m_exact)[size_t(column)]) {
            c.text = UnicodeToStr(m_reader.text(column));
            return c.text;
        }
        if (!c.caching) {
            c.text = UnicodeToStr(RowReader::textOf(bytes));
            return c.text;
        }
        const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
        const auto found = c.cache.constFind(key);
        ++c.lookups;
        if (found != c.cache.constEnd()) {
            ++c.hits;
            c.text = found.value();
            return c.text;
        }
        c.text = UnicodeToStr(RowReader::textOf(bytes));
        if (c.lookups >= TrialLookups && c.hits * 4 < c.lookups) {
            c.caching = false;
            c.cache = QHash<QByteArray, QString>();
        } else if (bytes.size() <= MaxCachedBytes && c.cache.size() < MaxCachedTexts) {
            c.cache.insert(QByteArray(bytes.data(), bytes.size()), c.text);
        }
        return c.text;
    }

private:
    static constexpr qsizetype MaxCachedBytes = 256;
    static constexpr qsizetype MaxCachedTexts = 512;
    static constexpr qint64 TrialLookups = 128;
    struct Column {
        qint64 row = -1;
        QString text;
        bool caching = true;
        qint64 lookups = 0;
        qint64 hits = 0;
        QHash<QByteArray, QString> cache;
    };
    const RowReader& m_reader;
    mutable std::vector<Column> m_columns;
    qint64 m_row = 0;
    const std::vector<QByteArrayView>* m_cells = nullptr;
    const std::vector<char>* m_exact = nullptr;
};

// Stored bytes the decoding reads as character references.
bool startsWithReference(QByteArrayView bytes) { return bytes.size() >= 2 && bytes[0] == '&' && bytes[1] == '#'; }

// True for stored bytes that read as the same text in ASCII as through the
// decoding (UTF-8, then character references): all ASCII, no reference.
bool shownAsStored(QByteArrayView bytes) { return !startsWithReference(bytes) && codec::isAscii(bytes); }

// Every row of the reader as the section's display texts, handed to the
// sink one text at a time, each row ended by endRow().
template <class Sink>
void readRows(int k, RowReader& reader, Sink& sink)
{
    QVector<ColumnPlan> plans;
    plans.reserve(ColumnConverts[k].size());
    for (const RConvert& d : ColumnConverts[k])
        plans.push_back(ColumnPlan(d, reader.columns()));
    std::vector<int> plain;
    for (const ColumnPlan& plan : plans)
        plain.push_back(plan.plainColumn());
    // Of each row only the columns the plans read are read.
    const size_t columnCount = size_t(reader.columns().size());
    std::vector<char> used(columnCount, 0);
    for (const ColumnPlan& plan : plans)
        plan.markColumns(used);
    std::vector<int> read;
    for (size_t c = 0; c < columnCount; ++c)
        if (used[c])
            read.push_back(int(c));
    ReaderRow row(reader);
    std::vector<QByteArrayView> cells(columnCount);
    std::vector<char> exact(columnCount, 0);
    for (;;) {
        // On a serialized connection (the program's) a row is stepped to and
        // its columns read under one hold of its lock.
        const ConnectionLock lock(reader.connection());
        if (!reader.next())
            break;
        reader.rowBytes(read, cells, exact);
        row.nextRow(cells, exact);
        sink.beginRow(plans.size());
        for (qsizetype i = 0; i < plans.size(); ++i) {
            const int column = plain[size_t(i)];
            if (column < 0) {
                sink.appendCell(plans[i].value(row));
                continue;
            }
            // A column shown as stored: plain ASCII (ids, numbers, codes)
            // goes straight from the database into the sink, and so does
            // well-formed UTF-8 into a sink that keeps UTF-8; other texts as
            // the row decoded them.
            const QByteArrayView bytes = cells[size_t(column)];
            if (exact[size_t(column)]) {
                if constexpr (requires { sink.appendUtf8(bytes); }) {
                    if (!startsWithReference(bytes) && codec::isValidUtf8(bytes)) {
                        sink.appendUtf8(bytes);
                        continue;
                    }
                } else if (shownAsStored(bytes)) {
                    sink.appendCell(QLatin1StringView(bytes.data(), bytes.size()));
                    continue;
                }
            }
            sink.appendCell(row.decoded(column));
        }
        sink.endRow();
    }
}

// Rows as lists of texts.
struct ListSink {
    QVector<QStringList>& rows;
    QStringList texts;
    void beginRow(qsizetype cells)
    {
        texts = QStringList();
        texts.reserve(cells);
    }
    void appendCell(const QString& text) { texts.push_back(text); }
    void appendCell(QLatin1StringView text) { texts.push_back(text); }
    void endRow() { rows.push_back(std::move(texts)); }
};

// Rows into a section's compact list.
struct SectionSink {
    SectionRowList& rows;
    void beginRow(qsizetype) { rows.beginRow(); }
    void appendCell(const QString& text) { rows.appendCell(text); }
    void appendCell(QLatin1StringView text) { rows.appendCell(text); }
    void appendUtf8(QByteArrayView bytes) { rows.appendUtf8(bytes); }
    void endRow() { rows.endRow(); }
};

// True while a transaction is open on the connection: other connections do
// not see what it wrote. The program's connection is shared with other
// threads (the sending, a plug-in's): its state is read under its lock.
bool inTransaction(const Database& db)
{
    const ConnectionLock lock(db.handle());
    return db.handle() && !sqlite3_get_autocommit(db.handle());
}

// A section's rows, read on the connection into rows. Throws.
void readSection(int k, Database& db, const QString& sql, SectionRowList& rows)
{
    RowReader reader(db, sql);
    SectionSink sink {rows};
    readRows(k, reader, sink);
}

// The windows' thread's own connection beside the program's: no mutex, and
// the page cache the program's connection has (a section read again and
// again finds its pages there), opened when first asked for and anew once
// the program's connection was opened anew. None while a transaction is
// open on the program's connection (the reader would not see what it
// wrote), for a database that is no file, or when it could not be opened.
Database* sectionReader(TDtModMain& dm)
{
    Database& own = dm.DB1;
    if (dm.SectionReaderOf != own.opening()) {
        dm.SectionReader.close();
        dm.SectionReaderOf = own.opening();
        if (own.isOpen() && QFileInfo(own.fileName()).isFile())
            OpenOwnConnection(dm.SectionReader, own.fileName());
    }
    return dm.SectionReader.isOpen() && !inTransaction(own) ? &dm.SectionReader : nullptr;
}

QString sortField(int k) { return Sorts[k].field; }

// The sections whose last read ended in an error: they show what was read.
std::array<bool, SectionCount> readShort {};

TFrmMain::SectionControls* controls(int k)
{
    if (!FrmMain || !validSection(k))
        return nullptr;
    // The toolbar and the status line show the current section's row: its
    // page is there to show them from.
    return k == CurrentSection ? FrmMain->EnsureSection(k) : FrmMain->BuiltSection(k);
}

class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

// ---- texts ----

QString SectionSelectSql(int k)
{
    if (!validSection(k) || SelectLists[k].isEmpty())
        return QString();
    const QString where0 = WhereLists[k].isEmpty() ? QString() : WhereLists[k].value(SectionWhere);
    return SelectLists[k].value(GridSelect) + QStringLiteral(" WHERE ") + where0
        + QStringLiteral(" (bs.local_param <> \"del\") and ( bs.id_user=\"") + GetProgramId() + QStringLiteral("\")")
        + QLatin1Char(' ') + SearchWhere[k] + QLatin1Char(' ') + StateWhere[k] + QLatin1Char(' ') + FilterWhere[k]
        + QLatin1Char(' ') + QStringLiteral("order by ") + sortField(k);
}

QString FormatSubField(const QString& item, const Query& q)
{
    if (!q.Active())
        throw DatasetClosedError();
    return ColumnPlan(item, queryColumns(q)).value(QueryRow(q));
}

QString ColumnDisplayValue(const RConvert& d, const Query& q)
{
    if (!q.Active())
        throw DatasetClosedError();
    return ColumnPlan(d, queryColumns(q)).value(QueryRow(q));
}

QString CellDisplayText(int k, int c, const QString& v)
{
    if (!validSection(k))
        return v;
    if (c == PhotoCols[k])
        return v.isEmpty() ? QStringLiteral("Нет") : QString();
    if (c == SaledCols[k])
        return v == QLatin1String("1") ? QStringLiteral("Продано") : QString();
    if (c == PriceCols[k])
        return v == QLatin1String("0") ? QStringLiteral("Торг") : v;
    if (c == ComplCols[k])
        return NTCBRealToList(v, 2);
    if (c == UseCols[k])
        return NTCBRealToList(v, 1);
    if (c == CategCols[k]) {
        const QVector<RLikeValues> like = LikeValueLists.value(0);
        const int entry = tyreSizeSuffix(v).toUpper().trimmed() == QLatin1String("LT") ? 0 : 1;
        return entry < like.size() ? like[entry].ListValues : QString();
    }
    return v;
}

QString CountLabelText(qint64 count, bool whole)
{
    return QStringLiteral("(") + QString::number(count) + QStringLiteral(" объявлени") + WordEnding(count)
        + (whole ? QString() : QStringLiteral(", раздел прочитан не полностью")) + QStringLiteral(")");
}

QString ServerStatusText(const QString& localValue, const QString& serverId)
{
    const bool hasId = !serverId.isEmpty();
    if ((localValue == QLatin1String("1") || localValue == QLatin1String("2")) && hasId)
        return QStringLiteral("Объявление размещено на сервере");
    if (localValue == QLatin1String("1"))
        return QStringLiteral("Объявление размещено на сервере, но не получено подтверждение");
    if (localValue == QLatin1String("0"))
        return QStringLiteral("Объявление не размещено на сервере");
    return QString();
}

QVector<QStringList> ReadGridRows(int k, const QString& condition, const QVariantList& binds, const QString& order)
{
    QVector<QStringList> rows;
    if (!validSection(k) || SelectLists[k].isEmpty() || !DtModMain())
        return rows;
    const QString where0 = WhereLists[k].isEmpty() ? QString() : WhereLists[k].value(SectionWhere);
    const QString sql = SelectLists[k].value(GridSelect) + QStringLiteral(" WHERE ") + where0 + QLatin1Char(' ')
        + condition + QStringLiteral(" ORDER BY ") + order;
    RowReader reader(DtModMain()->DB1, sql, binds);
    ListSink sink{rows, {}};
    readRows(k, reader, sink);
    return rows;
}

namespace {
// ReadSectionRows, on the given connection to the program's file first, if
// any; what that one cannot read (SQL with a function only the program's
// connection has) is read on the program's connection, which reports it.
bool readSectionRows(int k, Database* first)
{
    if (!validSection(k))
        return false;
    SectionRowList& rows = SectionRows[k];
    rows.clearKeepingRoom();
    readShort[size_t(k)] = false;
    const QString sql = SectionSelectSql(k);
    // The rows go straight from the database into the section: the load slot
    // holds no copy of them.
    DtModMain()->SDataPump.release();
    if (first) {
        try {
            readSection(k, *first, sql, rows);
            return true;
        } catch (const std::exception&) {
            rows.clearKeepingRoom();
        }
    }
    try {
        readSection(k, DtModMain()->DB1, sql, rows);
    } catch (const std::exception& e) {
        // The rows read before the error stay (a damaged page ends the read
        // where it lies), but for a row the error cut short.
        if (!rows.isEmpty() && rows.cellCount(rows.size() - 1) < ColumnConverts[k].size())
            rows.removeAt(rows.size() - 1);
        readShort[size_t(k)] = true;
        WriteToLogSQ(QString::fromUtf8(e.what()) + QStringLiteral(" ") + sql);
        return false;
    }
    return true;
}
} // namespace

bool ReadSectionRows(int k) { return validSection(k) && readSectionRows(k, sectionReader(*DtModMain())); }

bool OpenOwnConnection(Database& db, const QString& path, QString* error)
{
    if (!db.open(path, error))
        return false;
    if (RegisterSqlLower(db) && RegisterSqlConvert(db))
        return true;
    if (error)
        *error = QStringLiteral("SQL functions not registered");
    db.close();
    return false;
}

bool OpenReaderConnection(Database& db, const QString& path)
{
    if (!OpenOwnConnection(db, path))
        return false;
    try {
        db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(ReaderCacheKiB));
    } catch (const SqlError&) {
        db.close();
        return false;
    }
    return true;
}

size_t UsableProcessors()
{
    // The processors this process may run on, which a container or the user
    // may have narrowed to fewer than the machine has.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return size_t(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

void ReadSectionsAtOnce(const std::vector<int>& sections, qint64 fromBytes)
{
    Database& own = DtModMain()->DB1;
    const QString path = own.fileName();
    const size_t processors = UsableProcessors();
    // Other connections see only what is committed: with a transaction open
    // on this one, and for a database that is no file, the sections are read
    // one after another on it; so are those of a small file, read sooner on
    // the one connection than connections of their own are opened.
    const QFileInfo file(path);
    if (sections.size() < 2 || !own.isOpen() || inTransaction(own) || !file.isFile() || file.size() < fromBytes) {
        for (int k : sections)
            readSectionRows(k, nullptr);
        return;
    }
    struct Read {
        QString sql;
        SectionRowList rows;
        bool ok = false;
    };
    std::vector<Read> reads(sections.size());
    for (size_t i = 0; i < sections.size(); ++i)
        reads[i].sql = SectionSelectSql(sections[i]);
    DtModMain()->SDataPump.release();
    std::atomic<size_t> next {0};
    const auto work = [&] {
        try {
            Database db(Database::Use::OneThread);
            if (!OpenReaderConnection(db, path))
                return;
            for (size_t i = next++; i < reads.size(); i = next++) {
                try {
                    readSection(sections[i], db, reads[i].sql, reads[i].rows);
                    reads[i].ok = true;
                } catch (const std::exception&) {
                    reads[i].rows.clear();
                }
            }
        } catch (...) {
            // What this thread did not read is read below.
        }
    };
    // On one processor this thread reads, on a connection of its own too:
    // the program's is shared with other threads, and every call on it
    // takes its lock.
    std::vector<std::thread> threads;
    try {
        for (size_t t = 0; processors > 1 && t < std::min<size_t>({reads.size(), processors, MaxReaderThreads}); ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: those there are read on.
    }
    if (threads.empty())
        work();
    for (std::thread& t : threads)
        t.join();
    // A section not read there (a connection that did not open, SQL it
    // refused) is read on the program's own connection, which reports it.
    for (size_t i = 0; i < reads.size(); ++i) {
        if (reads[i].ok) {
            SectionRows[sections[i]] = std::move(reads[i].rows);
            readShort[size_t(sections[i])] = false;
        } else
            readSectionRows(sections[i], nullptr);
    }
}

QVector<QVector<int>> ColumnWidthsFromSettings(const QVector<int>& dataColumns, const QVector<QVector<int>>& captionWidths)
{
    QVector<QVector<int>> widths;
    for (int cols : dataColumns)
        widths.push_back(QVector<int>(std::max(cols, 0), 50));
    // The file is read once for all the columns.
    const QHash<QString, QString> stored = InfoSection(QStringLiteral("Grid"));
    int n = 0;
    for (int g = 0; g < dataColumns.size(); ++g)
        for (int c = 0; c < dataColumns[g]; ++c) {
            ++n;
            const QString key = QString::number(n);
            const QString v = stored.value(key, key);
            if (v != key) {
                int wg = 0, wc = 0, w = 0;
                if (v.size() == 10 && UnpackHexTriple(v, wg, wc, w) && wg < widths.size() && wc < widths[wg].size())
                    widths[wg][wc] = w;
            } else {
                widths[g][c] = captionWidths.value(g).value(c) + 32;
            }
        }
    return widths;
}

void WriteColumnWidths(const QVector<QVector<int>>& widths)
{
    QList<std::pair<QString, QString>> values;
    int n = 0;
    for (int g = 0; g < widths.size(); ++g)
        for (int c = 0; c < widths[g].size(); ++c)
            values.push_back({QString::number(++n), PackHexTriple(g, c, widths[g][c])});
    InfoSaveAll(QStringLiteral("Grid"), values);
}

// ---- the main window's grids ----

namespace {
// The widths of every section's columns as the settings give them, for the
// pages built later and for the pages never built when they are saved.
QVector<QVector<int>> gridWidths;
} // namespace

void SetupSectionGrids()
{
    if (!FrmMain || FrmMain->Sections.size() < SectionCount)
        return;
    // Every grid has the one font of the grids.
    const TSectionGrid* shown = nullptr;
    for (int k = 0; k < SectionCount && !shown; ++k)
        if (TFrmMain::SectionControls* c = controls(k))
            shown = c->grid;
    const QFontMetrics metrics = shown ? shown->fontMetrics() : QFontMetrics(QApplication::font("QTableView"));
    QVector<int> dataColumns;
    QVector<QVector<int>> captionWidths;
    for (int k = 0; k < SectionCount; ++k) {
        const int cols = ColumnConverts[k].size();
        const QStringList captions = ColumnCaptions[k].mid(0, cols);
        dataColumns << std::max(cols - 1, 0);
        QVector<int> widths;
        for (int c = 0; c < cols - 1; ++c)
            widths << metrics.horizontalAdvance(captions.value(c));
        captionWidths << widths;
    }
    gridWidths = ColumnWidthsFromSettings(dataColumns, captionWidths);
    for (int k = 0; k < SectionCount; ++k)
        SetupSectionGrid(k);
}

void SetupSectionGrid(int k)
{
    TFrmMain::SectionControls* c = controls(k);
    if (!c || k >= gridWidths.size())
        return;
    TSectionGrid* grid = c->grid;
    const int cols = ColumnConverts[k].size();
    QStringList captions = ColumnCaptions[k].mid(0, cols);
    while (captions.size() < cols)
        captions << QString();
    grid->sectionModel()->setColumns(captions);
    for (int col = 0; col < gridWidths[k].size(); ++col)
        grid->setColumnWidth(col, gridWidths[k][col]);
    if (grid->columnCount() > 0)
        grid->setColumnWidth(grid->columnCount() - 1, 1);
}

void SaveColumnWidths()
{
    if (!FrmMain || FrmMain->Sections.size() < SectionCount || ColumnConverts[0].isEmpty())
        return;
    QVector<QVector<int>> widths;
    for (int k = 0; k < SectionCount; ++k) {
        const TFrmMain::SectionControls* c = controls(k);
        if (!c) {
            widths << gridWidths.value(k);
            continue;
        }
        QVector<int> w;
        for (int col = 0; col < c->grid->columnCount() - 1; ++col)
            w << c->grid->columnWidth(col);
        widths << w;
    }
    try {
        WriteColumnWidths(widths);
    } catch (const std::exception&) {
        // A settings file that cannot be written keeps the old widths.
    }
}

void LoadSection(int k)
{
    if (!validSection(k))
        return;
    WaitCursor wait;
    ReadSectionRows(k);
    FillSectionGrid(k, -1);
    RefreshSectionView(k);
    if (SectionRows[k].isEmpty())
        if (TFrmMain::SectionControls* c = controls(k))
            c->grid->viewport()->update();
}

void LoadAllSections(const QString&)
{
    WaitCursor wait;
    const QStringList order = SectionLoadList.isEmpty() ? QStringList() : SectionLoadList;
    std::vector<int> sections;
    for (const QString& entry : order) {
        bool ok = false;
        const int k = entry.toInt(&ok);
        if (ok && validSection(k))
            sections.push_back(k);
    }
    ReadSectionsAtOnce(sections);
    for (int k : sections) {
        FillSectionGrid(k, -1);
        RefreshSectionView(k);
    }
    SectionsLoaded = true;
}

void FillSectionGrid(int k, int mode)
{
    TFrmMain::SectionControls* c = controls(k);
    if (!c)
        return;
    TSectionGrid* grid = c->grid;
    const bool empty = SectionAdCount(k) == 0;
    for (QPushButton* b : {FrmMain->DeleteNoticeBtn, FrmMain->EditNoticeBtn, FrmMain->SeldNoticeBtn})
        if (k == CurrentSection)
            b->setEnabled(!empty);
    if (empty && k == CurrentSection)
        FrmMain->spSkinPanel2->hide();
    // The grid shows the rows as they are; a fill only tells it they changed.
    if (mode != 1)
        grid->reloadRows();
    else
        grid->sectionModel()->rowsChanged(int(SectionRows[k].size()), -1);
    RowSel[k].currRow = std::max(grid->currentRow(), 0) + 1;
}

void RefreshGridRows(int k, int gridRow, const QString& mode)
{
    TFrmMain::SectionControls* c = controls(k);
    if (!c)
        return;
    TSectionGrid* grid = c->grid;
    const int count = int(SectionRows[k].size());
    int from = count, to = -1;
    if (mode == QLatin1String("insert last") && gridRow == count)
        from = to = gridRow - 1;
    else if (mode == QLatin1String("update part"))
        from = std::max(gridRow, 0), to = count - 1;
    else if (mode == QLatin1String("update row"))
        from = to = gridRow - 1;
    if (count == 0)
        from = 0, to = 0; // the blank row of an empty section
    grid->sectionModel()->rowsChanged(from, to);
    RowSel[k].currRow = std::max(grid->currentRow(), 0) + 1;
    RefreshSectionView(k);
    grid->viewport()->update();
}

void RefreshSectionView(int k)
{
    TFrmMain::SectionControls* c = controls(k);
    if (!c || ColumnConverts[k].isEmpty())
        return;
    TFrmMain* w = FrmMain;
    const SectionRowList& rows = SectionRows[k];
    // Until its first load a section holds a blank row, which is no ad.
    const qsizetype ads = SectionAdCount(k);
    const bool current = k == CurrentSection;
    if (ads == 0) {
        if (current)
            w->spSkinStatusPanel1->clear();
    } else {
        const int s = std::clamp(c->grid->currentRow() + 1, 1, int(rows.size()));
        const QStringList row = rows[s - 1];
        if (current) {
            const bool sold = row.value(SaledCols[k]) == QLatin1String("1");
            w->SeldNoticeBtn->setText(sold ? QStringLiteral("Возврат") : QStringLiteral("Продать"));
            w->SeldNoticeBtn->setToolTip(sold ? QStringLiteral("Отметить объявление как \"Не проданное\"")
                                              : QStringLiteral("Отметить объявление как \"Проданное\""));
            w->spSkinPanel2->setVisible(!sold && !w->SeldNoticeBtn->isHidden());
            w->SeldNoticeBtn->setMinimumWidth(w->SeldNoticeBtn->fontMetrics().horizontalAdvance(w->SeldNoticeBtn->text()) + 25);
            w->spSkinStatusPanel1->setText(ServerStatusText(row.value(LocalValueCols[k]), row.value(ServerIdCols[k])));
        }
    }
    c->countLabel->setText(CountLabelText(ads, !readShort[size_t(k)]));
    UpdateVerticalBarRange(k);

    // A switched-off chapter leaves its section's rows visible but unusable.
    const RVolum* chapter = nullptr;
    int v = -1, ch = -1;
    if (VolumeOfSection(k, &v, &ch))
        chapter = &Volumes[v][ch];
    const bool hidden = chapter && chapter->ex == ChapterHidden;
    if (chapter) {
        if (current)
            for (QPushButton* b : {w->AddNoticeBtn, w->EditNoticeBtn, w->SeldNoticeBtn, w->DeleteNoticeBtn, w->towwwBtn})
                b->setEnabled(!hidden);
        for (QWidget* x : std::initializer_list<QWidget*>{c->modeLabel, c->countLabel, c->filter, c->clearLbl,
                 c->findEx, c->find, c->editFind})
            x->setEnabled(!hidden);
        if (hidden && current)
            w->spSkinPanel2->hide();
    }
    if (!hidden)
        FillSectionGrid(k, 1);
}

void SetStateFilter(int section, int state)
{
    if (SetStateWhere(section, state))
        LoadSection(section);
}

} // namespace vx
