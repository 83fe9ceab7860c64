// The car dialogs under the inputs a seller really produces in a day's work:
// quotes, separators and characters from any script in every text, photos
// with odd names or gone before the save, a database that is busy or refuses
// the row, an ad deleted while it is shown, Enter pressed twice. What is typed
// is stored and read back exactly, or kept in the dialog with a message.
#include "CarFixture.h"

#include "mainwindow/AdCommands.h"
#include "mainwindow/Settings.h"
#include "platform/Paths.h"
#include "sections/Records.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <functional>
#include <sqlite3.h>

using namespace vx;
using namespace cartest;

namespace {

// Texts with quotes, list separators, the settings' line-break mark, letters
// outside the Cyrillic code page and characters outside the 16-bit range.
const QString kModel = QStringLiteral("O'Neil \"GT\" ## Ωß 中 😀");
const QString kEngine = QStringLiteral("1JZ-'GTE' \"twin\" ;,=[x]");
// The four-character piece repeated 50 times gives 200 characters, which stays below the cut that
// TextsCutAtTheirLimitKeepWholeCharacters provokes in the same field.
const QString kOrigCode = QString(QStringLiteral("Жж\"'")).repeated(50); // 250 characters
// The blank line and the two leading spaces show whether a save trims or joins lines. The breaks
// are bare line feeds, as the memo returns them; the stored form differs.
const QString kNote = QStringLiteral("первая \"строка\"\nвторая 'строка' ## 😀 ∑\n\n  с отступом; a,b=c");
const QString kName = QStringLiteral("Д'Артаньян \"и Ко\" 😀");
const QString kPhone = QStringLiteral("+7 (900) 'доб.' \"1\"");
const QString kEmail = QStringLiteral("a\"b'c@пример.рф");
const QString kWeb = QStringLiteral("http://x.ru/?a=1&b=\"2\";c");
const QString kIcq = QStringLiteral("😀 Ω");
const QString kSkype = QStringLiteral("live:o'brien [x] = y");
const QString kContact = QStringLiteral("звонить \"после\" 18:00\nспросить 'Петра' ; = [s]");
const QString kVideo = QStringLiteral("youtu.be/\"q\"'x'😀");

// fillValid also types into the contact name and phone, so it has to run before the odd texts are
// set. The fields it alone fills, such as year and volume, keep their plain values and let the ad
// pass the checks.
void fillOdd(TAdDialog* d)
{
    fillValid(d);
    d->edit("fMODEL")->setText(kModel);
    d->edit("fENGINE")->setText(kEngine);
    d->edit("fORIGCODE")->setText(kOrigCode);
    d->memo("fNOTE")->setPlainText(kNote);
    d->edit("edtnew_maincontact")->setText(kName);
    d->edit("edtnew_contact_phone")->setText(kPhone);
    d->edit("edtnew_contact_email")->setText(kEmail);
    d->edit("edtnew_contact_web")->setText(kWeb);
    d->edit("edtnew_contact_icq")->setText(kIcq);
    d->edit("edtnew_contact_skype")->setText(kSkype);
    d->memo("memnew_contact")->setPlainText(kContact);
    d->findChild<QLineEdit*>("fVideo")->setText(kVideo);
}

// The stored row, every column but the save's stamp, one "column=value" a line.
// Stores a valid new ad, closes the dialog and selects the ad in the grid;
// its id, or empty when it was not stored.
QString storeValidAd(CarFixture& f)
{
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    // A refused save leaves the dialog open and selects nothing, so each caller asserts that the
    // id is not empty before it builds SQL with it or opens the edit dialog.
    if (!d->SaveClick())
        return QString();
    d->reject();
    const QString id = f.lastId();
    f.select(id);
    return id;
}

// Reads the row as text so that two states of one ad can be compared by changes(). NULL is written
// as "<null>" to keep it apart from an empty text, and datein is left out because a save rewrites
// it even when nothing else changed.
QString rowOf(CarFixture& f, const QString& id)
{
    const auto rows = f.dm.DB1.select("select * from autobase where id = ?", {id});
    QStringList r;
    for (int i = 0; i < rows->columns.size(); ++i)
        if (rows->columns[i] != "datein")
            r << rows->columns[i] + "=" + (rows->data.value(0).value(i).isNull() ? QString("<null>")
                                                                                     : rows->data.value(0).value(i).toString());
    return r.join("\n");
}

// The lines of two rows that differ, as "before -> after". A column that was
// empty (NULL, as a new ad leaves what it does not write) and is stored as an
// empty text by the edit save counts as unchanged.
std::string changes(const QString& before, const QString& after)
{
    // Lines are compared by position. A stored text with line breaks fills several lines here, so
    // if a save added or lost a break, every later line would shift and could be reported too.
    const QStringList a = before.split('\n'), b = after.split('\n');
    QStringList out;
    // Cutting the six characters of "<null>" turns "model=<null>" into "model=", the same line an
    // empty text gives, while "model=x" still differs from both.
    auto bare = [](QString line) { return line.endsWith("=<null>") ? line.chopped(6) : line; };
    // The loop runs to the longer list; past the end of the shorter one value(i) gives an empty
    // text instead of failing, so surplus lines are compared as well.
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (bare(a.value(i)) != bare(b.value(i)))
            out << a.value(i) + " -> " + b.value(i);
    return out.join("; ").toStdString();
}


// Counts the history copies of one ad by their kind, such as "edit". The id is put into the SQL
// unquoted, so it must be a number and not empty.
int historyCount(CarFixture& f, const QString& id, const QString& kind)
{
    return f.folder.scalar(QString("select count(*) from autobase_res where par_id = %1 and pr = '%2'").arg(id, kind)).toInt();
}

// The files of the car photo folder, joined by ";".
QString photoFiles()
{
    // Sorting by name gives a fixed order, so the result can be compared with a whole expected
    // list. An empty folder gives an empty text, and n files give n - 1 separators.
    return QDir(PhotoFolderPath(0)).entryList(QDir::Files, QDir::Name).join(";");
}

} // namespace

