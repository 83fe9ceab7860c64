// A column kept through a value list: the list shows the value list's texts,
// the column holds their stored values.
#include "adforms/common/AdDialog.h"
#include "sections/Filters.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace vx;

TEST(ValueListColumn, ShowsTheItemOfAStoredValueAndStoresTheValueOfTheShownItem)
{
    FillValueLists();
    DialogDesc d;
    d.window = "FrmSets";
    d.mode = AdMode::Edit;
    d.pageControl = "PC";
    d.pages = {{"P1", "Один"}};
    d.saveButton = "Save";
    d.cancelButton = "Cancel";
    d.resetButton = "Reset";
    d.controls = {Ctl("lSets", CtlKind::FixedList, "P1", 0, "Комплектность:")
                      .list({"-", "Разнопарка", "2", "3", "4", "5"})};
    d.columns = {Col("compl", {"lSets"}).ofValueList(2)};
    TAdDialog dialog(d, nullptr);
    const ColumnDesc& sets = *dialog.desc().column("compl");
    struct Case {
        const char* stored;
        const char* shown;
        const char* read;
    } cases[] = {
        {" - ", "-", " - "},
        {"-", "-", " - "}, // stored trimmed by the record layer
        {"1", "Разнопарка", "1"},
        {" 4", "4", "4"},
        {"9", "", ""}, // no item for it: nothing shown, nothing stored
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        dialog.combo("lSets")->setCurrentIndex(2); // a value of an earlier ad
        dialog.setColumnValue(sets, QString::fromUtf8(c.stored));
        EXPECT_EQ(dialog.combo("lSets")->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(dialog.columnValue(sets), QString::fromUtf8(c.read));
    }
}
