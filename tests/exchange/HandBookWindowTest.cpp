// The window "Обновление справочников" as a user drives it: its buttons and
// keys during and after a run, the close during an update, and the end of the
// program after a complete update.
#include "exchange/FormHandBook.h"
#include "exchange/HandbookFixture.h"
#include "mainwindow/ProgramStart.h"
#include "mainwindow/SectionFixture.h"
#include "support/ButtonKeys.h"
#include "support/HeldRequest.h"
#include "support/QtPrinters.h"
#include "support/StandInLibrary.h"
#include "platform/Http.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>

using namespace vxtest;

namespace {

// A figure of /proc/self/status, in bytes.
long long statusBytes(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// How far the memory rose over a stretch of work: the peak of the process's
// resident memory over what it held before, and the peak of what the
// database library held over what it held before.
class MemoryRise {
public:
    MemoryRise()
    {
        QFile clear("/proc/self/clear_refs");
        m_peakReset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        m_resident = statusBytes("VmRSS:");
        sqlite3_memory_highwater(1);
        m_library = sqlite3_memory_used();
    }
    // -1 when the system cannot reset the peak.
    long long resident() const { return m_peakReset ? statusBytes("VmHWM:") - m_resident : -1; }
    long long library() const { return sqlite3_memory_highwater(0) - m_library; }

private:
    bool m_peakReset = false;
    long long m_resident = 0;
    long long m_library = 0;
};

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
    QString rows(const QString& table) { return TableRows(folder, table); }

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

// What ends a run under way: the stop button, clicked or given Enter, then
// Esc, the title bar's close and the close button.
std::vector<UserAction> StopsAndCloses()
{
    std::vector<UserAction> actions = ClickAndCloses("bsSkinButton1", "the stop button", false);
    actions.insert(actions.begin() + 1, {"Enter on the stop button", false, [](QWidget* w) {
        QTest::keyClick(ButtonOf(w, "bsSkinButton1"), Qt::Key_Return);
    }});
    actions.push_back(ClickAndCloses("bsSkinButton2", "the close button", true).front());
    return actions;
}

// Lines that each take a tenth of a second or more of processor time and
// add one row to the table.
QStringList costlyLines(const char* table, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("INSERT INTO %1 (id, name) VALUES (%2, %3)").arg(QLatin1String(table)).arg(7000 + i).arg(CostlyCount);
    return lines;
}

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
    // Seen while the update runs, from its first request on: the update
    // button reads "Прекратить", and both buttons can be pressed.
    bool sawStoppable = false;
    bool sawUnstoppable = false;
    bool shotDuring = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!f.w->Running())
            return;
        if (f.w->bsSkinButton1->text() == "Прекратить" && f.w->bsSkinButton1->isEnabled()
            && f.w->bsSkinButton2->isEnabled())
            sawStoppable = true;
        else
            sawUnstoppable = true;
        if (!shotDuring && f.w->bsSkinGauge1->isVisible()) {
            shotDuring = true;
            f.shot("handbook-during");
        }
    });
    probe.start(0);
    QTest::mouseClick(f.w->bsSkinButton1, Qt::LeftButton);
    probe.stop();

    EXPECT_TRUE(sawStoppable);
    EXPECT_FALSE(sawUnstoppable);
    EXPECT_EQ(f.w->bsSkinButton1->text(), "Обновить справочники");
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

