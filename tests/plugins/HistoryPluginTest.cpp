// The shipped plug-in "History" in the real program: the main window's
// "История изменений" starts the built library through the program's plug-in
// host, which hands it the history grid of the section shown.
#include "platform/ProgramIcon.h"
#include "platform/Skin.h"
#include "plugins/GridComplex.h"
#include "mainwindow/Users.h"
#include "mainwindow/Windows.h"
#include "sections/Records.h"
#include "sections/ReserveUnit.h"
#include "sections/SectionModel.h"

#include "platform/Format.h"
#include "support/ButtonKeys.h"
#include "support/QtPrinters.h"

#include "../mainwindow/ProgramStart.h"
#include "../mainwindow/ShownSections.h"
#include "HostPlugins.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vx;
using namespace vxtest;

namespace {

// The plug-in as the build stages it in the program folder.
const QString ShippedHistory = QFileInfo(QStringLiteral(VX_PROGRAM)).absolutePath() + "/Plug-ins/History.vxp";

// A new ad of the section stored as the ad dialogs store it, then saved again
// with another order code (shown in the section's grid and in the history);
// its id.
QString adSavedTwice(const TestFolder& folder, int section, const QString& first, const QString& second)
{
    const bool tyre = section >= 8 && section <= 10;
    QString hash;
    EXPECT_TRUE(CreateNotice(section, QString("origcode|saled|local_param|local_value|id_user") + (tyre ? "|id_s_typetyre" : ""),
        "\"" + first + "\"|\"0\"|\"add\"|\"0\"|\"D1U1\"" + (tyre ? QString("|\"%1\"").arg(section - 7) : ""), hash));
    const QString id = folder.scalar(QString("select max(id) from %1").arg(SectionTables[section]));
    RowSel[section].currRow = int(SectionRows[section].size());
    EXPECT_EQ(SelectedAdId(section), id);
    EXPECT_TRUE(SaveNotice(section, "origcode", "\"" + second + "\""));
    return id;
}

// Closes the plug-in's window with its button; true once it is gone and the
// program has unloaded the plug-in.
bool closeHistory(QDialog* w, const TVXPlug& manager)
{
    QPointer<QDialog> alive(w);
    QTest::mouseClick(w->findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
    if (!waitFor([&] { return alive.isNull(); }))
        return false;
    drainQueue();
    return manager.LoadedList().isEmpty();
}

// The main window over a test database, with the program's plug-in host over
// its "Plug-ins/" folder, which holds the built plug-in.
struct HistoryProgram : ShownSections {
    HistoryProgram()
        : plugins(folder.file("Plug-ins") + '/')
    {
        QDir().mkpath(plugins);
        EXPECT_TRUE(QFile::copy(ShippedHistory, plugins + "History.vxp")) << ShippedHistory.toStdString();
        InitRestoreRecipes();
        // The program's look, as its start gives it to every window and to
        // the history grids.
        main->spSkinData1 = std::make_unique<SkinData>();
        QString error;
        EXPECT_TRUE(main->spSkinData1->loadFromFile(VX_RESOURCES_DIR "/Skins/first/skin.ini", &error))
            << error.toStdString();
        main->spSkinData1->applyTo(*qApp);
        main->CreatePlugins();
    }
    ~HistoryProgram()
    {
        // A window left open by a failed case goes before the host does.
        if (QWidget* w = window()) {
            QPointer<QWidget> alive(w);
            w->close();
            waitFor([&] { return alive.isNull(); });
        }
        drainQueue();
        main->PluginServices.reset();
        main->PlugManager.reset();
    }

    // The plug-in's window while it is shown.
    static QDialog* window()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FrmHistory" && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    static int windows()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == "FrmHistory" && w->isVisible();
        return n;
    }
    // "История изменений" on the section shown; the window it opened.
    QDialog* open(int section)
    {
        openSection(section);
        EXPECT_EQ(CurrentSection, section);
        main->N6->trigger();
        QDialog* w = window();
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }
    bool close(QDialog* w) { return closeHistory(w, *main->PlugManager); }
    bool loaded() const { return !main->PlugManager->LoadedList().isEmpty(); }

    QString adSavedTwice(int section, const QString& first, const QString& second)
    {
        return ::adSavedTwice(folder, section, first, second);
    }

    QString plugins;
};

// Answers the plug-in's message boxes in turn, each with the button of the
// next text, once the box is up (polled while the box runs its own loop);
// keeps their texts.
class Answers {
public:
    explicit Answers(const QStringList& buttons)
        : m_buttons(buttons)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == m_last)
                return;
            m_last = box;
            texts << box->text();
            const QString button = m_buttons.value(texts.size() - 1);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) {
                    b->click();
                    return;
                }
            buttonMissing = true;
            box->reject();
        });
        m_timer.start();
    }
    QStringList texts;
    bool buttonMissing = false;

