#include "sections/SectionRowList.h"

namespace vx {

SectionRowList::SectionRowList(std::initializer_list<QStringList> rows)
{
    for (const QStringList& r : rows)
        push_back(r);
}

void SectionRowList::clear()
{
    m_chars = QString();
    m_ends = QVector<quint16>();
    m_wideEnds = QVector<quint32>();
    m_rows = QVector<Row>();
}

qsizetype SectionRowList::cellCount(qsizetype r) const
{
    return r >= 0 && r < m_rows.size() ? qsizetype(m_rows[r].cells) : 0;
}

QStringView SectionRowList::cellView(qsizetype r, qsizetype c) const
{
    if (r < 0 || r >= m_rows.size())
        return {};
    const Row& row = m_rows[r];
    if (c < 0 || c >= qsizetype(row.cells))
        return {};
    const quint32 from = c == 0 ? row.base : endOf(row, c - 1);
    const quint32 to = endOf(row, c);
    return QStringView(m_chars.constData() + from, qsizetype(to - from));
}

QString SectionRowList::cell(qsizetype r, qsizetype c) const { return cellView(r, c).toString(); }

QStringList SectionRowList::row(qsizetype r) const
{
    QStringList out;
    const qsizetype n = cellCount(r);
    out.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
        out << cell(r, c);
    return out;
}

void SectionRowList::beginRow()
{
    m_rows.push_back(Row{quint32(m_chars.size()), quint32(m_ends.size()), 0, 0});
}

void SectionRowList::appendCell(QStringView text)
{
    m_chars.append(text);
    appended();
}

void SectionRowList::appendCell(QLatin1StringView text)
{
    m_chars.append(text);
    appended();
}

// Records the end of the text just appended to the last row.
void SectionRowList::appended()
{
    Row& row = m_rows.last();
    const quint32 end = quint32(m_chars.size()) - row.base;
    if (!row.wide && end > 0xFFFF) {
        // The row outgrows 16 bits: its ends so far move to the wide ones.
        const quint32 first = quint32(m_wideEnds.size());
        for (quint32 c = 0; c < row.cells; ++c)
            m_wideEnds.push_back(m_ends[row.firstEnd + c]);
        m_ends.resize(row.firstEnd);
        row.firstEnd = first;
        row.wide = 1;
    }
    if (row.wide)
        m_wideEnds.push_back(end);
    else
        m_ends.push_back(quint16(end));
    ++row.cells;
}

void SectionRowList::endRow() {}

void SectionRowList::push_back(const QStringList& row)
{
    beginRow();
    for (const QString& t : row)
        appendCell(t);
    endRow();
}

SectionRowList& SectionRowList::operator+=(const QVector<QStringList>& rows)
{
    for (const QStringList& r : rows)
        push_back(r);
    return *this;
}

void SectionRowList::replace(qsizetype r, const QStringList& row)
{
    if (r < 0 || r >= m_rows.size())
        return;
    // The new texts go to the end of the buffer; the old ones are left
    // unused until the section is read again.
    push_back(row);
    m_rows[r] = m_rows.takeLast();
}

void SectionRowList::setCell(qsizetype r, qsizetype c, const QString& text)
{
    if (c < 0 || c >= cellCount(r))
        return;
    QStringList texts = row(r);
    texts[c] = text;
    replace(r, texts);
}

void SectionRowList::removeAt(qsizetype r)
{
    if (r >= 0 && r < m_rows.size())
        m_rows.removeAt(r);
}

} // namespace vx