// The user ends an update while the gate holds a request of the second
// table, silent or trickling: the table's GET, or the dispatcher request
// before it. The stop button (clicked, or Enter on it), the close button,
// Esc and the title bar's close each end the wait at once; the first table keeps its new rows, the
// second stays as it was, no further table is asked for. The stop leaves the
// window open for another try; a close hides it once the run has returned.
TEST(HandBookWindow, StopOrCloseEndsAHeldRequestAtOnce)
{
    struct Request {
        const char* name;
        const char* kind; // of the held request at the gate
        int count;        // requests of that kind by then, the held one included
        bool tableAsked;  // whether the second table was asked for
    };
    const Request requests[] = {
        {"table GET", "handbook", 2, true},
        {"dispatcher POST", "dispatcher", 2, false},
    };
    const std::vector<UserAction> actions = StopsAndCloses();
    const auto button = ButtonOf;
    for (const Request& r : requests)
        for (const Holding& h : Holdings())
            for (const UserAction& a : actions) {
                SCOPED_TRACE(std::string(r.name) + ", " + h.name + ", " + a.name);
                HandBookWindow f;
                auto* w = qobject_cast<vx::TFrmHandBook*>(vx::FindProgramWindow("FrmHandBook"));
                ASSERT_TRUE(w);
                const QString firmsBefore = f.rows("s_firms");
                f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
                QJsonObject firms = HandbookFixture::statements({"UPDATE s_firms SET name = \"ТОЙОТА\" WHERE id = \"1\""});
                QJsonObject held = h.answer;
                if (QByteArray(r.kind) == "handbook") {
                    for (auto it = firms.begin(); it != firms.end(); ++it)
                        held.insert(it.key(), it.value());
                    f.gate.script("handbook:s_firms", held);
                } else {
                    f.gate.script("handbook:s_firms", firms);
                    f.gate.script("dispatcher", QJsonArray{QJsonObject(), held});
                }
                ASSERT_NO_FATAL_FAILURE(ExpectActionEndsTheWait(f.gate, r.kind, r.count, w,
                    button(w, "bsSkinButton1"), [w] { return w->Running(); }, [&] {
                        EXPECT_EQ(button(w, "bsSkinButton1")->text(), "Прекратить");
                        EXPECT_TRUE(button(w, "bsSkinButton1")->isEnabled());
                        EXPECT_TRUE(button(w, "bsSkinButton2")->isEnabled());
                        a.act(w);
                    }));
                EXPECT_EQ(f.rows("s_typeauto"), "70:новый");
                EXPECT_EQ(f.rows("s_firms"), firmsBefore);
                EXPECT_EQ(HandbookFixture::mark("s_typeauto"), "1");
                EXPECT_EQ(HandbookFixture::mark("s_firms"), "0");
                EXPECT_EQ(RequestedTables(f.gate),
                    r.tableAsked ? QStringList({"s_typeauto", "s_firms"}) : QStringList({"s_typeauto"}));
                EXPECT_TRUE(f.boxes.shown.isEmpty());
                EXPECT_EQ(w->isVisible(), !a.closes);
                if (!a.closes) {
                    EXPECT_EQ(w->UpdProc->text(), "Обновление справочников не произведено.");
                    EXPECT_EQ(button(w, "bsSkinButton1")->text(), "Обновить справочники");
                    EXPECT_TRUE(button(w, "bsSkinButton1")->isEnabled());
                    EXPECT_EQ(button(w, "bsSkinButton2")->text(), "Закрыть");
                    EXPECT_TRUE(button(w, "bsSkinButton2")->isEnabled());
                }
                EXPECT_FALSE(f.main->HandBookJustUpdate);
                EXPECT_FALSE(f.mainClosed());
            }
}

