#pragma once
// The progress table of the send dialog: how many ads (and photos) wait to be
// added, changed and deleted, how many of them went out, and the current
// action. The model paints itself into a string grid that it takes over; it
// lives on the user-interface thread, the sending thread reaches it through
// queued calls only.
#include <QObject>
#include <QPointer>
#include <QString>

class QFontMetrics;
class QTableWidget;

namespace vx {

class TSendSummary : public QObject {
    Q_OBJECT
public:
    // Takes over the grid (not owned): 2 columns, 7 rows, no selectable cell.
    explicit TSendSummary(QTableWidget* grid, QObject* parent = nullptr);

    QString NameForAdd() const { return m_names[0]; }
    QString NameForEdit() const { return m_names[1]; }
    QString NameForDelete() const { return m_names[2]; }
    QString NameForAddPhoto() const { return m_names[3]; }
    QString NameForTotal() const { return m_names[4]; }
    QString NameForStatus() const { return m_names[5]; }
    void setNameForAdd(const QString& v) { setName(0, v); }
    void setNameForEdit(const QString& v) { setName(1, v); }
    void setNameForDelete(const QString& v) { setName(2, v); }
    void setNameForAddPhoto(const QString& v) { setName(3, v); }
    void setNameForTotal(const QString& v) { setName(4, v); }
    void setNameForStatus(const QString& v) { setName(5, v); }

    int TotalForAdd() const { return m_total[0]; }
    int TotalForEdit() const { return m_total[1]; }
    int TotalForDelete() const { return m_total[2]; }
    int TotalForAddPhoto() const { return m_total[3]; }
    void setTotalForAdd(int v) { setTotal(0, v); }
    void setTotalForEdit(int v) { setTotal(1, v); }
    void setTotalForDelete(int v) { setTotal(2, v); }
    void setTotalForAddPhoto(int v) { setTotal(3, v); }

    int CurrentForAdd() const { return m_current[0]; }
    int CurrentForEdit() const { return m_current[1]; }
    int CurrentForDelete() const { return m_current[2]; }
    int CurrentForAddPhoto() const { return m_current[3]; }
    void setCurrentForAdd(int v) { setCurrent(0, v); }
    void setCurrentForEdit(int v) { setCurrent(1, v); }
    void setCurrentForDelete(int v) { setCurrent(2, v); }
    void setCurrentForAddPhoto(int v) { setCurrent(3, v); }

    // Photos of the new ads, kept for the send dialog; shown nowhere.
    int TotalPhotoForNew = 0;

    int Total() const { return m_total[0] + m_total[1] + m_total[2] + m_total[3]; }
    int CurrentTotal() const { return m_current[0] + m_current[1] + m_current[2] + m_current[3]; }

    // The numbers with the regional thousands separator.
    static QString FormatCount(int value);
    QString FmtTotalForAdd() const { return FormatCount(m_total[0]); }
    QString FmtTotalForEdit() const { return FormatCount(m_total[1]); }
    QString FmtTotalForDelete() const { return FormatCount(m_total[2]); }
    QString FmtTotalForAddPhoto() const { return FormatCount(m_total[3]); }
    QString FmtTotal() const { return FormatCount(Total()); }
    QString FmtCurrentForAdd() const { return FormatCount(m_current[0]); }
    QString FmtCurrentForEdit() const { return FormatCount(m_current[1]); }
    QString FmtCurrentForDelete() const { return FormatCount(m_current[2]); }
    QString FmtCurrentForAddPhoto() const { return FormatCount(m_current[3]); }
    QString FmtCurrentTotal() const { return FormatCount(CurrentTotal()); }

    QString StatusStr() const { return m_status; }
    void setStatusStr(const QString& text);

    // The text of a grid cell (row 0-6, column 0-1).
    QString CellText(int row, int column) const;
    // A text cut to the width at a word boundary, with an ellipsis after the
    // last whole word that fits; a text that fits stays as it is. A first
    // word wider than the width is cut within the word.
    static QString ElideAtWord(const QString& text, const QFontMetrics& fm, int width);

    QTableWidget* grid() const;

private:
    void setName(int i, const QString& v);
    void setTotal(int i, int v);
    void setCurrent(int i, int v);
    void UpdateLayout();
    void Repaint();

    QPointer<QTableWidget> m_grid;
    QString m_names[6];
    int m_total[4] = {0, 0, 0, 0};
    int m_current[4] = {0, 0, 0, 0};
    QString m_status;
};

} // namespace vx
