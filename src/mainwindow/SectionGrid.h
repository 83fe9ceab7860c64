#pragma once
// A section's grid: a table view over one model per section that shows the
// section's rows (SectionRows[k]) as they are, without copying them.
//
// Grid row r shows SectionRows[k][r]; a section without ads shows one blank
// row. The last column is the one-pixel filler and shows nothing.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

namespace vx {

class TSectionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSectionModel(int section, QObject* parent = nullptr);

    int section() const { return m_section; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The shown text of a cell; empty outside the rows and in the filler.
    QString text(int row, int column) const;
    QStringList captions() const { return m_captions; }

    // The columns and their captions (the section-table build).
    void setColumns(const QStringList& captions);
    // The section's rows were read anew.
    void reload();
    // Single rows changed: the row count follows SectionRows and the rows
    // from..to (from 0) are shown anew.
    void rowsChanged(int from, int to);

private:
    int m_section;
    int m_rows = 0; // rows the view knows of
    QStringList m_captions;
};

class TSectionGrid : public QTableView {
    Q_OBJECT
public:
    TSectionGrid(int section, QWidget* parent = nullptr);

    int section() const { return m_section; }
    TSectionModel* sectionModel() const { return m_model; }

    int rowCount() const { return m_model->rowCount(); }
    int columnCount() const { return m_model->columnCount(); }
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);
    QString text(int row, int column) const { return m_model->text(row, column); }
    // The cell rectangle in viewport coordinates, without the line under its
    // row; empty when out of view.
    QRect cellRect(int row, int column) const;

    // The rows were read anew: the current cell stays where it was, within
    // the new rows, and no change of it is reported.
    void reloadRows();
    // Lays the rows out now when a change of them waits for it (the view
    // otherwise does so when it next paints); nothing else.
    void layoutPendingRows() { executeDelayedItemsLayout(); }

signals:
    void currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void cellDoubleClicked(int row, int column);

private:
    int m_section;
    TSectionModel* m_model;
};

} // namespace vx
