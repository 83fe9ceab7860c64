#include "plugins/GridExt.h"

#include "sections/Catalogue.h"
#include "sections/ColumnTemplates.h"
#include "sections/DM.h"
#include "sections/SData2.h"
#include "sections/SectionSql.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace vx {

struct TGridExt::Private {
    std::vector<std::unique_ptr<TVColumn>> cols;
    QStringList fields;
    QStringList visible;
    std::vector<TVRow> rows = std::vector<TVRow>(1); // entry 0 stands for the header

    sqlite3* db = nullptr;
    QString mainWhere, sortWhere, globalWhere, globalSort, defaultFieldSort;
    bool nodeFieldEnabled = false;
    bool active = false;
    bool busy = false;
    bool sorted = false;
    QList<int> sortList;

    bool dragging = false;
    int dragOrigin = -1;
    int lastPassed = -1;
    bool noDestination = false;

    int currentRow = 1;
    int currentCol = 0;
    int previousRow = -1;
};

namespace {

// Sets the busy flag for the life of an operation, also when it throws.
class BusyScope {
public:
    BusyScope(bool& flag, std::function<void(bool)> notify)
        : m_flag(flag)
        , m_notify(std::move(notify))
    {
        m_flag = true;
        m_notify(true);
    }
    ~BusyScope()
    {
        m_flag = false;
        m_notify(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
    std::function<void(bool)> m_notify;
};

QString num(qint64 v) { return QString::number(v); }

// The result columns that a grid column reads, for one result set and one
// row kind: main and additional value (-1 when the column has no field).
struct ColumnFields {
    int main = -1;
    int additional = -1;
};

// result: a finished result (Rows) or one read row by row (RowReader).
template <class Result>
std::vector<ColumnFields> mapFields(const std::vector<std::unique_ptr<TVColumn>>& cols, const Result& rows, bool history)
{
    std::vector<ColumnFields> out(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
        for (int which = 0; which < 2; ++which) {
            const QString& field = cols[c]->cellField(history, which == 1);
            if (field.isEmpty())
                continue;
            const int index = rows.columnIndex(field);
            if (index < 0)
                throw FieldNotFoundError(field);
            (which == 0 ? out[c].main : out[c].additional) = index;
        }
    }
    return out;
}

QString valueText(const QVector<QVariant>& record, int index)
{
    return index < 0 ? QString() : Field(record[index]).asString();
}

// Main and additional texts of every column for one record.
void recordTexts(const std::vector<std::unique_ptr<TVColumn>>& cols, const std::vector<ColumnFields>& map,
    const QVector<QVariant>& record, bool history, const QLocale& locale, QStringList* main, QStringList* additional)
{
    main->clear();
    additional->clear();
    for (size_t c = 0; c < cols.size(); ++c) {
        const TVColumn& col = *cols[c];
        const ColumnFields& f = map[c];
        *main << (f.main < 0 ? QString()
                             : CellText(col, history, false, [&](const QString&) { return valueText(record, f.main); }, locale));
        *additional << (f.additional < 0
                ? QString()
                : CellText(col, history, true, [&](const QString&) { return valueText(record, f.additional); }, locale));
    }
}

// The position of a field in a result, looked up once for all its records;
// a field the result lacks throws. An optional field may be unset (-1).
template <class Result>
int requiredField(const Result& rows, const QString& name)
{
    const int index = rows.columnIndex(name);
    if (index < 0)
        throw FieldNotFoundError(name);
    return index;
}

template <class Result>
int optionalField(const Result& rows, const QString& name)
{
    return name.isEmpty() ? -1 : requiredField(rows, name);
}

qint64 integerAt(const QVector<QVariant>& record, int index) { return Field(record[index]).asInteger(); }

// The history rows of one master read from a result set: their row objects
// and, for each, the main and additional texts of every column. Everything is
// read before the grid is touched, so a value that does not read leaves the
// grid as it was.
struct NodeRows {
    std::vector<TVRow> rows;
    std::vector<std::pair<QStringList, QStringList>> texts;
};

// The records read are those given by their positions in nodes, or all of
// them when no positions are given.
NodeRows readNodeRows(const std::vector<std::unique_ptr<TVColumn>>& cols, const Rows& nodes, int masterId,
    const QString& autoIncField, const QString& strTagField, const QString& otherSignField,
    const QVector<int>* only = nullptr)
{
    NodeRows out;
    const std::vector<ColumnFields> map = mapFields(cols, nodes, true);
    const qsizetype n = only ? only->size() : nodes.data.size();
    if (n == 0)
        return out;
    const int idAt = requiredField(nodes, autoIncField);
    const int strTagAt = optionalField(nodes, strTagField);
    const int otherSignAt = optionalField(nodes, otherSignField);
    const QLocale locale;
    out.rows.reserve(size_t(n));
    out.texts.reserve(size_t(n));
    for (qsizetype k = 0; k < n; ++k) {
        const QVector<QVariant>& node = nodes.data[only ? (*only)[k] : k];
        TVRow n;
        n.RowType = rtNode;
        n.NodeIdent = masterId;
        n.SelfIdent = int(integerAt(node, idAt));
        n.StrTag = valueText(node, strTagAt);
        n.OtherSign = valueText(node, otherSignAt);
        out.rows.push_back(n);
        out.texts.emplace_back();
        recordTexts(cols, map, node, true, locale, &out.texts.back().first, &out.texts.back().second);
    }
    return out;
}

// The key of a history record as the per-master condition "key = <integer>"
// would match it: an integer, or the text of one (a key column of text
// affinity compares as text); nothing for any other value.
std::optional<qint64> nodeKeyOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 key = value.toString().toLongLong(&ok);
        if (ok && num(key) == value.toString())
            return key;
    }
    return std::nullopt;
}

// The history query narrowed to the section's divide, when it has one.
QString dividedNodeQuery(const QString& nodeQuery, const QString& divide, const QString& condition = QString())
{
    if (condition.isEmpty())
        return divide.isEmpty() ? nodeQuery : nodeQuery + QStringLiteral(" WHERE (") + divide + QStringLiteral(")");
    return divide.isEmpty() ? nodeQuery + QStringLiteral(" WHERE ") + condition
                            : nodeQuery + QStringLiteral(" WHERE (") + condition + QStringLiteral(") and (") + divide
            + QStringLiteral(")");
}

// "100" left, "111" right, "110" centred.
QString headerAlignBits(TVXAlign a)
{
    switch (a) {
    case caLeft:
        return QStringLiteral("100");
    case caRight:
        return QStringLiteral("111");
    case caCenter:
        break;
    }
    return QStringLiteral("110");
}

// "111" left, "001" right, "011" centred.
QString cellAlignBits(TVXAlign a)
{
    switch (a) {
    case caLeft:
        return QStringLiteral("111");
    case caRight:
        return QStringLiteral("001");
    case caCenter:
        break;
    }
    return QStringLiteral("011");
}

int bitStrToByte(const QString& bits)
{
    int v = 0;
    for (const QChar c : bits)
        v = (v << 1) | (c == QLatin1Char('1') ? 1 : 0);
    return v & 0xFF;
}

QString byteToBitStr(int v)
{
    QString s;
    for (int bit = 7; bit >= 0; --bit)
        s += (v >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QString hex(qint64 v) { return QString::number(v, 16).toUpper(); }

// A hexadecimal part of a layout entry; fallback when it does not read.
int readHex(const QString& part, int fallback, int low, int high)
{
    bool ok = false;
    const int v = part.toInt(&ok, 16);
    return ok && v >= low && v <= high ? v : fallback;
}

} // namespace

TGridExt::TGridExt(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

TGridExt::~TGridExt() = default;

// ---- columns ----

int TGridExt::RealcolCount() const { return int(d->cols.size()); }

TVColumn* TGridExt::Column(int index)
{
    return index >= 0 && index < RealcolCount() ? d->cols[size_t(index)].get() : nullptr;
}

const TVColumn* TGridExt::Column(int index) const
{
    return index >= 0 && index < RealcolCount() ? d->cols[size_t(index)].get() : nullptr;
}

TVColumn* TGridExt::AddColumn()
{
    auto col = std::make_unique<TVColumn>();
    col->SelfIndex = RealcolCount();
    d->fields << num(col->SelfIndex);
    d->cols.push_back(std::move(col));
    emit columnsChanged();
    return d->cols.back().get();
}

TVColumn* TGridExt::InsertColumn(int index)
{
    if (index < 0)
        index = 0;
    if (index >= RealcolCount())
        return AddColumn();
    // The lists name columns by position: those from index on move up.
    auto shift = [index](QStringList& list) {
        for (QString& entry : list) {
            const int v = entry.toInt();
            if (v >= index)
                entry = num(v + 1);
        }
    };
    shift(d->fields);
    shift(d->visible);
    for (int& c : d->sortList)
        if (c >= index)
            ++c;
    d->cols.insert(d->cols.begin() + index, std::make_unique<TVColumn>());
    for (int i = 0; i < RealcolCount(); ++i)
        d->cols[size_t(i)]->SelfIndex = i;
    d->fields.insert(std::min<qsizetype>(index, d->fields.size()), num(index));
    emit columnsChanged();
    return d->cols[size_t(index)].get();
}

void TGridExt::SetFieldName(int column, const QString& field)
{
    TVColumn* col = Column(column);
    if (!col)
        return;
    col->FieldName = field;
    if (!d->fields.contains(num(column)))
        d->fields.insert(std::clamp<qsizetype>(col->SelfIndex, 0, d->fields.size()), num(column));
}

void TGridExt::SetColumnVisible(int column, bool visible)
{
    TVColumn* col = Column(column);
    if (!col)
        return;
    const QString entry = num(column);
    if (visible) {
        if (!d->visible.contains(entry)) {
            // After the last shown column that precedes it in Fields.
            int before = -1;
            for (const QString& f : d->fields) {
                if (f == entry)
                    break;
                const int p = int(d->visible.indexOf(f));
                if (p >= 0)
                    before = p;
            }
            d->visible.insert(before + 1, entry);
        }
        col->Visible = true;
    } else {
        if (d->visible.contains(entry)) {
            col->SortDirection = csNone;
            d->sortList.removeAll(column);
            d->visible.removeAll(entry);
        }
        col->Visible = false;
    }
    emit columnsChanged();
}

void TGridExt::SetColumnWidth(int column, int width)
{
    if (TVColumn* col = Column(column)) {
        col->Width = width;
        emit columnsChanged();
    }
}

void TGridExt::SetColumnKind(int column, TColKind kind)
{
    if (TVColumn* col = Column(column)) {
        col->SetKind(kind);
        emit headerChanged();
    }
}

const QStringList& TGridExt::Fields() const { return d->fields; }
const QStringList& TGridExt::VisibleFields() const { return d->visible; }
int TGridExt::ColCount() const { return int(d->visible.size()) + 1; }

int TGridExt::ColumnAt(int gridCol) const
{
    if (gridCol < 0 || gridCol >= d->visible.size())
        return -1;
    const int c = d->visible[gridCol].toInt();
    return c >= 0 && c < RealcolCount() ? c : -1;
}

int TGridExt::GridColumnOf(int column) const { return int(d->visible.indexOf(num(column))); }
bool TGridExt::IsFiller(int gridCol) const { return gridCol == d->visible.size(); }

bool TGridExt::IsNodeColumn(int gridCol) const
{
    const TVColumn* col = Column(ColumnAt(gridCol));
    return col && col->BaseKind == ckNode;
}

int TGridExt::GridColumnWidth(int gridCol) const
{
    if (IsFiller(gridCol))
        return 1;
    const TVColumn* col = Column(ColumnAt(gridCol));
    return col ? col->Width : 0;
}

// ---- rows and cells ----

int TGridExt::RowCount() const { return int(d->rows.size()); }

const TVRow* TGridExt::Row(int row) const
{
    return row >= 1 && row < RowCount() ? &d->rows[size_t(row)] : nullptr;
}

QString TGridExt::Cells(int gridCol, int row) const
{
    const TVColumn* col = Column(ColumnAt(gridCol));
    if (!col)
        return QString();
    if (row == 0)
        return col->HeaderName;
    return col->Data.value(row);
}

QString TGridExt::SubCells(int gridCol, int row) const
{
    const TVColumn* col = Column(ColumnAt(gridCol));
    return col && row > 0 ? col->SubData.value(row) : QString();
}

bool TGridExt::HasAdditional(int gridCol, int row) const
{
    const TVColumn* col = Column(ColumnAt(gridCol));
    const TVRow* r = Row(row);
    if (!col || !r || r->RowType == rtSilent)
        return false;
    return !col->cellField(r->RowType == rtNode, true).isEmpty();
}

int TGridExt::MasterRowOf(int row) const
{
    const TVRow* r = Row(row);
    if (!r || r->RowType != rtNode)
        return -1;
    for (int i = row - 1; i >= 1; --i)
        if (d->rows[size_t(i)].RowType == rtCasual)
            return i;
    return -1;
}

int TGridExt::NextMasterRow(int row) const
{
    for (int i = std::max(row + 1, 1); i < RowCount(); ++i)
        if (d->rows[size_t(i)].RowType == rtCasual)
            return i;
    return -1;
}

// ---- query settings ----

void TGridExt::SetConnection(sqlite3* db) { d->db = db; }
sqlite3* TGridExt::Connection() const { return d->db; }

void TGridExt::SetMainWhere(const QString& condition)
{
    d->mainWhere = condition;
    d->globalWhere = condition;
    SetActive(d->active);
}

QString TGridExt::MainWhere() const { return d->mainWhere; }
void TGridExt::SetSortWhere(const QString& condition) { d->sortWhere = condition; }
QString TGridExt::SortWhere() const { return d->sortWhere; }
QString TGridExt::GlobalWhere() const { return d->globalWhere; }
QString TGridExt::GlobalSort() const { return d->globalSort; }

void TGridExt::SetDefaultFieldSort(const QString& field)
{
    d->defaultFieldSort = field;
    if (d->globalSort.isEmpty() && !field.isEmpty()) {
        d->globalSort = QStringLiteral(" ORDER BY ") + field + QStringLiteral(" asc");
        if (d->active)
            SetActive(true);
    }
}

QString TGridExt::DefaultFieldSort() const { return d->defaultFieldSort; }

// ---- node settings ----

void TGridExt::SetNodeFieldEnabled(bool enabled)
{
    const bool had = d->nodeFieldEnabled;
    d->nodeFieldEnabled = enabled;
    if (!enabled || had)
        return;
    TVColumn* col = InsertColumn(0);
    col->DataType = dtVarChar;
    col->SetKind(ckNode);
    col->HeaderAlign = caCenter;
    col->ColumnAlign = caCenter;
    col->Width = NodeFieldWidth;
    SetColumnVisible(col->SelfIndex, true);
}

bool TGridExt::NodeFieldEnabled() const { return d->nodeFieldEnabled; }

QString TGridExt::NodeGlyph(int row) const
{
    const TVRow* r = Row(row);
    if (!r || r->RowType != rtCasual)
        return QString();
    if (r->NodeCount == 0)
        return NodeZeroCountChar;
    return r->NodeState == nsExpanded ? NodeExpandedChar : NodeCollapsedChar;
}

// ---- loading ----

namespace {

// Every shown node column gets the width; whether one changed.
bool setNodeWidths(TGridExt& g, const QStringList& visible, int width)
{
    bool changed = false;
    for (const QString& v : visible)
        if (TVColumn* col = g.Column(v.toInt()); col && col->BaseKind == ckNode && col->Width != width) {
            col->Width = width;
            changed = true;
        }
    return changed;
}

// The history rows of a load: the number under every master, and the
// records of the masters that open.
struct NodeCounts {
    QHash<qint64, int> counts;               // by master key
    QSet<int> openRecords;                   // positions among the masters of those that open
    std::shared_ptr<Rows> rows;              // the history records of those masters
    QHash<qint64, QVector<int>> byKey;       // their positions in rows, in the query's order, by master key
};

// At most so many keys are listed in one IN (...); with more, the history
// query runs whole and the records of the other masters are passed over.
constexpr int MaxListedKeys = 1000;

// The counts come from one pass over the history query (with the divide),
// grouped by its key field: the same numbers as that query filtered on each
// master's key, without a scan of the history table per master. The records
// of the masters that open come from one more pass, in the order the query
// gives them. masters and keys: the master rows of the load and the key of
// each.
NodeCounts countNodes(const TGridExt& g, sqlite3* db, const std::vector<TVRow>& masters,
    const std::vector<qint64>& masterKeys, const QHash<int, bool>& remembered)
{
    NodeCounts out;
    const std::shared_ptr<Rows> grouped = SelectOn(db,
        QStringLiteral("SELECT ") + g.NodeKeyField + QStringLiteral(", count(*) FROM (")
            + dividedNodeQuery(g.NodeQuery, g.TableDivide) + QStringLiteral(") GROUP BY ") + g.NodeKeyField);
    for (const QVector<QVariant>& group : grouped->data)
        if (const std::optional<qint64> key = nodeKeyOf(group.value(0)))
            out.counts[*key] += int(Field(group.value(1)).asInteger());
    if (!g.NodeFieldEnabled())
        return out;

    // A master opens when it has history rows and was open before (or, new,
    // opens by default).
    QSet<qint64> keys;
    for (int i = 0; i < int(masters.size()); ++i) {
        const qint64 key = masterKeys[size_t(i)];
        const auto known = remembered.constFind(masters[size_t(i)].SelfIdent);
        const bool wanted = known == remembered.constEnd() ? g.DefaultNodeState == nsExpanded : known.value();
        if (wanted && out.counts.value(key) > 0) {
            out.openRecords.insert(i);
            keys.insert(key);
        }
    }
    if (keys.isEmpty())
        return out;
    QString condition;
    if (keys.size() <= MaxListedKeys) {
        QStringList listed;
        for (const qint64 key : keys)
            listed << num(key);
        condition = g.NodeKeyField + QStringLiteral(" IN (") + listed.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    out.rows = SelectOn(db, dividedNodeQuery(g.NodeQuery, g.TableDivide, condition));
    const int keyColumn = out.rows->columnIndex(g.NodeKeyField);
    if (keyColumn < 0)
        throw FieldNotFoundError(g.NodeKeyField);
    for (int r = 0; r < int(out.rows->data.size()); ++r)
        if (const std::optional<qint64> key = nodeKeyOf(out.rows->data[r].value(keyColumn)); key && keys.contains(*key))
            out.byKey[*key] << r;
    return out;
}

// The master rows of a load, read from the main SELECT one row at a time:
// of each row only the fields the grid shows, and the texts of its cells
// made straight from the statement's values.
struct MasterRows {
    std::vector<TVRow> rows;  // in the query's order
    std::vector<qint64> keys; // the key each compares with its history rows
    // Per column, from grid row 0 (the header, no second text) on: the main
    // and the second text of every row.
    std::vector<QStringList> texts;
    std::vector<QStringList> subTexts;
};

// The texts one kind of cell (a column's main or second text) gave for the
// stored values met so far, by the value's bytes: a grid shows the same
// towns, firms, days and value-map texts again and again, and each is made
// once and shared by every cell that shows it. A cell kind whose values
// hardly repeat stops being remembered.
class CellMemo {
public:
    // The remembered text of a value (null bytes: NULL); nullptr when none.
    const QString* find(QByteArrayView bytes) const
    {
        if (m_off)
            return nullptr;
        if (bytes.isNull())
            return m_haveNull ? &m_nullText : nullptr;
        const auto found = m_texts.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
        return found == m_texts.constEnd() ? nullptr : &found.value();
    }
    void hit() { ++m_hits; }
    void remember(QByteArrayView bytes, const QString& text)
    {
        if (m_off)
            return;
        if (bytes.isNull()) {
            m_nullText = text;
            m_haveNull = true;
        } else {
            m_texts.insert(bytes.toByteArray(), text);
        }
        if (++m_misses > MinTries && m_misses > m_hits) {
            m_off = true;
            m_texts.clear();
        }
    }
    bool off() const { return m_off; }

private:
    static constexpr int MinTries = 1024;
    QHash<QByteArray, QString> m_texts;
    QString m_nullText;
    bool m_haveNull = false;
    bool m_off = false;
    int m_hits = 0;
    int m_misses = 0;
};

MasterRows readMasterRows(const TGridExt& g, const std::vector<std::unique_ptr<TVColumn>>& cols, sqlite3* db,
    const QString& sql)
{
    MasterRows out;
    out.texts.resize(cols.size());
    out.subTexts.resize(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
        out.texts[c] << cols[c]->HeaderName;
        out.subTexts[c] << QString();
    }
    RowReader reader(db, sql);
    std::vector<ColumnFields> map;
    std::vector<CellMemo> memos(2 * cols.size());
    int idAt = -1, keyAt = -1, strTagAt = -1, otherSignAt = -1;
    const QLocale locale;
    // The text of a cell: remembered, or made from the value and remembered.
    auto cellText = [&](const TVColumn& col, bool additional, int field, CellMemo& memo) {
        QByteArrayView bytes;
        if (memo.off() || !reader.bytes(field, &bytes))
            return CellText(col, false, additional, [&](const QString&) { return reader.text(field); }, locale);
        if (const QString* known = memo.find(bytes)) {
            memo.hit();
            return *known;
        }
        const QString text = CellText(col, false, additional, [&](const QString&) { return reader.text(field); }, locale);
        memo.remember(bytes, text);
        return text;
    };
    bool first = true;
    while (reader.next()) {
        if (first) {
            // The fields are looked up once, and only when there are rows.
            first = false;
            map = mapFields(cols, reader, false);
            idAt = requiredField(reader, g.AutoIncrementField);
            keyAt = requiredField(reader, g.NodeMasterField);
            strTagAt = optionalField(reader, g.StrTagField);
            otherSignAt = optionalField(reader, g.OtherSignField);
        }
        TVRow& master = out.rows.emplace_back();
        master.RowType = rtCasual;
        master.NodeIdent = master.SelfIdent = int(Field(reader.value(idAt)).asInteger());
        out.keys.push_back(Field(reader.value(keyAt)).asInteger());
        if (strTagAt >= 0)
            master.StrTag = reader.text(strTagAt);
        if (otherSignAt >= 0)
            master.OtherSign = reader.text(otherSignAt);
        for (size_t c = 0; c < cols.size(); ++c) {
            const TVColumn& col = *cols[c];
            const ColumnFields& f = map[c];
            out.texts[c] << (f.main < 0 ? QString() : cellText(col, false, f.main, memos[2 * c]));
            out.subTexts[c] << (f.additional < 0 ? QString() : cellText(col, true, f.additional, memos[2 * c + 1]));
        }
    }
    return out;
}

} // namespace


void TGridExt::SetActive(bool active)
{
    const bool wasActive = d->active;
    if (!wasActive && OnActivate)
        OnActivate();
    BusyScope busy(d->busy, [this](bool b) { emit busyChanged(b); });
    d->sorted = true;

    // The expanded state of every master row, by its id.
    QHash<int, bool> remembered;
    for (size_t i = 1; i < d->rows.size(); ++i)
        if (d->rows[i].RowType == rtCasual)
            remembered.insert(d->rows[i].NodeIdent, d->rows[i].NodeState == nsExpanded);

    if (!d->db || MainQuery.isEmpty())
        return;
    d->active = active;

    QString sql = MainQuery;
    if (d->globalWhere.isEmpty() && TableDivide.isEmpty())
        sql += d->globalSort;
    else if (TableDivide.isEmpty())
        sql += QStringLiteral("WHERE ") + d->globalWhere + QLatin1Char(' ') + d->globalSort;
    else if (d->globalWhere.isEmpty())
        sql += QStringLiteral("WHERE ") + TableDivide + QLatin1Char(' ') + d->globalSort;
    else
        sql += QStringLiteral("WHERE (") + d->globalWhere + QStringLiteral(") and (") + TableDivide + QStringLiteral(") ")
            + d->globalSort;
    // Everything is built aside and taken over at the end, so that a failing
    // query leaves the grid as it was.
    MasterRows masters = readMasterRows(*this, d->cols, d->db, sql);
    const size_t ncols = d->cols.size();
    std::vector<QStringList> data(ncols), subData(ncols);
    std::vector<TVRow> rows(1);
    const int count = int(masters.rows.size());

    if (count == 0) {
        TVRow silent;
        silent.RowType = rtSilent;
        rows.push_back(silent);
        data = std::move(masters.texts);
        subData = std::move(masters.subTexts);
        for (size_t c = 0; c < ncols; ++c) {
            data[c] << QString();
            subData[c] << QString();
        }
        if (!wasActive && OnProgress)
            OnProgress(1, 1);
    } else {
        const NodeCounts nodes = countNodes(*this, d->db, masters.rows, masters.keys, remembered);
        for (int i = 0; i < count; ++i) {
            TVRow& master = masters.rows[size_t(i)];
            master.NodeCount = nodes.counts.value(masters.keys[size_t(i)]);
            master.NodeState = nodes.openRecords.contains(i) ? nsExpanded : nsCollapsed;
        }
        if (!wasActive && OnProgress)
            for (int i = 0; i < count; ++i)
                OnProgress(count, i + 1);
        if (nodes.openRecords.isEmpty()) {
            // The master rows as read, under the header.
            rows.insert(rows.end(), masters.rows.begin(), masters.rows.end());
            data = std::move(masters.texts);
            subData = std::move(masters.subTexts);
        } else {
            // Every open master row followed by its history rows.
            for (size_t c = 0; c < ncols; ++c) {
                data[c].reserve(count + 1);
                subData[c].reserve(count + 1);
                data[c] << std::move(masters.texts[c][0]);
                subData[c] << std::move(masters.subTexts[c][0]);
            }
            rows.reserve(size_t(count) + 1);
            for (int i = 0; i < count; ++i) {
                const TVRow& master = masters.rows[size_t(i)];
                rows.push_back(master);
                for (size_t c = 0; c < ncols; ++c) {
                    data[c] << std::move(masters.texts[c][i + 1]);
                    subData[c] << std::move(masters.subTexts[c][i + 1]);
                }
                if (master.NodeState != nsExpanded)
                    continue;
                const QVector<int> positions = nodes.byKey.value(masters.keys[size_t(i)]);
                NodeRows read = readNodeRows(d->cols, *nodes.rows, master.NodeIdent, NodeAutoIncField, NodeStrTagField,
                    NodeOtherSignField, &positions);
                for (size_t k = 0; k < read.rows.size(); ++k) {
                    rows.push_back(read.rows[k]);
                    for (size_t c = 0; c < ncols; ++c) {
                        data[c] << read.texts[k].first[qsizetype(c)];
                        subData[c] << read.texts[k].second[qsizetype(c)];
                    }
                }
            }
        }
    }

    for (size_t c = 0; c < ncols; ++c) {
        d->cols[c]->Data = std::move(data[c]);
        d->cols[c]->SubData = std::move(subData[c]);
    }
    d->rows = std::move(rows);
    // The node column takes its width with the first rows already, not only
    // when a column is next sized, so the data columns never shift under
    // the user's first click.
    if (setNodeWidths(*this, d->visible, NodeFieldWidth))
        emit columnsChanged();
    const int oldRow = d->currentRow;
    if (d->currentRow >= RowCount())
        d->currentRow = RowCount() - 1;
    if (d->currentRow < 1)
        d->currentRow = 1;
    emit rowsChanged();
    if (oldRow != d->currentRow)
        emit currentChanged(d->currentRow, oldRow);
    if (!wasActive && OnDeActivate)
        OnDeActivate();
}

bool TGridExt::Active() const { return d->active; }

namespace {

// The texts of new rows, put in at grid row at: every column's lists make
// room for all of them at once, so that rows opened under a master of a
// long grid move the rows below it once, not once per row.
void insertTexts(std::vector<std::unique_ptr<TVColumn>>& cols, int at,
    const std::vector<std::pair<QStringList, QStringList>>& texts)
{
    const qsizetype n = qsizetype(texts.size());
    if (n == 0)
        return;
    for (size_t c = 0; c < cols.size(); ++c) {
        TVColumn& col = *cols[c];
        for (QStringList* list : {&col.Data, &col.SubData}) {
            while (list->size() < at)
                *list << QString();
            list->insert(at, n, QString());
        }
        for (qsizetype k = 0; k < n; ++k) {
            col.Data[at + k] = texts[size_t(k)].first[qsizetype(c)];
            col.SubData[at + k] = texts[size_t(k)].second[qsizetype(c)];
        }
    }
}

} // namespace

void TGridExt::Expand(int row)
{
    const TVRow* r = Row(row);
    if (!r || r->RowType != rtCasual || r->NodeState == nsExpanded)
        return;
    BusyScope busy(d->busy, [this](bool b) { emit busyChanged(b); });
    const int masterId = r->NodeIdent;
    const std::shared_ptr<Rows> nodes
        = SelectOn(d->db, NodeQuery + QStringLiteral(" where par_id = ") + num(masterId));
    if (nodes->data.isEmpty())
        return;
    const NodeRows read = readNodeRows(d->cols, *nodes, masterId, NodeAutoIncField, NodeStrTagField, NodeOtherSignField);
    const std::vector<TVRow>& added = read.rows;
    const auto& texts = read.texts;
    d->rows.insert(d->rows.begin() + row + 1, added.begin(), added.end());
    insertTexts(d->cols, row + 1, texts);
    d->rows[size_t(row)].NodeState = nsExpanded;
    const int count = int(added.size());
    emit rowsChanged();
    // The selection stays on the row it was on.
    if (d->currentRow > row)
        moveCurrent(d->currentRow + count);
}

void TGridExt::Collapse(int row)
{
    const TVRow* r = Row(row);
    if (!r || r->RowType != rtCasual || r->NodeState != nsExpanded)
        return;
    BusyScope busy(d->busy, [this](bool b) { emit busyChanged(b); });
    const int next = NextMasterRow(row);
    const int last = (next < 0 ? RowCount() : next) - 1; // the last history row
    const int count = last - row;
    // A selected history row hands the selection to its master; a row
    // further down keeps it.
    if (d->currentRow > row && d->currentRow <= last)
        moveCurrent(row);
    d->rows.erase(d->rows.begin() + row + 1, d->rows.begin() + last + 1);
    for (auto& col : d->cols)
        for (QStringList* list : {&col->Data, &col->SubData})
            if (list->size() > row + 1)
                list->remove(row + 1, std::min<qsizetype>(last + 1, list->size()) - (row + 1));
    d->rows[size_t(row)].NodeState = nsCollapsed;
    emit rowsChanged();
    if (d->currentRow > last)
        moveCurrent(d->currentRow - count);
}

void TGridExt::UpdateNode(int rowNo)
{
    const int master = MasterRowOf(rowNo);
    if (master < 0)
        return;
    BusyScope busy(d->busy, [this](bool b) { emit busyChanged(b); });
    const int id = d->rows[size_t(master)].SelfIdent;
    const int next = NextMasterRow(master);
    const int lastRow = (next < 0 ? RowCount() : next) - 1;
    const int last = d->rows[size_t(lastRow)].SelfIdent;

    const std::shared_ptr<Rows> nodes = SelectOn(d->db,
        NodeQuery + QStringLiteral(" WHERE (") + NodeKeyField + QStringLiteral(" = ") + num(id) + QStringLiteral(") AND (")
            + NodeAutoIncField + QStringLiteral(" > ") + num(last) + QStringLiteral(") "));
    if (nodes->data.isEmpty())
        return;
    const NodeRows read = readNodeRows(d->cols, *nodes, id, NodeAutoIncField, NodeStrTagField, NodeOtherSignField);
    const std::vector<TVRow>& added = read.rows;
    const auto& texts = read.texts;
    // The master row read again.
    const std::shared_ptr<Rows> again
        = SelectOn(d->db, MainQuery + QStringLiteral(" WHERE ") + AutoIncrementField + QStringLiteral(" = ") + num(id));
    QStringList masterTexts, masterSubTexts;
    if (!again->data.isEmpty())
        recordTexts(d->cols, mapFields(d->cols, *again, false), again->data.first(), false, QLocale(), &masterTexts,
            &masterSubTexts);

    const int count = int(added.size());
    d->rows[size_t(master)].NodeCount += count;
    d->rows.insert(d->rows.begin() + lastRow + 1, added.begin(), added.end());
    insertTexts(d->cols, lastRow + 1, texts);
    if (!masterTexts.isEmpty()) {
        for (size_t c = 0; c < d->cols.size(); ++c) {
            TVColumn& col = *d->cols[c];
            if (master < col.Data.size())
                col.Data[master] = masterTexts[qsizetype(c)];
            if (master < col.SubData.size())
                col.SubData[master] = masterSubTexts[qsizetype(c)];
        }
    }
    emit rowsChanged();
    if (d->currentRow > lastRow)
        moveCurrent(d->currentRow + count);
}

void TGridExt::MountSort()
{
    QString text;
    for (int i = 0; i < d->sortList.size(); ++i) {
        const TVColumn* col = Column(d->sortList[i]);
        if (!col)
            continue;
        QString word;
        if (col->SortDirection == csDesc)
            word = QStringLiteral("desc");
        else if (col->SortDirection == csAsc)
            word = QStringLiteral("asc");
        text += col->FieldName + QLatin1Char(' ') + word + QLatin1Char(' ')
            + (i + 1 < d->sortList.size() ? QLatin1Char(',') : QLatin1Char(' '));
    }
    emit headerChanged();
    if (d->defaultFieldSort.isEmpty())
        return;
    d->globalSort = QStringLiteral(" ORDER BY ") + (text.isEmpty() ? d->defaultFieldSort : text);
    if (d->active)
        SetActive(true);
}

bool TGridExt::Busy() const { return d->busy; }

// ---- sorting ----

void TGridExt::ClickHeader(int gridCol, bool ctrl)
{
    const int c = ColumnAt(gridCol);
    TVColumn* col = Column(c);
    if (!col || col->BaseKind == ckNode || col->FieldName.isEmpty())
        return;
    const TColumnSort next = col->SortDirection == csNone ? csDesc : col->SortDirection == csDesc ? csAsc : csNone;
    if (!ctrl) {
        d->sortList.clear();
        for (auto& other : d->cols)
            other->SortDirection = csNone;
    }
    col->SortDirection = next;
    if (next == csNone)
        d->sortList.removeAll(c);
    else if (!d->sortList.contains(c))
        d->sortList << c;
    MountSort();
}

const QList<int>& TGridExt::SortList() const { return d->sortList; }
bool TGridExt::Sorted() const { return d->sorted; }
void TGridExt::SetSorted(bool sorted) { d->sorted = sorted; }

// ---- nodes by mouse ----

void TGridExt::ToggleNode(int row)
{
    const TVRow* r = Row(row);
    if (!r || r->RowType != rtCasual)
        return;
    if (r->NodeState == nsExpanded)
        Collapse(row);
    else
        Expand(row);
}

// ---- column moving, hiding, sizing ----

bool TGridExt::BeginColumnDrag(int gridCol)
{
    d->dragOrigin = gridCol;
    d->lastPassed = -1;
    TVColumn* col = Column(ColumnAt(gridCol));
    const bool allowed = gridCol >= 1 && gridCol < d->visible.size() && col && col->BaseKind != ckNode;
    if (allowed) {
        d->dragging = true;
        col->BaseColumn = true;
        emit headerChanged();
    }
    return allowed;
}

bool TGridExt::Dragging() const { return d->dragging; }
int TGridExt::DragOrigin() const { return d->dragOrigin; }

void TGridExt::DragOver(int gridCol)
{
    if (!d->dragging)
        return;
    d->noDestination = false;
    TVColumn* col = Column(ColumnAt(gridCol));
    if (col && gridCol != d->lastPassed) {
        if (col->BaseKind == ckNode) {
            d->noDestination = true;
        } else {
            d->sorted = false;
            for (const QString& v : d->visible)
                if (TVColumn* other = Column(v.toInt()); other && other != col)
                    other->RestoreKind();
            col->SetKind(ckDest);
        }
        emit headerChanged();
    }
    d->lastPassed = gridCol;
}

bool TGridExt::NoDestination() const { return d->noDestination; }

void TGridExt::ClearDragMarks()
{
    for (const QString& v : d->visible)
        if (TVColumn* col = Column(v.toInt())) {
            col->RestoreKind();
            col->BaseColumn = false;
        }
    emit headerChanged();
}

bool TGridExt::EndColumnDrag(int gridCol)
{
    const bool wasDragging = d->dragging;
    const int origin = d->dragOrigin;
    d->lastPassed = -1;
    d->dragging = false;
    d->noDestination = false;
    d->dragOrigin = gridCol;
    const TVColumn* dest = Column(ColumnAt(gridCol));
    const bool accepted = wasDragging && dest && dest->BaseKind != ckNode && !d->sorted;
    ClearDragMarks();
    if (!accepted || gridCol == origin || origin < 0 || origin >= d->visible.size())
        return false;
    // The dragged column goes to the destination's place on screen, and its
    // own entry of Fields next to the destination column's entry: before it
    // when moved to the left, after it when moved to the right.
    const QString dragged = d->visible[origin];
    const QString target = d->visible[gridCol];
    d->visible.move(origin, gridCol);
    d->fields.removeAll(dragged);
    const qsizetype t = d->fields.indexOf(target);
    d->fields.insert(gridCol > origin ? t + 1 : t, dragged);
    emit columnsChanged();
    return true;
}

void TGridExt::ColumnSized(int gridCol, int width)
{
    setNodeWidths(*this, d->visible, NodeFieldWidth);
    TVColumn* col = Column(ColumnAt(gridCol));
    if (col && col->BaseKind != ckNode)
        col->Width = width;
    emit columnsChanged();
}

QVector<TGridMenuItem> TGridExt::ColumnMenuItems() const
{
    QVector<TGridMenuItem> items;
    for (const QString& f : d->fields) {
        const TVColumn* col = Column(f.toInt());
        if (!col || col->BaseKind == ckNode)
            continue;
        TGridMenuItem item;
        item.Column = col->SelfIndex;
        item.Caption = col->HeaderName;
        item.Checked = d->visible.contains(f);
        item.Enabled = !(item.Checked && d->visible.size() == 1);
        items << item;
    }
    return items;
}

// ---- selection ----

bool TGridExt::SelectCell(int gridCol, int row)
{
    if (IsFiller(gridCol) || IsNodeColumn(gridCol))
        return false;
    d->previousRow = d->currentRow;
    if (row != d->currentRow && OnCursorPosChange)
        OnCursorPosChange(row, d->currentRow);
    return true;
}

bool TGridExt::SetCurrent(int gridCol, int row)
{
    if (gridCol < 0 || gridCol >= ColCount() || row < 1 || row >= RowCount())
        return false;
    if (!SelectCell(gridCol, row))
        return false;
    const int old = d->currentRow;
    d->currentRow = row;
    d->currentCol = gridCol;
    if (old != row)
        emit currentChanged(row, old);
    return true;
}

void TGridExt::moveCurrent(int row)
{
    const int old = d->currentRow;
    if (row == old)
        return;
    d->previousRow = old;
    if (OnCursorPosChange)
        OnCursorPosChange(row, old);
    d->currentRow = row;
    emit currentChanged(row, old);
}

int TGridExt::CurrentRow() const { return d->currentRow; }
int TGridExt::CurrentCol() const { return d->currentCol; }
int TGridExt::PreviousRow() const { return d->previousRow; }

// ---- layout ----

QString TGridExt::SaveInfo() const
{
    QString out;
    const int n = std::min<int>(int(d->fields.size()), RealcolCount());
    for (int k = 0; k < n; ++k) {
        const TVColumn& col = *d->cols[size_t(k)];
        const int pos = GridColumnOf(k);
        const QString flags = headerAlignBits(col.HeaderAlign) + (pos >= 0 ? QStringLiteral("01") : QStringLiteral("00"))
            + cellAlignBits(col.ColumnAlign);
        out += hex(bitStrToByte(flags)) + QLatin1Char('Z') + hex(k) + QLatin1Char('I') + hex(d->fields[k].toInt())
            + QLatin1Char('O') + hex(std::max(pos, 0)) + QLatin1Char('V') + hex(col.Width) + QLatin1Char('H');
    }
    return out;
}

void TGridExt::SetSaveInfo(const QString& text)
{
    if (text.isEmpty())
        return;
    const QStringList entries = text.split(QLatin1Char('H'));
    struct Entry {
        bool empty = false; // an empty entry leaves its column as it is
        QString flags, field, width;
    };
    QVector<Entry> parsed;
    for (const QString& e : entries) {
        // flags Z k I field O position V width
        Entry p;
        p.empty = e.isEmpty();
        const qsizetype z = e.indexOf(QLatin1Char('Z'));
        const qsizetype i = e.indexOf(QLatin1Char('I'), z + 1);
        const qsizetype o = e.indexOf(QLatin1Char('O'), i + 1);
        const qsizetype v = e.indexOf(QLatin1Char('V'), o + 1);
        p.flags = z < 0 ? e : e.left(z);
        if (z >= 0 && i >= 0)
            p.field = e.mid(i + 1, (o < 0 ? e.size() : o) - i - 1);
        if (z >= 0 && i >= 0 && o >= 0 && v >= 0)
            p.width = e.mid(v + 1);
        parsed << p;
    }
    const int n = std::min<int>(int(parsed.size()), RealcolCount());

    // First pass: the order of Fields. A text whose fields would not name
    // every column once leaves the order as it is.
    QStringList wanted = d->fields;
    for (int k = 0; k < n && k < wanted.size(); ++k)
        if (!parsed[k].empty)
            wanted[k] = num(readHex(parsed[k].field, k, 0, RealcolCount() - 1));
    QStringList sortedWanted = wanted;
    std::sort(sortedWanted.begin(), sortedWanted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    bool permutation = wanted.size() == RealcolCount();
    for (int k = 0; permutation && k < sortedWanted.size(); ++k)
        permutation = sortedWanted[k] == num(k);
    if (permutation) {
        for (int k = 0; k < n && k < d->fields.size(); ++k) {
            if (parsed[k].empty)
                continue;
            const int field = wanted[k].toInt();
            const int had = int(d->fields.indexOf(num(d->cols[size_t(k)]->SelfIndex)));
            d->fields[k] = num(field);
            if (had != field)
                SetColumnVisible(k, false);
        }
    }

    // Second pass: alignments, widths and visibility.
    for (int k = 0; k < n; ++k) {
        if (parsed[k].empty)
            continue;
        TVColumn& col = *d->cols[size_t(k)];
        const QString bits = byteToBitStr(readHex(parsed[k].flags, 0, 0, 0xFF));
        const QString head = bits.left(3), shown = bits.mid(3, 2), cell = bits.mid(5, 3);
        if (head == QLatin1String("111"))
            col.HeaderAlign = caRight;
        else if (head == QLatin1String("110"))
            col.HeaderAlign = caCenter;
        else if (head == QLatin1String("100"))
            col.HeaderAlign = caLeft;
        if (cell == QLatin1String("111"))
            col.ColumnAlign = caLeft;
        else if (cell == QLatin1String("011"))
            col.ColumnAlign = caCenter;
        else if (cell == QLatin1String("001"))
            col.ColumnAlign = caRight;
        col.Width = readHex(parsed[k].width, 111, 0, 0xFFFFFF);
        if (shown == QLatin1String("00"))
            SetColumnVisible(k, false);
        else if (shown == QLatin1String("01"))
            SetColumnVisible(k, true);
    }
    emit columnsChanged();
    emit headerChanged();
}

bool TGridExt::SaveInfoToTable()
{
    if (GridSaveInfoTable.isEmpty() || GridSaveInfoField.isEmpty() || !d->db)
        return false;
    try {
        const std::shared_ptr<Rows> max = SelectOn(d->db, QStringLiteral("select max(id) as MID from ") + GridSaveInfoTable);
        if (max->data.isEmpty() || Field(max->data.first().value(0)).asInteger() < GridSaveInfoIndex)
            return false;
        SelectOn(d->db, QStringLiteral("UPDATE ") + GridSaveInfoTable + QStringLiteral(" SET ") + GridSaveInfoField
                + QStringLiteral(" = \"") + SaveInfo() + QStringLiteral("\" WHERE id = ") + num(GridSaveInfoIndex));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TGridExt::LoadInfoFromTable()
{
    if (GridSaveInfoTable.isEmpty() || GridSaveInfoField.isEmpty() || !d->db)
        return false;
    try {
        const std::shared_ptr<Rows> max = SelectOn(d->db, QStringLiteral("select max(id) as MID from ") + GridSaveInfoTable);
        if (max->data.isEmpty()) {
            SetSaveInfo(SaveInfo());
            return true;
        }
        if (Field(max->data.first().value(0)).asInteger() < GridSaveInfoIndex)
            return false;
        const std::shared_ptr<Rows> stored = SelectOn(d->db, QStringLiteral("SELECT  ") + GridSaveInfoField + QStringLiteral(" FROM  ")
                + GridSaveInfoTable + QStringLiteral(" WHERE id = ") + num(GridSaveInfoIndex));
        if (stored->data.isEmpty())
            return false;
        SetSaveInfo(Field(stored->data.first().value(0)).asString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the history grid of a section ----

void ConfigureHistoryGrid(TGridExt& grid, int section)
{
    if (section < 0 || section >= SectionCount)
        return;
    int id = 0;
    if (DtModMain() && DtModMain()->DB1.isOpen()) {
        try {
            id = FindId(SectionCodes[section], QStringLiteral("s_debris"), QStringLiteral("value_"), QString());
        } catch (const std::exception&) {
            id = 0;
        }
    }
    grid.GridSaveInfoField = QStringLiteral("grid_res_info");
    grid.GridSaveInfoTable = QStringLiteral("s_debris");
    grid.GridSaveInfoIndex = id;
    grid.MainQuery = SelectLists[section].value(FullViewSelect);
    grid.NodeQuery = SelectLists[section].value(HistorySelect);
    grid.SetDefaultFieldSort(QStringLiteral("main_ident"));
    grid.SetNodeFieldEnabled(true);
    grid.NodeFieldWidth = 40;
    grid.AutoIncrementField = QStringLiteral("main_ident");
    grid.NodeAutoIncField = QStringLiteral("main_ident");
    grid.MainTable = SectionTables[section];
    grid.ResTable = ReserveTables[section];
    grid.StrTagField.clear();
    grid.OtherSignField.clear();
    grid.NodeOtherSignField.clear();
    grid.NodeStrTagField = QStringLiteral("pr");
    grid.NodeCollapsedChar = QStringLiteral("+");
    grid.NodeExpandedChar = QStringLiteral("-");
    grid.NodeZeroCountChar = QStringLiteral("o");
    grid.NodeKeyField = QStringLiteral("par_id");
    grid.NodeMasterField = QStringLiteral("main_ident");
    grid.TableDivide = WhereLists[section].value(TableDivideWhere);
    for (const TVXTColumn& t : SectionTemplates[section]) {
        TVColumn* col = grid.AddColumn();
        const int c = col->SelfIndex;
        grid.SetFieldName(c, t.FieldName);
        col->HeaderName = t.HeaderName;
        col->HeaderAlign = t.HeaderAlign;
        col->ColumnAlign = t.ColumnAlign;
        col->NodeFieldName = t.NodeFieldName;
        col->DataType = t.DataType;
        grid.SetColumnWidth(c, t.Width);
        col->AdditionalField = t.AdditionalField;
        col->NodeAdditionalField = t.NodeAdditionalField;
        grid.SetColumnVisible(c, t.Visible);
        col->ADataType = t.ADataType;
        col->DateTimeFormat = t.DateTimeFormat;
        col->ADDateTimeFormat = t.ADDateTimeFormat;
        col->ReplaceVal = t.ReplaceVal;
    }
}

} // namespace vx
