// The ad dialog engine's lists with placeholders that follow another list,
// year lists with a leading item, remembered positions with a fallback,
// first items for gone values, and columns composed by functions of their own.
#include "DialogFixture.h"

#include "mainwindow/Settings.h"

using namespace vx;
using namespace vxtest;

namespace {

DialogDesc followerDesc()
{
    DialogDesc d;
    d.window = "FrmFollowerTest";
    d.mode = AdMode::Edit;
    d.section = 8;
    d.pageControl = "PC";
    d.pages = {{"P1", "Один"}};
    d.saveButton = "Save";
    d.cancelButton = "Cancel";
    d.resetButton = "Reset";
    using K = CtlKind;
    d.controls = {
        Ctl("lCat", K::EnumList, "P1", 0, "Категория:").loadedBy(HbTyreCategories, "-"),
        Ctl("lWidth", K::PickList, "P1", 0, "Ширина:")
            .follows("lCat", "SELECT * FROM s_typetyre_size01 WHERE id_s_typetyre_category = \"%1\" ORDER BY name")
            .placeholderText("Ширина"),
        Ctl("lYear", K::FixedList, "P1", 0, "Год:").years().leading("-", {}),
        Ctl("eA", K::Edit, "P1", 1, "А:"),
        Ctl("eB", K::Edit, "P1", 1, "Б:"),
    };
    d.columns = {
        // Stored as "A+B"; read back after every other column.
        Col("ab", {"eA", "eB"})
            .composedBy([](const TAdDialog& t) { return t.edit("eA")->text() + "+" + t.edit("eB")->text(); },
                [](TAdDialog& t, const QString& v) {
                    t.edit("eA")->setText(v.section('+', 0, 0) + "@" + t.combo("lCat")->currentText());
                    t.edit("eB")->setText(v.section('+', 1));
                })
            .readLast(),
        Col("cat", {"lCat"}, Codec::Id).orFirst()
            .remember("DEFAULT_DATA", "CAT_X", Remember::Index, "0").resetOr(1),
        Col("year", {"lYear"}, Codec::ShownText).orFirst().reset(ResetKind::Text, "-"),
    };
    return d;
}

} // namespace

// A pick list following another shows its placeholder after every refill;
// the loader leaving the leading list without a pick empties it quietly.
TEST(EngineLists, AFollowingPickListShowsItsPlaceholderAfterEveryRefill)
{
    DialogFixture f;
    TAdDialog d(followerDesc(), f.main.get());
    LoadHandbooks();
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
    QComboBox* width = d.combo("lWidth");
    EXPECT_EQ(d.combo("lCat")->currentIndex(), -1);
    EXPECT_EQ(width->count(), 0);
    EXPECT_EQ(width->currentText(), "Ширина");
    for (const char* category : {"мото", "легковые"}) {
        SCOPED_TRACE(category);
        pick(&d, "lCat", category);
        EXPECT_GT(width->count(), 0);
        EXPECT_EQ(width->currentIndex(), -1);
        EXPECT_EQ(width->currentText(), "Ширина");
        width->setCurrentIndex(1);
    }
}

// A remembered position the list has not selects the fallback; a stored
// value that names no item shows the first item; a year list starts with
// its leading item.
TEST(EngineLists, FallbacksAndTheYearListsLeadingItem)
{
    struct Case {
        const char* remembered;
        QString category;
    };
    const Case cases[] = {{"2", "мото"}, {"9", "грузовые"}, {"x", "легковые"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        DialogFixture f;
        TAdDialog d(followerDesc(), f.main.get());
        LoadHandbooks();
        InfoSave("DEFAULT_DATA", "CAT_X", c.remembered);
        d.ClearNoticeForm();
        EXPECT_EQ(d.combo("lCat")->currentText(), c.category);
        QComboBox* year = d.combo("lYear");
        EXPECT_EQ(year->currentText(), "-");
        EXPECT_EQ(year->itemText(1), "2024");
        EXPECT_EQ(year->itemText(year->count() - 1), "1970");
        d.setColumnValue(*d.desc().column("year"), "1999");
        EXPECT_EQ(year->currentText(), "1999");
        d.setColumnValue(*d.desc().column("year"), "1850");
        EXPECT_EQ(year->currentText(), "-");
        d.setColumnValue(*d.desc().column("cat"), "3");
        EXPECT_EQ(d.combo("lCat")->currentText(), "мото");
        d.setColumnValue(*d.desc().column("cat"), "77");
        EXPECT_EQ(d.combo("lCat")->currentIndex(), 0);
    }
}

// A composed column gives and takes its value through its own functions,
// and the edit opener reads it after the other columns.
TEST(EngineLists, AComposedColumnIsReadBackLast)
{
    DialogFixture f;
    f.folder.sql("INSERT INTO basetyre (id_s_typetyre, tr_size, id_s_typetyre_category, id_user, local_param, "
                 "local_value, saled) VALUES (1, 'x', 3, 'D1U1', 'add', '0', '0')");
    DialogDesc desc = followerDesc();
    desc.columns[0].column = "tr_size";
    desc.columns[1].column = "id_s_typetyre_category";
    TAdDialog d(desc, f.main.get());
    LoadHandbooks();
    f.select(8, f.lastId(8));
    d.setColumnValue(*d.desc().column("tr_size"), "1+2");
    EXPECT_EQ(d.columnValue(*d.desc().column("tr_size")), "1@+2");
    d.LoadFromRow();
    EXPECT_EQ(d.edit("eA")->text(), "x@мото"); // the category was there first
    EXPECT_EQ(d.columnValue(*d.desc().column("tr_size")), "x@мото+");
}
