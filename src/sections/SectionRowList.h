#pragma once
// The rows of one section as display texts, kept compactly: the texts lie as
// UTF-8 in blocks of a fixed size, the cells of a row one after another in
// one block, and each cell's length takes a byte. A section of thousands of
// ads thus costs a few dozen blocks instead of a string object per cell, and
// growing it never copies what is already there.
//
// Rows are read as QStringList values (built on demand) or cell by cell; a
// row is changed by replacing it whole or one cell of it.
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <QStringView>
#include <QUtf8StringView>
#include <QVector>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <initializer_list>
#include <iterator>

namespace vx {

class SectionRowList {
public:
    SectionRowList() = default;
    SectionRowList(std::initializer_list<QStringList> rows);
    SectionRowList(const SectionRowList& other);
    SectionRowList& operator=(const SectionRowList& other);
    SectionRowList(SectionRowList&&) noexcept = default;
    SectionRowList& operator=(SectionRowList&&) noexcept = default;

    qsizetype size() const { return qsizetype(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    void clear();
    // No rows, the room of the buffers kept for the rows read next (a
    // section read again after a filter or a sort needs about as much).
    void clearKeepingRoom();

    // Row r as a list of texts (built anew on every call).
    QStringList operator[](qsizetype r) const { return row(r); }
    QStringList row(qsizetype r) const;
    QStringList first() const { return row(0); }
    // The text of one cell; empty outside the row or the rows.
    QString cell(qsizetype r, qsizetype c) const;
    QUtf8StringView cellView(qsizetype r, qsizetype c) const;
    // The number of texts of row r.
    qsizetype cellCount(qsizetype r) const;

    void push_back(const QStringList& row);
    SectionRowList& operator<<(const QStringList& row)
    {
        push_back(row);
        return *this;
    }
    SectionRowList& operator+=(const QVector<QStringList>& rows);
    // A row built cell by cell: beginRow, appendCell per text, endRow.
    void beginRow();
    void appendCell(QStringView text);
    void appendCell(QLatin1StringView text);
    // A cell given as its UTF-8 bytes, which must be well formed.
    void appendUtf8(QByteArrayView bytes);
    void endRow();

    void replace(qsizetype r, const QStringList& row);
    void setCell(qsizetype r, qsizetype c, const QString& text);
    void removeAt(qsizetype r);

    // Iteration over the rows, each a QStringList value.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QStringList;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QStringList;
        const_iterator(const SectionRowList* list, qsizetype r) : m_list(list), m_r(r) {}
        QStringList operator*() const { return m_list->row(m_r); }
        const_iterator& operator++()
        {
            ++m_r;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_r == o.m_r; }
        bool operator!=(const const_iterator& o) const { return m_r != o.m_r; }

    private:
        const SectionRowList* m_list;
        qsizetype m_r;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    // The cells of a row follow one another in one block. A cell's length in
    // bytes takes a byte; a cell of LongCell bytes or more has its length
    // among the long ones, by the cell's index.
    struct Row {
        quint32 block;     // the block holding the row's texts
        quint32 base;      // first byte of the row's first text in it
        quint32 firstCell; // index of the row's first cell in m_lengths
        quint32 cells;
    };
    // A block is filled up to `used`; its size never changes once made.
    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype size = 0;
        qsizetype used = 0;
    };
    static constexpr quint8 LongCell = 0xFF;
    // Below the size the allocator maps on its own: blocks come from its
    // heap and are never moved.
    static constexpr qsizetype BlockBytes = 64 * 1024 - 64;
    char* room(qsizetype bytes);
    char* roomInNextBlock(qsizetype bytes);
    void appended(qsizetype length);
    quint32 lengthOf(quint32 cell) const;
    std::vector<Block> m_blocks;
    qsizetype m_current = -1; // the block rows are added to
    std::vector<quint8> m_lengths;
    std::vector<std::pair<quint32, quint32>> m_longLengths; // (cell, length), by cell
    std::vector<Row> m_rows;
};

// Called for every row and cell of a section read: inline.
inline void SectionRowList::beginRow()
{
    const quint32 block = m_current < 0 ? 0 : quint32(m_current);
    const quint32 base = m_current < 0 ? 0 : quint32(m_blocks[size_t(m_current)].used);
    m_rows.push_back(Row{block, base, quint32(m_lengths.size()), 0});
}

inline char* SectionRowList::room(qsizetype bytes)
{
    if (m_current >= 0) {
        Block& b = m_blocks[size_t(m_current)];
        if (b.used + bytes <= b.size)
            return b.bytes.get() + b.used;
    }
    return roomInNextBlock(bytes);
}

inline void SectionRowList::appendUtf8(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
    appended(bytes.size());
}

inline void SectionRowList::appended(qsizetype length)
{
    if (length > 0)
        m_blocks[size_t(m_current)].used += length;
    const quint32 cell = quint32(m_lengths.size());
    if (length < LongCell) {
        m_lengths.push_back(quint8(length));
    } else {
        m_lengths.push_back(LongCell);
        m_longLengths.push_back({cell, quint32(length)});
    }
    ++m_rows.back().cells;
}

} // namespace vx
