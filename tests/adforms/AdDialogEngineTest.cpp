// The ad dialog engine on a small dialog of its own: how values go from the
// controls to the columns and back, and the waiting mark of edited ads.
#include "adforms/common/AdDialog.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vx;

namespace {

DialogDesc smallDesc()
{
    DialogDesc d;
    d.window = "FrmSmall";
    d.mode = AdMode::Edit;
    d.pageControl = "PC";
    d.pages = {{"P1", "Один"}};
    d.saveButton = "Save";
    d.cancelButton = "Cancel";
    d.resetButton = "Reset";
    using K = CtlKind;
    d.controls = {
        Ctl("eText", K::Edit, "P1", 0, "Текст:").max(5),
        Ctl("mNote", K::Memo, "P1", 2, "Заметка:").max(8),
        Ctl("lKind", K::FixedList, "P1", 0, "Вид:").list({"a", "b", "c"}),
        Ctl("lMonth", K::PickList, "P1", 0, "Месяц:").list({"не знаю", "январь", "февраль"}).placeholderText("Месяц"),
        Ctl("bYes", K::Radio, "P1", 1, "Да/нет:").says("да").inGroup("G", "1"),
        Ctl("bNo", K::Radio, "P1", 1).beside().says("нет").inGroup("G", "0"),
        Ctl("o1", K::Check, "P1", 1).says("1").option(1),
        Ctl("o2", K::Check, "P1", 1).says("2").option(2),
        Ctl("o3", K::Check, "P1", 1).says("4").option(4),
    };
    d.columns = {
        Col("text", {"eText"}).contactText().emptyAs("0"),
        Col("note", {"mNote"}, Codec::Memo),
        Col("kind", {"lKind"}, Codec::PositionPlusOne),
        Col("month", {"lMonth"}, Codec::Position).noneAs("0", 1),
        Col("yes", {"bYes", "bNo"}, Codec::Choice).noneAs("2"),
        Col("use", {"bYes", "bNo"}, Codec::Choice).noneAs("0").elseBox("bYes"),
        Col("opts", {"o1", "o2", "o3"}, Codec::BitSum),
    };
    return d;
}

} // namespace

