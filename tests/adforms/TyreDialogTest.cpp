// The tyre dialog: one window that adds ads one after another or edits the
// selected one, opened from the main window's commands of its section; and
// the tyre size both tyre dialogs compose and read back.
#include "TyreFixture.h"
#include "PageLayout.h"

#include "adforms/parts/FormTyre.h"
#include "mainwindow/Users.h"

using namespace vx;
using namespace vxtest;
using namespace vxtest::tyre;

namespace {

// The ad fields of a tyre ad that pass the checks (the contacts come from the settings).
void fillAd(TAdDialog* d)
{
    fillIn(d, {{"CBSize1", "185"}, {"CBSize2", "65"}, {"CBSize3", "R14"}, {"cb_use_new", ""}, {"rb_present", ""}});
}

} // namespace

TEST(TyreDialog, TwoAddsInARowStoreTheirColumnsAndKeepTheContacts)
{
    DialogFixture f;
    rememberContacts(kTyre);
    addAd(kTyre, [&](TAdDialog* d) {
        ASSERT_EQ(d->objectName(), "FrmTyre");
        EXPECT_EQ(d->windowTitle(), "Добавление объявления \"Резина\"");
        EXPECT_EQ(d->saveButton()->text(), "Добавить");
        EXPECT_TRUE(d->resetButton()->isVisible());
        EXPECT_EQ(d->combo("cbCategory")->currentText(), "легковые");
        EXPECT_EQ(sizeShown(d), "Ширина/Высота/Радиус []");
        EXPECT_EQ(d->combo("CBYear")->currentText(), "-");
        EXPECT_EQ(d->combo("CBYear")->itemText(1), "2024");
        EXPECT_EQ(d->combo("CBYear")->itemText(d->combo("CBYear")->count() - 1), "1970");
        fillAd(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString() << f.boxes.texts().join("; ").toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_typetyre|compl|tr_size|id_s_typetyre_weather|tr_year|id_s_typetyre_category|"
                                  "id_s_town|pricein|id_s_typecurrency|video_url|use_|id_s_presence|"
                                      + ContactNames + NewAdNames);
        EXPECT_EQ(d->lastValues(), "\"1\"|\" - \"|\"185/65/R14  \"|\"1\"|\"-\"|\"1\"|\"1\"|\"0\"|\"1\"|\"\"|\"0\"|\"1\"|"
                                       + ContactValues + NewAdValues);

        // Still open and reset: the sizes show their placeholders again, no
        // presence is remembered, the contacts stay.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(sizeShown(d), "Ширина/Высота/Радиус []");
        EXPECT_FALSE(d->box("rb_present")->isChecked());
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
        EXPECT_EQ(d->edit("edtnew_maincontact")->text(), "Пётр");

        fillIn(d, {{"cbCategory", "грузовые"}, {"CBSize1", "205"}, {"CBSize2", "75"}, {"CBSize3", "R16C"},
                      {"CBSeason", "зимняя"}, {"CBYear", "2020"}, {"CBCount", "Разнопарка"}, {"fMarka", "Nokian"},
                      {"fModel", "Hakka \"C\""}, {"fORIGCODE", "N-1"}, {"fPricein", "4500"}, {"fCurrType", "USD"},
                      {"cb_use_use", ""}, {"rb_ontheway", ""}, {"fNOTE", "шипы\nбез дисков"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_EQ(d->lastNames(), "id_s_typetyre|compl|tr_marka|tr_model|origcode|tr_size|id_s_typetyre_weather|"
                                  "tr_year|id_s_typetyre_category|id_s_town|pricein|id_s_typecurrency|note|video_url|"
                                  "use_|id_s_presence|" + ContactNames + NewAdNames);
        EXPECT_EQ(d->lastValues(), "\"1\"|\"1\"|\"Nokian\"|\"Hakka \"\"C\"\"\"|\"N-1\"|\"205/75/R16C  \"|\"2\"|\"2020\"|"
                                   "\"2\"|\"1\"|\"4500\"|\"2\"|\"шипы\r\nбез дисков\"|\"\"|\"1\"|\"3\"|"
                                       + ContactValues + NewAdValues);
        // The remembered category comes back with its sizes to pick.
        EXPECT_EQ(d->combo("cbCategory")->currentText(), "грузовые");
        EXPECT_EQ(sizeShown(d), "Ширина/Высота/Радиус []");
        EXPECT_EQ(d->combo("CBSize1")->itemText(0), "185");
        EXPECT_EQ(d->combo("CBSeason")->currentText(), "зимняя");
        EXPECT_EQ(d->combo("CBCount")->currentText(), "Разнопарка");
        EXPECT_EQ(d->combo("CBYear")->currentText(), "-");
    });
    EXPECT_EQ(f.adCount(kTyre), 2);
    const QString second = f.lastId(kTyre);
    EXPECT_EQ(f.value(kTyre, second, "tr_size"), "205/75/R16C");
    EXPECT_EQ(f.value(kTyre, second, "id_s_typetyre"), "1");
    EXPECT_EQ(InfoGet("CONTACTS_tyre", "NCL_PHONE", "-"), "+7 900 1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "CAT_T", "-"), "1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "SEAS_T", "-"), "1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "COMPL_T", "-"), "1");
    EXPECT_EQ(InfoGet("DEFAULT_DATA", "Ty_CURR", "-"), "1");
}

// Another category empties the size lists, shows the placeholders and offers
// that category's sizes; a category without sizes (or whose id is 0) leaves
// them empty, and the placeholders are never stored as a size.
TEST(TyreDialog, TheCategoryRefillsTheSizes)
{
    struct Case {
        const char* category;
        QStringList widths, radii;
    };
    const Case cases[] = {
        {"мото", {"110", "120", "130", "150"}, {"R12", "R16", "R17", "R18"}},
        {"грузовые", {"185", "205", "215", "225"}, {"R14C", "R15C", "R16C", "R17.5"}},
        {"без размеров", {}, {}},
        {"не указана", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        DialogFixture f;
        f.folder.sql("INSERT INTO s_typetyre_category (id, name) VALUES (4, 'без размеров'), (0, 'не указана')");
        LoadHandbooks();
        addAd(kTyre, [&](TAdDialog* d) {
            pick(d, "cbCategory", "легковые");
            fillAd(d);
            d->edit("fSizeAP")->setText("LT");
            pick(d, "cbCategory", c.category);
            EXPECT_EQ(sizeShown(d), "Ширина/Высота/Радиус []");
            QStringList widths, radii;
            for (int i = 0; i < d->combo("CBSize1")->count(); ++i)
                widths << d->combo("CBSize1")->itemText(i);
            for (int i = 0; i < d->combo("CBSize3")->count(); ++i)
                radii << d->combo("CBSize3")->itemText(i);
            EXPECT_EQ(widths, c.widths);
            EXPECT_EQ(radii, c.radii);
            for (const char* name : {"CBSize1", "CBSize2", "CBSize3", "fSizeAP"})
                EXPECT_TRUE(d->control(name)->isEnabled()) << name;
            // The placeholders are no sizes.
            EXPECT_FALSE(d->SaveClick());
            for (const char* name : {"CBSize1", "CBSize2", "CBSize3"})
                EXPECT_EQ(messageOf(d, name), "поле не заполнено") << name;
        });
        EXPECT_EQ(f.adCount(kTyre), 0);
    }
}

// A new ad saved without touching the size is refused at each size list,
// and a size chosen afterwards is stored.
TEST(TyreDialog, TheSizesAreRequired)
{
    DialogFixture f;
    rememberContacts(kTyre);
    addAd(kTyre, [&](TAdDialog* d) {
        fillIn(d, {{"cb_use_new", ""}, {"rb_present", ""}, {"CBSize2", "65"}});
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "CBSize1"), "поле не заполнено");
        EXPECT_EQ(messageOf(d, "CBSize2"), "<none>");
        EXPECT_EQ(messageOf(d, "CBSize3"), "поле не заполнено");
        EXPECT_EQ(d->pageControl()->currentWidget()->objectName(), "NoticeTS");
        fillIn(d, {{"CBSize1", "195"}, {"CBSize3", "R15"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    ASSERT_EQ(f.adCount(kTyre), 1);
    EXPECT_EQ(f.value(kTyre, f.lastId(kTyre), "tr_size"), "195/65/R15");
}

// A stored size comes back to its items in both tyre dialogs, and saving it
// unchanged stores the same text (the record layer drops the final blank).
TEST(TyreDialog, AStoredSizeComesBackAndAnUnchangedSaveKeepsIt)
{
    struct Case {
        const char* name;
        QString stored;
        QString shown;  // the size lists and the suffix after the edit fill
        QString saved;  // tr_size after an unchanged save
    };
    const Case cases[] = {
        {"light truck", "185/65/R14 LT", "185/65/R14 [LT]", "185/65/R14 LT"},
        {"light truck with its final blank", "185/65/R14 LT ", "185/65/R14 [LT]", "185/65/R14 LT"},
        {"no suffix, trimmed", "185/65/R14", "185/65/R14 []", "185/65/R14"},
        {"no suffix, as composed", "185/65/R14  ", "185/65/R14 []", "185/65/R14"},
        {"another suffix", "195/60/R15 XL", "195/60/R15 [XL]", "195/60/R15 XL"},
        {"radius item ending in the suffix", "205/65/R16 LT", "205/65/R16 LT []", "205/65/R16 LT"},
        {"radius item ending in the suffix, final blank", "205/65/R16 LT ", "205/65/R16 LT []", "205/65/R16 LT"},
        // The other decimal separator finds the item; the save keeps the
        // size as it was stored.
        {"comma for the list's point", "185/65/R17,5", "185/65/R17.5 []", "185/65/R17,5"},
        {"point for the list's comma", "185/77.5/R14 LT", "185/77,5/R14 [LT]", "185/77.5/R14 LT"},
        {"comma radius with a suffix", "185/65/R17,5 LT", "185/65/R17.5 [LT]", "185/65/R17,5 LT"},
    };
    for (const int section : {kTyre, kTyreWheel})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(section) + " " + c.name);
            DialogFixture f;
            f.folder.sql("INSERT INTO s_typetyre_size02 (id, name, id_s_typetyre_category) VALUES (17, '77,5', 1)");
            f.folder.sql("INSERT INTO s_typetyre_size03 (id, name, id_s_typetyre_category) VALUES "
                         "(17, 'R16 LT', 1), (18, 'R17.5', 1)");
            LoadHandbooks();
            const QString id = storeAd(f, section, c.stored);
            const QStringList before = f.row(section, id, {"datein", "l_vxuser", "tr_size"});
            editAd(section, [&](TAdDialog* d) {
                EXPECT_EQ(sizeShown(d), c.shown);
                ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
            });
            EXPECT_EQ(f.value(section, id, "tr_size"), c.saved);
            EXPECT_EQ(f.row(section, id, {"datein", "l_vxuser", "tr_size"}), before);
        }
}

// A size found through the other decimal separator keeps its spelling only
// while its item stays chosen in that edit: another item chosen, or a new
// ad in the same window, stores the items' texts.
TEST(TyreDialog, AStoredSpellingLastsOnlyForItsOwnItemAndEdit)
{
    DialogFixture f;
    f.folder.sql("INSERT INTO s_typetyre_size03 (id, name, id_s_typetyre_category) VALUES (18, 'R17.5', 1)");
    LoadHandbooks();
    const QString id = storeAd(f, kTyre, "185/65/R17,5");
    editAd(kTyre, [&](TAdDialog* d) {
        pick(d, "CBSize1", "195");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kTyre, id, "tr_size"), "195/65/R17,5");
    f.select(kTyre, id);
    editAd(kTyre, [&](TAdDialog* d) {
        pick(d, "CBSize3", "R14");
        pick(d, "CBSize3", "R17.5");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kTyre, id, "tr_size"), "195/65/R17,5");
    f.select(kTyre, id);
    editAd(kTyre, [&](TAdDialog* d) {
        pick(d, "CBSize3", "R14");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kTyre, id, "tr_size"), "195/65/R14");
    f.folder.sql("UPDATE basetyre SET tr_size = '185/65/R17,5' WHERE id = " + id);
    f.select(kTyre, id);
    editAd(kTyre, [&](TAdDialog*) {});
    rememberContacts(kTyre);
    addAd(kTyre, [&](TAdDialog* d) {
        fillIn(d, {{"CBSize1", "185"}, {"CBSize2", "65"}, {"CBSize3", "R17.5"}, {"cb_use_new", ""}, {"rb_present", ""}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kTyre, f.lastId(kTyre), "tr_size"), "185/65/R17.5");
}

// A part of the stored size that no item matches shows its placeholder,
// never what an earlier ad showed, and the save asks for it.
TEST(TyreDialog, ASizeWithoutItsItemShowsThePlaceholder)
{
    DialogFixture f;
    storeAd(f, kTyre, "185/65/R14 LT");
    editAd(kTyre, [&](TAdDialog* d) { EXPECT_EQ(sizeShown(d), "185/65/R14 [LT]"); });
    const QString id = storeAd(f, kTyre, "999/65/R99 LT");
    editAd(kTyre, [&](TAdDialog* d) {
        EXPECT_EQ(sizeShown(d), "Ширина/65/Радиус [LT]");
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "CBSize1"), "поле не заполнено");
        EXPECT_EQ(messageOf(d, "CBSize3"), "поле не заполнено");
        fillIn(d, {{"CBSize1", "185"}, {"CBSize3", "R15"}});
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kTyre, id, "tr_size"), "185/65/R15 LT");
}

// Add, edit, save unchanged: every column stays as it was but the save's
// stamps, the set "-" and a town sharing its name with another included;
// fields the edit empties are stored empty.
TEST(TyreDialog, AnUnchangedEditStoresTheSameRowAndAnEmptiedFieldIsStoredEmpty)
{
    DialogFixture f;
    rememberContacts(kTyre);
    f.folder.sql("INSERT INTO s_town (id, name) VALUES (11, 'Находка')");
    LoadHandbooks();
    addAd(kTyre, [&](TAdDialog* d) {
        fillIn(d, {{"cbCategory", "грузовые"}, {"CBSize1", "215"}, {"CBSize2", "85"}, {"CBSize3", "R17.5"},
                      {"CBSeason", "всесезонная"}, {"CBYear", "1999"}, {"CBCount", "-"}, {"fMarka", "Bridgestone"},
                      {"fModel", "M-2"}, {"fORIGCODE", "A-17"}, {"fPricein", "1500"}, {"fCurrType", "EUR"},
                      {"cb_use_use", ""}, {"rb_byorder", ""}, {"fNOTE", "две\nшины"}, {"edtnew_contact_web", "t.example"}});
        QComboBox* town = d->combo("CBTown");
        town->setCurrentIndex(IndexOfListId(town, "11"));
        ASSERT_EQ(town->currentText(), "Находка");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    const QString id = f.lastId(kTyre);
    ASSERT_EQ(f.value(kTyre, id, "id_s_town || '/' || compl"), "11/-");
    f.select(kTyre, id);
    const QStringList before = f.row(kTyre, id, {"datein", "l_vxuser"});

    editAd(kTyre, [&](TAdDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Редактирование объявления \"Резина\"");
        EXPECT_EQ(d->saveButton()->text(), "Сохранить");
        EXPECT_FALSE(d->resetButton()->isVisible());
        EXPECT_EQ(d->combo("CBCount")->currentText(), "-");
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(f.row(kTyre, id, {"datein", "l_vxuser"}), before);

    f.select(kTyre, id);
    editAd(kTyre, [&](TAdDialog* d) {
        d->edit("fModel")->clear();
        d->edit("fORIGCODE")->clear();
        d->memo("fNOTE")->clear();
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_EQ(f.value(kTyre, id, "ifnull(tr_model, '<null>') || ifnull(origcode, '<null>') || ifnull(note, '<null>')"), "");
    EXPECT_EQ(f.value(kTyre, id, "tr_marka"), "Bridgestone");
}

// The edit fill starts from a cleared dialog: what an earlier ad showed
// never stays for an ad whose value names no item.
TEST(TyreDialog, AnEditShowsNothingOfAnEarlierAd)
{
    DialogFixture f;
    storeAd(f, kTyre, "185/65/R14", "id_s_typetyre_weather = 2, id_s_typecurrency = 2, tr_year = '2001', "
                                    "tr_marka = 'Nokian', id_s_presence = 3");
    editAd(kTyre, [&](TAdDialog* d) {
        EXPECT_EQ(d->combo("CBSeason")->currentText(), "зимняя");
        EXPECT_EQ(d->combo("CBYear")->currentText(), "2001");
        EXPECT_TRUE(d->box("rb_ontheway")->isChecked());
    });
    const QString id = storeAd(f, kTyre, "185/65/R14",
        "id_s_typetyre_weather = 99, id_s_typecurrency = 99, tr_year = '1800', tr_marka = NULL, id_s_presence = 7, "
        "id_s_town = 99");
    editAd(kTyre, [&](TAdDialog* d) {
        EXPECT_EQ(d->combo("CBSeason")->currentIndex(), -1);
        EXPECT_EQ(d->combo("fCurrType")->currentIndex(), -1);
        EXPECT_EQ(d->combo("CBYear")->currentText(), "-");
        EXPECT_EQ(d->combo("CBTown")->currentIndex(), 0);
        EXPECT_EQ(d->edit("fMarka")->text(), "");
        EXPECT_FALSE(d->box("rb_ontheway")->isChecked());
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "CBSeason"), "поле не заполнено");
    });
    EXPECT_EQ(f.value(kTyre, id, "tr_year"), "1800");
}

// "|" cannot be typed into any field of the tyre dialog, the contacts included.
TEST(TyreDialog, ABarIsRefusedInEveryField)
{
    DialogFixture f;
    addAd(kTyre, [&](TAdDialog* d) {
        for (const char* field : {"fMarka", "fModel", "fORIGCODE", "edtnew_maincontact", "edtnew_contact_phone",
                 "edtnew_contact_email", "edtnew_contact_web", "edtnew_contact_icq", "edtnew_contact_skype"}) {
            type(d, field, "a|b");
            EXPECT_EQ(d->edit(field)->text(), "ab") << field;
        }
        for (const char* memo : {"fNOTE", "memnew_contact"}) {
            d->memo(memo)->clear();
            keys(d->memo(memo), "a|b");
            EXPECT_EQ(d->memo(memo)->toPlainText(), "ab") << memo;
        }
    });
}

TEST(TyreDialog, EnterSavesOnceAndTheEditSaveNeedsItsRight)
{
    DialogFixture f;
    rememberContacts(kTyre);
    addAd(kTyre, [&](TAdDialog* d) {
        fillAd(d);
        QTest::keyClick(d->combo("CBSize3"), Qt::Key_Return);
        EXPECT_EQ(f.adCount(kTyre), 1);
        EXPECT_TRUE(d->isVisible());
    });
    const QString id = f.lastId(kTyre);
    f.select(kTyre, id);
    editAd(kTyre, [&](TAdDialog* d) {
        type(d, "fMarka", "Nokian");
        CurUserId = "2";
        EXPECT_FALSE(d->SaveClick());
        CurUserId = "1";
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->edit("fMarka")->text(), "Nokian");
    });
    EXPECT_EQ(f.value(kTyre, id, "ifnull(tr_marka, '')"), "");
    EXPECT_EQ(f.adCount(kTyre), 1);
}

TEST(TyreDialog, PagesOfBothModes)
{
    DialogFixture f;
    rememberContacts(kTyre);
    addAd(kTyre, [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "tyre_add");
        fillAd(d);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    f.select(kTyre, f.lastId(kTyre));
    editAd(kTyre, [&](TAdDialog* d) {
        layout::skinned(*d);
        layout::checkPages(d, "tyre_edit");
    });
}

// A suffix kept apart from a stored size is not written a second time when
// the user picks a radius item that already carries it, nor lost with another
// radius.
TEST(TyreDialog, ASuffixIsNeverWrittenTwice)
{
    struct Case {
        const char* radius;
        QString saved;
    };
    const Case cases[] = {{"R16 LT", "185/65/R16 LT"}, {"R15", "185/65/R15 LT"}};
    for (const int section : {kTyre, kTyreWheel})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(section) + " " + c.radius);
            DialogFixture f;
            f.folder.sql("INSERT INTO s_typetyre_size03 (id, name, id_s_typetyre_category) VALUES (17, 'R16 LT', 1)");
            LoadHandbooks();
            const QString id = storeAd(f, section, "185/65/R14 LT");
            editAd(section, [&](TAdDialog* d) {
                pick(d, "CBSize3", c.radius);
                ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
            });
            EXPECT_EQ(f.value(section, id, "tr_size"), c.saved);
        }
}
