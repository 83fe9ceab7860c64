// The window "Обновление справочников" as a user drives it: its buttons and
// keys during and after a run, the close during an update, and the end of the
// program after a complete update.
#include "exchange/FormHandBook.h"
#include "exchange/HandbookFixture.h"
#include "mainwindow/ProgramStart.h"
#include "mainwindow/SectionFixture.h"
#include "support/QtPrinters.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// The update window of a main window on a test database, against the gate.
class HandBookWindow : public SectionFixture {
public:
    HandBookWindow()
    {
        gate.pointSettingsHere();
        vx::InfoSave("COMMON", "DISPATHER_PATH", gate.linksUrl());
        main->installEventFilter(&closes);
        w = vx::FrmHandBook;
        // As the program shows it modally: usable whatever its owner's state.
        w->setEnabled(true);
        w->show();
    }
    ~HandBookWindow() { w->hide(); }

    void shot(const char* name)
    {
        const QString dir = qEnvironmentVariable("VX_SHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + ".png"));
    }
    QString rows(const QString& table)
    {
        return folder.scalar(QStringLiteral("select group_concat(id || ':' || name, ',') from "
                                            "(select id, name from %1 order by id)").arg(table));
    }

    // Counts the main window's close requests.
    struct CloseCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            count += e->type() == QEvent::Close;
            return false;
        }
    } closes;
    bool mainClosed() const { return closes.count > 0; }

    TestGate gate;
    ScriptedMessages boxes;
    vx::TFrmHandBook* w = nullptr;
};

const QStringList TwoTables = {"DELETE FROM s_typeauto", "INSERT INTO s_typeauto (id, name) VALUES (\"70\", \"новый\")"};

} // namespace

TEST(HandBookWindow, CompleteUpdateEndsTheProgram)
{
    HandBookWindow f;
    EXPECT_EQ(f.w->objectName(), "FrmHandBook");
    EXPECT_EQ(f.w->windowTitle(), "Обновление справочников");
    EXPECT_EQ(f.w->size(), QSize(532, 170));
    EXPECT_EQ(f.w->UpdProc->text(), "не начат");
    EXPECT_FALSE(f.w->bsSkinGauge1->isVisible());
    EXPECT_FALSE(f.w->Memo1->isVisible());
    f.shot("handbook-before");
    f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
    // Seen while the update runs: both buttons off until the first answer.
    bool sawDisabled = false;
    bool shotDuring = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!f.w->Running())
            return;
        if (!f.w->bsSkinButton1->isEnabled() && !f.w->bsSkinButton2->isEnabled())
            sawDisabled = true;
        if (!shotDuring && f.w->bsSkinGauge1->isVisible()) {
            shotDuring = true;
            f.shot("handbook-during");
        }
    });
    probe.start(0);
    QTest::mouseClick(f.w->bsSkinButton1, Qt::LeftButton);
    probe.stop();

    EXPECT_TRUE(sawDisabled);
    EXPECT_EQ(f.rows("s_typeauto"), "70:новый");
    EXPECT_EQ(f.w->UpdProc->text(), "Обновление справочников завершено.");
    EXPECT_FALSE(f.w->bsSkinGauge1->isVisible());
    EXPECT_FALSE(f.w->bsSkinButton1->isEnabled());
    EXPECT_TRUE(f.w->bsSkinButton2->isEnabled());
    EXPECT_EQ(f.w->bsSkinButton2->text(), "Выход из программы");
    EXPECT_TRUE(f.boxes.shown.isEmpty());
    f.shot("handbook-complete");
    // Enter does nothing more while the update button is off.
    QTest::keyClick(f.w, Qt::Key_Return);
    EXPECT_EQ(f.gate.requests("handbook").size(), 36);

    QTest::mouseClick(f.w->bsSkinButton2, Qt::LeftButton);
    EXPECT_TRUE(f.main->HandBookJustUpdate);
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_TRUE(f.mainClosed());
}

