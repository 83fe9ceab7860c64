// The messages window: the stored messages as panels, reading them, links.
#include "exchange/FormNews.h"
#include "exchange/Messeger.h"
#include "mainwindow/Windows.h"
#include "platform/Skin.h"
#include "sections/DM.h"
#include "support/RecordingOpener.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QEnterEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace vx;
using vxtest::TestFolder;

namespace {

// One stored message; nullptr columns are NULL.
struct StoredNews {
    // The one field without a default, so add({"1"}) stores an unread plain message. The default
    // date 45292 is a count of days from 30.12.1899 and comes out as 01.01.24.
    const char* n_id;
    const char* n_datein = "45292";
    const char* n_title = "Title";
    const char* n_type = "information";
    const char* n_source = "Site";
    const char* n_source_type = "";
    const char* note = "Body";
    const char* note_type = "plain";
    const char* n_flag = "";
};

// A test stores rows with add, calls show and then works on the panels built from them. The panels
// come from the news table as it is at that moment, so rows have to be stored first, and a new set
// of rows needs a new window.
class NewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
        setDtModMain(&dm);
        // Any message that came with the seed would add a panel of its own and upset the counts
        // and indexes below.
        dm.DB1.exec("DELETE FROM news");
    }
    void TearDown() override
    {
        // The window goes while the data module is still set; a panel still counting would
        // otherwise be left with no database to write to.
        window.reset();
        setDtModMain(nullptr);
    }

    void add(const StoredNews& n)
    {
        // A null pointer becomes an invalid QVariant, which is stored as NULL, while an empty text
        // stays an empty text; the window has to cope with both.
        auto v = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        dm.DB1.exec("INSERT INTO news (n_id, n_datein, n_title, n_type, n_source, n_source_type, note, note_type, "
                    "n_flag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {v(n.n_id), v(n.n_datein), v(n.n_title), v(n.n_type), v(n.n_source), v(n.n_source_type), v(n.note),
                v(n.note_type), v(n.n_flag)});
    }
    void addNumbered(int count)
    {
        // One transaction around the inserts saves a commit for each of up to 302 rows.
        dm.DB1.exec("BEGIN");
        for (int i = 1; i <= count; ++i)
            dm.DB1.exec("INSERT INTO news (n_id, n_datein, n_title, note, note_type) VALUES (?, '45292', ?, 'x', "
                        "'plain')",
                {QString::number(i), QStringLiteral("Message %1").arg(i)});
        dm.DB1.exec("COMMIT");
    }

    // Shows the window as the menu command does, without a modal loop.
    TFrmNews& show(const vx::SkinData* skin = nullptr)
    {
        // The new window is made before the assignment destroys the old one, so for a moment both
        // exist. Tests that show several windows in turn reset the pointer themselves first.
        window = std::make_unique<TFrmNews>();
        if (skin)
            skin->applyTo(*window);
        window->show();
        return *window;
    }
    TNewPanel* panel(const QString& name) const { return window->findChild<TNewPanel*>(name); }
    QList<TNewPanel*> panels() const
    {
        return window->Messeger() ? window->Messeger()->root()->childPanels() : QList<TNewPanel*>();
    }
    static void clickTitle(TNewPanel* p)
    {
        QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, QPoint(60, TNewPanel::TitleHeight / 2));
    }
    static void fire(TNewPanel* p)
    {
        ASSERT_TRUE(p->readTimer()->isActive());
        // The timeout is sent at once, which spares the test two seconds of waiting. A signal sent
        // this way does not stop the timer, even a single-shot one, so the panel's own handler
        // must do that for the later check on isActive to hold.
        ASSERT_TRUE(QMetaObject::invokeMethod(p->readTimer(), "timeout"));
    }
    // Some pixel is clearly blue (the link colour 0, 0, 255 drawn as text).
    static bool hasBlue(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The bounds leave room for the smoothed edges of letters, where blue mixes with
                // the background; one pixel is enough.
                const QColor px = image.pixelColor(x, y);
                if (px.blue() > 180 && px.red() < 90 && px.green() < 90)
                    return true;
            }
        return false;
    }
    QString flagOf(const QString& id) const
    {
        // NULL is made visible as <null>, so a flag that was not stored does not pass for an empty
        // one.
        return folder.scalar(QStringLiteral("SELECT ifnull(n_flag, '<null>') FROM news WHERE n_id = '%1'").arg(id));
    }

    // Members are destroyed from the last to the first: the window goes before the recorder of
    // boxes and the data module, and the folder with the database file goes last.
    TestFolder folder;
    TDtModMain dm;
    vxtest::ScriptedMessages boxes;
    std::unique_ptr<TFrmNews> window;
};

} // namespace

