#pragma once
// The header of every section grid: its cells show the filter mark of a
// column that has a filter editor and the sort marks of the section's sort
// entries; the zones of a cell tell a sorting click from a press on the
// filter mark or on a border; a column cannot be sized narrower than the
// start of its caption.
#include <QHeaderView>
#include <QVector>

namespace vx {

// Where in a header cell a point lies. Lc and Rc are the cell's left and
// right edges (Rc is the first pixel right of the cell).
enum class HeaderZone {
    Inside,
    FilterMark, // Rc - 16 <= x <= Rc - 5
    RightEdge,  // x > Rc - 5
    LeftEdge,   // x <= Lc + 5, outside the filter mark
};
HeaderZone HeaderZoneAt(int x, int left, int right);

// A release at x sorts only left of the cell's last 18 pixels.
bool SortsAt(int x, int right);

// The marks (GridMark indices) drawn over the header cell of a section's
// column, in drawing order: the filter mark when the section's own column
// has a filter editor (pressed while pressedColumn is the column), then one
// sort mark per sort entry of the column while the section has rows.
struct HeaderCellMarks {
    int filter = -1; // -1: none
    QVector<int> sort;
};
HeaderCellMarks HeaderMarks(int section, int column, int pressedColumn);

// The narrowest a column may be sized by the mouse: the first 8 characters
// of its caption in the font plus 16 pixels.
int MinimumColumnWidth(const QFontMetrics& metrics, const QString& caption);

class TSectionHeader : public QHeaderView {
    Q_OBJECT
public:
    TSectionHeader(int section, QWidget* parent = nullptr);

    int section() const { return m_section; }

    // The zone of a point of the header's viewport, and the column under it
    // (-1 outside the columns).
    HeaderZone zoneAt(int x, int* column = nullptr) const;
    // The cell's left and right edges in the viewport.
    int cellLeft(int column) const;
    int cellRight(int column) const;

    // The column whose filter mark is shown pressed (-1: none).
    int pressedColumn() const { return m_pressed; }
    void setPressedColumn(int column);

    // Whether a press at x may start sizing a column: never while a filter
    // editor is open, nor right of the last data column.
    bool sizingAllowedAt(int x) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void holdMinimum(int column, int oldSize, int newSize);

    int m_section;
    int m_pressed = -1;
    bool m_sizing = false; // the user drags a column border
};

} // namespace vx
