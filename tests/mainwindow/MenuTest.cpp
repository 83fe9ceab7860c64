// The main window's menu: its items, the rights they ask for, what they open,
// and the exit through the shut-down.
#include "exchange/FormParam.h"
#include "mainwindow/Settings.h"
#include "mainwindow/VxOffline.h"
#include "sections/ColumnDescriptors.h"

#include "ProgramStart.h"
#include "ShownSections.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace vx;
using vxtest::ShownSections;

namespace {

// Chooses an item with the mouse: its menu on the menu bar, then the item.
void choose(TFrmMain* w, QMenu* menu, QAction* item)
{
    QMenuBar* bar = w->spSkinMainMenuBar1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    EXPECT_FALSE(menu->isVisible());
}

QStringList describe(const QMenu* menu)
{
    QStringList items;
    for (const QAction* a : menu->actions())
        items << a->objectName() + "|" + (a->isSeparator() ? QString("-") : a->text());
    return items;
}

} // namespace

TEST(Menu, ItemsInTheirOrderWithTheirNamesAndCaptions)
{
    vxtest::SectionFixture f;
    QMenuBar* bar = f.main->spSkinMainMenuBar1;
    EXPECT_EQ(bar->objectName(), "spSkinMainMenuBar1");
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->menu(), f.main->N16);
    EXPECT_EQ(bar->actions()[1]->menu(), f.main->N18);
    EXPECT_EQ(f.main->N16->objectName(), "N16");
    EXPECT_EQ(f.main->N16->title(), "Файл");
    EXPECT_EQ(f.main->N18->objectName(), "N18");
    EXPECT_EQ(f.main->N18->title(), "Сервис");
    EXPECT_EQ(describe(f.main->N16), QStringList({"N7|Настройка соединений", "N9|Контактные данные ...",
                                         "N5|Управление пользователями", "N6|История изменений", "N20|Выход",
                                         "|Передача данных на сторонний сайт"}));
    EXPECT_EQ(f.main->N16->actions()[5]->menu(), f.main->N10);
    EXPECT_EQ(f.main->N10->objectName(), "N10");
    EXPECT_EQ(describe(f.main->N10), QStringList({"N11|включена", "N12|отключена"}));
    EXPECT_EQ(describe(f.main->N18), QStringList({"N1|Обновить справочники", "N2|-",
                                         "N3|Разместить объявления в интернете", "itmMessages|Посмотреть сообщения",
                                         "N4|-", "N8|Показать код программы"}));
}

// The started program puts the plug-in menu between "Файл" and "Сервис".
TEST(Menu, PluginMenuStandsBetweenFileAndService)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    vxtest::ScriptedMessages boxes;
    setModalRunner([](QWidget*) { return 2; });
    ClearCurrentUser();
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        QStringList titles;
        for (QAction* a : w->spSkinMainMenuBar1->actions())
            titles << a->text();
        EXPECT_EQ(titles, QStringList({"Файл", "Расширения", "Сервис"}));
        w->close();
    }
    setModalRunner(nullptr);
    ClearCurrentUser();
}

// What each item opens, for the first user (every right) and for a user
// without rules: the items that test a right refuse with one message and
// open nothing, the others open their window all the same.
TEST(Menu, ItemsOpenTheirWindowsOrRefuseWithoutTheRight)
{
    struct Case {
        const char* item;
        const char* window;
        bool needsRight;
    } cases[] = {
        {"N7", "FrmParam", true},
        {"N9", "FrmContactsReset", false},
        {"N1", "FrmHandBook", true},
        {"N3", "frmBillingDisplay", true},
        {"itmMessages", "FrmNews", false},
        {"N8", "FrmProgramcode", false},
    };
    for (const char* user : {"1", "2"}) {
        SCOPED_TRACE(user);
        ShownSections f;
        f.addAd(0);
        LoadAllSections("1");
        CurUserId = user;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.item);
            f.modal.clear();
            f.boxes.shown.clear();
            auto* item = f.main->findChild<QAction*>(c.item);
            ASSERT_TRUE(item);
            choose(f.main.get(), f.main->N16->actions().contains(item) ? f.main->N16 : f.main->N18, item);
            const bool refused = c.needsRight && QString(user) == "2";
            EXPECT_EQ(f.modal, refused ? QStringList() : QStringList({c.window}));
            ASSERT_EQ(f.boxes.shown.size(), refused ? 1 : 0);
            if (refused) {
                EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Вы не имеете прав на совершение операции"));
            }
        }
    }
}

