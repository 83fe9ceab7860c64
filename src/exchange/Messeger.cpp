/*
 * Turns stored news rows into a column of collapsible message panels in a scroll area.
 * ReadNewsRows gives each row as "name=value" lines plus the bytes of its note; AddMessage takes
 * the same form, adds a panel under the root and fills it with source label, body and date label.
 * Heights travel upwards by signals: a body that reflows makes its panel measure itself again, the
 * panel emits heightChanged, and the root adapts its own height. A click on a title toggles the
 * panel, and one left open for its read interval emits messageRead, which reaches the fMessageRead
 * callback.
 */
#include "exchange/Messeger.h"

#include "platform/Format.h"
#include "platform/Rtf.h"
#include "platform/Skin.h"
#include "platform/UrlOpener.h"
#include "sections/DM.h"
#include "sections/SData2.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vx {

// ---- the messages without widgets ----

std::vector<NewsRow> ReadNewsRows(Database& db)
{
    // The row count places the window at the end of the table: if NewsShownCount were 20, 100 rows
    // would give "limit 80,100", which returns the last 20. The second number may exceed what is
    // left, since a limit is only an upper bound.
    const auto count = db.select(QStringLiteral("Select count(id) as cnt from news"));
    qint64 n = 0;
    if (!count->data.isEmpty() && !count->data.first().isEmpty())
        n = count->data.first().first().toLongLong();
    // A negative offset counts as 0: with fewer rows every one is listed.
    const auto rows = db.select(QStringLiteral("SELECT * from news limit ") + QString::number(n - NewsShownCount)
                                + QStringLiteral(",") + QString::number(n));
    // A column the table lacks reads as a null value instead of failing the whole list.
    const auto column = [&](const QVector<QVariant>& row, const char* name) -> QVariant {
        const int i = rows->columnIndex(QString::fromLatin1(name));
        return i < 0 ? QVariant() : row.value(i);
    };
    const auto text = [&](const QVector<QVariant>& row, const char* name) {
        return Field(column(row, name)).asString();
    };
    std::vector<NewsRow> out;
    out.reserve(static_cast<size_t>(rows->data.size()));
    for (const auto& row : rows->data) {
        // ParamValue finds these lines by name, so their order is free but their names must match
        // those AddMessage asks for. The id is the one text not passed through UnicodeToStr.
        NewsRow r;
        r.params << QStringLiteral("title=") + UnicodeToStr(text(row, "n_title"))
                 << QStringLiteral("type=") + UnicodeToStr(text(row, "n_type"))
                 << QStringLiteral("date=") + NewsDateText(UnicodeToStr(text(row, "n_datein")))
                 << QStringLiteral("source=") + UnicodeToStr(text(row, "n_source"))
                 << QStringLiteral("source_link=") + UnicodeToStr(text(row, "n_source_type"))
                 << QStringLiteral("id=") + text(row, "n_id")
                 << QStringLiteral("content_type=") + UnicodeToStr(text(row, "note_type"))
                 << QStringLiteral("read_state=") + UnicodeToStr(text(row, "n_flag"));
        // A blob keeps its exact bytes, as an RTF note needs; other values become UTF-8, the
        // encoding loadBody expects of plain text. A null leaves the note empty.
        const QVariant note = column(row, "note");
        if (note.typeId() == QMetaType::QByteArray)
            r.note = note.toByteArray();
        else if (!note.isNull())
            r.note = Field(note).asString().toUtf8();
        out.push_back(std::move(r));
    }
    return out;
}

// The first line with the name wins, in any letter case, and the whole name must match: "source"
// does not find "source_link=". Only the first "=" splits, so "title=a=b" gives "a=b". A missing
// name gives an empty string, much like an empty value.
QString ParamValue(const QStringList& params, const QString& name)
{
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Unknown or empty text falls back to information, so mmtNil never comes from here.
TMessageType MessageTypeOf(const QString& type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("error"))
        return mmtError;
    if (t == QLatin1String("warning"))
        return mmtWarning;
    if (t == QLatin1String("application"))
        return mmtApplication;
    if (t == QLatin1String("question"))
        return mmtQuestion;
    if (t == QLatin1String("winlogo"))
        return mmtWinlogo;
    return mmtInformation;
}