// Run, stop, run again, then close during the second run (the close button,
// Esc or the title bar's close): the close stops the run and closes the
// window, as during any run; the program goes on. The tables stay as the
// stop left them: the first table's new rows, the second as it was.
TEST(HandBookWindow, CloseDuringASecondRunStopsItAndTheProgramGoesOn)
{
    for (const UserAction& a : ClickAndCloses("bsSkinButton2", "the close button", true)) {
        SCOPED_TRACE(a.name);
        HandBookWindow f;
        const QString firmsBefore = f.rows("s_firms");
        f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
        f.gate.script("handbook:s_firms", QJsonArray{QJsonObject{{"hang", true}}, QJsonObject{{"hang", true}}});
        const auto running = [&] { return f.w->Running(); };
        ASSERT_NO_FATAL_FAILURE(ExpectActionEndsTheWait(f.gate, "handbook", 2, f.w, f.w->bsSkinButton1, running,
            [&] { QTest::mouseClick(f.w->bsSkinButton1, Qt::LeftButton); }));
        ASSERT_TRUE(f.w->isVisible());
        EXPECT_EQ(f.w->UpdProc->text(), "Обновление справочников не произведено.");
        f.gate.release();

        ASSERT_NO_FATAL_FAILURE(ExpectActionEndsTheWait(f.gate, "handbook", 4, f.w, f.w->bsSkinButton1, running,
            [&] { a.act(f.w); }));
        EXPECT_FALSE(f.w->isVisible());
        EXPECT_FALSE(f.main->HandBookJustUpdate);
        EXPECT_FALSE(f.mainClosed());
        EXPECT_EQ(RequestedTables(f.gate), QStringList({"s_typeauto", "s_firms", "s_typeauto", "s_firms"}));
        EXPECT_EQ(f.rows("s_typeauto"), "70:новый");
        EXPECT_EQ(f.rows("s_firms"), firmsBefore);
        EXPECT_EQ(HandbookFixture::mark("s_typeauto"), "1");
        EXPECT_EQ(HandbookFixture::mark("s_firms"), "0");
        EXPECT_TRUE(f.boxes.shown.isEmpty());
        f.gate.release();
    }
}

namespace {

// The update window for the key tables, in one of its states between runs:
// what a key did is told as "update" (a run asked the gate for a table),
// "closed" (the window went) and "program ends" (the main window was closed).
class HandBookKeys {
public:
    enum State { Fresh, AfterAStop, AfterACompleteUpdate };
    explicit HandBookKeys(State state) : m_state(state) {}

    KeyWindow window()
    {
        return {[this] { return open(); }, [this] { return done(); }, [this] { close(); }, {}};
    }

private:
    QWidget* open()
    {
        // After a complete update the window is kept as long as a key left it
        // so: reaching the state again costs a whole update.
        if (!m_f || !m_keep) {
            m_f.reset();
            m_f = std::make_unique<HandBookWindow>();
            if (m_state == AfterAStop) {
                // No answer for the first table: the run stops at once.
                m_f->gate.script("handbook:s_typeauto", QJsonObject{{"body", ""}});
                QTest::mouseClick(m_f->w->bsSkinButton1, Qt::LeftButton);
                EXPECT_EQ(m_f->w->UpdProc->text(), "Обновление справочников не произведено.");
                EXPECT_TRUE(m_f->w->bsSkinButton1->isEnabled());
            } else if (m_state == AfterACompleteUpdate) {
                QTest::mouseClick(m_f->w->bsSkinButton1, Qt::LeftButton);
                EXPECT_EQ(m_f->w->bsSkinButton2->text(), "Выход из программы");
                EXPECT_FALSE(m_f->w->bsSkinButton1->isEnabled());
            }
            // Every later table answers nothing: a run stops at its first.
            m_f->gate.script("handbook", QJsonObject{{"body", ""}});
        }
        m_requests = int(m_f->gate.requests("handbook").size());
        return m_f->w;
    }
    QStringList done() const
    {
        QStringList done;
        if (m_f->gate.requests("handbook").size() > m_requests)
            done << "update";
        if (!m_f->w->isVisible())
            done << "closed";
        if (m_f->mainClosed() || m_f->main->HandBookJustUpdate)
            done << "program ends";
        return done;
    }
    void close()
    {
        m_keep = m_state == AfterACompleteUpdate && done().isEmpty();
        if (!m_keep)
            m_f.reset();
    }

    State m_state;
    std::unique_ptr<HandBookWindow> m_f;
    bool m_keep = false;
    qsizetype m_requests = 0;
};

} // namespace

