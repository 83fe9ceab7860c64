// The half-cut and constructor-set dialogs driven through their controls on a
// test database: the rows written, the checks, the keys, the lists and the
// openers with their shared common contacts.
#include "DialogFixture.h"

#include "mainwindow/AdCommands.h"
#include "mainwindow/GridActions.h"
#include "sections/ColumnDescriptors.h"
#include "mainwindow/Settings.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <functional>

using namespace vx;
using namespace vxtest;

namespace {

// Section numbers as the program uses them: they index SectionTables and IdCols, are assigned to
// CurrentSection, and are the parameter of the tests run per section. They must match the
// program's own numbering, or a test would look in another section's table.
const int kHalf = 4;
const int kConstr = 6;

// Only the half-cut dialog is driven through the state and presence boxes. The helpers ask here
// before clicking them, and the constructor-set row is expected to keep use_ and id_s_presence
// null.
bool hasStateAndPresence(int section) { return section == kHalf; }

// An ad with every field filled and one photo.
void fillFull(DialogFixture& f, TAdDialog* d)
{
    // The maker goes first because the models list follows it: choosing another maker refills
    // CBMarks, so X-Trail can be picked only once NISSAN is selected.
    pick(d, "CBFirms", "NISSAN");
    pick(d, "CBMarks", "X-Trail");
    type(d, "fMODEL", "T30");
    type(d, "fENGINE", "YD22");
    pick(d, "fTRANSTYPE", "механическая");
    pick(d, "fAYEAR", "2010");
    pick(d, "CBTown", "Хабаровск");
    // The quotes are deliberate test data: the code must reach the database unchanged, as the
    // expected origcode shows.
    type(d, "fORIGCODE", "A-1 \"x\"");
    if (hasStateAndPresence(d->section())) {
        click(d, "cb_use_use");
        click(d, "rb_byorder");
    }
    // Ctrl+Return enters the line break in the memo. The row then holds it as \r\n, although the
    // memo itself gives back a plain \n.
    QWidget* note = d->control("fNOTE");
    keys(note, "line1");
    QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
    keys(note, "line2");
    // The chooser gets its file before the button is clicked, because the click is what takes the
    // photo from it.
    f.chooser.files = {f.picture("a.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    d->findChild<QLineEdit*>("fVideo")->setText("youtu.be/q");
    type(d, "fMAINCON", "Иван");
    type(d, "fCON1", "A");
    // The opener may have put remembered contacts into these fields. Emptying them makes the
    // stored contact text exactly "A".
    d->edit("fCON2")->clear();
    d->memo("fCON3")->clear();
}

// The least a new ad needs besides what the reset puts in.
void fillLeast(TAdDialog* d)
{
    // The maker, model, year, transmission and town are left as the reset selected them. The
    // half-cut dialog also needs a state and a presence, which the reset leaves unchecked.
    type(d, "fMAINCON", "Пётр");
    type(d, "fCON1", "Пётр Иванович");
    if (hasStateAndPresence(d->section())) {
        click(d, "cb_use_new");
        click(d, "rb_present");
    }
}

// Adds an ad through the new-ad dialog and returns its id, with the row left selected so that a
// following editAd opens it. The function returns a value, so it can only use EXPECT checks: after
// a refused save it goes on and returns whatever id lastId finds.
QString addThroughDialog(DialogFixture& f, int section, bool full,
    const std::function<void(TAdDialog*)>& more = {})
{
    TAdDialog* d = f.openNew(section);
    if (full)
        fillFull(f, d);
    else
        fillLeast(d);
    // Runs after the filling and before the save, so it can add to or override what was filled in.
    if (more)
        more(d);
    EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    // A successful save keeps the dialog open for the next ad, so it has to be closed here.
    d->reject();
    const QString id = f.lastId(section);
    f.select(section, id);
    return id;
}

// The stored row, every column but the save's stamp.
QStringList rowOf(DialogFixture& f, int section, const QString& id)
{
    // The table name cannot be a bound parameter and is put into the text, while the id is bound.
    // Null and empty values both come out as "", so comparing two of these lists does not tell
    // them apart; tests that care use ifnull instead.
    const auto rows = f.dm.DB1.select(QString("select * from %1 where id = ?").arg(SectionTables[section]), {id});
    QStringList r;
    for (int i = 0; i < rows->columns.size(); ++i)
        if (rows->columns[i] != "datein")
            r << rows->columns[i] + "=" + rows->data.value(0).value(i).toString();
    return r;
}

// The parameter is the section number. DialogFixture is a local object in each test and not the
// base class, so that a test looping over cases can start each one on a fresh database.
class HalfConstrBySection : public ::testing::TestWithParam<int> {};

} // namespace

// Saves two ads from one opened dialog. The first has every field filled and shows how controls
// map to columns, the photo file, the _res row and the remembered contacts. The second is saved
// with hardly anything touched, which shows what the reset supplies.
TEST_P(HalfConstrBySection, NewAdsStoreTheirColumnsAndTheNextStartsFromTheDefaults)
{
    const int s = GetParam();
    const bool half = s == kHalf;
    DialogFixture f;
    TAdDialog* d = f.openNew(s);
    fillFull(f, d);
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    ASSERT_EQ(f.adCount(s), 1);
    const QString id = f.lastId(s);
    const QString folder = half ? "half" : "constr";
    // List choices are stored by id: NISSAN is 2, X-Trail 7, Хабаровск 5, механическая 2. The year
    // is stored as shown. The state counts from 0, so cb_use_use gives 1, but the presence counts
    // from 1, so rb_byorder gives 2.
    const QList<QPair<QString, QString>> expected = {
        {"l_s_firms", "2"}, {"ayear", "2010"}, {"origcode", "A-1 \"x\""}, {"l_s_marks", "7"}, {"body", "T30"},
        {"engine", "YD22"}, {"use_", half ? "1" : "<null>"}, {"id_s_presence", half ? "2" : "<null>"},
        {"l_s_town", "5"}, {"note", "line1\r\nline2"}, {"video_url", "youtu.be/q"},
        {"photo", folder + "000000000000001.jpg"},
        // "A", a blank, an empty e-mail, a blank and no further information, trimmed by the store.
        {"contact", "A"}, {"maincontact", "Иван"}, {"transtype", "2"}, {"saled", "0"}, {"local_param", "add"},
        {"local_value", "0"}, {"id_user", "D1U1"}, {"l_vxuser", "1"}, {"contact_phone", "<null>"},
        {"contact_company", "<null>"},
    };
    for (const auto& [column, value] : expected) {
        // A null becomes "<null>", which keeps a column the save never wrote apart from one it
        // stored as empty text.
        EXPECT_EQ(f.value(s, id, "ifnull(" + column + ", '<null>')"), value) << column.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(ProgramPath("photo\\" + folder + "\\" + folder + "000000000000001.jpg")));
    EXPECT_EQ(f.folder.scalar(QString("select pr from %1_res where par_id = %2").arg(SectionTables[s], id)), "add");
    // The contact texts as typed, shared by both sections, and the town.
    EXPECT_EQ(InfoGet("COMMON", "CL_MAINNAME", "-"), "Иван");
    EXPECT_EQ(InfoGet("COMMON", "CL_NAME", "-"), "A");
    // The "-" is returned only for a key that is absent, so getting "" proves the empty e-mail was
    // really remembered.
    EXPECT_EQ(InfoGet("COMMON", "CL_EMAIL", "-"), "");
    EXPECT_EQ(InfoGet("COMMON", "CL_REM", "-"), "");
    EXPECT_EQ(InfoGet("COMMON", "LAST_TOWN", "-"), "Хабаровск");
    // This bites only for the constructor set, whose save must not name use_. For the half-cut
    // section the condition is false whatever the names are.
    EXPECT_FALSE(d->lastNames().contains("use_", Qt::CaseInsensitive) && !half);

    // The dialog stays open for the next ad: the contacts as they were, the
    // rest back to the defaults.
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->edit("fMODEL")->text(), "");
    EXPECT_EQ(d->edit("fORIGCODE")->text(), "");
    EXPECT_EQ(d->memo("fNOTE")->toPlainText(), "");
    EXPECT_EQ(d->combo("fAYEAR")->currentText(), "2024");
    // Both ends count, from 1970 to 2024, which makes 55 items and leaves no room for a leading
    // blank one.
    EXPECT_EQ(d->combo("fAYEAR")->count(), 2024 - 1970 + 1);
    EXPECT_EQ(d->combo("fTRANSTYPE")->currentText(), "автоматическая");
    EXPECT_EQ(d->combo("CBFirms")->currentText(), "TOYOTA");
    // The town returns to Хабаровск because the save has just remembered it as LAST_TOWN, while
    // the maker goes back to its fixed default.
    EXPECT_EQ(d->combo("CBTown")->currentText(), "Хабаровск");
    EXPECT_EQ(d->edit("fMAINCON")->text(), "Иван");
    EXPECT_EQ(d->edit("fCON1")->text(), "A");
    EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), "");
    // No state or presence is preselected after the reset, so the user has to choose both again
    // for each half-cut ad.
    if (half)
        for (const char* b : {"cb_use_new", "cb_use_use", "rb_present", "rb_byorder", "rb_ontheway"}) {
            EXPECT_FALSE(d->box(b)->isChecked()) << b;
        }
    if (half) {
        click(d, "cb_use_new");
        click(d, "rb_present");
    }
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    const QString second = f.lastId(s);
    // Untouched texts are not all stored alike: body, engine and note stay null, while origcode,
    // photo and video_url become empty strings. The default maker TOYOTA has id 1, and cb_use_new
    // and rb_present give 0 and 1.
    const QList<QPair<QString, QString>> next = {
        {"l_s_firms", "1"}, {"l_s_marks", "2"}, {"ayear", "2024"}, {"transtype", "1"}, {"l_s_town", "5"},
        {"body", "<null>"}, {"engine", "<null>"}, {"note", "<null>"}, {"origcode", ""}, {"photo", ""},
        {"video_url", ""}, {"use_", half ? "0" : "<null>"}, {"id_s_presence", half ? "1" : "<null>"},
        {"contact", "A"}, {"maincontact", "Иван"},
    };
    for (const auto& [column, value] : next) {
        EXPECT_EQ(f.value(s, second, "ifnull(" + column + ", '<null>')"), value) << column.toStdString();
    }
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
}

