// Where the focus goes in the ad dialogs, through real keys and clicks: Tab
// in the memos, the dialog coming back after a modal window, the year list
// dropping down when a failed check gives it the focus, and the Tab chain
// of the photo rows.
#include "CarFixture.h"

#include "adforms/vehicles/FormViewPhoto.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "mainwindow/Windows.h"

#include <QAbstractItemView>

#include <functional>

using namespace vx;
using namespace cartest;

namespace {

QString focusName(QWidget* window)
{
    QWidget* w = window->focusWidget();
    return w ? w->objectName() : QString("<none>");
}

// Puts the focus in a field the way a click does.
void focusOn(TAdDialog* d, const char* name)
{
    // A missing control ends only this helper: ASSERT_TRUE returns from the function it stands in,
    // and the calling test goes on.
    QWidget* w = d->control(name);
    ASSERT_TRUE(w) << name;
    // The page is turned first, because a widget on a hidden page cannot take the focus until it
    // is shown. This relies on the field lying directly on its tab page, so that its parent is the
    // page itself.
    d->pageControl()->setCurrentWidget(w->parentWidget());
    w->setFocus(Qt::MouseFocusReason);
}

} // namespace

TEST(CarDialogFocus, TabInAMemoMovesOnAndTypesNoTab)
{
    struct Case {
        const char* memo;
        const char* column;
    };
    const Case cases[] = {{"fNOTE", "note"}, {"memnew_contact", "contact"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        CarFixture f;
        TFrmNewAuto* d = f.openNew();
        fillValid(d);
        focusOn(d, c.memo);
        QWidget* memo = d->control(c.memo);
        // Typed in parts, "ab", then Tab and Shift+Tab, then "c", the text comes out as "abc" only
        // if neither Tab left a character and the text cursor kept its place.
        keys(memo, "ab");
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_NE(d->focusWidget(), memo) << "Tab leaves the memo";
        QWidget* next = d->focusWidget();
        ASSERT_TRUE(next);
        QTest::keyClick(next, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focusName(d), c.memo) << "Shift+Tab comes back";
        keys(memo, "c");
        EXPECT_EQ(d->memo(c.memo)->toPlainText(), "abc");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        const QString stored = f.value(f.lastId(), c.column);
        EXPECT_FALSE(stored.contains('\t'));
        EXPECT_TRUE(stored.startsWith("abc")) << stored.toStdString();
        EXPECT_FALSE(InfoGet("CONTACTS_auto", "NCL_CONTACT", "").contains('\t'));
    }
}

TEST(CarDialogFocus, AfterAModalWindowTheFirstPageAndTheOrderCodeHaveTheFocus)
{
    struct Case {
        const char* what;
        bool edit;
        // Opens a modal window from the dialog; the number of boxes it shows.
        std::function<void(CarFixture&, TAdDialog*)> act;
        int boxes;
    };
    const Case cases[] = {
        {"a message box: no right to add", false,
            [](CarFixture&, TAdDialog* d) {
                // User 2 has no rights, so the click on save ends in a message box. The loop puts
                // the former user back after the act.
                CurUserId = "2";
                QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            },
            1},
        {"a message box: no right to change", true,
            [](CarFixture&, TAdDialog* d) {
                CurUserId = "2";
                QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            },
            1},
        {"the file chooser", false,
            [](CarFixture& f, TAdDialog* d) {
                f.chooser.files = {f.picture("a.jpg")};
                d->findChild<QPushButton*>("ReView_1")->click();
            },
            0},
        {"a message box: the photo is gone", false,
            [](CarFixture& f, TAdDialog* d) {
                f.chooser.files = {f.picture("a.jpg")};
                d->findChild<QPushButton*>("ReView_1")->click();
                // The file goes after the row has taken it, so View_1 meets a path that no longer
                // exists.
                QFile::remove(f.chooser.files[0]);
                // Choosing the photo was itself a modal window and has already reset page and
                // focus. Both are moved away again, so that the final checks judge the box from
                // View_1 and not the chooser.
                d->edit("edtnew_contact_phone")->setFocus(Qt::MouseFocusReason);
                d->pageControl()->setCurrentIndex(2);
                d->findChild<QPushButton*>("View_1")->click();
            },
            1},
        {"the photo viewer", false,
            [](CarFixture& f, TAdDialog* d) {
                f.chooser.files = {f.picture("a.jpg")};
                d->findChild<QPushButton*>("ReView_1")->click();
                d->edit("edtnew_contact_phone")->setFocus(Qt::MouseFocusReason);
                d->pageControl()->setCurrentIndex(2);
                // Stands in for the modal loop: the viewer is shown and rejected at once, so the
                // test does not block. It is taken out again right after the click, as the runner
                // would otherwise outlive this case.
                setModalRunner([](QWidget* w) {
                    w->show();
                    static_cast<QDialog*>(w)->reject();
                    return 0;
                });
                d->findChild<QPushButton*>("View_1")->click();
                setModalRunner(nullptr);
            },
            0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarFixture f;
        const QString user = CurUserId;
        TAdDialog* d = nullptr;
        if (c.edit) {
            const QString id = f.addAd(0);
            f.folder.sql("update autobase set ayear = '2010', volume = '1500', use_ = '0', id_s_presence = '1',"
                         " maincontact = 'Иван', contact_phone = '1', contact_company = '0' where id = " + id);
            f.select(id);
            FrmEditAuto->setReady(false);
            FrmEditAuto->LoadFromRow();
            FrmEditAuto->show();
            d = FrmEditAuto;
        } else {
            d = f.openNew();
            fillValid(d);
        }
        ASSERT_EQ(focusName(d), "fORIGCODE");
        // Page 2 and the phone field are a place the dialog has to leave, so page 0 and fORIGCODE
        // at the end cannot be leftovers from opening.
        d->pageControl()->setCurrentIndex(2);
        d->edit("edtnew_contact_phone")->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(focusName(d), "edtnew_contact_phone");
        c.act(f, d);
        CurUserId = user;
        EXPECT_EQ(f.boxes.shown.size(), c.boxes) << f.boxes.texts().join("; ").toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->pageControl()->currentIndex(), 0);
        EXPECT_EQ(focusName(d), "fORIGCODE");
        d->reject();
    }
}

TEST(CarDialogFocus, AFailedCheckLeavesTheFocusOnTheFieldWithoutAModalWindow)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    d->edit("fVOLUME")->clear();
    focusOn(d, "edtnew_contact_phone");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    // No box means no modal window, so the focus rests where the failed check put it, on fVOLUME,
    // and not on fORIGCODE as after a modal window.
    EXPECT_TRUE(f.boxes.shown.isEmpty());
    EXPECT_EQ(d->pageControl()->currentIndex(), 0);
    EXPECT_EQ(focusName(d), "fVOLUME");
}