// Any other text, an empty one included, counts as unread.
bool IsReadState(const QString& state) { return state.toLower() == QLatin1String("read"); }

// Text that is no number, or a number that gives no valid date, is shown as the date of day 0, so
// the result is never blank for bad input.
QString NewsDateText(const QString& dayNumber)
{
    double days = 0;
    QDateTime when;
    if (StrToFloat(dayNumber, &days))
        when = DayNumberToDateTime(days);
    if (!when.isValid())
        when = DayNumberToDateTime(0);
    return when.toString(QStringLiteral("dd.MM.yy"));
}

// The whole text must be a decimal number that fits an int: "12" gives 12, while "12a" or a number
// too large gives 0. The panel therefore keeps the original text as well, in fStoredId.
int MessageIdOf(const QString& id)
{
    bool ok = false;
    const int v = id.toInt(&ok, 10);
    return ok ? v : 0;
}

// Marks every row that carries this n_id, with the word IsReadState looks for. An id that matches
// no row changes nothing.
void MarkNewsRead(Database& db, const QString& storedId)
{
    db.exec(QStringLiteral("UPDATE news SET n_flag  = \"read\" WHERE n_id = ?"), {storedId});
}

// ---- TNewLabel ----

TNewLabel::TNewLabel(QWidget* parent)
    : QLabel(parent)
{
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::ArrowCursor);
}

// An empty link turns the label back into plain text: the hand cursor and tooltip go, and the
// mouse handlers ignore it.
void TNewLabel::setLink(const QString& link, const QColor& highlight)
{
    fLink = link;
    fLinkHLColor = highlight;
    setToolTip(link);
    if (link.isEmpty())
        setCursor(Qt::ArrowCursor);
    else
        setCursor(Qt::PointingHandCursor);
}

// No layout sizes the label, so this must run after the font and text are set. The panel then uses
// the resulting height to place the body, and the width to align the date on the right.
void TNewLabel::fitToText()
{
    const QFontMetrics fm(font());
    resize(fm.horizontalAdvance(text()) + 5, fm.height() + 4);
}

void TNewLabel::setHighlighted(bool on)
{
    // A rule of the label's own, so that it wins over the skin's; the skin's
    // colour and font come back when the mouse leaves.
    setStyleSheet(on ? QStringLiteral("color: %1; text-decoration: underline;").arg(fLinkHLColor.name()) : QString());
}

void TNewLabel::enterEvent(QEnterEvent* event)
{
    if (!fLink.isEmpty())
        setHighlighted(true);
    QLabel::enterEvent(event);
}

void TNewLabel::leaveEvent(QEvent* event)
{
    if (!fLink.isEmpty())
        setHighlighted(false);
    QLabel::leaveEvent(event);
}

void TNewLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Only web addresses open; a stored file or script address does nothing.
    if (!fLink.isEmpty() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenWebAddress(fLink);
}

// ---- TNewRichEdit ----

TNewRichEdit::TNewRichEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    // Read-only with mouse selection only: no caret is ever drawn.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    // No border or bevel, whatever the skin gives text boxes.
    setStyleSheet(QStringLiteral("QTextEdit { border: none; background: transparent; }"));
    // The box grows to the height of its text, so the surrounding scroll area does all the
    // scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        &TNewRichEdit::fitHeight);
}

// The default font is set before the RTF is read so that text without a font of its own takes it.
// A failed read clears the document, so no half-read message stays visible. Anything not RTF is
// shown literally, without interpreting markup.
void TNewRichEdit::loadBody(const QByteArray& body, bool rtf)
{
    const QFont f = font();
    if (rtf) {
        document()->setDefaultFont(f);
        if (!rtf::ReadRtf(body, document()))
            document()->clear();
    } else {
        setPlainText(QString::fromUtf8(body));
    }
    fitHeight();
}