private:
    QStringList m_buttons;
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

TGridComplex* gridOf(QDialog* w) { return w ? w->findChild<TGridComplex*>() : nullptr; }

// Opens the copies of the ad in the first grid row with a click on its sign,
// and selects the older of its two copies with a click; false when the grid
// does not show them.
bool selectOlderCopy(QDialog* w)
{
    TGridExtView* view = gridOf(w) ? gridOf(w)->view() : nullptr;
    if (!view)
        return false;
    const TGridExt& g = view->model();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(0, 1).center());
    if (!waitFor([&] { return !g.Busy(); }) || g.RowCount() < 4 || g.Row(2)->RowType != rtNode)
        return false;
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(1, 2).center());
    return g.CurrentRow() == 2;
}

// The grid row of the ad (a master row); -1 when not shown.
int rowOfAd(const TGridExt& g, const QString& id)
{
    for (int r = 1; r < g.RowCount(); ++r)
        if (g.Row(r) && g.Row(r)->RowType == rtCasual && QString::number(g.Row(r)->SelfIdent) == id)
            return r;
    return -1;
}

// Every text of a grid row, joined.
QString rowText(const TGridExt& g, int row)
{
    QStringList texts;
    for (int p = 0; p < g.VisibleFields().size(); ++p)
        texts << g.Cells(p, row);
    return texts.join('|');
}

// The grid column whose header reads the caption; -1 when none.
int gridColumnOf(const TGridExt& g, const QString& caption)
{
    for (int p = 0; p < g.VisibleFields().size(); ++p)
        if (g.Cells(p, 0).trimmed() == caption)
            return p;
    return -1;
}

QString labelText(QDialog* w, const char* name)
{
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : QString("<no label ") + name + ">";
}

// The texts of the section's rows as the main window holds them.
bool sectionShows(int section, const QString& id, const QString& text)
{
    for (int r = 0; r < SectionRows[section].size(); ++r)
        if (SectionRows[section].cell(r, 1) == id)
            return SectionRows[section][r].join('|').contains(text);
    return false;
}

} // namespace