TEST_F(NewsTest, WindowFace)
{
    TFrmNews& w = show();
    EXPECT_EQ(w.objectName(), "FrmNews");
    EXPECT_EQ(w.windowTitle(), QString("C") + QString::fromUtf8("ообщения с сервера"));
    EXPECT_EQ(w.windowTitle().at(0), QChar(u'C')); // Latin
    EXPECT_EQ(w.size(), QSize(513, 327));
    EXPECT_EQ(w.bsSkinButton1->text(), "Закрыть");
    ASSERT_TRUE(w.findChild<QScrollArea*>("spSkinScrollBox1"));
    EXPECT_EQ(w.ImageList1.size(), 2);
    // This hint is the minimise and maximise bits together, so the check fails if either is set.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
}

// The last 301 stored rows, in stored order: the first of 302 is left out.
TEST_F(NewsTest, ListsTheLast301Rows)
{
    // The counts stand at nothing, at the limit and one past it: with 302 rows the window starts
    // at b2 and still shows 301 panels.
    struct Case {
        int stored;
        QStringList expectedEnds; // first and last panel names
        int shown;
    } cases[] = {
        {0, {}, 0},
        {301, {"b1", "b301"}, 301},
        {302, {"b2", "b302"}, 301},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        dm.DB1.exec("DELETE FROM news");
        addNumbered(c.stored);
        show();
        const QList<TNewPanel*> list = panels();
        ASSERT_EQ(list.size(), c.shown);
        ASSERT_TRUE(window->Messeger());
        EXPECT_EQ(window->Messeger()->root()->objectName(), "r111");
        EXPECT_EQ(window->Messeger()->root()->childCount(), c.shown);
        if (c.shown > 0) {
            EXPECT_EQ((QStringList{list.first()->objectName(), list.last()->objectName()}), c.expectedEnds);
            EXPECT_EQ(window->Messeger()->root()->childNames().first(), c.expectedEnds.first());
            // Stacked top-down in stored order with gaps of 3.
            EXPECT_EQ(list[0]->geometry().topLeft(), QPoint(3, 3));
            // bottom() in Qt is the last pixel row inside a rectangle, top + height - 1, so 1 is
            // added before the gap of 3. A panel at y = 3 with a height of 20 would have its
            // bottom at 22, and the next one would start at 26.
            EXPECT_EQ(list[1]->y(), list[0]->geometry().bottom() + 1 + 3);
            EXPECT_EQ(list[0]->width(), window->Messeger()->root()->width() - 10);
            EXPECT_EQ(window->Messeger()->root()->height(), list.last()->geometry().bottom() + 1 + 3);
        }
        window.reset();
    }
}