// Opening an ad for editing and saving it at once must give back the same row. This covers the way
// from column to control and back, including line breaks, list ids and the joined contact text.
TEST_P(HalfConstrBySection, EditSavedUnchangedKeepsEveryColumnButTheStamp)
{
    const int s = GetParam();
    DialogFixture f;
    // Further information of two lines joins the contact text.
    const QString id = addThroughDialog(f, s, true, [](TAdDialog* d) {
        keys(d->control("fCON3"), "звонить");
        QTest::keyClick(d->control("fCON3"), Qt::Key_Return, Qt::ControlModifier);
        keys(d->control("fCON3"), "вечером");
    });
    // The name, e-mail and further information are joined with single blanks. The e-mail is empty
    // here, so "A" is followed by two blanks.
    EXPECT_EQ(f.value(s, id, "contact"), "A  звонить\r\nвечером");
    const QStringList before = rowOf(f, s, id);
    QString names;
    editAd(s, [&](TAdDialog* d) {
        // The edit dialog shows the whole joined contact in one memo, with \n for the stored \r\n.
        // The save must turn it back, or the row comparison below would fail.
        EXPECT_EQ(d->memo("fCON1")->toPlainText(), "A  звонить\nвечером");
        EXPECT_EQ(d->combo("fTRANSTYPE")->currentText(), "механическая");
        EXPECT_EQ(d->combo("CBMarks")->currentText(), "X-Trail");
        EXPECT_EQ(d->combo("fAYEAR")->currentText(), "2010");
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
        names = d->lastNames();
    });
    EXPECT_EQ(rowOf(f, s, id), before);
    // One _res row comes from adding the ad and one from the edit, so even an unchanged save
    // records itself there.
    EXPECT_EQ(f.folder.scalar(QString("select count(*) from %1_res where par_id = %2").arg(SectionTables[s], id)), "2");
    if (s == kConstr) {
        EXPECT_FALSE(names.contains("use_"));
        EXPECT_FALSE(names.contains("id_s_presence"));
    }
}