// An ad stored and saved again has two copies; the window shows the section's
// ads, opens the ad's copies with a click on its sign, and restores the older
// copy after a yes: the ad, the section's grid and the history all show it.
TEST(HistoryPlugin, ShowsTheAdsOfTheSectionAndRestoresTheOlderCopy)
{
    HistoryProgram f;
    // Stored first, so that no id of the ad's copies is the ad's own.
    const QString second = f.adSavedTwice(0, "Allion", "Avensis");
    const QString id = f.adSavedTwice(0, "Corolla", "Camry");
    f.adSavedTwice(2, "Honda", "Yamaha"); // another section's ad is not shown
    ASSERT_EQ(f.folder.scalar("select count(*) from autobase_res where par_id = " + id), "2");
    f.boxes.shown.clear();

    QDialog* w = f.open(0);
    ASSERT_TRUE(w);
    const QString section = f.folder.scalar("select desc_ from s_debris where value_ = 'auto'");
    ASSERT_FALSE(section.isEmpty());
    EXPECT_EQ(w->windowTitle(), "История изменений: " + section);
    EXPECT_EQ(labelText(w, "LblSection"), "Раздел: " + section);
    EXPECT_EQ(labelText(w, "LblCount"), "Объявлений: 2");
    EXPECT_TRUE(w->isModal());
    TGridComplex* grid = gridOf(w);
    ASSERT_TRUE(grid);
    TGridExtView* view = grid->view();
    const TGridExt& g = view->model();
    ASSERT_TRUE(g.Active());
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(rowOfAd(g, second), 1);
    EXPECT_EQ(rowOfAd(g, id), 2);
    // A click on a header sorts by its column, descending first.
    const int code = gridColumnOf(g, "Код заказа");
    ASSERT_GT(code, 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(code, 0).center());
    ASSERT_TRUE(waitFor([&] { return !g.Busy(); }));
    EXPECT_EQ(rowOfAd(g, second), 2); // "Camry" before "Avensis"
    const int row = rowOfAd(g, id);
    ASSERT_EQ(row, 1);
    EXPECT_NE(f.folder.scalar("select min(id) from autobase_res where par_id = " + id), id);
    EXPECT_EQ(g.Row(row)->NodeCount, 2);
    EXPECT_EQ(g.NodeGlyph(row), "+");

    // A click on the sign opens the two copies, the older first.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(0, row).center());
    ASSERT_TRUE(waitFor([&] { return !g.Busy(); }));
    ASSERT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.NodeGlyph(row), "-");
    const int older = row + 1, newer = row + 2;
    ASSERT_EQ(g.Row(older)->RowType, rtNode);
    ASSERT_EQ(g.Row(newer)->RowType, rtNode);
    EXPECT_TRUE(rowText(g, older).contains("Corolla")) << rowText(g, older).toStdString();
    EXPECT_TRUE(rowText(g, newer).contains("Camry")) << rowText(g, newer).toStdString();
    const QString olderCopy = QString::number(g.Row(older)->SelfIdent);
    EXPECT_EQ(f.folder.scalar("select origcode from autobase_res where id = " + olderCopy), "Corolla");

    // Only a copy can be restored.
    auto* restore = w->findChild<QPushButton*>("BtnRestore");
    ASSERT_TRUE(restore);
    ASSERT_TRUE(view->selectCell(1, row));
    EXPECT_FALSE(restore->isEnabled());
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(1, older).center());
    ASSERT_EQ(g.CurrentRow(), older);
    EXPECT_TRUE(restore->isEnabled());
    w->repaint();
    QDir().mkpath("/tmp/shots");
    w->grab().save("/tmp/shots/history-window.png");

    // "Нет" leaves everything as it was.
    {
        Answers no({"Нет"});
        QTest::mouseClick(restore, Qt::LeftButton);
        EXPECT_FALSE(no.buttonMissing);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_TRUE(no.texts[0].startsWith("Восстановить объявление № " + id + " ")) << no.texts[0].toStdString();
    }
    EXPECT_EQ(f.folder.scalar("select origcode from autobase where id = " + id), "Camry");
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase_res where par_id = " + id), "2");

    // "Да" restores it.
    {
        Answers yes({"Да"});
        QTest::mouseClick(restore, Qt::LeftButton);
        EXPECT_FALSE(yes.buttonMissing);
        EXPECT_EQ(yes.texts.size(), 1) << yes.texts.join('\n').toStdString();
    }
    EXPECT_EQ(f.folder.scalar("select origcode from autobase where id = " + id), "Corolla");
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase_res where par_id = " + id), "3");
    EXPECT_EQ(f.folder.scalar("select origcode || '/' || pr from autobase_res where par_id = " + id
                  + " order by id desc limit 1"),
        "Corolla/update");
    EXPECT_TRUE(sectionShows(0, id, "Corolla"));
    EXPECT_FALSE(sectionShows(0, id, "Camry"));
    // The window's grid read again: the ad keeps its copies open, the new one last.
    const int after = rowOfAd(g, id);
    ASSERT_GT(after, 0);
    EXPECT_EQ(g.Row(after)->NodeCount, 3);
    ASSERT_EQ(g.NodeGlyph(after), "-");
    EXPECT_TRUE(rowText(g, after + 3).contains("Corolla")) << rowText(g, after + 3).toStdString();
    EXPECT_TRUE(rowText(g, after).contains("Corolla")) << rowText(g, after).toStdString();
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join('\n').toStdString();
    // Its sign closes them again.
    const int rows = g.RowCount();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->cellRect(0, after).center());
    ASSERT_TRUE(waitFor([&] { return !g.Busy(); }));
    EXPECT_EQ(g.RowCount(), rows - 3);
    EXPECT_EQ(g.NodeGlyph(after), "+");

    // While it is open the program's other windows are blocked: the section
    // shown stays the window's, where a restore goes.
    EXPECT_EQ(QGuiApplication::modalWindow(), w->windowHandle());

    // A second run while the window is open leaves that one window in front.
    f.main->N6->trigger();
    EXPECT_EQ(HistoryProgram::windows(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), w);

    ASSERT_TRUE(f.close(w));
}

