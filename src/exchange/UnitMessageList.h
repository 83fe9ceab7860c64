#pragma once
// The status list of the send dialog: one line per gate message or own event
// of the sending, each with a date, an icon and a text, painted into a string
// grid that the list takes over. Lines are only ever appended.
//
// The list lives on the user-interface thread. A line made with
// CreateCustomMessage may be filled on another thread before it is handed
// over with AppendCustomMessage.
#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include "exchange/UnitServerAnswerParser.h"

#include <functional>
#include <memory>
#include <vector>

class QTableWidget;

namespace vx {

class TDetailStatusMessage {
public:
    QString Src;
    QString Text;
    QString MessageType;
    int WarningsCount() const { return int(m_warnings.size()); }
    int NoticesCount() const { return int(m_notices.size()); }
    int LinksCount() const { return int(m_links.size()); }
    // nullptr for an index outside the list.
    TServerWarningPtr GetWarning(int i) const { return at(m_warnings, i); }
    TServerNoticePtr GetNotice(int i) const { return at(m_notices, i); }
    TServerLinkPtr GetLink(int i) const { return at(m_links, i); }
    // The items are shared with the gate message they came from.
    void AddWarning(TServerWarningPtr item) { m_warnings.push_back(std::move(item)); }
    void AddNotice(TServerNoticePtr item) { m_notices.push_back(std::move(item)); }
    void AddLink(TServerLinkPtr item) { m_links.push_back(std::move(item)); }

private:
    template <typename T>
    static T at(const QVector<T>& v, int i)
    {
        return i >= 0 && i < v.size() ? v[i] : T();
    }
    QVector<TServerWarningPtr> m_warnings;
    QVector<TServerNoticePtr> m_notices;
    QVector<TServerLinkPtr> m_links;
};

class TStatusMessage {
public:
    using DataChange = std::function<void(TStatusMessage*, bool redraw)>;

    QString MesType() const { return m_type; }
    void setMesType(const QString& v);
    QDateTime MessageDate() const { return m_date; }
    void setMessageDate(const QDateTime& v);
    // "dd.mm.yyyy hh:nn:ss", empty when there is no date. Writing parses the
    // gate's "yyyy-mm-dd hh:nn:ss"; text that does not parse clears the date.
    QString MesDate() const;
    void setMesDate(const QString& v);
    QString ShortMessage() const { return m_text; }
    void setShortMessage(const QString& v);
    // An empty details object when the line has none.
    const TDetailStatusMessage& Details() const;
    void setDetails(const TDetailStatusMessage& details);

    DataChange OnDataChange;
    bool NeedUpdateGraphics = true;

private:
    void changed();
    QString m_type;
    QDateTime m_date;
    QString m_text;
    std::unique_ptr<TDetailStatusMessage> m_details;
};

class TMessagesList : public QObject {
    Q_OBJECT
public:
    // Takes over the grid (not owned): one column as wide as its client area;
    // a line wider than it wraps, its row as high as its text.
    explicit TMessagesList(QTableWidget* grid, QObject* parent = nullptr);
    ~TMessagesList() override;

    // A line made from a gate message: "error" unless Result is exactly
    // "SUCCESS"; then "warning" when it has warnings, else "success".
    TStatusMessage* AddMessage(const TServerMessage& message);
    // An empty line, appended and shown.
    TStatusMessage* AddCustomMessage();
    // An empty line not yet in the list (may be filled on another thread).
    static TStatusMessage* CreateCustomMessage();
    // Appends a line made by CreateCustomMessage (ownership passes).
    void AppendCustomMessage(TStatusMessage* line);
    // A dated line of the given type and text, appended and shown.
    TStatusMessage* AddLine(const QString& type, const QString& text);

    int Count() const { return int(m_lines.size()); }
    TStatusMessage* GetMessage(int index) const;

    // What row r of the grid shows: "date  text".
    QString RowText(int row) const;
    // 0 error, 1 info, 2 ok by the line's type; the background of the row.
    static int IconIndex(const QString& type);
    static QColor Background(const QString& type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void append(std::unique_ptr<TStatusMessage> line);
    void MessageChanged(TStatusMessage* line);
    void ShowLast();
    void paintRow(int row);
    // The column to the client area's width, every row's height to its text.
    void fitRows();

    QPointer<QTableWidget> m_grid;
    std::vector<std::unique_ptr<TStatusMessage>> m_lines;
    QIcon m_icons[3];
};

} // namespace vx
