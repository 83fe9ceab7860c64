// The ad dialog engine: a list's stored text that is none of its items (a
// year outside the year list) stays shown and stored until the next reset.
#include "adforms/common/AdDialog.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace vx;

TEST(AdDialogEngine, AStoredTextTheListLacksIsKeptUntilTheReset)
{
    struct Case {
        const char* name;
        bool keep;
        QString stored, shown;
        int items; // while shown
    };
    const Case cases[] = {
        {"kept, outside", true, "1965", "1965", 3},
        {"kept, an item", true, "2000", "2000", 2},
        {"kept, empty", true, "", "", 2},
        {"not kept", false, "1965", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogDesc d;
        d.window = "FrmYears";
        d.pageControl = "PC";
        d.pages = {{"P1", "Один"}};
        d.saveButton = "Save";
        d.cancelButton = "Cancel";
        d.resetButton = "Reset";
        d.controls = {Ctl("lYear", CtlKind::FixedList, "P1", 0, "Год:").list({"2001", "2000"})};
        Col year("ayear", {"lYear"}, Codec::ShownText);
        year.reset(ResetKind::Index, {}, 0);
        if (c.keep)
            year.keepsStoredText();
        d.columns = {year};
        TAdDialog dialog(d, nullptr);
        QComboBox* list = dialog.combo("lYear");

        dialog.setColumnValue(dialog.desc().columns[0], c.stored);
        EXPECT_EQ(list->currentText(), c.shown);
        EXPECT_EQ(list->count(), c.items);
        EXPECT_EQ(dialog.columnValue(dialog.desc().columns[0]), c.shown);

        dialog.ClearNoticeForm();
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentText(), "2001");
    }
}