// The program as the user starts it, with the plug-in in its folder: the
// command opens the window over the section shown, and a copy comes back.
TEST(HistoryPlugin, InTheStartedProgram)
{
    TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    QDir().mkpath(folder.file("Plug-ins"));
    ASSERT_TRUE(QFile::copy(ShippedHistory, folder.file("Plug-ins/History.vxp")));
    setModalRunner([](QWidget*) { return 2; });
    ClearCurrentUser();
    const auto reset = qScopeGuard([] {
        setModalRunner(nullptr);
        ClearCurrentUser();
    });
    ScriptedMessages boxes;
    ProgramEntry entry;
    TFrmMain* main = startAndActivate(entry);
    ASSERT_TRUE(main);
    ASSERT_EQ(CurrentSection, 0);
    const QString id = adSavedTwice(folder, 0, "Corolla", "Camry");

    main->N6->trigger();
    QDialog* w = HistoryProgram::window();
    ASSERT_TRUE(w);
    // The plug-in's window shows the program's icon, as every window does.
    EXPECT_EQ(w->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32),
        ProgramIconImage(32).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(labelText(w, "LblSection"),
        "Раздел: " + folder.scalar("select desc_ from s_debris where value_ = 'auto'"));
    ASSERT_TRUE(selectOlderCopy(w));
    Answers yes({"Да"});
    QTest::mouseClick(w->findChild<QPushButton*>("BtnRestore"), Qt::LeftButton);
    EXPECT_EQ(yes.texts.size(), 1) << yes.texts.join('\n').toStdString();
    EXPECT_EQ(folder.scalar("select origcode from autobase where id = " + id), "Corolla");
    EXPECT_EQ(folder.scalar("select count(*) from autobase_res where par_id = " + id), "3");
    EXPECT_TRUE(sectionShows(0, id, "Corolla"));
    ASSERT_TRUE(closeHistory(w, *main->PlugManager));
    main->close();
}

// A copy the program could not restore is told, and the ad stays as it was.
TEST(HistoryPlugin, ARestoreThatFailsIsTold)
{
    HistoryProgram f;
    const QString id = f.adSavedTwice(0, "Corolla", "Camry");
    QDialog* w = f.open(0);
    ASSERT_TRUE(w);
    ASSERT_TRUE(selectOlderCopy(w));
    // The history refuses the copy of the restored ad, so the restore is taken back.
    f.folder.sql("create trigger refuse before insert on autobase_res begin select raise(abort, 'refused'); end;");
    Answers answers({"Да", "OK"});
    QTest::mouseClick(w->findChild<QPushButton*>("BtnRestore"), Qt::LeftButton);
    EXPECT_FALSE(answers.buttonMissing);
    ASSERT_EQ(answers.texts.size(), 2) << answers.texts.join('\n').toStdString();
    EXPECT_EQ(answers.texts[1], "Не удалось восстановить объявление № " + id + ".");
    EXPECT_EQ(f.folder.scalar("select origcode from autobase where id = " + id), "Camry");
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase_res where par_id = " + id), "2");
    ASSERT_TRUE(f.close(w));
}

