#include "sections/SectionRowList.h"

#include <algorithm>

namespace vx {

SectionRowList::SectionRowList(std::initializer_list<QStringList> rows)
{
    for (const QStringList& r : rows)
        push_back(r);
}

void SectionRowList::clear()
{
    m_chars = QString();
    m_lengths = QVector<quint8>();
    m_longLengths = QVector<std::pair<quint32, quint32>>();
    m_rows = QVector<Row>();
}

void SectionRowList::clearKeepingRoom()
{
    m_chars.resize(0);
    m_lengths.resize(0);
    m_longLengths.resize(0);
    m_rows.resize(0);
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
    quint32 from = row.base;
    for (qsizetype i = 0; i < c; ++i)
        from += lengthOf(row.firstCell + quint32(i));
    return QStringView(m_chars.constData() + from, qsizetype(lengthOf(row.firstCell + quint32(c))));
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
    m_rows.push_back(Row{quint32(m_chars.size()), quint32(m_lengths.size()), 0});
}

void SectionRowList::appendCell(QStringView text)
{
    m_chars.append(text);
    appended(text.size());
}

void SectionRowList::appendCell(QLatin1StringView text)
{
    m_chars.append(text);
    appended(text.size());
}

void SectionRowList::appended(qsizetype length)
{
    const quint32 cell = quint32(m_lengths.size());
    if (length < LongCell) {
        m_lengths.push_back(quint8(length));
    } else {
        m_lengths.push_back(LongCell);
        m_longLengths.push_back({cell, quint32(length)});
    }
    ++m_rows.last().cells;
}

quint32 SectionRowList::lengthOf(quint32 cell) const
{
    const quint8 length = m_lengths[cell];
    if (length != LongCell)
        return length;
    // Cells only ever come at the end: the long ones are in cell order.
    const auto it = std::lower_bound(m_longLengths.cbegin(), m_longLengths.cend(), cell,
        [](const std::pair<quint32, quint32>& e, quint32 c) { return e.first < c; });
    return it != m_longLengths.cend() && it->first == cell ? it->second : 0;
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