// Rounded up so that the last line is not cut: a document 40.2 high with a frame width of 1 gives
// 41 + 2 = 43.
int TNewRichEdit::contentHeight() const
{
    return static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth();
}

// A new width wraps the text anew and so changes its height. The resize made by fitHeight leads
// back here, but then the height already matches and the chain ends.
void TNewRichEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    fitHeight();
}

// The text width comes first because the height depends on it. The signal follows the resize, so
// the panel that listens measures the new geometry, and it is sent only on a real change, which
// keeps the layout signal from looping.
void TNewRichEdit::fitHeight()
{
    document()->setTextWidth(viewport()->width());
    const int h = contentHeight();
    if (h != height()) {
        resize(width(), h);
        emit heightChanged();
    }
}

// ---- TNewPanel ----

namespace {

// The mark at an index, or the last two images of a shorter list.
QPixmap markAt(const QList<QPixmap>& images, int index, bool open)
{
    if (images.isEmpty())
        return {};
    if (index >= 0 && index < images.size())
        return images[index];
    // Marks come in pairs, closed then open. With 4 images, index 6 of a closed panel falls back
    // to image 2, and index 7 of an open one to image 3; a single image serves both states.
    const qsizetype base = std::max<qsizetype>(0, images.size() - 2);
    return images[std::min<qsizetype>(images.size() - 1, base + (open ? 1 : 0))];
}

} // namespace

TNewPanel::TNewPanel(QWidget* parent, bool isRoot)
    : QFrame(parent)
    , fIsRoot(isRoot)
    , fNoIcons(isRoot)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    fReadTimer = new QTimer(this);
    fReadTimer->setSingleShot(true);
    connect(fReadTimer, &QTimer::timeout, this, &TNewPanel::readTimerFired);
    if (isRoot) {
        fLayout = new QVBoxLayout(this);
        fLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // The root fixes its own height in CorrectHeight, so the layout must not impose a size on
        // it.
        fLayout->setSizeConstraint(QLayout::SetNoConstraint);
        // Called again with the current value because only now is there a layout to receive the
        // margins and spacing.
        setChildOffset(fChildOffset);
    } else {
        // Without tracking, move events arrive only while a button is held, and the cursor could
        // not change over the title.
        setMouseTracking(true);
    }
}

TNewPanel::~TNewPanel() = default;

// Changes only margins and spacing; a panel already measured needs CorrectHeight afterwards. Left
// and right margins add up to 10 until the offset passes that: 4 gives 4 and 6, while 12 gives 12
// and 0.
void TNewPanel::setChildOffset(int offset)
{
    fChildOffset = offset;
    if (fLayout) {
        // Children are the panel's width less 10, fChildOffset from the left.
        fLayout->setContentsMargins(offset, offset, std::max(0, 10 - offset), offset);
        fLayout->setSpacing(offset);
    }
}

// The child copies layer, images and skin property from this panel, so those must be set
// beforehand. It starts 1 pixel high under a temporary name, "Id0Lr111" for the first child of
// "r111"; AddMessage later gives it the real name and height. The open state is set directly, so
// no openChanged is sent and no read timer starts.
TNewPanel* TNewPanel::AddChild(bool expand)
{
    auto* child = new TNewPanel(this, false);
    ++fCount;
    fHasChild = true;
    child->setObjectName(QStringLiteral("Id%1L%2").arg(fCount - 1).arg(objectName()));
    child->setProperty(SkinElementProperty, property(SkinElementProperty));
    child->fLayer = fLayer + 1;
    child->fImgList = fImgList;
    child->setFixedSize(width() - 10, 1);
    child->fActiveRect = QRect(0, 0, child->width(), TitleHeight);
    child->fOpen = expand;
    fChilds << child->objectName();
    if (fLayout)
        fLayout->addWidget(child);
    child->show();
    connect(child, &TNewPanel::openChanged, this, &TNewPanel::ChMove);
    connect(child, &TNewPanel::heightChanged, this, &TNewPanel::ChResize);
    ChResize(child);
    return child;
}