// What each stored row becomes: name, title weight, icon, date and the
// decoded texts.
TEST_F(NewsTest, RowsBecomePanels)
{
    // The dates are day counts: 41718 is 20.03.14, a fraction does not change the day and may have
    // a comma or a point, and what cannot be read or is out of range gives day 0, 30.12.1899,
    // shown as 30.12.99. The flag is compared without regard to case, but "read " with a trailing
    // blank is unread. The type ignores case too and falls back to information. Rows 11 and 18
    // show that numeric character codes are decoded in title, source, date, type and flag.
    struct Case {
        StoredNews row;
        const char* name;
        bool bold;
        TMessageType type;
        const char* date;
        const char* title;
        const char* source;
    } cases[] = {
        {{"11", "45292", "&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;", "Error",
             "&#1057;&#1072;&#1081;&#1090;", "", "x", "plain", "Read"},
            "b11", false, mmtError, "01.01.24", "Привет", "Сайт"},
        {{"12", "abc", "Plain title", "WARNING", "Site", "", "x", "plain", "not read"}, "b12", true, mmtWarning,
            "30.12.99", "Plain title", "Site"},
        {{"13", "41718,25", "t", "application", "s", "", "x", "plain", ""}, "b13", true, mmtApplication, "20.03.14",
            "t", "s"},
        {{"14", "41718.75", "t", "Question", "s", "", "x", "plain", nullptr}, "b14", true, mmtQuestion, "20.03.14",
            "t", "s"},
        {{"15", "", "t", "winlogo", "s", "", "x", "plain", "READ"}, "b15", false, mmtWinlogo, "30.12.99", "t", "s"},
        {{"16", "1e308", "t", "nil", "s", "", "x", "plain", "read "}, "b16", true, mmtInformation, "30.12.99", "t",
            "s"},
        {{"x7", nullptr, "t", "something", "s", "", "x", "plain", "unread"}, "bx7", true, mmtInformation, "30.12.99",
            "t", "s"},
        {{"18", "&#52;&#53;&#50;&#57;&#50;", "t", "&#101;&#114;&#114;&#111;&#114;", "s", "", "x", "plain",
             "&#114;&#101;&#97;&#100;"},
            "b18", false, mmtError, "01.01.24", "t", "s"},
    };
    for (const Case& c : cases)
        add(c.row);
    show();
    const QList<TNewPanel*> list = panels();
    ASSERT_EQ(list.size(), int(std::size(cases)));
    for (int i = 0; i < list.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        TNewPanel* p = list[i];
        EXPECT_EQ(p->objectName(), c.name);
        EXPECT_EQ(p->storedId(), c.row.n_id);
        EXPECT_EQ(p->HasRead(), !c.bold);
        EXPECT_EQ(p->titleFont().bold(), c.bold);
        EXPECT_EQ(p->messageType(), c.type);
        EXPECT_EQ(p->messageDate(), c.date);
        EXPECT_EQ(p->caption(), QString::fromUtf8(c.title));
        EXPECT_EQ(p->sourceLabel()->text(), QString::fromUtf8("Источник:  ") + QString::fromUtf8(c.source));
        EXPECT_EQ(p->dateLabel()->text(), QString::fromUtf8("Дата:  ") + c.date);
        EXPECT_FALSE(p->isOpen());
        EXPECT_EQ(p->height(), TNewPanel::TitleHeight);
    }
    // The id x7 is no number and counts as 0, so the numeric id cannot tell rows apart; marking a
    // row as read goes by the stored text.
    EXPECT_EQ(list[6]->messageId(), 0);
    EXPECT_EQ(list[0]->messageId(), 11);
    EXPECT_TRUE(TNewPanel::iconOf(mmtWarning).cacheKey() != TNewPanel::iconOf(mmtError).cacheKey());
    EXPECT_TRUE(TNewPanel::iconOf(mmtNil).isNull());
    EXPECT_FALSE(TNewPanel::iconOf(mmtWinlogo).isNull());
}