// Clearing a text in the edit dialog stores "", unlike a new ad, where an untouched model, engine
// or note stays null.
TEST_P(HalfConstrBySection, EditStoresEmptiedTextsEmptyAndNeedsTheContact)
{
    const int s = GetParam();
    DialogFixture f;
    const QString id = addThroughDialog(f, s, true);
    editAd(s, [&](TAdDialog* d) {
        d->edit("fMODEL")->clear();
        d->edit("fENGINE")->clear();
        d->memo("fNOTE")->clear();
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    for (const char* column : {"body", "engine", "note"}) {
        EXPECT_EQ(f.value(s, id, QString("ifnull(%1, '<null>')").arg(column)), "") << column;
    }

    // The stored contact text is required: emptied, nothing is stored.
    editAd(s, [&](TAdDialog* d) {
        // Blanks alone count as empty for this check.
        d->memo("fCON1")->setPlainText("  ");
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "fCON1"), "обязательно для заполнения");
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_EQ(f.value(s, id, "contact"), "A");
}

// Two barriers stop an edit whose maker has no models: first the check on the list, which marks
// the field and keeps the dialog open, then the save itself, which shows an error box and closes
// the dialog. The ad uses maker 1, the default left by fillLeast.
TEST_P(HalfConstrBySection, EditWithNoModelsStoresNothingAndSaysWhy)
{
    const int s = GetParam();
    DialogFixture f;
    const QString id = addThroughDialog(f, s, false);
    const QStringList before = rowOf(f, s, id);
    // The maker of the ad has lost its models.
    f.folder.sql("delete from s_marks where id_s_firms = 1");
    bool closed = false;
    editAd(s, [&](TAdDialog* d) {
        ASSERT_EQ(d->combo("CBMarks")->count(), 0);
        type(d, "fMODEL", "changed");
        // The model's own check asks for a choice first ...
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(messageOf(d, "CBMarks"), "поле не заполнено");
        EXPECT_TRUE(f.boxes.shown.isEmpty());
        // ... and with that check out of the way (a disabled list is not
        // tested) the save itself refuses and closes.
        d->combo("CBMarks")->setEnabled(false);
        EXPECT_FALSE(d->SaveClick());
        // SaveClick returns false in both attempts, so only the visibility tells the refusal that
        // closes the dialog from the failed check that keeps it open.
        closed = !d->isVisible();
        d->combo("CBMarks")->setEnabled(true);
    });
    EXPECT_TRUE(closed);
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, "Имя марки автомобиля отсутствует.\r\nОбъявление не изменено.");
    EXPECT_EQ(f.boxes.shown[0].type, ftError);
    // The typed model "changed" must be absent too, which shows that nothing was written before
    // the refusal.
    EXPECT_EQ(rowOf(f, s, id), before);
}

TEST_P(HalfConstrBySection, EditMarksASentAdAsWaitingAgain)
{
    struct Case {
        const char* storedParam;
        const char* storedValue;
        bool newPhoto;
        const char* param;
        const char* value;
    };
    // Each edit ends with value 0. An ad still at add/0 stays "add" even with a new photo.
    // Otherwise a new photo gives "update_photo", as update/2 and update/0 show, and add/1 edited
    // without a photo becomes "update".
    const Case cases[] = {
        {"add", "1", false, "update", "0"},
        {"update", "2", true, "update_photo", "0"},
        {"add", "0", true, "add", "0"},
        {"update", "0", true, "update_photo", "0"},
    };
    const int s = GetParam();
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1/%2 photo %3").arg(c.storedParam, c.storedValue).arg(c.newPhoto).toStdString());
        DialogFixture f;
        const QString id = addThroughDialog(f, s, false);
        f.folder.sql(QString("update %1 set local_param = '%2', local_value = '%3' where id = %4")
                         .arg(SectionTables[s], c.storedParam, c.storedValue, id));
        f.select(s, id);
        editAd(s, [&](TAdDialog* d) {
            if (c.newPhoto) {
                f.chooser.files = {f.picture("n.jpg")};
                d->findChild<QPushButton*>("ReView_1")->click();
            }
            EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
        });
        EXPECT_EQ(f.value(s, id, "local_param"), c.param);
        EXPECT_EQ(f.value(s, id, "local_value"), c.value);
        const QString folder = s == kHalf ? "half" : "constr";
        // The ad was added without a photo on a database made for this case, so a photo chosen in
        // the edit gets number 1. Without one the column stays empty.
        EXPECT_EQ(f.value(s, id, "photo"), c.newPhoto ? folder + "000000000000001.jpg" : "");
    }
}