// The texts go the full way round: new dialog to row, row to edit dialog, and back to the row by a
// save without changes. Checking the columns in between tells a storing error from a reading one.
TEST(CarHardInput, OddTextsAreStoredAndReadBackExactly)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillOdd(d);
    // The rest of the test needs the stored row, so a refused save ends it here and prints both
    // the field messages and the message boxes.
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString() << f.boxes.texts().join("; ").toStdString();
    ASSERT_EQ(f.adCount(), 1);
    const QString id = f.lastId();
    // The two memo texts are stored with CR LF line ends, so their expected values are converted
    // first: three breaks in the note, one in the contact text. The single-line fields are
    // expected unchanged.
    const QList<QPair<QString, QString>> stored = {
        {"model", kModel}, {"engine", kEngine}, {"origcode", kOrigCode},
        {"note", QString(kNote).replace("\n", "\r\n")}, {"maincontact", kName}, {"contact_phone", kPhone},
        {"contact_email", kEmail}, {"contact_web", kWeb}, {"contact_icq", kIcq}, {"contact_skype", kSkype},
        {"contact", QString(kContact).replace("\n", "\r\n")}, {"video_url", kVideo},
    };
    for (const auto& [column, value] : stored)
        EXPECT_EQ(f.value(id, column), value) << column.toStdString();
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
    d->reject();

    // The edit dialog shows every text as typed; saved unchanged, the row stays.
    f.select(id);
    const QString before = rowOf(f, id);
    // An ASSERT inside the script would only leave the lambda, not the test, so the result is
    // carried out and asserted afterwards. Starting from false also makes the test fail if the
    // script never runs.
    bool saved = false;
    editAd([&](TFrmEditAuto* e) {
        EXPECT_EQ(e->edit("fMODEL")->text(), kModel);
        EXPECT_EQ(e->edit("fENGINE")->text(), kEngine);
        EXPECT_EQ(e->edit("fORIGCODE")->text(), kOrigCode);
        EXPECT_EQ(e->memo("fNOTE")->toPlainText(), kNote);
        EXPECT_EQ(e->edit("edtnew_maincontact")->text(), kName);
        EXPECT_EQ(e->edit("edtnew_contact_phone")->text(), kPhone);
        EXPECT_EQ(e->edit("edtnew_contact_email")->text(), kEmail);
        EXPECT_EQ(e->edit("edtnew_contact_web")->text(), kWeb);
        EXPECT_EQ(e->edit("edtnew_contact_icq")->text(), kIcq);
        EXPECT_EQ(e->edit("edtnew_contact_skype")->text(), kSkype);
        EXPECT_EQ(e->memo("memnew_contact")->toPlainText(), kContact);
        EXPECT_EQ(e->findChild<QLineEdit*>("fVideo")->text(), kVideo);
        saved = e->SaveClick();
    });
    ASSERT_TRUE(saved) << f.boxes.texts().join("; ").toStdString();
    // An empty result also shows that the line ends were not converted a second time, which would
    // turn CR LF into something longer.
    EXPECT_EQ(changes(before, rowOf(f, id)), "");
}