// A program that hands over no history grid gets no empty window: the user
// is told why nothing opens.
TEST(HistoryPlugin, WithoutAGridTheUserIsTold)
{
    HistoryProgram f;
    f.main->setHistoryGridFactory([](int) -> VxHistoryGrid* { return nullptr; });
    Answers answers({"OK"});
    f.main->N6->trigger();
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_TRUE(answers.texts[0].contains("историю изменений")) << answers.texts[0].toStdString();
    EXPECT_EQ(HistoryProgram::window(), nullptr);
    drainQueue();
    EXPECT_FALSE(f.loaded());
}

// The copies of an ad differ in when they were made, what was done and,
// mostly, the price: those columns are in view when the window opens, the
// date wide enough for its texts, until the user keeps an arrangement of
// his own. The restore question names the copy by its date and time to the
// second, as stored, whatever the system's locale.
TEST(HistoryPlugin, WhatTellsTheCopiesApartIsInViewAndNamedToTheSecond)
{
    HistoryProgram f;
    const QString id = f.adSavedTwice(0, "Corolla", "Camry");
    QDialog* w = f.open(0);
    ASSERT_TRUE(w);
    TGridExtView* view = gridOf(w)->view();
    const TGridExt& g = view->model();
    QStringList first;
    for (int p = 1; p <= 4; ++p) {
        first << g.Cells(p, 0).trimmed();
        EXPECT_LE(view->cellRect(p, 0).right(), view->width()) << p;
    }
    EXPECT_EQ(first, QStringList({"Дата", "Действие", "Цена", ""}));
    for (int r = 1; r < g.RowCount(); ++r)
        for (const QString& text : {g.Cells(1, r), g.SubCells(1, r)})
            EXPECT_LE(view->fontMetrics().horizontalAdvance(text), view->columnWidth(1)) << text.toStdString();
    ASSERT_TRUE(selectOlderCopy(w));
    w->repaint();
    QDir().mkpath("/tmp/shots");
    w->grab().save("/tmp/shots/history-opened.png");
    const QString copy = QString::number(g.Row(g.CurrentRow())->SelfIdent);

    struct Case {
        const char* stored;
        QString named;
    } cases[] = {
        {"46005,6264699074", "14.12.2025 15:02:07"},
        {"46005,62694", "14.12.2025 15:02:47"}, // the same minute
        {"46005.5", "14.12.2025 12:00:00"},
        {"41718,6593711458", "20.03.2014 15:49:29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        f.folder.sql(QString("update autobase_res set dateres = '%1' where id = %2").arg(c.stored, copy));
        Answers no({"Нет"});
        QTest::mouseClick(w->findChild<QPushButton*>("BtnRestore"), Qt::LeftButton);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_EQ(no.texts[0].toStdString(),
            ("Восстановить объявление № " + id + " в том виде, в каком оно сохранено в копии от " + c.named + "?")
                .toStdString());
    }
    EXPECT_EQ(f.folder.scalar("select origcode from autobase where id = " + id), "Camry");

    // The user's own arrangement is kept as it is.
    view->ColWidthsChanged(1, 90);
    const QString layout = g.SaveInfo();
    ASSERT_TRUE(f.close(w));
    w = f.open(0);
    ASSERT_TRUE(w);
    EXPECT_EQ(gridOf(w)->view()->model().SaveInfo(), layout);
    ASSERT_TRUE(f.close(w));
}

// Enter and keypad Enter on the window's focused buttons press them, as
// Space does; Enter in the grid presses neither.
TEST(HistoryPlugin, FocusedButtonsTakeTheirKeys)
{
    HistoryProgram f;
    f.adSavedTwice(0, "Corolla", "Camry");
    std::unique_ptr<Answers> answers;
    const auto close = [&] {
        answers.reset();
        if (QDialog* w = HistoryProgram::window()) {
            EXPECT_TRUE(f.close(w));
        }
        // A window closed by the key: the plug-in unloads through the
        // program's queue, however many turns that takes.
        EXPECT_TRUE(waitFor([&] { return !f.loaded(); }));
    };
    const KeyWindow window{
        [&]() -> QWidget* {
            close();
            QDialog* w = f.open(0);
            if (!w || !selectOlderCopy(w))
                return nullptr;
            answers = std::make_unique<Answers>(QStringList{"Нет"});
            return w;
        },
        [&] {
            QStringList done;
            if (answers && !answers->texts.isEmpty())
                done << "asked";
            if (!HistoryProgram::window())
                done << "closed";
            return done;
        },
        close,
        {},
    };
    ExpectKeyTable(window, {{"BtnRestore", {"asked"}}, {"BtnClose", {"closed"}}}, {{"Grid", {}}});
}

// The window comes back where and as large as the user left it, and the
// grid with the columns as the user arranged them.
TEST(HistoryPlugin, KeepsItsPlaceSizeAndColumns)
{
    HistoryProgram f;
    f.adSavedTwice(0, "Corolla", "Camry");
    QDialog* w = f.open(0);
    ASSERT_TRUE(w);
    const QRect place(140, 90, 720, 430);
    w->setGeometry(place);
    TGridExtView* view = gridOf(w)->view();
    view->ColWidthsChanged(2, 151);
    ASSERT_EQ(view->columnWidth(2), 151);
    const QString layout = view->model().SaveInfo();
    ASSERT_TRUE(f.close(w));
    EXPECT_EQ(f.folder.scalar("select grid_res_info from s_debris where value_ = 'auto'"), layout);

    w = f.open(0);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->geometry(), place);
    EXPECT_EQ(gridOf(w)->view()->columnWidth(2), 151);
    EXPECT_EQ(gridOf(w)->view()->model().SaveInfo(), layout);
    ASSERT_TRUE(f.close(w));
}

