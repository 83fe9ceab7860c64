// A dependent list (the models of the picked maker): its items carry their
// reference objects, so that the selected item's id can be read as from any
// loaded list, and a leading item stands before the rows when the
// description names one.
#include "DialogFixture.h"

#include "adforms/vehicles/FormNewAuto.h"
#include "sections/SData2.h"

using namespace vx;
using namespace vxtest;

TEST(DependentList, ItemsCarryTheirObjectsAndTheLeadingItemComesFirst)
{
    struct Case {
        const char* name;
        QString lead, leadId;
        QStringList firstItems;
        QList<int> firstIds; // ComboSelectedId of those items
    };
    const QString corolla = "Corolla", camry = "Camry";
    const Case cases[] = {
        {"no leading item", "", "", {camry, corolla}, {2, 1}},
        {"a leading item", "Не имеет значения", "0", {"Не имеет значения", camry, corolla}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        DialogDesc desc = CarDialogDesc(AdMode::New);
        desc.window = "FrmDependentTest";
        desc.control("CBMarks")->leadText = c.lead;
        desc.control("CBMarks")->leadId = c.leadId;
        TAdDialog d(desc, f.main.get());
        LoadHandbooks();
        pick(&d, "CBFirms", "TOYOTA");
        QComboBox* marks = d.combo("CBMarks");
        ASSERT_TRUE(marks);
        for (int i = 0; i < c.firstItems.size(); ++i) {
            marks->setCurrentIndex(i);
            EXPECT_EQ(marks->currentText(), c.firstItems[i]);
            EXPECT_EQ(ComboSelectedId(marks), c.firstIds[i]);
        }
    }
}

// A list may lead several others (the three tyre sizes of a category): the
// loader's pick of the leading list fills every one of them.
TEST(DependentList, EveryListFollowingTheLoadedOneIsFilled)
{
    DialogFixture f;
    DialogDesc desc = CarDialogDesc(AdMode::New);
    desc.window = "FrmDependentTest";
    ControlDesc second = *desc.control("CBMarks");
    second.name = "CBMarks2";
    desc.controls.insert(2, second);
    TAdDialog d(desc, f.main.get());
    LoadHandbooks();
    ASSERT_EQ(d.combo("CBFirms")->currentText(), "TOYOTA");
    for (const char* list : {"CBMarks", "CBMarks2"}) {
        QComboBox* marks = d.combo(list);
        ASSERT_TRUE(marks) << list;
        EXPECT_EQ(marks->itemText(0), "Camry") << list;
        EXPECT_EQ(marks->currentIndex(), 0) << list;
    }
}

// A list that follows a parent without rows (a car-audio type without
// classes) reads "<нет значений>", is disabled and gives no id; with rows it
// is enabled again and starts with its leading item.
TEST(DependentList, AParentWithoutRowsLeavesTheListDisabled)
{
    DialogFixture f;
    DialogDesc desc = CarDialogDesc(AdMode::New);
    desc.window = "FrmDependentTest";
    desc.control("CBMarks")->leadText = "<не имеет значения>";
    desc.control("CBMarks")->leadId = "0";
    desc.control("CBMarks")->noRowsText = "<нет значений>";
    f.folder.sql("INSERT INTO s_firms (id, name, type_of_firm) VALUES (950, 'AAA БЕЗ МОДЕЛЕЙ', '_auto_')");
    TAdDialog d(desc, f.main.get());
    LoadHandbooks();
    QComboBox* marks = d.combo("CBMarks");
    pick(&d, "CBFirms", "AAA БЕЗ МОДЕЛЕЙ");
    EXPECT_EQ(marks->count(), 1);
    EXPECT_EQ(marks->currentText(), "<нет значений>");
    EXPECT_FALSE(marks->isEnabled());
    EXPECT_EQ(ComboSelectedId(marks), 0);
    pick(&d, "CBFirms", "TOYOTA");
    EXPECT_TRUE(marks->isEnabled());
    EXPECT_EQ(marks->itemText(0), "<не имеет значения>");
    EXPECT_EQ(marks->itemText(1), "Camry");
}
