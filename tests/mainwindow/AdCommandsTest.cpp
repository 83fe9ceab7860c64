/*
 * Drives the ad commands of a main window (add, edit, sell and return, delete, send, transfer) and
 * then compares the places that must agree: the database row, SectionRows, the grid, the buttons
 * and the labels. Each test adds its ads first and calls load() next, since the window shows what
 * the load read. Questions and messages land in the scripted boxes, and the names of opened
 * dialogs in the fixture's modal list. The current section, the user, the sorts and the filters
 * are globals that the tests read or set directly.
 */
#include "mainwindow/AdCommands.h"
#include "mainwindow/SectionViews.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/Records.h"
#include "sections/SectionModel.h"
#include "support/ScriptedMessages.h"

#include "SectionFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include "mainwindow/SectionGrid.h"
#include <gtest/gtest.h>

using namespace vx;

namespace {

// A main window whose sections are registered and loaded.
struct Loaded : vxtest::SectionFixture {
    // Records the questions and messages of the commands and gives the answers a test has set;
    // with none set, a question counts as agreed to, as the first sale below shows.
    vxtest::ScriptedMessages boxes;
    void load()
    {
        main->SetupCategories();
        LoadAllSections("1");
        // Messages shown while loading are dropped, so a test sees only those of its own commands.
        boxes.shown.clear();
    }
    // `columns` is any SQL expression, so several columns can be joined and compared at once:
    // saled 1, local_param update and local_value 0 read as "1update0".
    QString row(int section, const QString& id, const char* columns)
    {
        return folder.scalar(QString("select %1 from %2 where id = %3").arg(columns, SectionTables[section], id));
    }
};

} // namespace

TEST(AdCommands, SoldAndReturnFollowTheSelectedAd)
{
    Loaded f;
    const QString fresh = f.addAd(0, "D1U1", "add", "0", "0");
    const QString sent = f.addAd(0, "D1U1", "add", "1", "0", "900");
    f.load();
    vx::TSectionGrid* grid = f.main->SectionGrids[0];

    grid->setCurrentCell(1, 1);
    f.main->SeldNoticeBtn->click();
    EXPECT_EQ(f.boxes.questions.value(0), qMakePair(QString("seld"), sent));
    // The ad stood at add/1; the sale turns it into update/0, a change still to be sent.
    EXPECT_EQ(f.row(0, sent, "saled || local_param || local_value"), "1update0");
    EXPECT_EQ(grid->text(1, SaledCols[0]), "Продано");
    EXPECT_EQ(f.main->SeldNoticeBtn->text(), "Возврат");

    f.main->SeldNoticeBtn->click();
    EXPECT_EQ(f.boxes.questions.value(1), qMakePair(QString("unseld"), sent));
    EXPECT_EQ(f.row(0, sent, "saled"), "0");
    EXPECT_EQ(f.main->SeldNoticeBtn->text(), "Продать");

    // "No" changes nothing.
    grid->setCurrentCell(0, 1);
    f.boxes.answers = {7};
    f.main->SeldNoticeBtn->click();
    EXPECT_EQ(f.row(0, fresh, "saled || local_param || local_value"), "0add0");

    // A row that can no longer be read is left alone, without a question.
    f.folder.sql(QString("delete from autobase where id = %1").arg(fresh));
    // The ad is gone from the database only, while the grid still shows it; the command has to
    // notice that before it asks, so the count of questions must not grow.
    const int asked = f.boxes.questions.size();
    f.main->SeldNoticeBtn->click();
    EXPECT_EQ(f.boxes.questions.size(), asked);
}

TEST(AdCommands, DeleteMarksTheAdAndTakesItOutOfTheGrid)
{
    struct Case {
        const char* param;
        const char* value;
        const char* after; // local_param + local_value
    } cases[] = {
        {"add", "0", "del1"},    // never sent: nothing to send
        {"add", "1", "del0"},    // sent: the deletion waits
        {"update", "0", "del0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1/%2").arg(c.param, c.value).toStdString());
        // A new fixture for each case, so that the ad deleted in the case before does not enter
        // the counts below.
        Loaded f;
        const QString keep = f.addAd(7);
        const QString gone = f.addAd(7, "D1U1", c.param, c.value);
        f.load();
        f.main->SectionButtons[4]->click(); // tuning
        // Buttons and sections are numbered apart: button 4 leads to section 7.
        ASSERT_EQ(CurrentSection, 7);
        f.main->SectionGrids[7]->setCurrentCell(1, 1);
        f.main->DeleteNoticeBtn->click();
        EXPECT_EQ(f.boxes.questions.value(0), qMakePair(QString("delete"), gone));
        EXPECT_EQ(f.row(7, gone, "local_param || local_value"), c.after);
        // The ad's row in basetuning_res stays too and is marked in its own column, as the ad is
        // marked in local_param.
        EXPECT_EQ(f.folder.scalar(QString("select pr from basetuning_res where par_id = %1").arg(gone)), "delete");
        // Asserted, not expected: the next line indexes the first row.
        ASSERT_EQ(SectionRows[7].size(), 1);
        EXPECT_EQ(SectionRows[7][0][IdCols[7]], keep);
        EXPECT_EQ(f.main->SectionGrids[7]->rowCount(), 1);
        EXPECT_EQ(f.main->Sections[7].countLabel->text(), "(1 объявление)");
    }
}

