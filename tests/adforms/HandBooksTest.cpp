// The reference lists of the ad dialogs, filled once from the database.
#include "mainwindow/GridHelpers.h"
#include "CarFixture.h"

#include "sections/Catalogue.h"
#include "sections/SData2.h"

#include <QDate>
#include <map>
#include <memory>
#include <vector>

using namespace vx;
using namespace cartest;

// The fixture's own set-up has filled the lists by the time the loop starts, so nothing is loaded
// here. The ids kept beside a list run parallel to its items: the same index that gives TOYOTA in
// the list gives "1" in the ids. Reordering one without the other breaks this.
TEST(HandBooks, CarListsCarryTheirIdsAndFirstChoices)
{
    CarFixture f;
    for (TAdDialog* d : {static_cast<TAdDialog*>(FrmNewAuto), static_cast<TAdDialog*>(FrmEditAuto)}) {
        SCOPED_TRACE(d->objectName().toStdString());
        QComboBox* firms = d->combo("CBFirms");
        ASSERT_EQ(firms->count(), 10); // the makers of "_auto_"
        EXPECT_EQ(firms->currentText(), "TOYOTA");
        EXPECT_EQ(d->ids("CBFirms").value(firms->currentIndex()), "1");
        // The models of the picked maker, by name.
        EXPECT_EQ(d->combo("CBMarks")->itemText(0), "Camry");
        EXPECT_EQ(d->ids("CBMarks").value(0), "2");
        EXPECT_EQ(d->combo("CBType")->currentText(), "легковая");
        EXPECT_EQ(d->combo("CBPrivod")->currentIndex(), 0);
        EXPECT_EQ(d->combo("CBColor")->currentIndex(), 0);
        // The towns go by name and not by id, so the first one carries id 4.
        EXPECT_EQ(d->combo("CBTown")->itemText(0), "Артем");
        EXPECT_EQ(d->ids("CBTown").value(0), "4");
        // Currencies in id order, each with its object; none picked.
        EXPECT_EQ(d->combo("fTypeCurr")->itemText(1), "USD");
        // A currency keeps its id inside the item's data object, not in the parallel id list:
        // position 1 holds the object with Id 2.
        EXPECT_EQ(d->combo("fTypeCurr")->itemData(1).value<TDataEnum>().Id, 2);
        EXPECT_EQ(d->combo("fTypeCurr")->currentIndex(), -1);
    }
    EXPECT_TRUE(f.boxes.shown.isEmpty());
}

// Each case damages the reference tables after the fixture has loaded them once, then loads again,
// so the lists must follow the new state of the tables. The type list is checked in every case to
// show that one empty list does not stop the others.
TEST(HandBooks, MissingDefaultsAndEmptyTables)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* firm;   // picked maker ("" none)
        int towns;
        bool reported;
    } cases[] = {
        {"Toyota spelled otherwise: the first maker", "update s_firms set name = 'Toyota' where id = 1", "HONDA", 10,
            false},
        {"no towns: the town lists stay empty, the rest loads", "delete from s_town", "TOYOTA", 0, false},
        {"no car makers: reported once", "update s_firms set type_of_firm = '_power_'", "", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarFixture f;
        f.folder.sql(c.sql);
        // The reload must follow the statement, because the lists still hold what the fixture
        // loaded before it.
        LoadHandbooks();
        // A combo box without a current item returns an empty text, so "" in the table matches a
        // list with no maker.
        EXPECT_EQ(FrmNewAuto->combo("CBFirms")->currentText(), c.firm);
        EXPECT_EQ(FrmEditAuto->combo("CBTown")->count(), c.towns);
        EXPECT_EQ(FrmNewAuto->combo("CBType")->currentText(), "легковая");
        // Two dialogs are without makers in the last case, yet one message is expected for the
        // whole load.
        EXPECT_EQ(f.boxes.shown.size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(f.boxes.shown[0].text,
                "В процессе инициализации программы произошла ошибка.\r\nРекомендуется обновить справочники.");
        }
    }
}

// The maker preselected by default is found by the exact text TOYOTA; the spelling "Toyota"
// already falls back to the first maker. It can therefore be picked here only if the references
// are decoded before the comparison: 84, 79, 89, 79, 84, 65 give T, O, Y, O, T, A. The ids must
// come through untouched.
TEST(HandBooks, StoredNamesAreDecodedIdsKeptAsStored)
{
    CarFixture f;
    // Names kept as numeric character references, as the reference update writes them.
    f.folder.sql("update s_firms set name = '&#84;&#79;&#89;&#79;&#84;&#65;' where id = 1;"
                 "update s_marks set name = '&#1050;&#1072;&#1084;&#1088;&#1080;' where id = 2;"
                 "update s_town set name = '&#1040;&#1088;&#1090;&#1077;&#1084;' where id = 4;");
    LoadHandbooks();
    for (TAdDialog* d : {static_cast<TAdDialog*>(FrmNewAuto), static_cast<TAdDialog*>(FrmEditAuto)}) {
        SCOPED_TRACE(d->objectName().toStdString());
        // The maker is picked by its decoded name, and its models are decoded too.
        EXPECT_EQ(d->combo("CBFirms")->currentText(), "TOYOTA");
        EXPECT_EQ(d->ids("CBFirms").value(d->combo("CBFirms")->currentIndex()), "1");
        EXPECT_EQ(d->combo("CBMarks")->itemText(0), "Камри");
        EXPECT_EQ(d->ids("CBMarks").value(0), "2");
        EXPECT_EQ(d->combo("CBTown")->itemText(0), "Артем");
        EXPECT_EQ(d->ids("CBTown").value(0), "4");
    }
    EXPECT_TRUE(f.boxes.shown.isEmpty());
}