// The first save remembers the contact fields, and a dialog opened by the command must offer them
// again. The texts of the ad itself, such as model and video, must start empty.
TEST(CarHardInput, ReopenedNewDialogGetsTheOddContactsBackExactly)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillOdd(d);
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    d->reject();
    // The toolbar's command fills the contacts from the remembered ones.
    setModalRunner([&](QWidget* w) {
        // The runner gets the dialog that the command is about to run modally and plays the user
        // on it. The cast relies on section 0 opening an ad dialog.
        auto* n = static_cast<TAdDialog*>(w);
        n->show();
        EXPECT_EQ(n->edit("edtnew_maincontact")->text(), kName);
        EXPECT_EQ(n->edit("edtnew_contact_phone")->text(), kPhone);
        EXPECT_EQ(n->edit("edtnew_contact_email")->text(), kEmail);
        EXPECT_EQ(n->edit("edtnew_contact_web")->text(), kWeb);
        EXPECT_EQ(n->edit("edtnew_contact_icq")->text(), kIcq);
        EXPECT_EQ(n->edit("edtnew_contact_skype")->text(), kSkype);
        EXPECT_EQ(n->memo("memnew_contact")->toPlainText(), kContact);
        EXPECT_EQ(n->edit("fMODEL")->text(), "");
        EXPECT_EQ(n->findChild<QLineEdit*>("fVideo")->text(), "");
        // Only the ad's own required fields are filled. Calling fillValid here would type over the
        // name and phone, and the second ad would no longer show what was remembered.
        pick(n, "fAYEAR", "2010");
        n->edit("fVOLUME")->setText("1500");
        click(n, "cb_use_new");
        click(n, "rb_present");
        EXPECT_TRUE(n->SaveClick()) << failures(n).toStdString();
        n->reject();
        return 0;
    });
    // The runner has to be set before this call, because the dialog is filled, saved and closed
    // inside it.
    AddNoticeCommand(0);
    ASSERT_EQ(f.adCount(), 2);
    // The second ad must hold the same contact bytes as the first. Only two ads exist, so the
    // first one's id is taken as the last id minus one.
    for (const char* column : {"maincontact", "contact_phone", "contact_email", "contact_web", "contact_icq",
             "contact_skype", "contact"})
        EXPECT_EQ(f.value(f.lastId(), column).toStdString(), f.value(QString::number(f.lastId().toInt() - 1), column).toStdString()) << column;
}

TEST(CarHardInput, BarPastedIntoAFieldIsRefusedWithAMessageAndKept)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    d->edit("fMODEL")->setText("a|b");
    d->memo("fNOTE")->setPlainText("x|y");
    EXPECT_FALSE(d->SaveClick());
    EXPECT_EQ(f.adCount(), 0);
    // Both fields carry a message after a single press, so the checks do not stop at the first
    // field that fails.
    EXPECT_EQ(messageOf(d, "fMODEL"), MsgIncorrectValue);
    EXPECT_EQ(messageOf(d, "fNOTE"), MsgIncorrectValue);
    EXPECT_EQ(d->edit("fMODEL")->text(), "a|b");
    EXPECT_EQ(d->memo("fNOTE")->toPlainText(), "x|y");
}

