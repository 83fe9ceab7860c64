/*
 * Turns the user's column filters, quick search, state choice and column clicks into the SQL text
 * that narrows and orders a section's list. The state sits in global arrays indexed by section
 * number, and a column's number is its place in that section's ColumnConverts, whose descriptor
 * decides how its filter value is read. A picked item passes from ColumnFilterItems through
 * FilterValueOfItem to a stored value; once that value is in FilterValues, ApplyFilters builds the
 * condition and calls the reload hook. FillValueLists has to run before value lists are looked up,
 * and ResetFilterState after ColumnConverts is filled, because it takes its sizes from there.
 */
#include "sections/Filters.h"

#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/SData2.h"
#include "sections/SectionModel.h"
#include "sections/SqlLower.h"

namespace vx {

// In these three tables the outer index is the list number that a descriptor gives as text in
// Srcfield, so inserting or reordering lists changes which one a column gets.
QVector<QVector<RYesNoValues>> YesNoValueLists;
QVector<QVector<RNTCBValues>> NTCBValueLists;
QVector<QVector<RLikeValues>> LikeValueLists;

// One text per filterable column of the section, at the same index as its descriptor; an empty
// text means the column is not filtered.
std::array<QStringList, SectionCount> FilterValues;
// This and the two arrays below hold condition fragments, not whole WHERE clauses: each non-empty
// one starts with "and", so it can only follow a condition that is already there.
std::array<QString, SectionCount> SearchWhere;
std::array<QString, SectionCount> StateWhere;
std::array<QString, SectionCount> FilterWhere;

const QString StateWhereAll =
    QStringLiteral("and ((local_value = \"0\") or (local_value = \"1\") or (local_value = \"2\"))");
const QString StateWhereNotSent = QStringLiteral("and (local_value < \"1\")");

namespace {

// The hook lives inside a function so that it is constructed on first use, whichever static
// initialiser might ask for it first.
std::function<void(int)>& reloadHook()
{
    static std::function<void(int)> hook;
    return hook;
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Each function here that takes a section number checks it with this before indexing the
// per-section arrays, which do no bounds check of their own.
bool validSection(int k)
{
    return k >= 0 && k < SectionCount;
}

// The list number a descriptor names in Srcfield; -1 when it is none.
int listNumber(const QString& srcfield)
{
    // toInt also reads a negative number successfully, so callers test the lower bound as well as
    // the upper one. Text such as a column name fails to convert and gives -1.
    bool ok = false;
    const int n = srcfield.trimmed().toInt(&ok);
    return ok ? n : -1;
}

// The columns the quick search looks in, per section.
const std::array<QStringList, SectionCount>& searchColumns()
{
    // The position in this array is the section number, so the order must not change. A name that
    // several joined tables share needs its alias, or the query is refused as ambiguous. A section
    // without an entry would get an empty list, for which BuildSearchWhere returns no condition.
    static const std::array<QStringList, SectionCount> columns = {
        QStringList{"id_tnv", "origcode", "volume", "ayear", "pricein", "datein", "run", "note", "model", "contact",
            "maincontact", "st.name", "hl.name", "tr.name", "sf.name", "sm.name", "sat.name", "sp.name", "sc.name",
            "en.name"},
        QStringList{"id_tnv", "origcode", "volume", "ayear", "price", "datein", "note", "contact", "mark",
            "maincontact", "st.name", "sf.name", "sat.name"},
        QStringList{"id_tnv", "origcode", "volume", "ayear", "price", "datein", "note", "contact", "mark",
            "maincontact", "st.name", "sf.name", "sat.name"},
        QStringList{"id_tnv", "origcode", "volume", "ayear", "price", "datein", "note", "contact", "mark", "power",
            "len", "maincontact", "st.name", "sf.name", "sat.name"},
        QStringList{"id_tnv", "origcode", "ayear", "datein", "note", "body", "contact", "maincontact", "st.name",
            "tr.name", "sf.name", "sm.name"},
        QStringList{"id_tnv", "origcode", "ayear", "datein", "note", "body", "contact", "maincontact", "st.name",
            "tr.name", "sf.name", "sm.name"},
        QStringList{"id_tnv", "origcode", "ayear", "datein", "note", "body", "contact", "maincontact", "st.name",
            "tr.name", "sf.name", "sm.name"},
        // The tuning list joins reference tables that have a name column too.
        QStringList{"id_tnv", "origcode", "datein", "note", "body", "pricein", "bs.name", "maincontact", "contact",
            "contact_email", "bs.name", "st.name", "tt.name", "sf.name", "sm.name"},
        QStringList{"id_tnv", "origcode", "tr_year", "datein", "note", "compl", "tr_size", "maincontact", "contact",
            "contact_email", "st.name", "tw.name", "tr_marka", "tr_model"},
        QStringList{"id_tnv", "origcode", "datein", "note", "wh_size", "compl", "wh_hole", "maincontact", "contact",
            "contact_email", "st.name", "wh_marka", "wh_model"},
        QStringList{"id_tnv", "origcode", "tr_year", "datein", "note", "tr_size", "compl", "wh_hole", "maincontact",
            "contact", "contact_email", "st.name", "tw.name", "tr_marka", "tr_model"},
        // Car audio: the ad's own texts and every reference name its list joins.
        QStringList{"bs.id_tnv", "bs.origcode", "bs.maincontact", "bs.contact", "bs.contact_email", "bs.note",
            "bs.model", "tc.name", "st.name", "sc.name", "ss.name", "tn.name", "fs_s.name", "fs_a.name"},
        QStringList{"bs.id_tnv", "bs.mark", "bs.name", "bs.oem", "sf.name", "pr.name", "pf.name", "pu.name",
            "maincontact", "contact", "contact_email", "note", "sc.name", "st.name"},
        // Motorbike parts: the same, over its own joins.
        QStringList{"bs.id_tnv", "bs.origcode", "bs.maincontact", "bs.contact", "bs.contact_email", "bs.note",
            "bs.name", "bs.mark", "bs.model", "bs.ayear", "stm.name", "stc.name", "spf.name", "spr.name",
            "spu.name", "sf.name", "stcu.name", "st.name"},
    };
    return columns;
}

} // namespace

void FillValueLists()
{
    YesNoValueLists = {{{QStringLiteral("Есть"), QStringLiteral("Нет")}}};
    // List 2 holds " - " with blanks as the real value of its first item. Lookups trim both sides,
    // so a stored "-" still finds it, while NTCBListToReal hands the blanks back unchanged.
    NTCBValueLists = {
        {{QStringLiteral("Продано"), QStringLiteral("1")}, {QStringLiteral("Не продано"), QStringLiteral("0")}},
        {{QStringLiteral("Новая"), QStringLiteral("0")}, {QStringLiteral("Б/у"), QStringLiteral("1")}},
        {{QStringLiteral("-"), QStringLiteral(" - ")}, {QStringLiteral("Разнопарка"), QStringLiteral("1")},
            {QStringLiteral("2"), QStringLiteral("2")}, {QStringLiteral("3"), QStringLiteral("3")},
            {QStringLiteral("4"), QStringLiteral("4")}, {QStringLiteral("5"), QStringLiteral("5")}},
    };
    // A pattern is a complete condition with its own leading " and", because BuildFilterWhere
    // appends it as it stands, without a column name or quotes.
    LikeValueLists = {{
        {QStringLiteral("грузовая"), QStringLiteral(" and (upper (tr_size) like \"% LT%\") ")},
        {QStringLiteral("легковая"), QStringLiteral(" and (not ( upper (tr_size) like \"% LT%\"))")},
    }};
}

void ResetFilterState()
{
    for (int k = 0; k < SectionCount; ++k) {
        // The last descriptor gets no filter value: ten descriptors give nine empty texts. qMax
        // keeps the size at zero for a section that has no descriptors yet.
        const int n = qMax<int>(0, ColumnConverts[k].size() - 1);
        FilterValues[k] = QStringList(n, QString());
        FilterWhere[k].clear();
    }
}

void InitWhereTexts()
{
    for (int k = 0; k < SectionCount; ++k) {
        SearchWhere[k].clear();
        StateWhere[k] = StateWhereAll + QLatin1Char(' ');
    }
}

// Gives 0 for the list's "no" text, 1 for its "yes" text and -1 for anything else, including an
// unknown list. Only the first entry of a list is consulted.
int YesNoValueOf(const QString& text, int list)
{
    if (list < 0 || list >= YesNoValueLists.size() || YesNoValueLists[list].isEmpty())
        return -1;
    const RYesNoValues& e = YesNoValueLists[list].first();
    if (sameText(text, e.NoValues))
        return 0;
    if (sameText(text, e.YesValues))
        return 1;
    return -1;
}

// The loop runs to the end, so of several equal items the last one wins. An unknown text or list
// number gives an empty string.
QString NTCBListToReal(const QString& shown, int list)
{
    QString out;
    if (list >= 0 && list < NTCBValueLists.size())
        for (const RNTCBValues& e : NTCBValueLists[list])
            if (sameText(e.ListValues.trimmed(), shown.trimmed()))
                out = e.RealValues;
    return out;
}

// The reverse of NTCBListToReal, with the same trimming: in list 1 a stored "1" gives "Б/у", in
// list 0 it gives "Продано", so the list number matters as much as the value.
QString NTCBRealToList(const QString& stored, int list)
{
    QString out;
    if (list >= 0 && list < NTCBValueLists.size())
        for (const RNTCBValues& e : NTCBValueLists[list])
            if (sameText(e.RealValues.trimmed(), stored.trimmed()))
                out = e.ListValues;
    return out;
}

QString LikeListToPattern(const QString& shown, int list)
{
    QString out;
    if (list >= 0 && list < LikeValueLists.size())
        for (const RLikeValues& e : LikeValueLists[list])
            if (sameText(e.ListValues, shown))
                out = e.Pattern;
    return out;
}

// The whole condition text is compared, blanks included, so the pattern has to be passed exactly
// as LikeListToPattern or ColumnFilterItems gave it.
QString LikePatternToList(const QString& pattern, int list)
{
    QString out;
    if (list >= 0 && list < LikeValueLists.size())
        for (const RLikeValues& e : LikeValueLists[list])
            if (sameText(e.Pattern, pattern))
                out = e.ListValues;
    return out;
}

// Joins one condition per filled column, in column order. An Edit column price with the value 50
// adds and lower(price) like "%50%"; a Combo column name with the value X adds and bs.name = "X".
// With no filled column the result is empty, which leaves the list unfiltered.
QString BuildFilterWhere(int section)
{
    if (!validSection(section))
        return QString();
    const QStringList& values = FilterValues[section];
    const QVector<RConvert>& cols = ColumnConverts[section];
    // The value list is shorter than the descriptors after ResetFilterState, and empty before it,
    // so the loop stops at the shorter of the two.
    const int n = qMin<int>(values.size(), cols.size());
    QString where;
    for (int c = 0; c < n; ++c) {
        const QString& v = values[c];
        if (v.isEmpty())
            continue;
        const RConvert& d = cols[c];
        const bool isId = d.DestField == QLatin1String("id");
        // The joined reference tables have an id and a name of their own.
        const bool ownColumn = isId || d.DestField == QLatin1String("name");
        const QString f = ownColumn ? QStringLiteral("bs.") + d.DestField : d.DestField;
        switch (d.TypeOfField) {
        case FilterKind::Combo: {
            // SrcTable is either one of the built-in array names, in any letter case, or a
            // reference table. NTCBARRAY needs no branch of its own: its filter value is already
            // the stored one, so the plain comparison at the end serves it as well.
            const QString key = d.SrcTable.toUpper();
            if (key == QLatin1String("YESNOARRAY")) {
                // A yes/no column is filtered by whether it holds text, not by the words shown:
                // "no" asks for an empty text, "yes" for a non-empty one. A value that is neither
                // word gives -1 and adds no condition.
                const int yes = YesNoValueOf(v, listNumber(d.Srcfield));
                if (yes == 0)
                    where += isId ? QStringLiteral(" and bs.id = \"\"") : QStringLiteral(" and ") + f + QStringLiteral(" =  \"\"");
                else if (yes == 1)
                    where += QStringLiteral(" and ") + f + QStringLiteral(" <> \"\"");
            } else if (key == QLatin1String("LIKEARRAY")) {
                where += v;
            } else {
                where += QStringLiteral(" and ") + f + QStringLiteral(" = \"") + QuoteSql(v) + QLatin1Char('"');
            }
            break;
        }
        case FilterKind::Edit: {
            // The value is lowered first because the column is compared through lower(), and
            // quoted last so that the quoting applies to the final text.
            const QString w = QuoteSql(LowerForSearch(v));
            if (isId)
                where += QStringLiteral(" and lower (bs.id) like \"%") + w + QStringLiteral("%\"");
            else
                where += QStringLiteral(" and lower(") + f + QStringLiteral(") like \"%") + w + QStringLiteral("%\"");
            break;
        }
        case FilterKind::None:
            break;
        }
    }
    return where;
}

// Replaces any earlier hook; an empty function switches reloading off, since ApplyFilters tests
// the hook before calling it.
void SetFiltersReload(std::function<void(int)> reload)
{
    reloadHook() = std::move(reload);
}

void ApplyFilters()
{
    const int s = CurrentSection;
    if (!validSection(s))
        return;
    // The new condition is stored before the hook runs, so a reload that reads FilterWhere already
    // finds it.
    FilterWhere[s] = BuildFilterWhere(s);
    if (reloadHook())
        reloadHook()(s);
}

// Index 0 selects all three states and 1 the unsent ones; any other index returns false and leaves
// the earlier choice standing. Nothing is reloaded here, so the caller has to see to that.
bool SetStateWhere(int section, int index)
{
    if (!validSection(section))
        return false;
    if (index == 0)
        StateWhere[section] = StateWhereAll;
    else if (index == 1)
        StateWhere[section] = StateWhereNotSent;
    else
        return false;
    return true;
}

// The columns are joined with "or" inside one outer bracket, so that the "and" in front applies to
// the whole group. Without that bracket, a match in a later column would bypass the conditions
// placed before it.
QString BuildSearchWhere(int section, const QString& typed)
{
    if (!validSection(section))
        return QString();
    const QStringList& cols = searchColumns()[section];
    if (cols.isEmpty())
        return QString();
    const QString t = QuoteSql(LowerForSearch(typed));
    // Nothing typed still asks for a value in one of the columns: lower() of
    // a value is never NULL and every text is like "%%", so each column need
    // only not be NULL, without lowering every value of every row.
    const bool nothingTyped = t.isEmpty();
    QString where;
    // The first column opens two brackets and each later one a single bracket. Every column closes
    // its own, and the last also closes the outer one, so the count balances even with a single
    // column.
    for (int i = 0; i < cols.size(); ++i) {
        where += i == 0 ? QStringLiteral(" and    (( ") : QStringLiteral("      or ( ");
        if (nothingTyped) {
            where += cols[i] + QStringLiteral(" is not null)");
        } else {
            where += QStringLiteral("lower (") + cols[i] + QLatin1Char(')');
            where += QString(qMax<int>(0, 14 - cols[i].size()), QLatin1Char(' '));
            where += QStringLiteral(" like \"%") + t + QStringLiteral("%\")");
        }
        if (i + 1 < cols.size())
            where += QLatin1Char(' ');
        else
            where += section == 12 ? QStringLiteral(")") : QStringLiteral(") ");
    }
    return where;
}

// Turns packed entries into an ORDER BY list, the first entry being the main key. "0301000001"
// means column 3, direction 1, so a column 3 sorted by price gives "price Desc, bs.id Asc".
// Entries that do not unpack or name no column are skipped.
QString BuildSortOrder(int section, const QStringList& entries)
{
    QStringList terms;
    if (validSection(section)) {
        const QVector<RConvert>& cols = ColumnConverts[section];
        for (const QString& e : entries) {
            int col = 0, dir = 0, count = 0;
            if (!UnpackHexTriple(e, col, dir, count) || col < 0 || col >= cols.size())
                continue;
            QString field = cols[col].SortField.isEmpty() ? cols[col].DestField : cols[col].SortField;
            if (field == QLatin1String("id") || field == QLatin1String("name"))
                field = QStringLiteral("bs.") + field;
            terms << field + (dir == 1 ? QStringLiteral(" Desc") : QStringLiteral(" Asc"));
        }
    }
    if (terms.isEmpty())
        return QStringLiteral("bs.id Asc");
    // The id comes last so that rows equal in every chosen column still have a fixed order from
    // one query to the next.
    return terms.join(QStringLiteral(" ,")) + QStringLiteral(", bs.id Asc");
}

// Returns the sort entries after a click on a column. Clicking column 3 repeatedly gives
// "0300000000" (ascending), then "0301000001" (descending), then no entry. With shift the other
// columns stay and the clicked one keeps its place, or joins at the end if it is new.
QStringList NextSortEntries(const QStringList& entries, int column, bool shift)
{
    QStringList list = entries;
    bool found = false;
    int dir = 0, count = 0;
    // Going backwards lets removeAt drop an entry without shifting those still to be visited.
    for (int i = list.size() - 1; i >= 0; --i) {
        int col = 0, d = 0, n = 0;
        if (!UnpackHexTriple(list[i], col, d, n) || col != column)
            continue;
        found = true;
        dir = d == 0 ? 1 : 0;
        count = n + 1;
        if (count >= 2)
            list.removeAt(i); // third click: the column is no longer sorted
        else
            list[i] = PackHexTriple(column, dir, count);
    }
    if (!found) {
        if (shift)
            return list << PackHexTriple(column, 0, 0);
        return {PackHexTriple(column, 0, 0)};
    }
    // A plain click leaves the clicked column the only sorted one; once it is
    // unsorted, the columns sorted with it stay as they were.
    if (!shift && count < 2 && list.size() > 1)
        return {PackHexTriple(column, dir, count)};
    return list;
}

// Fills two parallel lists: shown for the user, stored for the filter. Item 0 is the descriptor's
// NullValue with an empty stored text, meaning no filter. A column that is not a Combo gives empty
// lists.
ColumnFilterList ColumnFilterItems(int section, int column)
{
    ColumnFilterList out;
    if (!validSection(section) || column < 0 || column >= ColumnConverts[section].size())
        return out;
    const RConvert& d = ColumnConverts[section][column];
    if (d.TypeOfField != FilterKind::Combo)
        return out;
    out.shown << d.NullValue;
    out.stored << QString();
    const QString key = d.SrcTable.toUpper();
    // Srcfield has two uses: a list number for the built-in arrays, and the column to select for a
    // reference table, where this number is not used.
    const int list = listNumber(d.Srcfield);
    if (key == QLatin1String("NTCBARRAY")) {
        if (list >= 0 && list < NTCBValueLists.size())
            // The record operations store values trimmed (" - " is kept as
            // "-"): the filter looks for what is stored.
            for (const RNTCBValues& e : NTCBValueLists[list]) {
                out.shown << e.ListValues;
                out.stored << e.RealValues.trimmed();
            }
    } else if (key == QLatin1String("YESNOARRAY")) {
        if (list >= 0 && list < YesNoValueLists.size() && !YesNoValueLists[list].isEmpty()) {
            const RYesNoValues& e = YesNoValueLists[list].first();
            out.shown << e.NoValues << e.YesValues;
            out.stored << e.NoValues << e.YesValues;
        }
    } else if (key == QLatin1String("LIKEARRAY")) {
        if (list >= 0 && list < LikeValueLists.size())
            for (const RLikeValues& e : LikeValueLists[list]) {
                out.shown << e.ListValues;
                out.stored << e.Pattern;
            }
    } else {
        out.referenceTable = true;
        TDtModMain* dm = DtModMain();
        if (!dm)
            return out;
        QuerySlot& slot = dm->SQ1;
        slot.open(QStringLiteral("SELECT ") + d.Srcfield + QStringLiteral(" from ") + d.SrcTable);
        Query& q = slot.query();
        // If the query did not open, the caller still gets the "no filter" item, with
        // referenceTable already set.
        if (!q.Active())
            return out;
        for (q.First(); !q.Eof(); q.Next()) {
            const QString name = q.FieldByIndex(0).asString();
            // Only the shown text is converted; the stored one stays as read, because
            // BuildFilterWhere compares the column with it for equality.
            out.shown << UnicodeToStr(name);
            out.stored << name;
        }
    }
    return out;
}

// Item 0, a negative index such as "nothing selected" and an index past the end all give the empty
// text, which means no filter.
QString FilterValueOfItem(const ColumnFilterList& list, int item)
{
    return item > 0 && item < list.stored.size() ? list.stored[item] : QString();
}

// An empty value belongs to item 0, or to none (-1) if the list is empty. The search therefore
// starts at 1, and the last equal item wins.
int ItemOfFilterValue(const ColumnFilterList& list, const QString& value)
{
    if (value.isEmpty())
        return list.stored.isEmpty() ? -1 : 0;
    // Reference names are matched exactly, so two names differing only in letter case remain
    // separate items.
    const Qt::CaseSensitivity cs = list.referenceTable ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int found = -1;
    // A value list's item is found whatever blanks surround the value.
    const QString wanted = list.referenceTable ? value : value.trimmed();
    for (int i = 1; i < list.stored.size(); ++i)
        if (list.stored[i].compare(wanted, cs) == 0)
            found = i;
    return found;
}

// Packs the numbers into two, two and six hex digits: 3, 1, 1 becomes "0301000001". Padding never
// cuts, so a or b above 255, c above FFFFFF, or a negative number would widen its field and shift
// what UnpackHexTriple reads.
QString PackHexTriple(int a, int b, int c)
{
    const auto hex = [](int v, int width) {
        return QString::number(static_cast<uint>(v), 16).toUpper().rightJustified(width, QLatin1Char('0'));
    };
    return hex(a, 2) + hex(b, 2) + hex(c, 6);
}

bool UnpackHexTriple(const QString& text, int& a, int& b, int& c)
{
    const auto read = [](const QString& piece, int& out) {
        if (piece.isEmpty())
            return false;
        // Each character is checked because toInt alone would also take a sign or blanks, such as
        // "+3".
        for (QChar ch : piece)
            if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F')))
                return false;
        bool ok = false;
        out = piece.toInt(&ok, 16);
        return ok;
    };
    // The parts are read into locals first, so a, b and c keep their values when the text is
    // refused. The third part may be shorter than six digits but not empty, and anything after the
    // tenth character is ignored.
    int x = 0, y = 0, z = 0;
    if (!read(text.mid(0, 2), x) || !read(text.mid(2, 2), y) || !read(text.mid(4, 6), z))
        return false;
    a = x;
    b = y;
    c = z;
    return true;
}

} // namespace vx