TEST_P(HalfConstrBySection, DoubleClickOnARowEditsItsAd)
{
    // These pages have no toolbar button for editing: a double click on a
    // row opens the edit dialog on that ad.
    const int s = GetParam();
    DialogFixture f;
    const QString id = addThroughDialog(f, s, true);
    QString opened, body;
    // The runner takes the place of the modal loop: it notes which window was opened and what it
    // was filled with, then returns at once.
    vx::setModalRunner([&](QWidget* w) {
        opened = w->objectName();
        body = static_cast<TAdDialog*>(w)->edit("fMODEL")->text();
        return 0;
    });
    GridDoubleClick(s, 1, IdCols[s] + 1);
    EXPECT_EQ(opened, s == kHalf ? "FrmEditHalf" : "FrmEditConstr");
    EXPECT_EQ(body, "T30");
}

// Opens the dialog through the real command with contacts already remembered, then enters field
// after field. Filling the contacts must not bring up a preview; typing in a contact line does.
TEST_P(HalfConstrBySection, ShownDialogFocusesTheMakerAndPreviewsOnlyItsContactEdits)
{
    const int s = GetParam();
    DialogFixture f;
    InfoSave("COMMON", "CL_NAME", "Имя");
    InfoSave("COMMON", "CL_MAINNAME", "Главный");
    TAdDialog* shown = nullptr;
    vx::setModalRunner([&](QWidget* w) {
        // The window is shown but not waited for, so the command returns while the dialog stays
        // visible and the test can go on driving it.
        w->show();
        shown = static_cast<TAdDialog*>(w);
        return 0;
    });
    CurrentSection = s;
    AddNoticeCommand(s);
    ASSERT_TRUE(shown);
    TAdDialog* d = shown;
    // The remembered contacts came in unseen: no preview until a contact field is entered.
    EXPECT_EQ(TAdDialog::PreviewShown(), "");
    EXPECT_EQ(d->focusWidget(), d->control("CBFirms"));
    struct Case {
        const char* field;
        const char* typed;
        const char* preview;
    };
    // The further information is a memo and the original code is no contact, so typing in either
    // shows no preview.
    const Case cases[] = {{"fMAINCON", "Пётр", "Пётр"}, {"fCON1", "Анна", "Анна"}, {"fCON2", "a@b.ru", "a@b.ru"},
        {"fCON3", "x", ""}, {"fORIGCODE", "1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A field on a hidden page cannot take the focus, so its page is brought to the front
        // first.
        d->pageControl()->setCurrentWidget(d->control(c.field)->parentWidget());
        d->control(c.field)->setFocus();
        // The event is sent by hand because Qt delivers FocusIn from setFocus only when the window
        // is active, which a test run cannot count on.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(d->control(c.field), &in);
        type(d, c.field, c.typed);
        EXPECT_EQ(TAdDialog::PreviewShown(), c.preview);
        // Esc removes the preview before the next case and must leave the dialog open, as the
        // check after the loop confirms. It is sent only while a preview is up.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        if (!TAdDialog::PreviewShown().isEmpty())
            QApplication::sendEvent(d->control(c.field), &esc);
    }
    EXPECT_TRUE(d->isVisible());
    if (s == kHalf) {
        // A chosen state cannot be cleared by clicking it again.
        click(d, "cb_use_new");
        click(d, "cb_use_new");
        EXPECT_TRUE(d->box("cb_use_new")->isChecked());
        click(d, "cb_use_use");
        EXPECT_FALSE(d->box("cb_use_new")->isChecked());
    }
    d->reject();
}

// The lambda gives the two runs readable names in the test output. GoogleTest requires such names
// to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Sections, HalfConstrBySection, ::testing::Values(kHalf, kConstr),
    [](const auto& info) { return info.param == kHalf ? std::string("Half") : std::string("Constr"); });