TEST(AdCommands, DeleteAnsweredNoChangesNothing)
{
    Loaded f;
    const QString id = f.addAd(0);
    f.load();
    f.boxes.answers = {7};
    f.main->DeleteNoticeBtn->click();
    EXPECT_EQ(f.row(0, id, "local_param || local_value"), "add0");
    EXPECT_EQ(SectionRows[0].size(), 1);
}

TEST(AdCommands, RefusedRightsStopEveryCommand)
{
    Loaded f;
    const QString id = f.addAd(0);
    f.load();
    // The user changes after the load, with the buttons already enabled, so the refusal has to
    // come from a look at the rights when the command runs.
    CurUserId = "2"; // a user without rules
    struct Case {
        const char* what;
        QPushButton* button;
    } cases[] = {
        {"add", f.main->AddNoticeBtn},
        {"sold", f.main->SeldNoticeBtn},
        {"delete", f.main->DeleteNoticeBtn},
        {"send", f.main->towwwBtn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.boxes.shown.clear();
        c.button->click();
        ASSERT_EQ(f.boxes.shown.size(), 1);
        EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Вы не имеете прав на совершение операции"));
    }
    // Neither a question nor a dialog came up: the rights are looked at before both.
    EXPECT_TRUE(f.boxes.questions.isEmpty());
    EXPECT_TRUE(f.modal.isEmpty());
    EXPECT_EQ(f.row(0, id, "saled || local_param || local_value"), "0add0");
}

TEST(AdCommands, OpenersGetTheActivePagesDialog)
{
    Loaded f;
    // These are the sections behind buttons 0, 4, 9 and 7 below. Each needs an ad, because an
    // empty section has its edit button disabled and the click would do nothing.
    for (int k : {0, 7, 11, 13})
        f.addAd(k);
    f.load();
    struct Case {
        int button;
        const char* added;
        const char* edited;
    } cases[] = {
        {0, "FrmNewAuto", "FrmEditAuto"},
        {4, "FrmTuning", "FrmTuning"},
        {9, "FrmSound", "FrmSound"},
        {7, "FrmPartsMoto", "FrmPartsMoto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        f.main->SectionButtons[c.button]->click();
        f.modal.clear();
        f.main->AddNoticeBtn->click();
        f.main->EditNoticeBtn->click();
        EXPECT_EQ(f.modal, QStringList({c.added, c.edited}));
    }
    f.modal.clear();
    f.main->towwwBtn->click();
    EXPECT_EQ(f.modal, QStringList({"frmBillingDisplay"}));
}

TEST(AdCommands, TransferMovesHalfCutsIntoCarsForParts)
{
    Loaded f;
    f.addAd(4);
    f.addAd(4);
    // Another user's ad, which must stay where it is; the count over all users at the end of the
    // test would be 3 if it had moved.
    f.addAd(4, "OTHER");
    f.load();
    f.main->SectionButtons[0]->click();
    f.main->MainBox->setCurrentIndex(2); // half-cuts
    // Setting the index in code does not stand for a user's choice, so the handler that opens the
    // chosen page is called by hand.
    f.main->MainBoxCloseUp();
    ASSERT_EQ(CurrentSection, 4);
    ASSERT_TRUE(f.main->TransferDataBtn->isEnabled());
    f.main->TransferDataBtn->click();
    EXPECT_EQ(f.folder.scalar("select count(*) from hlambase where id_user = 'D1U1'"), "2");
    // The target section is filled at once, though its page was never opened here.
    EXPECT_EQ(SectionRows[5].size(), 2);
    EXPECT_EQ(f.main->SectionGrids[5]->rowCount(), 2);
    EXPECT_TRUE(SectionRows[4].isEmpty());
    EXPECT_FALSE(f.main->TransferDataBtn->isEnabled());

    // Any other section: nothing.
    TransferDataCommand(0);
    EXPECT_EQ(f.folder.scalar("select count(*) from hlambase"), "2");
}

TEST(AdCommands, TransferMovesConstructorSetsIntoCars)
{
    Loaded f;
    f.addAd(6);
    f.addAd(6);
    f.addAd(6, "OTHER");
    f.load();
    f.main->SectionButtons[0]->click();
    f.main->MainBox->setCurrentIndex(1); // constructor sets
    f.main->MainBoxCloseUp();
    ASSERT_EQ(CurrentSection, 6);
    // The page offers the transfer in place of the four ad commands.
    for (QPushButton* b : {f.main->AddNoticeBtn, f.main->EditNoticeBtn, f.main->SeldNoticeBtn, f.main->DeleteNoticeBtn})
        EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
    EXPECT_TRUE(f.main->spSkinPanel2->isHidden());
    // isHidden() tells what was set on the button itself, while isVisible() would also depend on
    // the window being shown.
    ASSERT_FALSE(f.main->TransferDataBtn->isHidden());
    ASSERT_TRUE(f.main->TransferDataBtn->isEnabled());
    f.main->TransferDataBtn->click();
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase where id_user = 'D1U1'"), "2");
    EXPECT_EQ(SectionRows[0].size(), 2);
    EXPECT_EQ(f.main->SectionGrids[0]->rowCount(), 2);
    EXPECT_TRUE(SectionRows[6].isEmpty());
    // The section is empty now, so there is nothing left to transfer.
    EXPECT_FALSE(f.main->TransferDataBtn->isEnabled());
    EXPECT_TRUE(f.boxes.questions.isEmpty()); // nothing is asked
}

// A change of one ad repaints its row where it stands: the grid keeps its
// order, its selection and the rows its search and filters chose.
TEST(AdCommands, ChangedAdsKeepTheirPlaceInASortedAndFilteredGrid)
{
    Loaded f;
    const QString a = f.addAd(0, "D1U1", "add", "1", "0", "801");
    const QString b = f.addAd(0, "D1U1", "add", "1", "0", "802");
    const QString c = f.addAd(0, "D1U1", "add", "1", "0", "803");
    // The prices grow with the ids: ids 1, 2 and 3 would cost 1000, 2000 and 3000, and the
    // descending sort below gives c, b, a.
    f.folder.sql("update autobase set pricein = 1000 * id");
    f.load();
    // The sort and the filter are pieces of SQL held in globals; they reach the grid only when
    // LoadSection runs the query again.
    Sorts[0].field = "bs.pricein Desc";
    FilterWhere[0] = " and bs.saled = '0' "; // only ads not sold
    LoadSection(0);
    vx::TSectionGrid* grid = f.main->SectionGrids[0];
    auto ids = [&] {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->text(r, IdCols[0]);
        return out;
    };
    ASSERT_EQ(ids(), QStringList({c, b, a}));

    // A sale: the sold ad stays on its row (the filter would now leave it out).
    grid->setCurrentCell(1, 1);
    f.main->SeldNoticeBtn->click();
    EXPECT_EQ(f.row(0, b, "saled || local_param || local_value"), "1update0");
    EXPECT_EQ(ids(), QStringList({c, b, a}));
    EXPECT_EQ(grid->text(1, SaledCols[0]), "Продано");
    // SectionRows and the grid keep the same order, so row 1 is b in both.
    EXPECT_EQ(SectionRows[0][1][LocalValueCols[0]], "0");
    EXPECT_EQ(f.main->SeldNoticeBtn->text(), "Возврат");
    // The sale took local_value from 1 to 0, and the panel follows the change without a new
    // selection.
    EXPECT_EQ(f.main->spSkinStatusPanel1->text(), "Объявление не размещено на сервере");

    // A save that would move the ad in the sort order leaves it selected where it was.
    grid->setCurrentCell(0, 1);
    // The call names no ad: the save goes to the selected one, c in row 0. At a price of 5 the
    // sort would put it last.
    ASSERT_TRUE(SaveNotice(0, "pricein", "\"5\""));
    EXPECT_EQ(ids(), QStringList({c, b, a}));
    EXPECT_EQ(grid->text(0, PriceCols[0]), "5");
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(SelectedAdId(0), c);

    // A new ad comes last, whatever the sort, and the selection stays.
    QString hash;
    // Columns and values are two lists split by "|" and matched by position. With ids 1 to 3
    // before it, a price of 9000 would sort first, so coming last shows that no new sort was made.
    ASSERT_TRUE(CreateNotice(0, "pricein|saled|local_param|local_value|id_user", "\"9000\"|\"0\"|\"add\"|\"0\"|\"D1U1\"",
        hash));
    // Ids grow, so the highest one is the ad just created.
    const QString d = f.folder.scalar("select max(id) from autobase");
    EXPECT_EQ(ids(), QStringList({c, b, a, d}));
    EXPECT_EQ(SectionRows[0].size(), 4);
    EXPECT_EQ(grid->text(3, PriceCols[0]), "9000");
    EXPECT_EQ(grid->text(3, PhotoCols[0]), "Нет");
    // The noun agrees with the number: 1 объявление, 4 объявления, 0 объявлений.
    EXPECT_EQ(f.main->Sections[0].countLabel->text(), "(4 объявления)");
    EXPECT_EQ(SelectedAdId(0), c);

    // A deleted ad leaves its row; the rows below move up.
    grid->setCurrentCell(1, 1);
    f.main->DeleteNoticeBtn->click();
    EXPECT_EQ(ids(), QStringList({c, a, d}));
    // Checks that the whole row moved up, not its id alone: a still carries its own price.
    EXPECT_EQ(grid->text(1, PriceCols[0]), QString::number(1000 * a.toInt()));
    EXPECT_TRUE(f.boxes.shown.isEmpty());
    // A picture of the grid is saved only when VX_SHOTS_DIR names a folder; other runs write
    // nothing.
    if (const QString shots = qEnvironmentVariable("VX_SHOTS_DIR"); !shots.isEmpty()) {
        f.main->resize(1200, 400);
        f.main->grab().save(shots + "/changed-ads.png");
    }
    // The globals outlive this fixture; left as they are, they would sort and filter the cars of
    // later tests in the same process.
    Sorts[0].field = "bs.id Asc";
    FilterWhere[0].clear();
}

// Every page's add and edit commands open that page's own dialogs (the
// half-cut and constructor pages only through their handlers: their buttons
// are hidden).
TEST(AdCommands, EveryPageOpensItsOwnDialogs)
{
    Loaded f;
    for (int k = 0; k < SectionCount; ++k)
        f.addAd(k);
    f.load();
    struct Case {
        // `item` is the index in MainBox, or -1 where the button alone leads to the page: button 5
        // with item 1 opens section 9, button 4 alone section 7.
        int button, item, section;
        const char* added;
        const char* edited;
    } cases[] = {
        {0, -1, 0, "FrmNewAuto", "FrmEditAuto"},   {1, -1, 1, "FrmNewSpec", "FrmEditSpec"},
        {2, -1, 2, "FrmNewMoto", "FrmEditMoto"},   {3, -1, 3, "FrmNewWater", "FrmEditWater"},
        {0, 2, 4, "FrmNewHalf", "FrmEditHalf"},    {6, -1, 5, "FrmNewHlam", "FrmEditHlam"},
        {0, 1, 6, "FrmNewConstr", "FrmEditConstr"}, {4, -1, 7, "FrmTuning", "FrmTuning"},
        {5, 0, 8, "FrmTyre", "FrmTyre"},           {5, 1, 9, "FrmWheel", "FrmWheel"},
        {5, 2, 10, "FrmTyreWheel", "FrmTyreWheel"}, {9, -1, 11, "FrmSound", "FrmSound"},
        {8, -1, 12, "FrmPartsSpec", "FrmPartsSpec"}, {7, -1, 13, "FrmPartsMoto", "FrmPartsMoto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        f.main->SectionButtons[c.button]->click();
        if (c.item >= 0) {
            f.main->MainBox->setCurrentIndex(c.item);
            // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the
            // test emits it itself; without it the page would not change.
            emit f.main->MainBox->activated(c.item);
        }
        ASSERT_EQ(f.main->PageControl->currentIndex(), c.section);
        f.modal.clear();
        f.main->AddNoticeBtnClick();
        f.main->EditNoticeBtnClick();
        EXPECT_EQ(f.modal, QStringList({c.added, c.edited}));
    }
    EXPECT_TRUE(f.boxes.shown.isEmpty());
}

TEST(AdCommands, DeletingTheOnlyAdLeavesOneBlankRowAndNoRowCommands)
{
    Loaded f;
    f.addAd(2, "D1U1", "update", "1", "0", "950");
    f.load();
    f.main->SectionButtons[2]->click();
    vx::TSectionGrid* grid = f.main->SectionGrids[2];
    grid->setCurrentCell(0, 1);
    ASSERT_EQ(f.main->spSkinStatusPanel1->text(), "Объявление размещено на сервере");
    f.main->DeleteNoticeBtn->click();
    EXPECT_TRUE(SectionRows[2].isEmpty());
    // An empty section still has one blank row in its grid, so rowCount() is no count of ads;
    // SectionRows is.
    ASSERT_EQ(grid->rowCount(), 1);
    for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_EQ(grid->text(0, c), "") << c;
    // The blank row can be selected but stands for no ad, so the commands that need one are
    // disabled.
    EXPECT_FALSE(f.main->DeleteNoticeBtn->isEnabled());
    EXPECT_FALSE(f.main->EditNoticeBtn->isEnabled());
    EXPECT_FALSE(f.main->SeldNoticeBtn->isEnabled());
    EXPECT_TRUE(f.main->spSkinPanel2->isHidden());
    EXPECT_EQ(f.main->spSkinStatusPanel1->text(), "");
    EXPECT_EQ(f.main->Sections[2].countLabel->text(), "(0 объявлений)");
}