TEST(HandBookWindow, RefusedUpdateLeavesEverythingAndTheProgramRunning)
{
    HandBookWindow f;
    const QString before = f.rows("s_typeauto");
    f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
    f.gate.script("handbook:s_firms", HandbookFixture::statements({"DELETE FROM users"}));
    QTest::keyClick(f.w, Qt::Key_Return);

    EXPECT_EQ(f.rows("s_typeauto"), before);
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, "Обновление справочника \"Фирмы\" отклонено (строка 1 данных): недопустимая команда."
                                     "\r\nСправочники оставлены без изменений.");
    EXPECT_EQ(f.boxes.shown[0].type, vx::ftError);
    EXPECT_EQ(f.w->UpdProc->text(), "Обновление справочников не произведено.");
    EXPECT_TRUE(f.w->bsSkinButton1->isEnabled());
    EXPECT_TRUE(f.w->bsSkinButton2->isEnabled());
    EXPECT_EQ(f.w->bsSkinButton2->text(), "Закрыть");
    f.shot("handbook-refused");

    QTest::mouseClick(f.w->bsSkinButton2, Qt::LeftButton);
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_FALSE(f.main->HandBookJustUpdate);
    EXPECT_FALSE(f.mainClosed());
}

TEST(HandBookWindow, ClosingDuringAnUpdateLetsTheTableUnderWayFinish)
{
    struct Case {
        const char* name;
        std::function<void(vx::TFrmHandBook*)> close;
    };
    const Case cases[] = {
        {"the close button", [](vx::TFrmHandBook* w) { QTest::mouseClick(w->bsSkinButton2, Qt::LeftButton); }},
        {"Esc", [](vx::TFrmHandBook* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"the window system's close", [](vx::TFrmHandBook* w) {
             QCloseEvent e;
             QCoreApplication::sendEvent(w, &e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandBookWindow f;
        f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
        QJsonObject held = HandbookFixture::statements({"UPDATE s_marks SET name = \"Королла\" WHERE id = \"1\""});
        held["hang"] = true;
        f.gate.script("handbook:s_marks", held);
        // While the third table's answer is held, the window still takes
        // input: the user closes it, then the gate answers.
        bool closed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (closed || f.gate.hungCount() < 1)
                return;
            closed = true;
            c.close(f.w);
            EXPECT_TRUE(f.w->isVisible());
            EXPECT_TRUE(f.w->StopFlag());
            EXPECT_TRUE(f.w->UpdProc->text().startsWith("Завершение ... "));
            f.gate.release();
        });
        watch.start(10);
        QTest::mouseClick(f.w->bsSkinButton1, Qt::LeftButton);
        watch.stop();

        EXPECT_TRUE(closed);
        EXPECT_FALSE(f.w->isVisible());
        EXPECT_EQ(f.rows("s_typeauto"), "70:новый");
        EXPECT_EQ(f.folder.scalar("select name from s_marks where id = 1"), "Королла");
        EXPECT_EQ(HandbookFixture::mark("s_marks"), "1");
        EXPECT_EQ(f.gate.requests("handbook").size(), 3);
        EXPECT_FALSE(f.main->HandBookJustUpdate);
        EXPECT_FALSE(f.mainClosed());
    }
}

TEST(HandBookWindow, ProgramRunInProcessEndsThroughItsNormalClose)
{
    TestFolder folder;
    TestGate gate;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    gate.pointSettingsHere();
    folder.sql("DELETE FROM def WHERE name = 'active_vol'");
    gate.script("handbook:s_firms", HandbookFixture::statements({"UPDATE s_firms SET name = \"ТОЙОТА\" WHERE id = \"1\""}));
    ScriptedMessages boxes;
    QStringList shown;
    vx::setModalRunner([&](QWidget* w) {
        shown << w->objectName();
        if (auto* hb = qobject_cast<vx::TFrmHandBook*>(w)) {
            hb->show();
            QTest::mouseClick(hb->bsSkinButton1, Qt::LeftButton);
            QTest::mouseClick(hb->bsSkinButton2, Qt::LeftButton);
        }
        return 0;
    });
    vx::ClearCurrentUser();
    {
        vx::ProgramEntry entry;
        vx::TFrmMain* w = startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible());
        w->N1Click();
        EXPECT_EQ(shown, QStringList({"FrmHandBook"}));
        EXPECT_TRUE(w->HandBookJustUpdate);
        EXPECT_FALSE(w->isVisible());
    }
    vx::setModalRunner(nullptr);
    vx::ClearCurrentUser();
    // Closed the normal way: the state is stored; the gate's rows are there.
    EXPECT_EQ(folder.scalar("select value_ from def where name = 'active_vol'"), "0");
    EXPECT_EQ(folder.scalar("select name from s_firms where id = 1"), "ТОЙОТА");
    EXPECT_TRUE(boxes.shown.isEmpty());
}
