#pragma once
// The site's messages as a column of collapsible panels: one panel per
// message, with a title line, the source, the body and the date. An open
// panel counts as read once its timer fires.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QStringList>
#include <QTextEdit>

#include <functional>
#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vx {

class Database;

enum TMessageType { mmtWarning, mmtApplication, mmtError, mmtInformation, mmtQuestion, mmtWinlogo, mmtNil };

// ---- the messages without widgets ----

// How many of the last stored messages the window lists.
inline constexpr int NewsShownCount = 301;

// One stored message: its name=value lines and its body as stored.
struct NewsRow {
    QStringList params;
    QByteArray note;
};

// The last NewsShownCount rows of "news" in stored order, as name=value lines
// title, type, date, source, source_link, id, content_type, read_state (every
// text but the id decoded by UnicodeToStr, the date as "dd.mm.yy"). Throws
// SqlError.
std::vector<NewsRow> ReadNewsRows(Database& db);

// The value of a name=value line, the name compared without regard to case;
// empty when there is no such line.
QString ParamValue(const QStringList& params, const QString& name);

// The icon kind of a message type, compared lower-cased; anything unknown
// (also "information" and "nil") is mmtInformation.
TMessageType MessageTypeOf(const QString& type);

// A read state counts as read only when it is "read" in any case.
bool IsReadState(const QString& state);

// "dd.mm.yy" of a day-number text; text that is no number (or no day) shows
// day 0, "30.12.99".
QString NewsDateText(const QString& dayNumber);

// The message number as an integer; 0 when the text is no plain number.
int MessageIdOf(const QString& id);

// Marks the messages with that n_id, as stored, read. Throws SqlError.
void MarkNewsRead(Database& db, const QString& storedId);

// ---- the panels ----

class TNewPanel;

// A label of a message panel; with a link it acts as one.
class TNewLabel : public QLabel {
    Q_OBJECT
public:
    explicit TNewLabel(QWidget* parent = nullptr);

    // An empty link makes a plain label.
    void setLink(const QString& link, const QColor& highlight);
    QString link() const { return fLink; }
    // The label becomes as wide as its text plus 5 and as high as it plus 4.
    void fitToText();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHighlighted(bool on);
    QString fLink;
    QColor fLinkHLColor;
};

// The body of a message: read-only, no caret, as high as its text.
class TNewRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TNewRichEdit(QWidget* parent = nullptr);

    // Loads the body: RTF when rtf is set (text that is no RTF leaves the
    // body empty), else plain UTF-8 text.
    void loadBody(const QByteArray& body, bool rtf);
    // The height the whole text needs at the current width.
    int contentHeight() const;

signals:
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
};

// One message, or the root that holds the messages.
class TNewPanel : public QFrame {
    Q_OBJECT
public:
    // The title line's height.
    static constexpr int TitleHeight = 24;

    TNewPanel(QWidget* parent, bool isRoot);
    ~TNewPanel() override;

    // Makes a closed message panel at the end of this one (the root).
    TNewPanel* AddChild(bool expand);

    // The panel's height: the lowest bottom of its child controls plus the
    // child gap (for a closed panel, the height it takes again on opening).
    void CorrectHeight();
    // A child opened, closed or changed its height: the layout follows, and
    // the enclosing panels' heights are corrected.
    void ChMove(TNewPanel* child);
    void ChResize(TNewPanel* child);

    bool HasRead() const { return fHasRead; }
    void setHasRead(bool read);
    bool isOpen() const { return fOpen; }
    void setOpen(bool open);

    TMessageType messageType() const { return fMessageType; }
    int messageId() const { return fMessageId; }
    // The message's n_id as stored.
    QString storedId() const { return fStoredId; }
    QString caption() const { return fNewCaption; }
    QString messageDate() const { return fMessageDate; }
    QRect activeRect() const { return fActiveRect; }
    // The font the title line is drawn in: bold while unread.
    QFont titleFont() const;
    QTimer* readTimer() const { return fReadTimer; }
    int childCount() const { return fCount; }
    int childOffset() const { return fChildOffset; }
    void setChildOffset(int offset);
    const QStringList& childNames() const { return fChilds; }
    QList<TNewPanel*> childPanels() const;

    TNewLabel* sourceLabel() const { return fSource; }
    TNewLabel* dateLabel() const { return fDate; }
    TNewRichEdit* body() const { return fBody; }

    // The title line's system icon of a message type (null for mmtNil).
    static QIcon iconOf(TMessageType type);

signals:
    void messageRead(TNewPanel* panel);
    void openChanged(TNewPanel* panel);
    void heightChanged(TNewPanel* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TMesseger;
    void readTimerFired();
    void applyHeight();
    void placeChildren();

    int fCount = 0;
    bool fHasChild = false;
    bool fIsRoot = false;
    QStringList fChilds;
    int fChildOffset = 5;
    QString fNewCaption;
    QList<QPixmap> fImgList;
    bool fNoIcons = false;
    int fLayer = -1;
    TMessageType fMessageType = mmtInformation;
    bool fLMouseDown = false;
    QRect fActiveRect;
    bool fHasRead = false;
    QTimer* fReadTimer = nullptr;
    int fReadInterval = 0;
    int fMessageId = 0;
    QString fStoredId;
    QString fMessageDate;
    bool fOpen = false;
    int fOpenHeight = TitleHeight;
    QFont fHeaderFont;
    QFont fDateFont;
    QVBoxLayout* fLayout = nullptr;
    TNewLabel* fSource = nullptr;
    TNewLabel* fDate = nullptr;
    TNewRichEdit* fBody = nullptr;
};

// Builds the message panels in a scroll box; one per showing of the window.
class TMesseger : public QObject {
    Q_OBJECT
public:
    TMesseger(QScrollArea* scrollBox, const QList<QPixmap>& images);
    // Frees the root panel and with it every message panel.
    ~TMesseger() override;

    // Adds one message from its name=value lines and its body.
    TNewPanel* AddMessage(const QStringList& params, const QByteArray& note, bool expand);

    TNewPanel* root() const { return fRoot; }

    QColor fLinkHLColor = QColor(0, 0, 255);
    QFont fSourceFont, fHeaderFont, fDateFont, fTextFont;
    QString fDatePrefix = QStringLiteral("Дата: ");
    QString fSourcePrefix = QStringLiteral("Источник: ");
    QString fSourceSkinDataName, fDateSkinDataName;
    int fReadInterval = 0; // seconds
    std::function<void(TNewPanel*)> fMessageRead;

private:
    QScrollArea* fScrollDevice;
    TNewPanel* fRoot;
};

} // namespace vx
