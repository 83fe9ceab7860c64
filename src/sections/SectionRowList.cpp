#include "sections/SectionRowList.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

// The text as UTF-8 at out, which has room for three bytes a character;
// the bytes written. A text with a surrogate goes through Qt's own encoder,
// so that pairs and lone halves come out as everywhere else in the program.
qsizetype writeUtf8(QStringView text, char* out)
{
    char* p = out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (ch.isSurrogate()) {
            const QByteArray bytes = text.toUtf8();
            std::memcpy(out, bytes.constData(), size_t(bytes.size()));
            return bytes.size();
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    return p - out;
}

qsizetype writeUtf8(QLatin1StringView text, char* out)
{
    // ASCII, as nearly every such text is, is its own UTF-8.
    const char* in = text.data();
    const qsizetype n = text.size();
    qsizetype ascii = 0;
    while (ascii < n && uchar(in[ascii]) < 0x80)
        ++ascii;
    std::memcpy(out, in, size_t(ascii));
    char* p = out + ascii;
    for (const char c : text.sliced(ascii)) {
        const uchar u = uchar(c);
        if (u < 0x80) {
            *p++ = char(u);
        } else {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    return p - out;
}

// The text of a cell's bytes. QString::fromUtf8 drops a byte order mark at
// the start, which a stored text may well hold and the grid shows.
QString textOf(const char* bytes, qsizetype n)
{
    QString text;
    while (n >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB && uchar(bytes[2]) == 0xBF) {
        text += QChar(0xFEFF);
        bytes += 3;
        n -= 3;
    }
    return text.isEmpty() ? QString::fromUtf8(bytes, n) : text + QString::fromUtf8(bytes, n);
}

} // namespace

SectionRowList::SectionRowList(std::initializer_list<QStringList> rows)
{
    for (const QStringList& r : rows)
        push_back(r);
}

SectionRowList::SectionRowList(const SectionRowList& other)
    : m_current(other.m_current)
    , m_lengths(other.m_lengths)
    , m_longLengths(other.m_longLengths)
    , m_rows(other.m_rows)
{
    m_blocks.reserve(other.m_blocks.size());
    for (const Block& b : other.m_blocks) {
        Block copy;
        copy.bytes.reset(new char[size_t(b.size)]);
        copy.size = b.size;
        copy.used = b.used;
        std::memcpy(copy.bytes.get(), b.bytes.get(), size_t(b.used));
        m_blocks.push_back(std::move(copy));
    }
}

SectionRowList& SectionRowList::operator=(const SectionRowList& other)
{
    if (this != &other)
        *this = SectionRowList(other);
    return *this;
}

void SectionRowList::clear()
{
    *this = SectionRowList();
}

void SectionRowList::clearKeepingRoom()
{
    // The blocks stay for the next rows.
    for (Block& b : m_blocks)
        b.used = 0;
    m_current = -1;
    m_lengths.clear();
    m_longLengths.clear();
    m_rows.clear();
}

qsizetype SectionRowList::cellCount(qsizetype r) const
{
    return r >= 0 && r < size() ? qsizetype(m_rows[size_t(r)].cells) : 0;
}

QUtf8StringView SectionRowList::cellView(qsizetype r, qsizetype c) const
{
    if (r < 0 || r >= size())
        return {};
    const Row& row = m_rows[size_t(r)];
    if (c < 0 || c >= qsizetype(row.cells))
        return {};
    quint32 from = row.base;
    for (qsizetype i = 0; i < c; ++i)
        from += lengthOf(row.firstCell + quint32(i));
    const quint32 length = lengthOf(row.firstCell + quint32(c));
    // A row of empty texts may have no block.
    if (length == 0 || row.block >= m_blocks.size())
        return {};
    return QUtf8StringView(m_blocks[row.block].bytes.get() + from, qsizetype(length));
}

QString SectionRowList::cell(qsizetype r, qsizetype c) const
{
    const QUtf8StringView v = cellView(r, c);
    return textOf(v.data(), v.size());
}

QStringList SectionRowList::row(qsizetype r) const
{
    QStringList out;
    const qsizetype n = cellCount(r);
    if (n == 0)
        return out;
    out.reserve(n);
    const Row& row = m_rows[size_t(r)];
    const char* bytes = row.block < m_blocks.size() ? m_blocks[row.block].bytes.get() : nullptr;
    quint32 from = row.base;
    for (qsizetype c = 0; c < n; ++c) {
        const quint32 length = lengthOf(row.firstCell + quint32(c));
        out << (length ? textOf(bytes + from, qsizetype(length)) : QString());
        from += length;
    }
    return out;
}

char* SectionRowList::roomInNextBlock(qsizetype bytes)
{
    Row& row = m_rows.back();
    // The open row goes on in the next block, its texts so far with it: a
    // block kept from an earlier read when it is large enough, else a new
    // one, larger than the others for a row that needs it.
    const qsizetype sofar = m_current >= 0 ? m_blocks[size_t(m_current)].used - qsizetype(row.base) : 0;
    const qsizetype need = sofar + bytes;
    const size_t next = size_t(m_current + 1);
    if (next >= m_blocks.size() || m_blocks[next].size < need) {
        Block fresh;
        fresh.size = std::max(need, BlockBytes);
        fresh.bytes.reset(new char[size_t(fresh.size)]);
        m_blocks.insert(m_blocks.begin() + qsizetype(next), std::move(fresh));
    }
    Block& to = m_blocks[next];
    to.used = 0;
    if (sofar > 0) {
        Block& from = m_blocks[size_t(m_current)];
        std::memcpy(to.bytes.get(), from.bytes.get() + row.base, size_t(sofar));
        from.used = row.base;
        to.used = sofar;
    }
    m_current = qsizetype(next);
    row.block = quint32(next);
    row.base = 0;
    return to.bytes.get() + to.used;
}

void SectionRowList::appendCell(QStringView text)
{
    qsizetype n = 0;
    if (!text.isEmpty())
        n = writeUtf8(text, room(3 * text.size()));
    appended(n);
}

void SectionRowList::appendCell(QLatin1StringView text)
{
    qsizetype n = 0;
    if (!text.isEmpty())
        n = writeUtf8(text, room(2 * text.size()));
    appended(n);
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
    if (r < 0 || r >= size())
        return;
    // The new texts go to the end of the blocks; the old ones are left
    // unused until the section is read again.
    push_back(row);
    m_rows[size_t(r)] = m_rows.back();
    m_rows.pop_back();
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
    if (r >= 0 && r < size())
        m_rows.erase(m_rows.begin() + r);
}

} // namespace vx