QList<TNewPanel*> TNewPanel::childPanels() const
{
    return findChildren<TNewPanel*>(Qt::FindDirectChildrenOnly);
}

// The date label is used as soon as fBody is set, so this must not run between those two
// assignments in AddMessage. QRect's bottom is the last row inside, hence the + 1: a source label
// at 30 with height 18 ends at 47, and the body starts at 48 + 6 = 54.
void TNewPanel::placeChildren()
{
    if (!fSource)
        return;
    fSource->move(27, TitleHeight + 3);
    if (fBody) {
        fBody->setGeometry(27, fSource->geometry().bottom() + 1 + 6, std::max(10, width() - 30), fBody->height());
        fDate->move(width() - fDate->width() - 10, fBody->geometry().bottom() + 1 + 3);
    }
}

// With a layout, the height is the sum of the children: three of 20 at offset 5 give 5 + 20 + 25 +
// 25 + 5 = 80, and none gives 5. No signal follows, so the chain of height changes ends there.
// Without a layout, the children are placed first, since a new width may reflow the body, and the
// lowest edge then sets the open height, even while the panel is closed.
void TNewPanel::CorrectHeight()
{
    if (fLayout) {
        fLayout->invalidate();
        int h = fLayout->contentsMargins().top();
        const auto kids = childPanels();
        for (int i = 0; i < kids.size(); ++i)
            h += kids[i]->height() + (i > 0 ? fLayout->spacing() : 0);
        h += kids.isEmpty() ? 0 : fChildOffset;
        setFixedHeight(std::max(h, fChildOffset));
        fLayout->activate();
        return;
    }
    placeChildren();
    int lowest = TitleHeight;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        lowest = std::max(lowest, w->geometry().bottom() + 1);
    fOpenHeight = lowest + fChildOffset;
    applyHeight();
}

// Closing hides nothing: the panel shrinks to its title and clips the widgets below it. The signal
// goes out only on a real change, which stops needless measuring further up.
void TNewPanel::applyHeight()
{
    const int h = fOpen ? fOpenHeight : TitleHeight;
    if (h != height()) {
        setFixedHeight(h);
        emit heightChanged(this);
    }
    update();
}

void TNewPanel::ChMove(TNewPanel* child) { ChResize(child); }

void TNewPanel::ChResize(TNewPanel*)
{
    // The layout moves the panels below; this panel's own height follows,
    // and so on up through the enclosing panels.
    if (fLayout)
        CorrectHeight();
    else
        emit heightChanged(this);
}

void TNewPanel::setHasRead(bool read)
{
    fHasRead = read;
    update();
}

// The height is applied before openChanged, so a listener already sees the new size.
void TNewPanel::setOpen(bool open)
{
    if (fOpen == open)
        return;
    fOpen = open;
    applyHeight();
    emit openChanged(this);
}

// Boldness shows the unread state and overrides whatever fHeaderFont says.
QFont TNewPanel::titleFont() const
{
    QFont f = fHeaderFont;
    f.setBold(!fHasRead);
    return f;
}

QIcon TNewPanel::iconOf(TMessageType type)
{
    QStyle* s = QApplication::style();
    switch (type) {
    case mmtWarning:
        return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case mmtError:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case mmtInformation:
        return s->standardIcon(QStyle::SP_MessageBoxInformation);
    case mmtQuestion:
        return s->standardIcon(QStyle::SP_MessageBoxQuestion);
    case mmtApplication:
    case mmtWinlogo: {
        const QIcon program = QApplication::windowIcon();
        return program.isNull() ? s->standardIcon(QStyle::SP_ComputerIcon) : program;
    }
    case mmtNil:
        break;
    }
    return {};
}

