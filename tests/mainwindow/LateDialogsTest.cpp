// The ad dialogs (and the other windows nothing needs at start-up) are built
// when first needed, not at start-up; whatever the start-up did for them
// still happens, in the same order for the user.
#include "adforms/common/AdDialog.h"
#include "adforms/vehicles/FormEditAuto.h"
#include "adforms/vehicles/FormNewAuto.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include "ProgramStart.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace vx;

namespace {

const QString kInitFailed = QStringLiteral(
    "В процессе инициализации программы произошла ошибка.\r\nРекомендуется обновить справочники.");

using Started = vxtest::StartedProgram;

QStringList lateWindowNames()
{
    QStringList names;
    for (const WindowEntry& e : WindowTable())
        if (e.setMaker)
            names << QString::fromLatin1(e.name);
    return names;
}

QStringList builtLateWindows()
{
    QStringList built;
    for (const QString& name : lateWindowNames())
        if (ExistingProgramWindow(name))
            built << name;
    return built;
}

} // namespace

TEST(LateDialogs, StartUpBuildsNoAdDialogAndTheFirstUseGetsTheListsOfTheStart)
{
    Started s;
    ASSERT_TRUE(s.main && s.main->StartUpOk);
    // Every window: the 21 ad dialogs and 13 others, the extended search and
    // the account request among them.
    EXPECT_EQ(lateWindowNames().size(), 34);
    EXPECT_TRUE(builtLateWindows().isEmpty()) << builtLateWindows().join(", ").toStdString();
    // The reference tables change after the start: a dialog built now shows
    // the lists as the start-up's loader read them, as if it had been built then.
    s.folder.sql("update s_firms set name = 'LEXUS' where name = 'TOYOTA'");
    for (TAdDialog* d : {static_cast<TAdDialog*>(FrmNewAuto), static_cast<TAdDialog*>(FrmEditAuto)}) {
        ASSERT_TRUE(d);
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_EQ(d->parentWidget(), s.main);
        QComboBox* firms = d->combo("CBFirms");
        ASSERT_EQ(firms->count(), 10);
        EXPECT_EQ(firms->currentText(), "TOYOTA");
        EXPECT_EQ(d->ids("CBFirms").value(firms->currentIndex()), "1");
        EXPECT_EQ(d->combo("CBMarks")->itemText(0), "Camry"); // the picked maker's models
        EXPECT_EQ(d->combo("CBType")->currentText(), "легковая");
        EXPECT_EQ(d->combo("CBTown")->itemText(0), "Артем");
        EXPECT_EQ(d->combo("fTypeCurr")->itemText(1), "USD");
        EXPECT_EQ(d->combo("fTypeCurr")->currentIndex(), -1);
    }
    EXPECT_EQ(builtLateWindows(), QStringList({"FrmNewAuto", "FrmEditAuto"}));
    EXPECT_EQ(FindProgramWindow("FrmNewAuto"), static_cast<QWidget*>(FrmNewAuto));

    // The contacts dialog gets the section list of the start-up too.
    auto* contacts = qobject_cast<TAdDialog*>(FindProgramWindow("FrmContactsReset"));
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->parentWidget(), s.main);
    QComboBox* chapters = contacts->combo("lb_ChapterList");
    ASSERT_GT(chapters->count(), 1);
    EXPECT_EQ(chapters->itemText(0), "Все разделы");
    EXPECT_TRUE(FindProgramWindow("frmBillingDisplay"));
    EXPECT_EQ(builtLateWindows(), QStringList({"FrmContactsReset", "frmBillingDisplay", "FrmNewAuto", "FrmEditAuto"}));
    EXPECT_TRUE(s.boxes.shown.isEmpty()) << s.boxes.texts().join("|").toStdString();
}

TEST(LateDialogs, AFailedPickOfANotYetBuiltDialogIsReportedAtStartUp)
{
    struct Case {
        const char* what;
        const char* sql;
        QStringList boxes;
    } cases[] = {
        {"reference tables as shipped", "", {}},
        // The makers' lists of the car dialogs stay empty: reported once for
        // the step, before the main window is usable.
        {"no car makers", "update s_firms set type_of_firm = '_power_'", {kInitFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started s(c.sql);
        ASSERT_TRUE(s.main && s.main->StartUpOk);
        EXPECT_EQ(s.boxes.texts(), c.boxes);
        EXPECT_TRUE(builtLateWindows().isEmpty());
        if (!c.boxes.isEmpty()) {
            // The built dialog shows the empty list, without a second message.
            EXPECT_EQ(FrmNewAuto->combo("CBFirms")->count(), 0);
            EXPECT_EQ(s.boxes.texts(), c.boxes);
        }
    }
}

TEST(LateDialogs, GridLookUpsInADialogsListsBuildIt)
{
    Started s;
    ASSERT_TRUE(s.main && s.main->StartUpOk);
    const int toyota = IndexOfAutoFirm("1", -5);
    EXPECT_NE(toyota, -5);
    ASSERT_TRUE(ExistingProgramWindow("FrmNewAuto"));
    EXPECT_EQ(FrmNewAuto->ids("CBFirms").indexOf("1"), toyota);
    EXPECT_EQ(IndexOfAutoFirm("1", -5), toyota);
}

TEST(LateDialogs, TheRememberedTownIsReadWhenTheDialogFirstOpens)
{
    Started s("", "[COMMON]\nALONE_IN_THE_DARK=0\nlast_town=Находка\n");
    ASSERT_TRUE(s.main && s.main->StartUpOk);
    QString town;
    s.onModal = [&town](QWidget* w) {
        if (auto* d = qobject_cast<TAdDialog*>(w))
            town = d->combo("CBTown")->currentText();
    };
    NewNoticeAuto();
    EXPECT_EQ(town, "Находка");
}

TEST(LateDialogs, DisablingTheWindowsBuildsNoDropDownList)
{
    Started s;
    ASSERT_TRUE(s.main && s.main->StartUpOk);
    TAdDialog* d = FrmNewAuto;
    ASSERT_TRUE(d);
    const auto popups = [d] {
        QStringList lists;
        for (QComboBox* list : d->findChildren<QComboBox*>())
            for (QObject* child : list->children())
                if (QByteArray(child->metaObject()->className()) == "QComboBoxPrivateContainer")
                    lists << list->objectName();
        return lists;
    };
    const QStringList built = popups(); // the pick lists make theirs at once
    ASSERT_LT(built.size(), 5) << built.join(", ").toStdString();
    s.main->setEnabled(false);
    s.main->setEnabled(true);
    EXPECT_EQ(popups(), built);
}
