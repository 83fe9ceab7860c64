// Behaviours a dialog's description switches on, tried on the car dialog's
// description: a free pair of boxes, Enter saving from some fields only, a
// reset that keeps the photos, a list keeping a stored text it lacks, the
// first item for an id that names none, and a loaded list left without a
// choice on purpose.
#include "DialogFixture.h"

#include "adforms/vehicles/FormNewAuto.h"
#include "mainwindow/Settings.h"

#include <QTest>

using namespace vx;
using namespace vxtest;

namespace {

// A car dialog of its own, described by `desc` (changed by the caller).
struct FlagDialog {
    FlagDialog(DialogFixture& f, DialogDesc desc)
        : d((desc.window = "FrmFlagsTest", desc), f.main.get())
    {
        LoadHandbooks();
        CurrentSection = 0;
        d.show();
    }
    ~FlagDialog()
    {
        if (d.isVisible())
            d.reject();
    }
    TAdDialog d;
};

} // namespace

TEST(DialogEngineFlags, AFreePairCanBeClearedAgain)
{
    struct Case {
        bool free;
        QStringList clicks;
        bool isNew, used;
    };
    const Case cases[] = {
        {false, {"cb_use_new", "cb_use_new"}, true, false},
        {true, {"cb_use_new", "cb_use_new"}, false, false},
        {false, {"cb_use_new", "cb_use_use"}, false, true},
        {true, {"cb_use_new", "cb_use_use"}, false, true},
        {true, {"cb_use_use", "cb_use_new"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks.join(",").toStdString() + (c.free ? " free" : ""));
        DialogFixture f;
        DialogDesc desc = CarDialogDesc(AdMode::New);
        if (c.free)
            desc.freeGroups = {"UseGroup"};
        FlagDialog w(f, desc);
        // Still free after a reset has cleared the pair.
        w.d.ClearNoticeForm();
        for (const QString& b : c.clicks)
            w.d.box(b)->click();
        EXPECT_EQ(w.d.box("cb_use_new")->isChecked(), c.isNew);
        EXPECT_EQ(w.d.box("cb_use_use")->isChecked(), c.used);
    }
}

TEST(DialogEngineFlags, EnterSavesOnlyInTheNamedFields)
{
    struct Case {
        QStringList named;
        const char* field;
        bool saves; // tried: the checks mark the empty dialog
    };
    const Case cases[] = {
        {{}, "fMODEL", true},
        {{"fMODEL"}, "fMODEL", true},
        {{"fPHOTO_1"}, "fMODEL", false},
        {{"fPHOTO_1"}, "fNOTE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " in " + c.named.join(",").toStdString());
        DialogFixture f;
        DialogDesc desc = CarDialogDesc(AdMode::New);
        desc.enterSavesIn = c.named;
        FlagDialog w(f, desc);
        QWidget* field = w.d.control(c.field);
        ASSERT_TRUE(field);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(!failures(&w.d).isEmpty(), c.saves);
        if (auto* m = qobject_cast<QPlainTextEdit*>(field)) {
            EXPECT_EQ(m->toPlainText(), ""); // no line break either
        }
    }
}

TEST(DialogEngineFlags, AResetThatKeepsThePhotos)
{
    for (bool keeps : {false, true}) {
        SCOPED_TRACE(keeps);
        DialogFixture f;
        DialogDesc desc = CarDialogDesc(AdMode::New);
        desc.resetKeepsPhotos = keeps;
        FlagDialog w(f, desc);
        f.chooser.files = {f.picture("a.jpg")};
        w.d.findChild<QPushButton*>("ReView_1")->click();
        ASSERT_EQ(w.d.findChild<QLineEdit*>("fPHOTO_1")->text(), f.chooser.files[0]);
        w.d.ClearNoticeForm();
        EXPECT_EQ(w.d.findChild<QLineEdit*>("fPHOTO_1")->text(), keeps ? f.chooser.files[0] : QString());
    }
}

// What a stored value shows in a list that lacks it.
TEST(DialogEngineFlags, StoredValuesTheListsLack)
{
    struct Case {
        const char* name;
        ColumnDesc column;
        bool keepsText;
        const char* stored;
        int index;
        const char* shown;
    };
    const Case cases[] = {
        {"id, none", Col("t", {"CBTown"}, Codec::Id), false, "999", -1, ""},
        {"id, first", Col("t", {"CBTown"}, Codec::Id).orFirst(), false, "999", 0, "Артем"},
        {"id, no number", Col("t", {"CBTown"}, Codec::Id).orFirst(), false, "x", 0, "Артем"},
        {"id, known", Col("t", {"CBTown"}, Codec::Id).orFirst(), false, "5", 9, "Хабаровск"},
        {"object, none", Col("c", {"fTypeCurr"}, Codec::EnumId), false, "x", -1, ""},
        {"object, first", Col("c", {"fTypeCurr"}, Codec::EnumId).orFirst(), false, "x", 0, "руб."},
        {"object, known", Col("c", {"fTypeCurr"}, Codec::EnumId).orFirst(), false, "3", 2, "EUR"},
        {"year, dropped", Col("y", {"fAYEAR"}, Codec::ShownText), false, "1960", -1, ""},
        {"year, kept", Col("y", {"fAYEAR"}, Codec::ShownText), true, "1960", 2024 - 1970 + 1, "1960"},
        {"year, in the list", Col("y", {"fAYEAR"}, Codec::ShownText), true, "2020", 4, "2020"},
        {"year, empty", Col("y", {"fAYEAR"}, Codec::ShownText), true, "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        FlagDialog w(f, CarDialogDesc(AdMode::New));
        ColumnDesc column = c.column;
        column.keepStoredText = c.keepsText;
        w.d.setColumnValue(column, c.stored);
        QComboBox* list = w.d.combo(c.column.controls[0]);
        EXPECT_EQ(list->currentIndex(), c.index);
        EXPECT_EQ(list->currentText(), c.shown);
        if (c.column.codec == Codec::ShownText) { // stored again as it was
            EXPECT_EQ(w.d.columnValue(column), c.shown);
        }
    }
}

// A remembered position past the end of the list, or no number, gives the
// first item to a column that asks for it, none to the others.
TEST(DialogEngineFlags, ARememberedPositionTheListLacks)
{
    struct Case {
        bool first;
        const char* remembered;
        int index;
    };
    const Case cases[] = {{false, "99", -1}, {true, "99", 0}, {true, "x", 0}, {true, "-2", 0}, {true, "2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.remembered) + (c.first ? " first" : ""));
        DialogFixture f;
        DialogDesc desc = CarDialogDesc(AdMode::New);
        desc.columns << Col({}, {"fTypeCurr"}, Codec::EnumId)
                            .remember("DEFAULT_DATA", "FlagTest", Remember::Index, "0")
                            .reset(ResetKind::Setting);
        desc.columns.last().firstWhenNone = c.first;
        InfoSave("DEFAULT_DATA", "FlagTest", c.remembered);
        FlagDialog w(f, desc);
        w.d.ClearNoticeForm();
        EXPECT_EQ(w.d.combo("fTypeCurr")->currentIndex(), c.index);
    }
}

// A list the loader leaves without a choice empties its dependent list, and
// that is no loading failure.
TEST(DialogEngineFlags, ALoadedListLeftWithoutAChoice)
{
    DialogFixture f;
    DialogDesc desc = CarDialogDesc(AdMode::New);
    desc.window = "FrmFlagsTest";
    desc.control("CBFirms")->handbookPick = "-";
    TAdDialog d(desc, f.main.get());
    f.boxes.shown.clear();
    LoadHandbooks();
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
    EXPECT_EQ(d.combo("CBFirms")->currentIndex(), -1);
    EXPECT_EQ(d.combo("CBMarks")->count(), 0);
}