// Each case starts from a form or ad that would be stored and then breaks one thing, so the
// expected messages belong to that change alone.
TEST(HalfConstrDialog, ChecksShowTheirMessagesPerSectionAndMode)
{
    struct Case {
        int section;
        AdMode mode;
        const char* name;
        // Runs after the least filling in a new ad, or after the model has been changed in an
        // edit.
        std::function<void(TAdDialog*)> change;
        QList<QPair<const char*, const char*>> messages; // empty: the ad is stored
    };
    const auto stored = QList<QPair<const char*, const char*>> {};
    const QList<Case> cases = {
        {kHalf, AdMode::New, "only the main contact",
            [](TAdDialog* d) { d->edit("fCON1")->clear(); },
            {{"fCON1", "обязательно для заполнения"}, {"fCON2", "обязательно для заполнения"},
                {"fCON3", "обязательно для заполнения"}, {"fMAINCON", "<none>"}}},
        {kConstr, AdMode::New, "only the main contact",
            [](TAdDialog* d) { d->edit("fCON1")->clear(); },
            {{"fCON1", "обязательно для заполнения"}, {"fCON2", "обязательно для заполнения"},
                {"fCON3", "обязательно для заполнения"}}},
        {kHalf, AdMode::New, "the e-mail alone suffices",
            [](TAdDialog* d) {
                // Any one of fCON1, fCON2 and fCON3 satisfies the contact check. When all three
                // are empty, all three are marked.
                d->edit("fCON1")->clear();
                type(d, "fCON2", "a@b.ru");
            },
            stored},
        {kConstr, AdMode::New, "further information alone suffices",
            [](TAdDialog* d) {
                d->edit("fCON1")->clear();
                keys(d->control("fCON3"), "call");
            },
            stored},
        {kHalf, AdMode::New, "no main contact", [](TAdDialog* d) { d->edit("fMAINCON")->clear(); },
            {{"fMAINCON", "обязательно для заполнения"}, {"fCON1", "<none>"}}},
        {kHalf, AdMode::New, "no state",
            [](TAdDialog* d) {
                // Qt will not uncheck the checked button of an exclusive group, so the group is
                // made non-exclusive for a moment to get back to no choice.
                d->box("cb_use_new")->group()->setExclusive(false);
                d->box("cb_use_new")->setChecked(false);
                d->box("cb_use_new")->group()->setExclusive(true);
            },
            {{"cb_use_new", "обязательно для заполнения"}}},
        {kHalf, AdMode::New, "no presence",
            [](TAdDialog* d) {
                // Unchecked the same way as the state. The message for a missing presence is
                // expected at rb_ontheway, not at the box cleared here.
                d->box("rb_present")->group()->setExclusive(false);
                d->box("rb_present")->setChecked(false);
                d->box("rb_present")->group()->setExclusive(true);
            },
            {{"rb_ontheway", "Укажите один из вариантов"}}},
        {kConstr, AdMode::New, "a bar pasted into the video link",
            [](TAdDialog* d) { d->findChild<QLineEdit*>("fVideo")->setText("a|b"); },
            {{"fVideo", "неверное значение"}}},
        {kHalf, AdMode::Edit, "stored year out of the list",
            [](TAdDialog*) {}, {{"fAYEAR", "поле не заполнено"}}},
        {kConstr, AdMode::Edit, "stored year out of the list",
            [](TAdDialog*) {}, {{"fAYEAR", "поле не заполнено"}}},
        {kHalf, AdMode::Edit, "main contact emptied",
            [](TAdDialog* d) { d->edit("fMAINCON")->clear(); }, {{"fMAINCON", "обязательно для заполнения"}}},
        {kHalf, AdMode::Edit, "stored transmission no number",
            [](TAdDialog*) {}, {{"fTRANSTYPE", "поле не заполнено"}}},
        {kConstr, AdMode::Edit, "stored transmission 3",
            [](TAdDialog*) {}, {{"fTRANSTYPE", "поле не заполнено"}}},
        {kConstr, AdMode::Edit, "contact emptied",
            [](TAdDialog* d) { d->memo("fCON1")->clear(); }, {{"fCON1", "обязательно для заполнения"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2: %3").arg(c.section).arg(c.mode == AdMode::New ? "new" : "edit", c.name).toStdString());
        DialogFixture f;
        if (c.mode == AdMode::New) {
            TAdDialog* d = f.openNew(c.section);
            fillLeast(d);
            c.change(d);
            EXPECT_EQ(d->SaveClick(), c.messages.isEmpty()) << failures(d).toStdString();
            for (const auto& [field, message] : c.messages) {
                EXPECT_EQ(messageOf(d, field), message) << field;
            }
            // Stored means exactly one row, refused means none, whatever messages were shown.
            EXPECT_EQ(f.adCount(c.section), c.messages.isEmpty() ? 1 : 0);
            d->reject();
            continue;
        }
        const QString id = addThroughDialog(f, c.section, false);
        // The case's name decides how its stored row is altered, so renaming a case changes what
        // it tests. The year 1960 lies before the list's first item, 1970, and so selects nothing.
        if (QString(c.name).contains("year"))
            f.folder.sql(QString("update %1 set ayear = '1960' where id = %2").arg(SectionTables[c.section], id));
        // A name ending in "3" stores 3, which is beyond the two known ids 1 and 2; the other
        // transmission case stores "x". Neither matches an item, so the list stays without a
        // choice.
        if (QString(c.name).contains("transmission"))
            f.folder.sql(QString("update %1 set transtype = '%2' where id = %3")
                             .arg(SectionTables[c.section], QString(c.name).endsWith("3") ? "3" : "x", id));
        const QStringList before = rowOf(f, c.section, id);
        editAd(c.section, [&](TAdDialog* d) {
            // Gives the row comparison something to find: had the refused save written anything,
            // the model would differ.
            type(d, "fMODEL", "changed");
            c.change(d);
            // Edit cases are always expected to fail, so a case with an empty message list works
            // only for a new ad.
            EXPECT_FALSE(d->SaveClick());
            for (const auto& [field, message] : c.messages) {
                EXPECT_EQ(messageOf(d, field), message) << field;
            }
        });
        EXPECT_EQ(rowOf(f, c.section, id), before);
    }
}

TEST(HalfConstrDialog, EmptyFormFailsFirstOnItsFirstFieldAndTheResetKeepsTheMarks)
{
    // The form as it opens, nothing remembered: the shown page's fields are
    // tested first, then the contact page's.
    struct Case {
        int section;
        const char* first;
        const char* page;
    };
    // The half-cut form fails on its first page, at the state. The constructor set has nothing
    // missing there, since its lists come preselected, so its first failure is the main contact on
    // the other page.
    for (const Case& c : {Case {kHalf, "cb_use_new", "NoticeTS"}, Case {kConstr, "fMAINCON", "PrivateTS"}}) {
        SCOPED_TRACE(c.section);
        DialogFixture f;
        TAdDialog* d = f.openNew(c.section);
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(d->pageControl()->currentWidget()->objectName(), c.page);
        EXPECT_EQ(d->focusWidget(), d->control(c.first));
        // The focus goes only to the first failing field, but every failing field gets its
        // message, also on a page that is not shown.
        EXPECT_EQ(messageOf(d, "fMAINCON"), "обязательно для заполнения");
        EXPECT_EQ(messageOf(d, "fCON2"), "обязательно для заполнения");
        if (c.section == kHalf) {
            EXPECT_EQ(messageOf(d, "cb_use_new"), "обязательно для заполнения");
            EXPECT_EQ(messageOf(d, "rb_ontheway"), "Укажите один из вариантов");
            click(d, "cb_use_use");
        }
        // "Очистить форму" leaves the marks of the failed check and clears the state.
        d->resetButton()->click();
        EXPECT_EQ(messageOf(d, "fMAINCON"), "обязательно для заполнения");
        if (c.section == kHalf) {
            EXPECT_FALSE(d->box("cb_use_use")->isChecked());
            EXPECT_EQ(messageOf(d, "cb_use_new"), "обязательно для заполнения");
        }
        d->reject();
    }
}

// The bar is dropped as it is typed, in line edits and memos of both modes. This concerns key
// presses only: a bar put in with setText does get into the video link, and the save check has to
// catch it there.
TEST(HalfConstrDialog, KeysOfTheFields)
{
    struct Case {
        int section;
        AdMode mode;
        const char* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {kHalf, AdMode::New, "fORIGCODE", "a|b.1", "ab.1"},
        {kHalf, AdMode::New, "fMODEL", "T|30", "T30"},
        {kHalf, AdMode::New, "fENGINE", "1.5|", "1.5"},
        {kHalf, AdMode::New, "fNOTE", "a|b", "ab"},
        {kHalf, AdMode::New, "fMAINCON", "Ив|ан", "Иван"},
        {kHalf, AdMode::New, "fCON1", "A|B", "AB"},
        {kConstr, AdMode::New, "fCON2", "a|@b", "a@b"},
        {kConstr, AdMode::New, "fCON3", "x|y", "xy"},
        {kConstr, AdMode::Edit, "fCON1", "x|y", "xy"},
        {kHalf, AdMode::Edit, "fMAINCON", "p|q", "pq"},
        {kConstr, AdMode::Edit, "fORIGCODE", "1|2", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.section).arg(c.mode == AdMode::New ? "new" : "edit", c.field).toStdString());
        DialogFixture f;
        auto check = [&](TAdDialog* d) {
            QWidget* w = d->control(c.field);
            ASSERT_TRUE(w);
            // The same name can be a different kind of control: fCON1 is a line edit in the new-ad
            // dialog and a memo in the edit dialog.
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->clear();
            else
                d->memo(c.field)->clear();
            keys(w, c.typed);
            const QString shown = qobject_cast<QLineEdit*>(w) ? d->edit(c.field)->text() : d->memo(c.field)->toPlainText();
            EXPECT_EQ(shown, c.shown);
        };
        if (c.mode == AdMode::New) {
            check(f.openNew(c.section));
            // The check leaves the dialog open, so it is looked up again by its section and
            // closed.
            DialogFixture::newDialog(c.section)->reject();
        } else {
            addThroughDialog(f, c.section, false);
            editAd(c.section, check);
        }
    }
    // A list takes no typed text: the key picks the next item starting with it.
    DialogFixture f;
    TAdDialog* d = f.openNew(kHalf);
    keys(d->control("CBTown"), "Х");
    EXPECT_EQ(d->combo("CBTown")->currentText(), "Хабаровск");
    keys(d->control("CBFirms"), "N");
    EXPECT_EQ(d->combo("CBFirms")->currentText(), "NISSAN");
    // Choosing the maker by key refills the models too, just as picking it does.
    EXPECT_EQ(d->combo("CBMarks")->currentText(), "Skyline");
    d->reject();
}

TEST(HalfConstrDialog, ListsAfterLoading)
{
    struct Case {
        const char* dialog;
        const char* list;
        int count;
        const char* first;
        const char* selected;
    };
    // The lists are ready before any dialog is opened. TOYOTA is selected although HONDA comes
    // first, and the five models starting with Camry belong to that selected maker.
    const Case cases[] = {
        {"FrmNewHalf", "CBFirms", 10, "HONDA", "TOYOTA"},
        {"FrmEditHalf", "CBFirms", 10, "HONDA", "TOYOTA"},
        {"FrmNewConstr", "CBFirms", 10, "HONDA", "TOYOTA"},
        {"FrmEditConstr", "CBFirms", 10, "HONDA", "TOYOTA"},
        {"FrmNewHalf", "CBMarks", 5, "Camry", "Camry"},
        {"FrmEditConstr", "CBMarks", 5, "Camry", "Camry"},
        {"FrmEditHalf", "CBTown", 10, "Артем", "Артем"},
        {"FrmNewConstr", "CBTown", 10, "Артем", "Артем"},
        {"FrmNewHalf", "fTRANSTYPE", 2, "автоматическая", "автоматическая"},
        {"FrmEditConstr", "fTRANSTYPE", 2, "автоматическая", "автоматическая"},
    };
    DialogFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1.%2").arg(c.dialog, c.list).toStdString());
        auto* d = qobject_cast<TAdDialog*>(FindProgramWindow(c.dialog));
        ASSERT_TRUE(d);
        QComboBox* b = d->combo(c.list);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->count(), c.count);
        EXPECT_EQ(b->itemText(0), c.first);
        EXPECT_EQ(b->currentText(), c.selected);
    }
    // The firm ids stand beside their names.
    TAdDialog* d = DialogFixture::newDialog(kHalf);
    // The ids run parallel to the items, so an id is looked up by the item's position and does not
    // depend on the sorting.
    EXPECT_EQ(d->ids("CBFirms").value(d->combo("CBFirms")->findText("NISSAN")), "2");
    EXPECT_EQ(d->ids("CBTown").value(d->combo("CBTown")->findText("Хабаровск")), "5");
}