TEST(CarHardInput, PhotosWithOddNamesAreCopiedAndKept)
{
    CarFixture f;
    const QString folder = f.source.filePath("фото с пробелом/it's \"here\"");
    // The names differ in letters, spaces and the case of the extension. The second one also holds
    // ";", the separator of the photo column, which would break the list if source names were
    // stored.
    const QStringList sources = {vxtest::writeJpeg(folder + "/Моё фото 1.JPEG", 40, 30, Qt::red),
        vxtest::writeJpeg(folder + "/a'b;c.Jpg", 40, 30, Qt::green)};
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    f.chooser.files = sources;
    d->findChild<QPushButton*>("ReView_1")->click();
    ASSERT_EQ(d->photoBlock()->rowTexts().mid(0, 2).join(";"), sources.join(";")) << f.boxes.texts().join("; ").toStdString();
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    const QString id = f.lastId();
    // The copies get a running number as name and keep the extension exactly as the source spelled
    // it, so split(';') below finds two names although a source name holds a semicolon.
    EXPECT_EQ(f.value(id, "photo"), "auto000000000000001.JPEG;auto000000000000002.Jpg");
    for (int i = 0; i < 2; ++i) {
        QFile a(sources[i]), b(PhotoFolderPath(0) + f.value(id, "photo").split(';')[i]);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << b.fileName().toStdString();
        EXPECT_EQ(a.readAll(), b.readAll());
    }
    d->reject();
    f.select(id);
    const QString before = rowOf(f, id);
    editAd([&](TFrmEditAuto* e) {
        // The edit dialog points at the copy in the photo folder, no longer at the picture the
        // user chose.
        EXPECT_EQ(e->findChild<QLineEdit*>("fPHOTO_1")->text(), PhotoFolderPath(0) + "auto000000000000001.JPEG");
        EXPECT_TRUE(e->SaveClick());
    });
    EXPECT_EQ(changes(before, rowOf(f, id)), "");
    // One separator means two files: saving without changes neither copied the photos again nor
    // removed them.
    EXPECT_EQ(photoFiles().count(";"), 1);
}

TEST(CarHardInput, PhotoGoneBeforeTheSaveIsNamedAndTheAdStored)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    const QString gone = f.picture("gone.jpg"), kept = f.picture("kept.jpg", Qt::blue);
    f.chooser.files = {gone, kept};
    d->findChild<QPushButton*>("ReView_1")->click();
    // The file goes after the dialog has accepted it, so the failure can only show when the save
    // tries to copy it.
    QFile::remove(gone);
    ASSERT_TRUE(d->SaveClick());
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_TRUE(f.boxes.shown[0].text.contains(QDir::toNativeSeparators(gone))) << f.boxes.shown[0].text.toStdString();
    // The missing photo takes no number and leaves no empty place in the list: the picture that
    // was chosen second is stored under number 1.
    EXPECT_EQ(f.value(f.lastId(), "photo"), "auto000000000000001.jpg");
    EXPECT_EQ(photoFiles().toStdString(), QString("auto000000000000001.jpg").toStdString());
}

TEST(CarHardInput, FailedStoreKeepsThePhotosChosenAndLeavesNoCopies)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    const QString a = f.picture("a.jpg"), b = f.picture("b.jpg", Qt::blue);
    f.chooser.files = {a, b};
    d->findChild<QPushButton*>("ReView_1")->click();
    // The trigger makes SQLite refuse each insert into autobase with this text, which stands in
    // for a real write error and can be recognised in the message box.
    f.folder.sql("create trigger no_cars before insert on autobase begin select raise(abort, 'disk full'); end;");
    EXPECT_FALSE(d->SaveClick());
    EXPECT_EQ(f.adCount(), 0);
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_TRUE(f.boxes.shown[0].text.contains("disk full")) << f.boxes.shown[0].text.toStdString();
    // The rows must still name the source files. If they named copies that were removed again, the
    // second press would have nothing to copy.
    EXPECT_EQ(d->photoBlock()->rowTexts().mid(0, 2).join(";"), a + ";" + b);
    EXPECT_EQ(photoFiles().toStdString(), QString("").toStdString()); // no copy left without its ad

    // Once the database takes rows again, the same press stores the ad.
    f.folder.sql("drop trigger no_cars;");
    f.boxes.shown.clear();
    ASSERT_TRUE(d->SaveClick()) << f.boxes.texts().join("; ").toStdString();
    // The expected names come from the stored row, so the check holds whether or not the refused
    // save used up numbers. It also proves that the folder holds exactly the files of this ad.
    const QStringList names = f.value(f.lastId(), "photo").split(';');
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(photoFiles().toStdString(), names.join(";").toStdString());
}