// The window shows the section the main window shows, and says which.
TEST(HistoryPlugin, ShowsTheSectionOnScreenAndNamesIt)
{
    HistoryProgram f;
    struct Case {
        int section;
        const char* code;
    } cases[] = {{0, "auto"}, {2, "moto"}, {7, "tuning"}, {9, "tyre2wheel"}};
    QMap<int, QString> ids;
    for (const Case& c : cases)
        ids[c.section] = f.adSavedTwice(c.section, "first", "second");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        QDialog* w = f.open(c.section);
        ASSERT_TRUE(w);
        const QString name = f.folder.scalar(QString("select desc_ from s_debris where value_ = '%1'").arg(c.code));
        EXPECT_EQ(labelText(w, "LblSection"), "Раздел: " + name);
        EXPECT_TRUE(w->windowTitle().endsWith(name));
        const TGridExt& g = gridOf(w)->view()->model();
        EXPECT_EQ(g.RowCount(), 2);
        const int row = rowOfAd(g, ids[c.section]);
        ASSERT_EQ(row, 1);
        EXPECT_EQ(g.Row(row)->NodeCount, 2);
        ASSERT_TRUE(f.close(w));
    }
}

// Without the right to see the history the command refuses as every command
// does, and the plug-in is not started.
TEST(HistoryPlugin, WithoutTheRightTheCommandRefuses)
{
    HistoryProgram f;
    CurUserId = "2";
    f.main->N6->trigger();
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, "Вы не имеете прав на совершение операции: \"Просмотр истории изменений\"");
    EXPECT_EQ(HistoryProgram::window(), nullptr);
    EXPECT_FALSE(f.loaded());
}

// The program's helper reads the shipped library's description as any
// plug-in's: an exec plug-in named "History".
TEST(HistoryPlugin, TheHelperDescribesIt)
{
    PluginFolder folder;
    const QString path = folder.dir + "History.vxp";
    ASSERT_TRUE(QFile::copy(ShippedHistory, path));
    folder.load();
    ASSERT_EQ(folder.manager.Executes().size(), 1);
    const TPluginEntry& e = folder.manager.Executes()[0];
    EXPECT_EQ(e.path, path);
    EXPECT_EQ(e.info.NameModule(), "History");
    EXPECT_EQ(e.info.OwnerModule(), "exec");
    EXPECT_EQ(e.info.TypeModule(), "exec");
    EXPECT_EQ(e.info.VersionModule(), "1.0.0.0");
    EXPECT_TRUE(folder.manager.Casuals().isEmpty());
    EXPECT_FALSE(QFile::exists(folder.root.filePath("plugin_log.txt")))
        << folder.root.filePath("plugin_log.txt").toStdString();
}