TEST(HalfConstrDialog, OpenersFillTheCommonContactsOfBothSections)
{
    struct Seen {
        QString name, main, email, rem, town;
    };
    DialogFixture f;
    // Runs the section's new-ad command and notes what the opener put in.
    auto open = [&](int section) {
        Seen seen;
        // The fields are read inside the runner, which is the moment after the opener has filled
        // them and before the command returns.
        vx::setModalRunner([&](QWidget* w) {
            auto* d = static_cast<TAdDialog*>(w);
            seen = {d->edit("fCON1")->text(), d->edit("fMAINCON")->text(), d->edit("fCON2")->text(),
                d->memo("fCON3")->toPlainText(), d->combo("CBTown")->currentText()};
            return 0;
        });
        CurrentSection = section;
        AddNoticeCommand(section);
        return seen;
    };
    // Nothing remembered: empty texts, never the keys' names.
    for (int s : {kHalf, kConstr}) {
        const Seen none = open(s);
        EXPECT_EQ(none.name, "");
        EXPECT_EQ(none.main, "");
        EXPECT_EQ(none.email, "");
        EXPECT_EQ(none.rem, "");
        // With no town remembered the opener selects Владивосток, although the list itself starts
        // with Артем.
        EXPECT_EQ(none.town, "Владивосток");
    }

    // Always [COMMON], even with a section of their own in the settings.
    InfoSave("COMMON", "CL_NAME", "Имя");
    InfoSave("COMMON", "CL_MAINNAME", "Главный");
    InfoSave("COMMON", "CL_EMAIL", "a@b.ru");
    InfoSave("COMMON", "CL_REM", "строка 1\r\nстрока 2");
    InfoSave("COMMON", "LAST_TOWN", "Находка");
    InfoSave("CONTACTS_HALF", "NCL_MAINCONTACT", "другой");
    InfoSave("CONTACTS_CONSTR", "NCL_MAINCONTACT", "другой");
    for (int s : {kHalf, kConstr}) {
        const Seen seen = open(s);
        EXPECT_EQ(seen.name, "Имя");
        EXPECT_EQ(seen.main, "Главный");
        EXPECT_EQ(seen.email, "a@b.ru");
        EXPECT_EQ(seen.rem, "строка 1\nстрока 2");
        EXPECT_EQ(seen.town, "Находка");
    }
    // A town that is no item selects none.
    InfoSave("COMMON", "LAST_TOWN", "Нигде");
    // An unknown town leaves the list without a choice; it does not fall back to the default used
    // when nothing is remembered.
    EXPECT_EQ(open(kHalf).town, "");

    // One section's new ad prefills the other's, both ways.
    for (const auto& [from, to] : {std::pair {kHalf, kConstr}, std::pair {kConstr, kHalf}}) {
        SCOPED_TRACE(from);
        // open() leaves its runner installed, and that one writes into a variable that ended with
        // the call. A plain runner replaces it before another dialog is opened.
        vx::setModalRunner([](QWidget*) { return 0; });
        TAdDialog* d = f.openNew(from);
        fillLeast(d);
        // The section number is part of the texts, so what the previous round left in the settings
        // cannot pass for this round's values.
        type(d, "fMAINCON", QString("главный %1").arg(from));
        type(d, "fCON2", QString("m%1@x.ru").arg(from));
        d->memo("fCON3")->clear();
        keys(d->control("fCON3"), "x");
        QTest::keyClick(d->control("fCON3"), Qt::Key_Return, Qt::ControlModifier);
        keys(d->control("fCON3"), QString::number(from));
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        d->reject();
        const Seen seen = open(to);
        EXPECT_EQ(seen.main, QString("главный %1").arg(from));
        EXPECT_EQ(seen.name, "Пётр Иванович");
        EXPECT_EQ(seen.email, QString("m%1@x.ru").arg(from));
        EXPECT_EQ(seen.rem, QString("x\n%1").arg(from));
    }
    // The last round saved from section 6, hence the 6. The settings give the break back as \r\n,
    // and only the memo shows it as \n.
    EXPECT_EQ(InfoGet("COMMON", "CL_REM", "-"), "x\r\n6"); // kept as "x##6"
}