// Pins the text of two statements and the set of steps that have none. In the LIKE pattern an
// underscore also stands for any single character, so a stored type of "_auto_" matches it.
TEST(HandBooks, EveryStepHasItsStatement)
{
    EXPECT_EQ(HandbookSql(HbAutoFirms), "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_auto_%\" ORDER BY NAME");
    EXPECT_EQ(HandbookSql(HbCurrencies), "SELECT * FROM s_typecurrency ORDER BY id");
    for (int step : {HbPartsYears, HbTyreSizes, HbTyreCounts, HbSoundConditions, HbContactChapters})
        EXPECT_TRUE(HandbookSql(step).isEmpty()) << step;
    // Every statement runs on the shipped schema.
    CarFixture f;
    // Steps are numbered from 1 and HbStepCount is itself a step, hence the inclusive bound.
    for (int step = 1; step <= HbStepCount; ++step)
        if (!HandbookSql(step).isEmpty()) {
            EXPECT_NO_THROW(f.dm.DB1.select(HandbookSql(step))) << step;
        }
}

// The look-ups take an id and a fallback, and return the position in the list or that fallback.
// The fallback is -7 because no list position can be negative, so it cannot be mistaken for a hit.
TEST(HandBooks, GridLookUpsFindIdsInTheCarLists)
{
    CarFixture f;
    struct Case {
        const char* list;
        int (*lookUp)(const QString&, int);
    } cases[] = {{"CBFirms", vx::IndexOfAutoFirm}, {"CBColor", vx::IndexOfAutoColor}, {"CBPrivod", vx::IndexOfAutoPrivod}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const QStringList ids = vx::ListIds(vx::FrmNewAuto->combo(c.list));
        ASSERT_GE(ids.size(), 2);
        // If an id occurs more than once, the last position is the expected answer; for a unique
        // id this is simply 1.
        EXPECT_EQ(c.lookUp(ids.at(1), -7), ids.lastIndexOf(ids.at(1)));
        EXPECT_EQ(c.lookUp("no such id", -7), -7);
    }
}

// The steps without a statement fill their lists themselves: the years, the
// value lists of the sets and of the condition, the sections of the contacts
// dialog (each carrying its number and code), and the tyre sizes emptied.
TEST(HandBooks, StepsWithoutAStatementFillTheirOwnItems)
{
    CarFixture f;
    std::map<int, QComboBox*> lists;
    // The lists have no parent widget, so this vector owns them and the map above only points at
    // them. Being declared after the fixture, they are destroyed before it.
    std::vector<std::unique_ptr<QComboBox>> owned;
    for (int step : {HbPartsYears, HbTyreSizes, HbTyreCounts, HbSoundConditions, HbContactChapters}) {
        owned.push_back(std::make_unique<QComboBox>());
        lists[step] = owned.back().get();
        // A stale item shows whether the step clears its list first: left in place, it would make
        // every count below one too high.
        lists[step]->addItem(QStringLiteral("left from before"));
        HandbookTarget t;
        t.step = step;
        t.list = lists[step];
        // Registering only names the list as a target of the step; the items are checked after the
        // load that follows.
        RegisterHandbookList(t);
    }
    LoadHandbooks();
    const auto items = [](QComboBox* list) {
        QStringList r;
        for (int i = 0; i < list->count(); ++i)
            r << list->itemText(i);
        return r;
    };
    QComboBox* years = lists[HbPartsYears];
    // Both ends are included, newest first: in 2024 this gives 2024 - 1970 + 1 = 55 items.
    ASSERT_EQ(years->count(), QDate::currentDate().year() - 1970 + 1);
    EXPECT_EQ(years->itemText(0), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(years->itemText(years->count() - 1), "1970");
    EXPECT_EQ(years->currentIndex(), 0);
    EXPECT_EQ(lists[HbTyreSizes]->count(), 0);
    EXPECT_EQ(items(lists[HbTyreCounts]), QStringList({"-", "Разнопарка", "2", "3", "4", "5"}));
    EXPECT_EQ(items(lists[HbSoundConditions]), QStringList({"Новая", "Б/у"}));

    QComboBox* chapters = lists[HbContactChapters];
    // One entry for all sections plus twelve single ones.
    ASSERT_EQ(chapters->count(), 13);
    EXPECT_TRUE(chapters->isEnabled());
    EXPECT_EQ(chapters->currentIndex(), 0);
    const TDataEnum all = chapters->itemData(0).value<TDataEnum>();
    EXPECT_EQ(all.Name, "Все разделы");
    EXPECT_EQ(all.Id, 14);
    EXPECT_EQ(all.StrTag, "all");
    QList<int> sections;
    for (int i = 1; i < chapters->count(); ++i) {
        const TDataEnum e = chapters->itemData(i).value<TDataEnum>();
        sections << e.Id;
        // The code is looked up by the section number in the item, not by its position: position 6
        // holds section 7.
        EXPECT_EQ(e.StrTag, SectionCodes[e.Id]);
        EXPECT_EQ(e.Name, chapters->itemText(i));
        EXPECT_FALSE(e.Name.isEmpty());
    }
    // Numbers 4 and 6, the half-cut and constructor-set sections, do not appear, so positions and
    // section numbers part ways after 3.
    EXPECT_EQ(sections, QList<int>({0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13}));
}