// The menu's send looks at the current section only; the toolbar's opens the
// send dialog whatever the section holds.
TEST(Menu, SendFromTheMenuNeedsAdsInTheCurrentSection)
{
    ShownSections f;
    f.addAd(7);
    f.addAd(11);
    LoadAllSections("1");
    ASSERT_EQ(CurrentSection, 0);
    ASSERT_TRUE(SectionRows[0].isEmpty());
    choose(f.main.get(), f.main->N18, f.main->N3);
    EXPECT_TRUE(f.modal.isEmpty());
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, "Нет ни одного объявления к отправке.");
    EXPECT_EQ(f.boxes.shown[0].type, ftInformation);
    EXPECT_EQ(f.boxes.shown[0].buttons, TMsgDlgButtons({bOK}));

    f.boxes.shown.clear();
    QTest::mouseClick(f.main->towwwBtn, Qt::LeftButton);
    EXPECT_EQ(f.modal, QStringList({"frmBillingDisplay"}));
    EXPECT_TRUE(f.boxes.shown.isEmpty());
}

// "Выход" closes the window at once, without a question, and the shut-down
// stores the column widths and the shown section.
TEST(Menu, ExitClosesTheWindowThroughTheShutDown)
{
    ShownSections f;
    f.folder.sql("delete from def where name = 'active_vol'");
    LoadAllSections("1");
    f.grid(0)->setColumnWidth(0, 123);
    choose(f.main.get(), f.main->N16, f.main->N20);
    EXPECT_FALSE(f.main->isVisible());
    EXPECT_TRUE(f.boxes.questions.isEmpty());
    EXPECT_TRUE(f.boxes.shown.isEmpty());
    EXPECT_EQ(InfoGet("Grid", "1", "-1"), "000000007B");
    EXPECT_EQ(f.folder.scalar("select count(*) from def where name = 'active_vol'"), "1");
}

// A settings file without the proxy server opens the connection settings
// with the LAN proxy box checked; once the window has saved "no proxy", the
// next opening shows it unchecked.
TEST(Menu, ConnectionSettingsShowTheLanBoxByTheStoredServer)
{
    ShownSections f;
    QList<bool> lan;
    setModalRunner([&](QWidget* w) {
        f.modal << w->objectName();
        lan << FrmParam->BLan->isChecked();
        // The user switches the proxy off and confirms.
        FrmParam->BLan->setChecked(false);
        QTest::keyClick(w, Qt::Key_Return);
        return 1;
    });
    ASSERT_EQ(InfoGet("CONNECT", "ProxyServer", "-1"), "ProxyServer");
    choose(f.main.get(), f.main->N16, f.main->N7);
    EXPECT_EQ(InfoGet("CONNECT", "ProxyServer", "-1"), "");
    choose(f.main.get(), f.main->N16, f.main->N7);
    EXPECT_EQ(f.modal, QStringList({"FrmParam", "FrmParam"}));
    EXPECT_EQ(lan, QList<bool>({true, false}));
}

// Without [Grid] in the settings file every data column is as wide as its
// caption + 32 and the filler 1 pixel.
TEST(ColumnWidths, WithoutStoredWidthsTheCaptionGivesTheWidth)
{
    vxtest::SectionFixture f;
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        TSectionGrid* g = f.main->SectionGrids[k];
        ASSERT_GT(g->columnCount(), 1);
        const QFontMetrics metrics = g->fontMetrics();
        for (int c = 0; c + 1 < g->columnCount(); ++c)
            EXPECT_EQ(g->columnWidth(c), metrics.horizontalAdvance(ColumnCaptions[k][c]) + 32) << c;
        EXPECT_EQ(g->columnWidth(g->columnCount() - 1), 1);
    }
}

// Widths sized by the program and with the mouse reach the next run.
TEST(ColumnWidths, SizedColumnsComeBackInTheNextRun)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    vxtest::ScriptedMessages boxes;
    setModalRunner([](QWidget*) { return 2; });
    ClearCurrentUser();
    int dragged = 0;
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        w->EnsureSection(13)->grid->setColumnWidth(2, 140);
        // Column 1 of the car grid widened by 40 pixels on its header.
        TSectionGrid* g = w->SectionGrids[0];
        ASSERT_TRUE(g->isVisible());
        QHeaderView* header = g->horizontalHeader();
        const QPoint border(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
        dragged = header->sectionSize(1) + 40;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
        QTest::mouseMove(header->viewport(), border + QPoint(40, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border + QPoint(40, 0));
        ASSERT_EQ(g->columnWidth(1), dragged);
        w->close();
    }
    ClearCurrentUser();
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->EnsureSection(13)->grid->columnWidth(2), 140);
        EXPECT_EQ(w->SectionGrids[0]->columnWidth(1), dragged);
        EXPECT_EQ(w->SectionGrids[0]->columnWidth(w->SectionGrids[0]->columnCount() - 1), 1);
        w->close();
    }
    setModalRunner(nullptr);
    ClearCurrentUser();
}