// A user without the right must lose nothing and change nothing: no row, no photo number used up,
// no contacts remembered, and the typed texts and chosen photo still in the dialog.
TEST(HalfConstrDialog, RefusedRightOrFailedStoreKeepsEverythingTyped)
{
    for (int s : {kHalf, kConstr}) {
        SCOPED_TRACE(s);
        DialogFixture f;
        const QString counter = f.folder.scalar("select value_ from def where name = 'counter_photo'");
        TAdDialog* d = f.openNew(s);
        fillLeast(d);
        f.chooser.files = {f.picture("a.jpg")};
        d->findChild<QPushButton*>("ReView_1")->click();
        CurUserId = "2"; // a user without rights
        EXPECT_FALSE(d->SaveClick());
        EXPECT_EQ(f.adCount(s), 0);
        EXPECT_EQ(f.folder.scalar("select value_ from def where name = 'counter_photo'"), counter);
        // Getting "-" back means the key was never written, so contacts are remembered only when
        // the ad is stored.
        EXPECT_EQ(InfoGet("COMMON", "CL_MAINNAME", "-"), "-");
        EXPECT_EQ(d->edit("fMAINCON")->text(), "Пётр");
        EXPECT_FALSE(d->findChild<QLineEdit*>("fPHOTO_1")->text().isEmpty());
        // The rights come back before addThroughDialog, whose save would otherwise be refused as
        // well.
        CurUserId = "1";
        d->reject();

        // The edit save needs "adv_edit" and keeps the dialog when refused.
        const QString id = addThroughDialog(f, s, false);
        editAd(s, [&](TAdDialog* e) {
            type(e, "fMODEL", "changed");
            CurUserId = "2";
            EXPECT_FALSE(e->SaveClick());
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(e->edit("fMODEL")->text(), "changed");
            CurUserId = "1";
        });
        // The ad was added without a model, so null here shows that the refused edit did not touch
        // the column.
        EXPECT_EQ(f.value(s, id, "ifnull(body, '<null>')"), "<null>");
    }
}