TEST(AdDialogEngine, ValuesGoBackAndForth)
{
    TAdDialog d(smallDesc(), nullptr);
    struct Case {
        const char* column;
        const char* stored; // put into the controls
        const char* read;   // read back as stored
    } cases[] = {
        {"text", "abc", "abc"},
        {"text", "", "0"},            // an empty text is stored as "0"
        {"text", "a|b", "a b"},       // a bar becomes a blank
        {"note", "x\r\ny", "x\r\ny"}, // memo lines joined by CR LF
        {"note", "x\r\ny\r\n", "x\r\ny"},
        {"kind", "2", "2"},
        {"kind", "9", "0"},  // out of the list: nothing picked
        {"kind", "b", "0"},  // no number: nothing picked
        {"month", "2", "2"},
        {"month", "0", "0"}, // "не знаю" is stored as none
        {"month", "x", "0"},
        {"yes", "1", "1"},
        {"yes", "0", "0"},
        {"yes", "7", "2"},   // no box for it: none
        {"use", "7", "1"},   // any other value checks the "else" box
        {"opts", "5", "5"},
        {"opts", "6", "6"},
        {"opts", "many", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 <- %2").arg(c.column, c.stored).toStdString());
        const ColumnDesc* col = d.desc().column(c.column);
        ASSERT_TRUE(col);
        d.setColumnValue(*col, c.stored);
        EXPECT_EQ(d.columnValue(*col).toStdString(), std::string(c.read));
    }
}

TEST(AdDialogEngine, EditedAdsWaitByTheirStoredMark)
{
    struct Case {
        const char* value;
        const char* param;
        bool photos;
        const char* localValue; // "-": not written
        const char* localParam;
    } cases[] = {
        {"1", "add", false, "0", "update"},
        {"1", "update", true, "0", "update_photo"},
        {"2", "update", false, "0", "update"},
        {"|", "|", false, "0", "update"}, // an unreadable row waits again
        {"0", "add", false, "-", "-"},
        {"0", "add", true, "-", "-"},      // never sent: stays "add"
        {"0", "update", false, "-", "-"},
        {"0", "update", true, "-", "update_photo"},
        {"0", "update_photo", false, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1/%2/%3").arg(c.value, c.param).arg(c.photos).toStdString());
        const PendingMark m = EditPendingMark(c.value, c.param, c.photos);
        EXPECT_EQ(m.localValue.value_or("-").toStdString(), std::string(c.localValue));
        EXPECT_EQ(m.localParam.value_or("-").toStdString(), std::string(c.localParam));
    }
}

TEST(AdDialogEngine, ControlsAreBuiltFromTheTable)
{
    TAdDialog d(smallDesc(), nullptr);
    EXPECT_EQ(d.objectName(), "FrmSmall");
    for (const ControlDesc& c : d.desc().controls)
        EXPECT_TRUE(d.control(c.name)) << c.name.toStdString();
    EXPECT_TRUE(d.control("lbleText"));
    // The radio pair is one exclusive group; the month list refuses typing.
    d.box("bYes")->setChecked(true);
    d.box("bNo")->setChecked(true);
    EXPECT_FALSE(d.box("bYes")->isChecked());
    EXPECT_TRUE(d.combo("lMonth")->lineEdit()->isReadOnly());
    EXPECT_FALSE(d.resetButton()->isVisibleTo(&d)); // an edit dialog has no reset
}

TEST(AdDialogEngine, StoredTextsStayWholeAndTypingIsHeldToTheLimit)
{
    TAdDialog d(smallDesc(), nullptr);
    const ColumnDesc* text = d.desc().column("text");
    const ColumnDesc* note = d.desc().column("note");
    d.setColumnValue(*text, "abcdefgh");
    d.setColumnValue(*note, "0123456789");
    EXPECT_EQ(d.columnValue(*text).toStdString(), "abcdefgh");
    EXPECT_EQ(d.columnValue(*note).toStdString(), "0123456789");
    QTest::keyClick(d.edit("eText"), Qt::Key_End);
    QTest::keyClicks(d.edit("eText"), "x");
    QTest::keyClicks(d.memo("mNote"), "x");
    EXPECT_EQ(d.columnValue(*text).toStdString(), "abcdefgh");
    EXPECT_EQ(d.columnValue(*note).toStdString(), "0123456789");
    // A text typed in place of it is held to the limit.
    d.edit("eText")->selectAll();
    QTest::keyClicks(d.edit("eText"), "1234567");
    EXPECT_EQ(d.columnValue(*text).toStdString(), "12345");
    d.memo("mNote")->selectAll();
    QTest::keyClicks(d.memo("mNote"), "abcdefghij");
    EXPECT_EQ(d.columnValue(*note).toStdString(), "abcdefgh");
}

TEST(AdDialogEngine, TheDialogTakesTheSizeOfItsContent)
{
    TAdDialog d(smallDesc(), nullptr);
    d.show();
    // A page of a few fields makes a small dialog, not a fixed large one.
    EXPECT_LT(d.height(), 400);
    const QRect pages = d.pageControl()->geometry();
    EXPECT_TRUE(d.rect().contains(pages));
    for (QPushButton* b : {d.saveButton(), d.cancelButton()}) {
        EXPECT_TRUE(d.rect().contains(b->geometry())) << b->objectName().toStdString();
        EXPECT_GE(b->geometry().top(), pages.bottom()) << b->objectName().toStdString();
    }
    QWidget* page = d.page("P1");
    for (const ControlDesc& c : d.desc().controls) {
        QWidget* w = d.control(c.name);
        EXPECT_TRUE(page->rect().contains(w->geometry())) << c.name.toStdString();
    }
    d.reject();
}

TEST(AdDialogEngine, PagesTallerThanASmallScreenScrollAboveTheButtons)
{
    DialogDesc desc = smallDesc();
    for (int i = 0; i < 40; ++i)
        desc.controls << Ctl(QString("e%1").arg(i), CtlKind::Edit, "P1", 0, QString("Поле %1:").arg(i));
    TAdDialog d(desc, nullptr);
    d.show();
    // 1366 x 728 above the task bar, less a title bar and borders.
    EXPECT_LE(d.width() + 16, 1366);
    EXPECT_LE(d.height() + 40, 728);
    for (QPushButton* b : {d.saveButton(), d.cancelButton()})
        EXPECT_TRUE(d.rect().contains(b->geometry())) << b->objectName().toStdString();
    // The last field comes into view when it takes the focus.
    auto* room = d.findChild<QWidget*>("PagesScroll");
    ASSERT_TRUE(room);
    QWidget* last = d.control("e39");
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 30000));
    last->setFocus(Qt::TabFocusReason);
    const QRect seen(last->mapTo(&d, QPoint()), last->size());
    EXPECT_TRUE(QRect(room->mapTo(&d, QPoint()), room->size()).contains(seen));
    EXPECT_FALSE(seen.intersects(d.saveButton()->geometry()));
    d.reject();
}

namespace {
struct Year2024 : Clock {
    QDateTime now() const override { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); }
};
} // namespace

// What a dialog's own description chooses: the cancel caption, a year list
// that the reset sets to the current year, and "|" refused in every field.
TEST(AdDialogEngine, ResetYearCancelCaptionAndBarRefusal)
{
    Year2024 clock;
    setClock(&clock);
    DialogDesc desc = smallDesc();
    desc.mode = AdMode::New;
    desc.cancelCaption = "Закрыть";
    desc.pipeRefused = true;
    desc.controls << Ctl("lYear", CtlKind::FixedList, "P1", 0, "Год:").years();
    desc.columns << Col("year", {"lYear"}, Codec::ShownText).reset(ResetKind::CurrentYear);
    {
        TAdDialog d(desc, nullptr);
        EXPECT_EQ(d.cancelButton()->text().toStdString(), "Закрыть");
        QComboBox* year = d.combo("lYear");
        EXPECT_EQ(year->count(), 0); // filled by the reset
        d.ClearNoticeForm();
        EXPECT_EQ(year->count(), 2024 - 1970 + 1);
        EXPECT_EQ(year->currentText().toStdString(), "2024");
        year->setCurrentIndex(5);
        d.ClearNoticeForm();
        EXPECT_EQ(year->currentText().toStdString(), "2024");
        // A stored year outside the list chooses none.
        d.setColumnValue(*d.desc().column("year"), "1969");
        EXPECT_EQ(year->currentIndex(), -1);

        d.show();
        for (const char* field : {"eText", "mNote"}) {
            QTest::keyClicks(d.control(field), "a|b");
            EXPECT_FALSE(d.columnValue(*d.desc().column(field == std::string("eText") ? "text" : "note")).contains('|'))
                << field;
        }
        d.reject();
    }
    setClock(nullptr);
}