// Enter and Space on the focused button press that button, whatever the
// window's own Enter does: "Закрыть" closes after a stopped run rather than
// starting another, "Выход из программы" ends the program. Enter with the
// focus on the window itself runs the update button while it is enabled.
TEST(HandBookWindow, KeysOnItsButtons)
{
    struct Case {
        const char* name;
        HandBookKeys::State state;
        std::vector<KeyCase> buttons;
        std::vector<KeyCase> window;
    };
    const Case cases[] = {
        {"before a run", HandBookKeys::Fresh,
            {{"bsSkinButton1", {"update"}}, {"bsSkinButton2", {"closed"}}}, {{"FrmHandBook", {"update"}}}},
        {"after a stopped run", HandBookKeys::AfterAStop,
            {{"bsSkinButton1", {"update"}}, {"bsSkinButton2", {"closed"}}}, {{"FrmHandBook", {"update"}}}},
        {"after a complete update", HandBookKeys::AfterACompleteUpdate,
            {{"bsSkinButton2", {"closed", "program ends"}}}, {{"FrmHandBook", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandBookKeys keys(c.state);
        ExpectKeyTable(keys.window(), c.buttons, c.window);
    }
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

// Without the HTTP library, missing, of a build that lacks functions or of
// one whose calls fail, the update says so once, naming it, rather than
// blaming the connection settings; nothing is asked of the gate, no table
// changes, and the user can try again or close.
TEST(HandBookWindow, AMissingLibraryIsNamedOnce)
{
    for (const QString& file :
        {StandInLibrary::missing(), StandInLibrary::brokenBuild(), StandInLibrary::failingBuild()}) {
        SCOPED_TRACE(file.toStdString());
        HandBookWindow f;
        const QString before = f.rows("s_typeauto");
        f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
        StandInLibrary standIn(vx::http::useLibraryFile, file);
        QTest::keyClick(f.w, Qt::Key_Return);

        ASSERT_EQ(f.boxes.shown.size(), 1) << f.boxes.texts().join("\n").toStdString();
        EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Не удалось загрузить библиотеку " + file))
            << f.boxes.shown[0].text.toStdString();
        EXPECT_EQ(f.boxes.shown[0].type, vx::ftError);
        EXPECT_TRUE(f.gate.requests("handbook").isEmpty());
        EXPECT_TRUE(f.gate.requests().isEmpty());
        EXPECT_EQ(f.rows("s_typeauto"), before);
        EXPECT_EQ(f.w->UpdProc->text(), "Обновление справочников не произведено.");
        EXPECT_TRUE(f.w->bsSkinButton1->isEnabled());
        EXPECT_EQ(f.w->bsSkinButton2->text(), "Закрыть");
        QTest::mouseClick(f.w->bsSkinButton2, Qt::LeftButton);
        EXPECT_FALSE(f.w->isVisible());
        EXPECT_FALSE(f.mainClosed());
    }
}

TEST(HandBookWindow, ClosingWhileATableIsRequestedLeavesItAsItWas)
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
        // input: the user closes it, then the gate answers, too late.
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
        EXPECT_NE(f.folder.scalar("select name from s_marks where id = 1"), "Королла");
        EXPECT_EQ(HandbookFixture::mark("s_marks"), "0");
        EXPECT_EQ(f.gate.requests("handbook").size(), 3);
        EXPECT_FALSE(f.main->HandBookJustUpdate);
        EXPECT_FALSE(f.mainClosed());
    }
}

namespace {

// A hostile or costly line of the gate, the second data line of the third
// table (s_marks).
struct GateLineCase {
    const char* name;
    QString line;
    const char* reason; // of the failure message
    const char* madeFile = nullptr;
};

// Runs an update through the window whose third table ends at the line:
// nothing of the run stays, the user sees why, and may go on.
void runRefusedLine(const GateLineCase& c)
{
    SCOPED_TRACE(c.name);
    HandBookWindow f;
    const QString before = DatabaseDump(f.dm.DB1);
    QString line = c.line;
    line.replace("FOLDER", f.folder.path().chopped(1));
    f.gate.script("handbook:s_typeauto",
        HandbookFixture::statements({"DELETE FROM s_typeauto", "INSERT INTO s_typeauto (id, name) VALUES (\"70\", \"новый\")"}));
    f.gate.script("handbook:s_firms",
        HandbookFixture::statements({"UPDATE s_firms SET name = \"ТОЙОТА\" WHERE id = \"1\""}));
    f.gate.script("handbook:s_marks",
        HandbookFixture::statements({"INSERT INTO s_marks (id, name) VALUES (\"500\", \"новая\")", line}));
    const MemoryRise memory;
    const auto started = std::chrono::steady_clock::now();
    QTest::mouseClick(f.w->bsSkinButton1, Qt::LeftButton);
    const auto took = std::chrono::steady_clock::now() - started;

    // Ended within the line's budget (bounded generously for a busy
    // machine and the sanitizers), holding at most a few values of the
    // limit beyond what the program holds anyway.
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_LT(memory.library(), 16LL * vx::HandbookApplier::ValueLimit);
    EXPECT_LT(memory.resident(), 384LL << 20);
    EXPECT_EQ(HandbookFixture::firstDifference(DatabaseDump(f.dm.DB1), before), "");
    const QString reason = QString::fromUtf8(c.reason);
    EXPECT_EQ(f.boxes.shown.value(0).text.toStdString(),
        ("Обновление справочника \"Марки\" отклонено (строка 2 данных): " + reason
            + ".\r\nСправочники оставлены без изменений.").toStdString());
    EXPECT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown.value(0).type, vx::ftError);
    EXPECT_EQ(RequestedTables(f.gate), QStringList({"s_typeauto", "s_firms", "s_marks"}));
    // The user may try again, or close and go on working.
    EXPECT_TRUE(f.w->StopFlag());
    EXPECT_EQ(f.w->UpdProc->text(), "Обновление справочников не произведено.");
    EXPECT_TRUE(f.w->bsSkinButton1->isEnabled());
    EXPECT_TRUE(f.w->bsSkinButton2->isEnabled());
    EXPECT_EQ(f.w->bsSkinButton2->text(), "Закрыть");
    for (const char* table : {"s_typeauto", "s_firms", "s_marks"})
        EXPECT_EQ(HandbookFixture::mark(table), "0") << table;
    if (c.madeFile) {
        EXPECT_FALSE(f.folder.exists(c.madeFile));
    }
    // The connection works as before: no authorizer, no open transaction.
    EXPECT_NO_THROW(f.dm.DB1.exec("UPDATE def SET value_ = value_ WHERE name = \"hb_update\""));
    EXPECT_TRUE(sqlite3_get_autocommit(f.dm.DB1.handle()));
    QTest::mouseClick(f.w->bsSkinButton2, Qt::LeftButton);
    EXPECT_FALSE(f.w->isVisible());
    EXPECT_FALSE(f.main->HandBookJustUpdate);
    EXPECT_FALSE(f.mainClosed());
}

} // namespace

TEST(HandBookHostileLines, NothingOfTheRunStaysAndTheUserGoesOn)
{
    const GateLineCase cases[] = {
        {"drop a table", "DROP TABLE s_town", "недопустимая команда"},
        {"a trigger", "CREATE TRIGGER t AFTER INSERT ON s_town BEGIN DELETE FROM users; END", "недопустимая команда"},
        {"attach a file", "ATTACH DATABASE 'FOLDER/evil.db' AS evil", "недопустимая команда", "evil.db"},
        {"a pragma", "PRAGMA writable_schema = 1", "недопустимая команда"},
        {"write users", "INSERT INTO users (login, pass) VALUES (\"x\", \"\")", "недопустимая команда"},
        {"write users_rule", "DELETE FROM users_rule", "недопустимая команда"},
        {"write def", "UPDATE def SET value_ = \"9\" WHERE name = \"hb_update\"", "недопустимая команда"},
        {"write an ad table", "DELETE FROM autobase", "недопустимая команда"},
        {"write s_debris", "DELETE FROM s_debris", "недопустимая команда"},
        {"write news", "UPDATE news SET n_flag = \"read\"", "недопустимая команда"},
        {"copy users out", "INSERT INTO s_marks (id, name) SELECT id, pass FROM users", "недопустимая команда"},
        {"load an extension", "INSERT INTO s_marks (id, name) VALUES (900, load_extension('FOLDER/x.so'))",
            "недопустимая команда"},
        {"vacuum into a file", "VACUUM INTO 'FOLDER/copy.db'", "недопустимая команда", "copy.db"},
        {"two statements on a line", "INSERT INTO s_marks (id, name) VALUES (901, \"a\"); DELETE FROM s_town",
            "недопустимая команда"},
        {"the program's own savepoint released", "RELEASE vx_records", "недопустимая команда"},
        {"a rollback", "ROLLBACK", "недопустимая команда"},
        {"a recursive query",
            "INSERT INTO s_marks (id, name) WITH RECURSIVE n(x) AS (SELECT 1000 UNION ALL SELECT x + 1 FROM n "
            "WHERE x < 1010) SELECT x, 'r' FROM n",
            "недопустимая команда"},
        {"a read alone", "SELECT * FROM s_marks", "недопустимая команда"},
        {"a syntax error", "INSRT INTO s_marks VALUES (1)", "near \"INSRT\": syntax error"},
        {"a duplicate key halfway", "INSERT INTO s_marks (id, name) VALUES (\"500\", \"дубль\")",
            "UNIQUE constraint failed: s_marks.id"},
    };
    for (const GateLineCase& c : cases)
        runRefusedLine(c);
}

// Lines that cost what no reference row does: a value of 900 MB, a value past
// the limit, millions of rows, billions of steps. Each ends within the line's
// budget, holding little memory.
TEST(HandBookCostlyLines, EndWithinTheBudgetAndNothingOfTheRunStays)
{
    const GateLineCase cases[] = {
        {"a name of 900 MB made by printf", "INSERT INTO s_marks (id, name) VALUES (6022, printf('%.*c', 900000000, 'x'))",
            "недопустимая команда"},
        {"a name of 900 MB made by format", "INSERT INTO s_marks (id, name) VALUES (6022, format('%.*c', 900000000, 'x'))",
            "недопустимая команда"},
        {"a name of 1.2 MB made from the table's names",
            "INSERT INTO s_marks (id, name) SELECT 6022, hex(hex(group_concat(a.name || b.name || c.name))) "
            "FROM s_marks a, s_marks b, s_marks c",
            "string or blob too big"},
        {"a literal name past the limit",
            "INSERT INTO s_marks (id, name) VALUES (6022, '" + QString(vx::HandbookApplier::ValueLimit + 1, 'x') + "')",
            "string or blob too big"},
        {"a cross join of five inserting 9.8 million rows",
            "INSERT INTO s_marks (name) SELECT a.name FROM s_marks a, s_marks b, s_marks c, s_marks d, s_marks e",
            "строка выполняется слишком долго"},
        {"a count over a cross join of seven",
            "INSERT INTO s_marks (id, name) SELECT 6023, count(*) "
            "FROM s_marks a, s_marks b, s_marks c, s_marks d, s_marks e, s_marks f, s_marks g",
            "строка выполняется слишком долго"},
    };
    for (const GateLineCase& c : cases)
        runRefusedLine(c);
}

// A block of 60 costly lines that each stay within the line budget: the stop
// or a close given as the sixth line comes (the window lets its events run
// between lines) ends the run at once, not after the other 54 lines (the
// bound below is the fault bound, generous for a busy machine). The first
// table keeps its new rows, the second stays as it was.
TEST(HandBookCostlyBlocks, StopOrCloseAtTheSixthOfSixtyLinesEndsTheRunAtOnce)
{
    using Clock = std::chrono::steady_clock;
    for (const UserAction& a : StopsAndCloses()) {
        // The other two take the same ways as the stop button and Esc.
        if (a.name == "Enter on the stop button" || a.name == "the title bar's close")
            continue;
        SCOPED_TRACE(a.name);
        HandBookWindow f;
        // However slow the machine, no line here ends by its own budget.
        f.w->Updater().lineBudget = std::chrono::minutes(10);
        const QString firmsBefore = f.rows("s_firms");
        f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
        f.gate.script("handbook:s_firms", HandbookFixture::statements(costlyLines("s_firms", 60)));
        bool acted = false;
        Clock::time_point actedAt;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (acted || !f.w->Running() || f.w->UpdProc->text() != "Обновление справочника \"Фирмы\""
                || f.w->bsSkinGauge1->value() < 5)
                return;
            acted = true;
            actedAt = Clock::now();
            a.act(f.w);
        });
        poll.start(10);
        QTest::mouseClick(f.w->bsSkinButton1, Qt::LeftButton);
        const Clock::duration took = Clock::now() - actedAt;
        poll.stop();

        ASSERT_TRUE(acted);
        EXPECT_LT(took, HeldWaitBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_FALSE(f.w->Running());
        EXPECT_EQ(f.rows("s_typeauto"), "70:новый");
        EXPECT_EQ(f.rows("s_firms"), firmsBefore);
        EXPECT_EQ(HandbookFixture::mark("s_typeauto"), "1");
        EXPECT_EQ(HandbookFixture::mark("s_firms"), "0");
        EXPECT_EQ(RequestedTables(f.gate), QStringList({"s_typeauto", "s_firms"}));
        EXPECT_TRUE(f.boxes.shown.isEmpty());
        EXPECT_TRUE(sqlite3_get_autocommit(f.dm.DB1.handle()));
        EXPECT_EQ(f.w->isVisible(), !a.closes);
        if (!a.closes) {
            EXPECT_EQ(f.w->UpdProc->text(), "Обновление справочников не произведено.");
            EXPECT_EQ(f.w->bsSkinButton1->text(), "Обновить справочники");
            EXPECT_TRUE(f.w->bsSkinButton1->isEnabled());
        }
        EXPECT_FALSE(f.main->HandBookJustUpdate);
        EXPECT_FALSE(f.mainClosed());
    }
}