TEST(CarDialogFocus, TheYearListDropsDownOnEveryEntry)
{
    struct Case {
        const char* what;
        std::function<void(TAdDialog*)> enter;
    };
    const Case cases[] = {
        {"a failed check gives it the focus from another page",
            [](TAdDialog* d) {
                focusOn(d, "edtnew_contact_phone");
                QTest::keyClick(d->control("edtnew_contact_phone"), Qt::Key_Return);
            }},
        {"a failed check from the save button",
            [](TAdDialog* d) { QTest::mouseClick(d->saveButton(), Qt::LeftButton); }},
        {"Tab from the field before it",
            [](TAdDialog* d) {
                focusOn(d, "fMODEL");
                QTest::keyClick(d->control("fMODEL"), Qt::Key_Tab);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarFixture f;
        TFrmNewAuto* d = f.openNew();
        d->activateWindow(); // the focus events go to the active window
        ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000));
        fillValid(d);
        QComboBox* year = d->combo("fAYEAR");
        // Index -1 with the placeholder as text counts as no year, which makes the check fail in
        // the first two cases. It has to come after fillValid, which leaves a form that passes.
        year->setCurrentIndex(-1);
        year->setEditText("Год");
        c.enter(d);
        EXPECT_EQ(focusName(d), "fAYEAR");
        EXPECT_EQ(d->pageControl()->currentIndex(), 0);
        EXPECT_TRUE(year->view()->isVisible()) << "the list is down";
        year->hidePopup();
        // Closing the list hands the focus back to the combo box; a drop-down tied to each focus
        // event alike would open again here.
        EXPECT_FALSE(year->view()->isVisible()) << "closing it does not open it again";
        EXPECT_EQ(f.adCount(), 0);
    }
}

TEST(CarDialogFocus, PhotoRowsTabOnFromThePreviousRowsBrowseButton)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    // One click on the first row's browse button returns three files, which fill rows 1 to 3.
    f.chooser.files = {f.picture("a.jpg"), f.picture("b.jpg"), f.picture("c.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    ASSERT_EQ(d->photoBlock()->FCount(), 3);
    QCoreApplication::processEvents(); // the new rows come up
    // The start plus 14 Tabs gives 15 names: 3 rows of 4 controls are 12, then Add, fVideo and
    // fVideo_view.
    d->findChild<QPushButton*>("View_1")->setFocus(Qt::MouseFocusReason);
    QStringList chain {focusName(d)};
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        chain << focusName(d);
    }
    // Each row's browse button leads to the next row's View button. A row that appears later must
    // be linked in between the previous row and Add, not at the end of the chain.
    EXPECT_EQ(chain.join(" ").toStdString(),
        "View_1 DelPhoto_1 fPHOTO_1 ReView_1 View_2 DelPhoto_2 fPHOTO_2 ReView_2 View_3 DelPhoto_3 fPHOTO_3 ReView_3 "
        "Add fVideo fVideo_view");
    // Shift+Tab walks the same chain back.
    QStringList back {focusName(d)};
    // Five steps back from fVideo_view stop at DelPhoto_3, far enough to cross from Add into the
    // last row.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        back << focusName(d);
    }
    EXPECT_EQ(back.join(" ").toStdString(), "fVideo_view fVideo Add ReView_3 fPHOTO_3 DelPhoto_3");
}