// Plain and rich bodies; a body that is not what its type says shows nothing.
TEST_F(NewsTest, Bodies)
{
    // A body is rich when its type says rtf, in small or capital letters; the html row is shown as
    // typed, braces included. A rich body that is not RTF comes out empty, as NULL does. Unlike
    // the title, the body's character codes are not decoded: &#1058; stays as it is.
    struct Case {
        StoredNews row;
        const char* text;  // the body's plain text
        const char* bold;  // a piece that must be bold; nullptr: none
    } cases[] = {
        {{"1", "45292", "t", "", "s", "", "Первая строка\nвторая строка", "plain", ""}, "Первая строка\nвторая строка",
            nullptr},
        {{"2", "45292", "t", "", "s", "", "{\\rtf1\\ansi Start {\\b Bold} end\\par}", "RTF", ""}, "Start Bold end",
            "Bold"},
        {{"3", "45292", "t", "", "s", "", "no rich text here", "rtf", ""}, "", nullptr},
        {{"4", "45292", "t", "", "s", "", nullptr, "plain", ""}, "", nullptr},
        {{"5", "45292", "t", "", "s", "", nullptr, "rtf", ""}, "", nullptr},
        {{"6", "45292", "t", "", "s", "", "{\\rtf1 shown as typed}", "html", ""}, "{\\rtf1 shown as typed}", nullptr},
        {{"7", "45292", "&#1058;", "", "&#1058;", "", "&#1058;", "plain", ""}, "&#1058;", nullptr},
    };
    for (const Case& c : cases)
        add(c.row);
    show();
    const QList<TNewPanel*> list = panels();
    ASSERT_EQ(list.size(), int(std::size(cases)));
    for (int i = 0; i < list.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.row.n_id);
        TNewPanel* p = list[i];
        TNewRichEdit* body = p->body();
        // Blanks at the ends are left out of the comparison, since a closing \par may leave an
        // empty line.
        EXPECT_EQ(body->toPlainText().trimmed(), QString::fromUtf8(c.text));
        EXPECT_TRUE(body->isReadOnly());
        EXPECT_EQ(body->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(body->textInteractionFlags() & Qt::TextEditable);
        EXPECT_FALSE(body->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        if (c.bold) {
            bool found = false;
            // A fragment is a run of characters with one format. The bold word must therefore be a
            // fragment by itself, with exactly this text; were the whole line bold, no fragment
            // would match.
            for (QTextBlock b = body->document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().text() == c.bold)
                        found = it.fragment().charFormat().fontWeight() >= QFont::Bold;
            EXPECT_TRUE(found);
        }
        // Opened, the panel shows the whole body between source and date.
        clickTitle(p);
        ASSERT_TRUE(p->isOpen());
        EXPECT_EQ(body->height(), body->contentHeight());
        // Downwards an open panel holds the title, a gap of 3, the source, a gap of 6, the body, a
        // gap of 3, the date and a margin of 5. The + 1 again turns the last pixel inside into the
        // first one outside.
        EXPECT_EQ(p->sourceLabel()->pos(), QPoint(27, TNewPanel::TitleHeight + 3));
        EXPECT_EQ(body->pos(), QPoint(27, p->sourceLabel()->geometry().bottom() + 1 + 6));
        EXPECT_EQ(body->width(), p->width() - 30);
        EXPECT_EQ(p->dateLabel()->y(), body->geometry().bottom() + 1 + 3);
        EXPECT_EQ(p->dateLabel()->geometry().right() + 1, p->width() - 10);
        EXPECT_EQ(p->height(), p->dateLabel()->geometry().bottom() + 1 + 5);
        clickTitle(p);
        EXPECT_EQ(p->height(), TNewPanel::TitleHeight);
    }
    // A longer body makes a higher panel.
    clickTitle(list[0]);
    clickTitle(list[6]);
    // The first message has two lines and the seventh has one, at the same width, so the
    // difference in height comes from the text.
    EXPECT_GT(list[0]->height(), list[6]->height());
    // The panels below an opened one move down by its growth.
    EXPECT_EQ(list[1]->y(), list[0]->geometry().bottom() + 1 + 3);
}

// A click on the title opens the message and starts its 2-second count; when
// the count ends exactly that row is marked read, by its stored n_id.
TEST_F(NewsTest, ReadAfterStayingOpen)
{
    struct Case {
        const char* clicked;
        QStringList readAfter; // the stored n_ids read afterwards
    } cases[] = {
        {"2", {"2"}},
        {"abc", {"abc"}},
        {"007", {"007"}},
        {"0", {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        dm.DB1.exec("DELETE FROM news");
        // The ids are chosen to run together if they were compared as numbers: 7 and 007 are both
        // 7, and in SQLite abc and 0 both convert to 0. Marking by number would set the flag of
        // two rows, and the loop at the end would notice.
        const QStringList ids = {"1", "2", "0", "abc", "7", "007"};
        for (const QString& id : ids) {
            const QByteArray utf8 = id.toUtf8();
            add({utf8.constData()});
        }
        show();
        TNewPanel* p = panel(QStringLiteral("b") + c.clicked);
        ASSERT_TRUE(p);
        EXPECT_FALSE(p->readTimer()->isActive());
        clickTitle(p);
        EXPECT_TRUE(p->isOpen());
        EXPECT_TRUE(p->readTimer()->isSingleShot());
        EXPECT_EQ(p->readTimer()->interval(), 2000);
        fire(p);
        EXPECT_FALSE(p->readTimer()->isActive());
        EXPECT_TRUE(p->HasRead());
        EXPECT_FALSE(p->titleFont().bold());
        for (const QString& id : ids) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(flagOf(id), c.readAfter.contains(id) ? "read" : "");
        }
        EXPECT_TRUE(boxes.shown.isEmpty());
        // Read again after a new showing: normal weight from the start.
        window.reset();
        show();
        EXPECT_TRUE(panel(QStringLiteral("b") + c.clicked)->HasRead());
        window.reset();
    }
}

// Closing the message, or the window, before the count ends leaves it unread;
// opening again starts a new count.
TEST_F(NewsTest, ClosedBeforeTheCountEndsStaysUnread)
{
    add({"1"});
    add({"2"});
    TFrmNews& w = show();
    TNewPanel* p = panel("b1");
    ASSERT_TRUE(p);
    clickTitle(p);
    ASSERT_TRUE(p->readTimer()->isActive());
    clickTitle(p);
    EXPECT_FALSE(p->isOpen());
    EXPECT_FALSE(p->readTimer()->isActive());
    // A release below the title of an open panel restarts the count; a press
    // that began elsewhere does not toggle it.
    clickTitle(p);
    QTest::mouseRelease(p, Qt::LeftButton, Qt::NoModifier, QPoint(60, TNewPanel::TitleHeight / 2));
    EXPECT_TRUE(p->isOpen());
    EXPECT_TRUE(p->readTimer()->isActive());
    QTest::mouseClick(w.bsSkinButton1, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    // Closing drops the panels with their timers, so no late timeout can mark the message as read.
    EXPECT_EQ(w.Messeger(), nullptr);
    EXPECT_EQ(panel("b1"), nullptr);
    EXPECT_EQ(flagOf("1"), "");
    EXPECT_EQ(flagOf("2"), "");
}

// A failing update shows the database's error; the title stays bold.
TEST_F(NewsTest, FailingUpdateShowsTheErrorAndStaysUnread)
{
    add({"5"});
    // The trigger makes an UPDATE of news fail with this text, while rows can still be read and
    // the panel shown as usual.
    dm.DB1.exec("CREATE TRIGGER news_locked BEFORE UPDATE ON news BEGIN SELECT RAISE(ABORT, 'news is locked'); END");
    show();
    TNewPanel* p = panel("b5");
    ASSERT_TRUE(p);
    clickTitle(p);
    fire(p);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].type, ftError);
    EXPECT_TRUE(boxes.shown[0].text.contains("news is locked")) << boxes.shown[0].text.toStdString();
    // The panel may turn read once the write has gone through; a title in normal weight here would
    // disagree with the table.
    EXPECT_FALSE(p->HasRead());
    EXPECT_TRUE(p->titleFont().bold());
    EXPECT_EQ(flagOf("5"), "");
}

// The source label opens web addresses only.
TEST_F(NewsTest, SourceLinks)
{
    // Looking like a link and being opened are two things: a file: or javascript: address still
    // gets the hand and the blue text, because it is not empty, but the click must not hand it on.
    // Of the schemes tried, http and https pass.
    struct Case {
        const char* link;
        bool opens;
    } cases[] = {
        {"http://example.com/news?id=1", true},
        {"https://example.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    SkinData skin;
    ASSERT_TRUE(skin.loadFromFile(folder.file("Skins/first/skin.ini")));
    for (const Case& c : cases) {
        // A skin could bring fonts and colours that hide the hover look or keep it from being
        // undone, so each link is tried both ways.
        for (const SkinData* skinned : {static_cast<const SkinData*>(nullptr), static_cast<const SkinData*>(&skin)}) {
            SCOPED_TRACE(c.link);
            SCOPED_TRACE(skinned ? "skinned" : "plain");
            dm.DB1.exec("DELETE FROM news");
            add({"1", "45292", "t", "", "Site", c.link});
            show(skinned);
            TNewPanel* p = panel("b1");
            ASSERT_TRUE(p);
            clickTitle(p);
            vxtest::RecordingOpener opener;
            TNewLabel* source = p->sourceLabel();
            EXPECT_EQ(source->toolTip(), c.link);
            EXPECT_EQ(source->cursor().shape(), *c.link ? Qt::PointingHandCursor : Qt::ArrowCursor);
            // Under the mouse a link is blue and underlined; it leaves as it came.
            const bool isLink = *c.link != 0;
            // The events are sent straight to the label, so the result does not depend on where
            // the real mouse pointer is.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), source->mapToGlobal(QPointF(5, 5)));
            QCoreApplication::sendEvent(source, &enter);
            EXPECT_EQ(source->font().underline(), isLink);
            EXPECT_EQ(hasBlue(source->grab().toImage()), isLink);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(source, &leave);
            EXPECT_FALSE(source->font().underline());
            EXPECT_FALSE(hasBlue(source->grab().toImage()));
            QTest::mouseClick(source, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            EXPECT_EQ(opener.opened, c.opens ? QStringList{c.link} : QStringList());
            window.reset();
        }
    }
}

// The menu's way in: shown modally, the result is 0 whatever the window gives.
TEST_F(NewsTest, PreloadFormShowsModally)
{
    QStringList shown;
    // The runner takes the place of the modal loop, which would otherwise wait for a user. It
    // answers 1, so the 0 from PreloadForm shows that the window's result is not passed on.
    setModalRunner([&](QWidget* w) {
        shown << w->objectName();
        return 1;
    });
    TFrmNews w;
    EXPECT_EQ(w.PreloadForm(false), 0);
    EXPECT_EQ(shown, QStringList{"FrmNews"});
    // The runner refers to the local list shown, so it must be taken out before the test ends; a
    // later modal window would write to a list that is gone.
    setModalRunner(nullptr);
}

// Pictures of the window for a look: empty, closed messages, an open plain
// and an open rich message. Written when VX_SHOT_DIR is set.
TEST_F(NewsTest, Painted)
{
    // When the variable is missing the text is empty: the scenes are still painted and checked for
    // an image, and just the saving is left out.
    const QString dir = qEnvironmentVariable("VX_SHOT_DIR");
    auto shot = [&](const QString& name) {
        const QImage img = window->grab().toImage();
        EXPECT_FALSE(img.isNull());
        if (!dir.isEmpty()) {
            EXPECT_TRUE(img.save(QDir(dir).filePath(name)));
        }
        return img;
    };
    SkinData skin;
    ASSERT_TRUE(skin.loadFromFile(folder.file("Skins/first/skin.ini")));
    struct Scene {
        const char* file;
        QList<StoredNews> rows;
        const char* open; // the panel opened before the picture; none when empty
    };
    const QList<Scene> scenes = {
        {"news-empty.png", {}, ""},
        {"news-closed.png",
            {{"1", "45292", "Обновление справочников", "information", "VX", "", "x", "plain", "read"},
                {"2", "45300", "Новые правила размещения объявлений на сайте с длинным заголовком, который не помещается",
                    "warning", "VX", "", "x", "plain", ""},
                {"3", "45310", "Плановые работы", "error", "VX", "", "x", "plain", "not read"},
                {"4", "45320", "Вопрос", "question", "VX", "", "x", "plain", "read"},
                {"5", "45330", "Программа", "application", "VX", "", "x", "plain", ""}},
            ""},
        {"news-open-plain.png",
            {{"21", "45292", "Простое сообщение", "information", "Сайт VX", "https://example.com/",
                 "Здравствуйте!\nСправочники программы обновлены. Чтобы увидеть новые марки и модели, обновите "
                 "справочники в меню «Сервис».",
                 "plain", ""},
                {"22", "45293", "Второе", "warning", "VX", "", "x", "plain", ""}},
            "b21"},
        {"news-open-rtf.png",
            {{"31", "45292", "Rich message", "question", "VX", "",
                 "{\\rtf1\\ansi Plain start, {\\b bold part} and the rest of a rather long line that wraps\\par Second "
                 "paragraph\\par}",
                 "rtf", "read"},
                {"32", "45293", "Next", "error", "VX", "", "x", "plain", ""}},
            "b31"},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.file);
        // The old window goes before its rows are deleted, and before show makes the next one.
        window.reset();
        dm.DB1.exec("DELETE FROM news");
        for (const StoredNews& n : scene.rows)
            add(n);
        show(&skin);
        if (*scene.open)
            clickTitle(panel(scene.open));
        shot(scene.file);
    }
}