TEST(CarHardInput, FailedEditSaveKeepsTheChangesAndLeavesNoCopies)
{
    CarFixture f;
    const QString id = storeValidAd(f);
    ASSERT_FALSE(id.isEmpty());
    const QString before = rowOf(f, id);
    // The trigger comes after the ad is stored and blocks updates only, so the dialog opens
    // normally and just the save fails.
    f.folder.sql("create trigger no_change before update on autobase begin select raise(abort, 'disk full'); end;");
    editAd([&](TFrmEditAuto* e) {
        e->edit("fMODEL")->setText("new model");
        f.chooser.files = {f.picture("c.jpg")};
        e->findChild<QPushButton*>("ReView_1")->click();
        EXPECT_FALSE(e->SaveClick());
        // A failed save must not close the dialog, since the unsaved model and photo exist only
        // there.
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->edit("fMODEL")->text(), "new model");
        EXPECT_EQ(e->findChild<QLineEdit*>("fPHOTO_1")->text(), f.source.filePath("c.jpg"));
    });
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, "Неудалось обновить запись.");
    EXPECT_EQ(changes(before, rowOf(f, id)), "");
    // The ad was stored without photos, so a file found here could only be a copy left behind by
    // the failed save.
    EXPECT_EQ(photoFiles().toStdString(), QString("").toStdString());
    // The history must not tell of an edit that never reached the ad.
    EXPECT_EQ(historyCount(f, id, "edit"), 0);
}