// The title strip follows the width, as both painting and click tests rely on it.
void TNewPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    fActiveRect = QRect(0, 0, width(), TitleHeight);
}

void TNewPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (fIsRoot)
        return;
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(fActiveRect, pal.color(QPalette::AlternateBase));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (fOpen)
        p.drawLine(1, TitleHeight - 1, width() - 2, TitleHeight - 1);
    int x = 5;
    // Without a mark the space is still reserved at 16 by 16: the icon starts at 5 + 16 + 11 = 32
    // and the caption at 32 + 16 + 6 = 54, so captions line up.
    if (!fNoIcons) {
        const QPixmap mark = markAt(fImgList, fLayer * 2 + (fOpen ? 1 : 0), fOpen);
        const QSize size = mark.isNull() ? QSize(16, 16) : mark.deviceIndependentSize().toSize();
        if (!mark.isNull())
            p.drawPixmap(x, (TitleHeight - size.height()) / 2, mark);
        x += size.width() + 11;
        const QIcon icon = iconOf(fMessageType);
        if (!icon.isNull())
            icon.paint(&p, QRect(x, (TitleHeight - size.height()) / 2, size.width(), size.height()));
        x += size.width() + 6;
    }
    // The date is drawn first because its width decides where the caption must be elided. It
    // appears only on a closed panel; an open one shows its date label.
    int right = width() - 6;
    p.setPen(pal.color(QPalette::WindowText));
    if (!fOpen && !fMessageDate.isEmpty()) {
        p.setFont(fDateFont);
        const int w = p.fontMetrics().horizontalAdvance(fMessageDate);
        p.drawText(QRect(right - w, 0, w, TitleHeight), Qt::AlignVCenter | Qt::AlignRight, fMessageDate);
        right -= w + 10;
    }
    p.setFont(titleFont());
    const QRect textRect(x, 0, std::max(0, right - x), TitleHeight);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
        p.fontMetrics().elidedText(fNewCaption, Qt::ElideRight, textRect.width()));
}

void TNewPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        fLMouseDown = true;
    QFrame::mousePressEvent(event);
}

// Only the release must lie in the title; the press may have been anywhere on the panel. Each left
// release on an open panel restarts the timer, so the interval counts from the last click, and
// closing the panel cancels it.
void TNewPanel::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || fIsRoot)
        return;
    if (fLMouseDown && fActiveRect.contains(event->position().toPoint()))
        setOpen(!fOpen);
    fLMouseDown = false;
    if (fOpen)
        fReadTimer->start(fReadInterval);
    else
        fReadTimer->stop();
}

void TNewPanel::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(fActiveRect.contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QFrame::mouseMoveEvent(event);
}

void TNewPanel::leaveEvent(QEvent* event)
{
    fLMouseDown = false;
    unsetCursor();
    QFrame::leaveEvent(event);
}

// Only announces the reading: the title stays bold until someone calls setHasRead.
void TNewPanel::readTimerFired()
{
    fReadTimer->stop();
    emit messageRead(this);
}

// ---- TMesseger ----

TMesseger::TMesseger(QScrollArea* scrollBox, const QList<QPixmap>& images)
    : QObject(scrollBox)
    , fScrollDevice(scrollBox)
{
    fRoot = new TNewPanel(nullptr, true);
    fRoot->setObjectName(QStringLiteral("r111"));
    fRoot->fImgList = images;
    // Puts the first messages at layer 0, which uses images 0 and 1.
    fRoot->fLayer = -1;
    fRoot->setFixedWidth(std::max(50, scrollBox->viewport()->width() - 25));
    fRoot->CorrectHeight();
    // The area must leave the root at the size it fixes for itself; setWidget also hands the area
    // its ownership.
    scrollBox->setWidgetResizable(false);
    scrollBox->setWidget(fRoot);
}