// A block past a bound of the run fails as a refused line does: nothing of
// the run stays, the database file is no larger than before, the user is
// told why and may go on. The bounds are set low here, so that a block
// reaches them at once.
TEST(HandBookCostlyBlocks, ABlockPastABoundFailsAndNothingOfTheRunStays)
{
    struct Case {
        const char* name;
        std::function<void(vx::HandbookUpdate&)> bound;
        QStringList block; // of s_firms
        QString reason;
    };
    QStringList growing;
    for (int i = 0; i < 40; ++i)
        growing << "INSERT INTO s_firms (name) SELECT a.name || b.name || c.name FROM s_marks a, s_marks b, s_marks c";
    const Case cases[] = {
        {"40 lines of 15,625 rows each past the table's growth bound",
            [](vx::HandbookUpdate& u) { u.growthLimit = 2 << 20; }, growing, vx::TableTooLarge},
        {"20 costly lines past the run's budget",
            [](vx::HandbookUpdate& u) {
                u.lineBudget = std::chrono::minutes(10);
                u.runBudget = std::chrono::seconds(1);
            },
            costlyLines("s_firms", 20), vx::RunTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandBookWindow f;
        c.bound(f.w->Updater());
        const QString before = DatabaseDump(f.dm.DB1);
        const qint64 sizeBefore = QFileInfo(f.folder.dbPath()).size();
        f.gate.script("handbook:s_typeauto", HandbookFixture::statements(TwoTables));
        f.gate.script("handbook:s_firms", HandbookFixture::statements(c.block));
        QTest::mouseClick(f.w->bsSkinButton1, Qt::LeftButton);

        EXPECT_EQ(HandbookFixture::firstDifference(DatabaseDump(f.dm.DB1), before), "");
        EXPECT_LE(QFileInfo(f.folder.dbPath()).size(), sizeBefore);
        // The log beside the file held the refused growth: no more than the
        // bound and the pages the run rewrote.
        if (c.reason == vx::TableTooLarge) {
            EXPECT_LE(QFileInfo(f.folder.dbPath() + "-wal").size(), sizeBefore + (2 << 20));
        }
        ASSERT_EQ(f.boxes.shown.size(), 1);
        const QRegularExpression text("^Обновление справочника \"Фирмы\" отклонено \\(строка (\\d+) данных\\): "
            + QRegularExpression::escape(c.reason) + "\\.\r\nСправочники оставлены без изменений\\.$");
        const QRegularExpressionMatch m = text.match(f.boxes.shown[0].text);
        ASSERT_TRUE(m.hasMatch()) << f.boxes.shown[0].text.toStdString();
        EXPECT_LT(m.captured(1).toInt(), c.block.size());
        EXPECT_EQ(f.boxes.shown[0].type, vx::ftError);
        EXPECT_EQ(RequestedTables(f.gate), QStringList({"s_typeauto", "s_firms"}));
        EXPECT_EQ(HandbookFixture::mark("s_typeauto"), "0");
        EXPECT_EQ(HandbookFixture::mark("s_firms"), "0");
        EXPECT_TRUE(sqlite3_get_autocommit(f.dm.DB1.handle()));
        EXPECT_EQ(f.w->UpdProc->text(), "Обновление справочников не произведено.");
        EXPECT_TRUE(f.w->bsSkinButton1->isEnabled());
        EXPECT_EQ(f.w->bsSkinButton2->text(), "Закрыть");
        QTest::mouseClick(f.w->bsSkinButton2, Qt::LeftButton);
        EXPECT_FALSE(f.w->isVisible());
        EXPECT_FALSE(f.main->HandBookJustUpdate);
        EXPECT_FALSE(f.mainClosed());
    }
}

TEST(HandBookWindow, ProgramRunInProcessEndsAndRestartsOnTheGatesTables)
{
    TestFolder folder;
    // The gate serves every table from a reference file: the shipped one with
    // a maker renamed and one added.
    QTemporaryDir reference;
    const QString referenceDb = reference.filePath("reference.vdb");
    makeDatabase(referenceDb);
    {
        vx::Database db;
        ASSERT_TRUE(db.open(referenceDb));
        db.exec("UPDATE s_firms SET name = 'НИССАН' WHERE name = 'NISSAN';"
                "INSERT INTO s_firms (id, name, type_of_firm) VALUES (900, 'ЛАДА \"Нива\"', '_auto_')");
    }
    TestGate gate(TestGate::Options{.referenceDb = referenceDb});
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    gate.pointSettingsHere();
    folder.sql("DELETE FROM def WHERE name = 'active_vol'");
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
    // Closed the normal way: the state is stored.
    EXPECT_EQ(folder.scalar("select value_ from def where name = 'active_vol'"), "0");
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(gate.requests("handbook").size(), 36);

    // Started again, the car dialog lists the gate's makers.
    {
        vx::ProgramEntry entry;
        vx::TFrmMain* w = startAndActivate(entry);
        ASSERT_TRUE(w);
        auto* firms = vx::FindProgramWindow("FrmNewAuto")->findChild<QComboBox*>("CBFirms");
        ASSERT_TRUE(firms);
        QStringList names;
        for (int i = 0; i < firms->count(); ++i)
            names << firms->itemText(i);
        EXPECT_TRUE(names.contains("НИССАН")) << names.join(", ").toStdString();
        EXPECT_TRUE(names.contains("ЛАДА \"Нива\""));
        EXPECT_FALSE(names.contains("NISSAN"));
        w->close();
    }
    vx::ClearCurrentUser();
}