TEST(CarHardInput, BusyDatabaseKeepsTheAdAndSaysWhy)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillOdd(d);
    // Another program holds the write lock for longer than the save waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(f.folder.dbPath().toUtf8().constData(), &other), SQLITE_OK);
    // "begin immediate" takes the write lock at once, and the open transaction keeps it until the
    // rollback below. Setting value_ to itself changes no data.
    ASSERT_EQ(sqlite3_exec(other, "begin immediate; update def set value_ = value_;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(d->SaveClick());
    // The lock has to be released before the second SaveClick, which is expected to succeed with
    // the texts still in the dialog.
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(f.adCount(), 0);
    ASSERT_EQ(f.boxes.shown.size(), 1);
    // SQLite's own wording for this case is "database is locked"; the box has to pass the reason
    // on.
    EXPECT_TRUE(f.boxes.shown[0].text.contains("locked")) << f.boxes.shown[0].text.toStdString();
    EXPECT_EQ(d->edit("fMODEL")->text(), kModel);
    EXPECT_EQ(d->memo("fNOTE")->toPlainText(), kNote);
    EXPECT_EQ(d->edit("edtnew_contact_phone")->text(), kPhone);
    ASSERT_TRUE(d->SaveClick()) << f.boxes.texts().join("; ").toStdString();
    EXPECT_EQ(f.value(f.lastId(), "model"), kModel);
}

TEST(CarHardInput, EditOfAnAdDeletedMeanwhileStoresNothing)
{
    CarFixture f;
    const QString id = storeValidAd(f);
    ASSERT_FALSE(id.isEmpty());
    // The row is removed behind the grid's back after storeValidAd selected it, so the edit
    // command still starts from an id that no longer exists.
    f.folder.sql("delete from autobase where id = " + id);
    // Starts as true because the test expects false: if the script never reached its second save,
    // the check after it would fail instead of passing unnoticed.
    bool saved = true;
    editAd([&](TFrmEditAuto* e) {
        // The gone row reads as "|" everywhere: the checks name the fields.
        EXPECT_FALSE(e->SaveClick());
        EXPECT_FALSE(failures(e).isEmpty());
        EXPECT_TRUE(e->isVisible());
        // Typed in again, the save finds no ad to change and says so.
        for (const char* name : {"fMODEL", "fENGINE", "fORIGCODE", "fRUN", "fPRICEIN", "edtnew_contact_email",
                 "edtnew_contact_web", "edtnew_contact_icq", "edtnew_contact_skype"})
            e->edit(name)->clear();
        e->memo("fNOTE")->clear();
        e->memo("memnew_contact")->clear();
        e->findChild<QLineEdit*>("fVideo")->clear();
        // Runs after the clearing, so that the required fields hold valid values again. The lists
        // below are then chosen by hand, because fillValid sets none of them but the year.
        fillValid(e);
        pick(e, "CBFirms", "NISSAN");
        pick(e, "CBTown", "Хабаровск");
        for (const char* list : {"CBType", "fENGINETYPE", "fTRANSTYPE", "CBPrivod", "fHELMTYPE", "CBColor", "fTypeCurr"})
            e->combo(list)->setCurrentIndex(1);
        saved = e->SaveClick();
        // With no field marked, the refusal must come from the update that met no row and not from
        // the checks.
        EXPECT_TRUE(failures(e).isEmpty()) << failures(e).toStdString();
    });
    EXPECT_FALSE(saved);
    // Exactly one box for two presses: the first press reported only under the fields, the second
    // by this message.
    ASSERT_EQ(f.boxes.shown.size(), 1) << f.boxes.texts().join("; ").toStdString();
    EXPECT_EQ(f.boxes.shown[0].text, "Неудалось обновить запись.");
    EXPECT_EQ(f.adCount(), 0);
    EXPECT_EQ(historyCount(f, id, "edit"), 0);
}

TEST(CarHardInput, EnterTwiceInTheEditDialogSavesOnce)
{
    CarFixture f;
    const QString id = storeValidAd(f);
    ASSERT_FALSE(id.isEmpty());
    editAd([&](TFrmEditAuto* e) {
        e->edit("fMODEL")->setText("m");
        QTest::keyClick(e->control("fMODEL"), Qt::Key_Return);
        // The second press arrives when the first has already saved and closed the dialog. It must
        // not start another save, which would add a second "edit" copy to the history.
        QTest::keyClick(e->control("fMODEL"), Qt::Key_Return);
        EXPECT_FALSE(e->isVisible());
    });
    EXPECT_EQ(f.value(id, "model"), "m");
    EXPECT_EQ(historyCount(f, id, "edit"), 1);
    EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
}

TEST(CarHardInput, OddStoredValuesAreNamedOrKeptOnAnUnchangedSave)
{
    CarFixture f;
    const QString id = storeValidAd(f);
    ASSERT_FALSE(id.isEmpty());

    // Empty optional columns stored as NULL: an unchanged save keeps them.
    f.folder.sql("update autobase set model = NULL, engine = NULL, run = NULL, note = NULL, video_url = NULL, "
                 "contact_email = NULL, contact_web = NULL, contact_icq = NULL, contact_skype = NULL, contact = NULL "
                 "where id = " + id);
    QString before = rowOf(f, id);
    // The dialog may write empty texts where the row held NULL; changes() treats the two as equal,
    // so only a real difference would be reported.
    editAd([&](TFrmEditAuto* e) { EXPECT_TRUE(e->SaveClick()) << failures(e).toStdString(); });
    EXPECT_EQ(changes(before, rowOf(f, id)), "");

    // References that are not in the lists and a volume that is no number are
    // named under their fields; nothing is stored.
    f.folder.sql("update autobase set l_autobase_color = 9999, l_s_firms = 9999, volume = 'abc' where id = " + id);
    // The row was changed by SQL just above, so the state to compare with has to be read again.
    before = rowOf(f, id);
    editAd([&](TFrmEditAuto* e) {
        EXPECT_FALSE(e->SaveClick());
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(messageOf(e, "CBColor"), MsgNotFilled);
        EXPECT_EQ(messageOf(e, "CBFirms"), MsgNotFilled);
        EXPECT_EQ(messageOf(e, "fVOLUME"), MsgIncorrectValue);
    });
    EXPECT_EQ(changes(before, rowOf(f, id)), "");
}

TEST(CarHardInput, DamagedPicturesAreRefusedByNameOrStoredWhole)
{
    // The content is made by a function so that a case can derive it from the pictures built
    // below; refused tells whether the dialog must reject the file when it is chosen.
    struct Case {
        const char* what;
        std::function<QByteArray()> bytes;
        bool refused;
    };
    const QByteArray jpeg = vxtest::jpegBytes(64, 48, Qt::red);
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::green);
    QByteArray pngBytes;
    {
        // The buffer writes into pngBytes and is closed at the end of this block, before a case
        // reads the bytes.
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
    }
    const QList<Case> cases = {
        {"an empty file", [] { return QByteArray(); }, true},
        {"only the JPEG start mark", [] { return QByteArray("\xFF\xD8\xFF", 3); }, true},
        {"a PNG named .jpg", [&] { return pngBytes; }, true},
        {"a JPEG cut in its middle", [&] { return jpeg.left(jpeg.size() / 2); }, true},
        {"a JPEG with garbage after its end", [&] { return jpeg + QByteArray(100, 'x'); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case keeps the message boxes and stored ads of one case out of
        // the counts of the next.
        CarFixture f;
        const QString path = f.source.filePath("снимок 'a'.jpg");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes());
        // Closing writes out the buffered bytes; otherwise the dialog could read a file that is
        // still incomplete.
        file.close();
        TFrmNewAuto* d = f.openNew();
        fillValid(d);
        f.chooser.files = {path};
        d->findChild<QPushButton*>("ReView_1")->click();
        // Refusal comes on choosing the file, before any save: one box names the file and the
        // photo row stays empty, so the case ends there.
        if (c.refused) {
            ASSERT_EQ(f.boxes.shown.size(), 1);
            EXPECT_EQ(f.boxes.shown[0].text,
                "Файл \"снимок 'a'.jpg\" не соответствует формату JPEG.\r\nВыберите другой файл.");
            EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), "");
            continue;
        }
        // A picture that decodes, if only in part, is stored byte for byte.
        EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
        QFile copy(PhotoFolderPath(0) + f.value(f.lastId(), "photo"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
        EXPECT_EQ(copy.readAll(), c.bytes());
    }
}

TEST(CarHardInput, TextsCutAtTheirLimitKeepWholeCharacters)
{
    // A pasted text whose limit falls inside an emoji loses the whole emoji,
    // never half of it (which would be stored as "?").
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillValid(d);
    // An emoji takes two 16-bit units, so the text has 254 + 2 + 1 = 257. A limit of 255 falls
    // between the halves of the emoji; the cut moves back to 254, and the "b" does not move up
    // into the free place.
    d->edit("fMODEL")->setText(QString(254, 'a') + "😀b");
    d->edit("fORIGCODE")->setText("x");
    d->edit("fORIGCODE")->setCursorPosition(0);
    // Here the limit counts the "x" already in the field. Of 255 units 254 are free: 251 letters
    // and the first emoji use 253, and the one unit left cannot hold the second emoji. The result
    // is 251 + 2 + 1 = 254 units, with the "x" kept at the end.
    d->edit("fORIGCODE")->insert(QString(251, 'c') + "😀😀");
    // The same case at the memo's larger limit of 4096: 4095 letters leave one unit, too few for
    // the emoji.
    d->memo("fNOTE")->setPlainText(QString(4095, 'n') + "😀b");
    d->memo("memnew_contact")->setPlainText(QString(254, 'm') + "😀");
    ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString();
    const QList<QPair<QString, QString>> stored = {
        {"model", QString(254, 'a')}, {"origcode", QString(251, 'c') + "😀x"}, {"note", QString(4095, 'n')},
        {"contact", QString(254, 'm')},
    };
    for (const auto& [column, value] : stored)
        EXPECT_EQ(f.value(f.lastId(), column).toStdString(), value.toStdString()) << column.toStdString();
}

TEST(CarHardInput, UnreadableSettingsFileStopsTheSaveWithAMessageAndKeepsTheAd)
{
    CarFixture f;
    TFrmNewAuto* d = f.openNew();
    fillOdd(d);
    f.chooser.files = {f.picture("a.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    // The settings file cannot be read (here: a folder took its name).
    QFile::remove(SettingsFilePath());
    // The file had to be removed first, since a folder cannot be made under a name that a file
    // holds. With the folder there, opening the settings as a file fails.
    ASSERT_TRUE(QDir().mkpath(SettingsFilePath()));
    EXPECT_FALSE(d->SaveClick());
    EXPECT_EQ(f.adCount(), 0);
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_TRUE(f.boxes.shown[0].text.contains("VxOffline.ini")) << f.boxes.shown[0].text.toStdString();
    EXPECT_EQ(d->edit("fMODEL")->text(), kModel);
    EXPECT_EQ(d->findChild<QLineEdit*>("fPHOTO_1")->text(), f.source.filePath("a.jpg"));
    // Together with the ad count of zero this shows that the stopped save left nothing half done:
    // no row and no copied photo.
    EXPECT_EQ(photoFiles().toStdString(), "");
    // Frees the name again, so that a settings file can be created there afterwards; rmdir removes
    // the folder only while it is empty.
    QDir().rmdir(SettingsFilePath());
}