// takeWidget returns ownership from the scroll area, so the delete below is the only one. An area
// that meanwhile shows another widget is left alone.
TMesseger::~TMesseger()
{
    if (fScrollDevice && fScrollDevice->widget() == fRoot)
        fScrollDevice->takeWidget();
    delete fRoot;
}

// Fonts, prefixes, colours and the read interval are copied now, so they must be set before the
// call; later changes do not reach existing panels. The returned panel belongs to the root.
TNewPanel* TMesseger::AddMessage(const QStringList& params, const QByteArray& note, bool expand)
{
    const QString title = ParamValue(params, QStringLiteral("title"));
    const QString type = ParamValue(params, QStringLiteral("type"));
    const QString date = ParamValue(params, QStringLiteral("date"));
    const QString source = ParamValue(params, QStringLiteral("source"));
    const QString link = ParamValue(params, QStringLiteral("source_link"));
    const QString id = ParamValue(params, QStringLiteral("id"));
    const QString contentType = ParamValue(params, QStringLiteral("content_type"));
    const bool read = IsReadState(ParamValue(params, QStringLiteral("read_state")));

    TNewPanel* panel = fRoot->AddChild(expand);
    panel->fHeaderFont = fHeaderFont;
    panel->fDateFont = fDateFont;
    // fReadInterval is in seconds here, while the panel's timer takes milliseconds: 5 becomes
    // 5000.
    panel->fReadInterval = fReadInterval * 1000;
    panel->fMessageId = MessageIdOf(id);
    panel->fStoredId = id;
    panel->fNewCaption = title;
    panel->fMessageType = MessageTypeOf(type);
    panel->fMessageDate = date;
    panel->setHasRead(read);
    panel->setObjectName(QStringLiteral("b") + id);
    // AddChild listed the temporary name; the entry has to follow the renaming.
    fRoot->fChilds.last() = panel->objectName();
    // The callback is looked up when the signal arrives, so it may be set after messages were
    // added.
    connect(panel, &TNewPanel::messageRead, this, [this](TNewPanel* p) {
        if (fMessageRead)
            fMessageRead(p);
    });

    auto* sourceLabel = new TNewLabel(panel);
    sourceLabel->setObjectName(QStringLiteral("Source"));
    sourceLabel->setProperty(SkinElementProperty, fSourceSkinDataName);
    sourceLabel->setFont(fSourceFont);
    sourceLabel->setText(fSourcePrefix + QStringLiteral(" ") + source);
    sourceLabel->fitToText();
    if (!link.isEmpty())
        sourceLabel->setLink(link, fLinkHLColor);
    panel->fSource = sourceLabel;

    auto* body = new TNewRichEdit(panel);
    body->setObjectName(QStringLiteral("Body"));
    body->setFont(fTextFont);
    body->document()->setDefaultFont(fTextFont);
    // The real width is set before loading, so the text wraps as it will be shown; the height of 1
    // is replaced by fitHeight.
    body->setGeometry(27, sourceLabel->geometry().bottom() + 1 + 6, std::max(10, panel->width() - 30), 1);
    body->loadBody(note, contentType.toLower() == QLatin1String("rtf"));
    body->show();
    panel->fBody = body;

    auto* dateLabel = new TNewLabel(panel);
    dateLabel->setObjectName(QStringLiteral("Date"));
    dateLabel->setProperty(SkinElementProperty, fDateSkinDataName);
    dateLabel->setFont(fDateFont);
    dateLabel->setText(fDatePrefix + QStringLiteral(" ") + date);
    dateLabel->fitToText();
    panel->fDate = dateLabel;

    // A body that reflows changes the panel's height.
    connect(body, &TNewRichEdit::heightChanged, panel, &TNewPanel::CorrectHeight);
    sourceLabel->show();
    dateLabel->show();
    // Runs once all three widgets exist, and gives the panel its first real height, which the root
    // then takes over.
    panel->CorrectHeight();
    panel->update();
    return panel;
}

} // namespace vx
