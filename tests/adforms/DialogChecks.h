#pragma once
// Checks shared by the ad dialogs of every section: the pages' layout (with
// pictures of them when VX_SHOT_DIR is set), the refused and failed saves,
// the waiting mark an edit leaves, and running a script in either mode.
#include "DialogFixture.h"
#include "PageLayout.h"

#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "platform/Paths.h"

#include <QDir>

namespace vxtest {

using Script = std::function<void(vx::TAdDialog*)>;

// The page layout checks (skinned, shoot, layoutFaults, checkPages) serve
// every dialog from PageLayout.h.
using namespace layout;

// A save that fails its checks: the marks and messages beside the fields keep
// every page in order too (the pages shot as PREFIX_failed_PAGE).
inline void checkFailedPages(vx::TAdDialog* d, const QString& prefix)
{
    EXPECT_FALSE(d->SaveClick());
    checkPages(d, prefix + "_failed");
}

// Every photo row of the dialog filled: the fullest first page.
inline void fillEveryPhotoRow(DialogFixture& f, vx::TAdDialog* d)
{
    QStringList six;
    for (int i = 0; i < vx::MaxPhotoRows; ++i)
        six << f.picture(QString("p%1.jpg").arg(i));
    f.chooser.files = six;
    d->findChild<QPushButton*>("ReView_1")->click();
    ASSERT_EQ(d->photoBlock()->FCount(), vx::MaxPhotoRows);
    QCoreApplication::processEvents();
}

// Runs the script on the section's new-ad dialog, or on the edit dialog of an
// ad that `add` stores and selects (by default a bare ad put into the table).
inline void inMode(DialogFixture& f, int section, vx::AdMode mode, const Script& script,
    const std::function<void()>& add = nullptr)
{
    if (mode == vx::AdMode::New) {
        script(f.openNew(section));
        return;
    }
    if (add)
        add();
    else
        f.select(section, f.addAd(section));
    editAd(section, script);
}

// What a field shows after the text was typed into it key by key, the field
// emptied first: an edit's or a memo's text.
inline QString typedInto(vx::TAdDialog* d, const char* field, const QString& typed)
{
    QWidget* w = d->control(field);
    if (!w)
        w = d->findChild<QLineEdit*>(field);
    if (!w)
        return "<no field>";
    auto* e = qobject_cast<QLineEdit*>(w);
    auto* m = qobject_cast<QPlainTextEdit*>(w);
    if (e)
        e->clear();
    else if (m)
        m->clear();
    keys(w, typed);
    return e ? e->text() : m ? m->toPlainText() : QString("<no text>");
}

// Keys typed into a field of the section's dialog in the given mode, and the
// text the field ends with.
struct TypedCase {
    vx::AdMode mode;
    const char* field;
    const char* typed;
    const char* shown;
};

// Each case on a fresh database (the edit dialog over the ad `add` stores and
// selects; by default a bare one).
inline void expectTypedTexts(int section, std::initializer_list<TypedCase> cases,
    const std::function<void(DialogFixture&)>& add = nullptr)
{
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3 %4")
                         .arg(section)
                         .arg(c.field, QString::fromUtf8(c.typed), c.mode == vx::AdMode::New ? "new" : "edit")
                         .toStdString());
        DialogFixture f;
        QString shown = "<not shown>";
        inMode(f, section, c.mode, [&](vx::TAdDialog* d) { shown = typedInto(d, c.field, QString::fromUtf8(c.typed)); },
            add ? [&] { add(f); } : std::function<void()>());
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
}

// The edit dialog of the selected ad saved unchanged (`look` checks what it
// shows first): it closes, every stored column but `skip` stays as it was,
// and the history gets an "edit" copy.
inline void expectSavedUnchanged(DialogFixture& f, int section, const QString& id, const Script& look,
    const QStringList& skip = {"datein"})
{
    const QStringList before = f.row(section, id, skip);
    bool saved = false;
    editAd(section, [&](vx::TAdDialog* d) {
        ASSERT_TRUE(d);
        look(d);
        saved = d->SaveClick();
        EXPECT_FALSE(d->isVisible());
    });
    ASSERT_TRUE(saved) << f.boxes.texts().join("; ").toStdString();
    EXPECT_EQ(f.row(section, id, skip), before);
    EXPECT_EQ(f.folder.scalar(QString("select pr from %1_res where par_id = %2 order by id desc limit 1")
                                  .arg(vx::SectionTables[section], id)),
        "edit");
}

// The edit dialog of the selected ad with the edits `fields` and the note
// emptied (and `more` done) saves; the stored `columns` (an SQL expression)
// then read `expected`.
inline void expectEmptiedStored(DialogFixture& f, int section, const QString& id,
    std::initializer_list<const char*> fields, const QString& columns, const QString& expected,
    const Script& more = nullptr)
{
    bool shown = false;
    editAd(section, [&](vx::TAdDialog* d) {
        shown = true;
        ASSERT_TRUE(d);
        for (const char* e : fields)
            d->edit(e)->clear();
        d->memo("fNOTE")->clear();
        if (more)
            more(d);
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
    });
    EXPECT_TRUE(shown) << "the edit dialog was not shown";
    EXPECT_EQ(f.value(section, id, columns), expected);
}

// The edit dialog of the selected ad with odd values stored (`set`, an SQL
// "column = value" list) over a town list far longer than 2001 entries, the
// ad's town near its end: the script looks at the dialog, which shows that town.
inline void editOddStoredAd(DialogFixture& f, int section, const QString& id, const QString& set, const Script& script)
{
    f.folder.sql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2100) "
                 "insert into s_town (id, name) select 100 + i, 'Я' || printf('%04d', i) from n;");
    vx::LoadHandbooks();
    f.folder.sql(QString("update %1 set %2, l_s_town = 2195 where id = %3").arg(vx::SectionTables[section], set, id));
    bool shown = false;
    editAd(section, [&](vx::TAdDialog* d) {
        shown = true;
        script(d);
        EXPECT_EQ(d->combo("CBTown")->currentText(), "Я2095");
        EXPECT_GT(d->combo("CBTown")->currentIndex(), 2001);
    });
    EXPECT_TRUE(shown);
}

// More photos than the dialog has rows for.
inline const QString SevenPhotos = "p1.jpg;p2.jpg;p3.jpg;p4.jpg;p5.jpg;p6.jpg;p7.jpg";

// Stores seven photos with the ad, as sent to the site (local_value 1).
inline void storeSevenPhotos(DialogFixture& f, int section, const QString& id)
{
    f.folder.sql(QString("update %1 set photo = '%2', local_value = '1' where id = %3")
                     .arg(vx::SectionTables[section], SevenPhotos, id));
}

// After an edit save of such an ad: all seven photos stay, the ad waits to be updated.
inline void expectSevenPhotosKept(DialogFixture& f, int section, const QString& id)
{
    EXPECT_EQ(f.value(section, id, "photo"), SevenPhotos);
    EXPECT_EQ(f.value(section, id, "local_param || '/' || local_value"), "update/0");
}

// The files of the section's photo folder.
inline QStringList photoCopies(int section)
{
    return QDir(vx::PhotoFolderPath(section)).entryList(QDir::Files, QDir::Name);
}

// Things a refused or failed save must leave as they were.
struct KeptAd {
    int section;
    Script fill;                                  // a valid ad, one photo is added to it
    QList<QPair<QString, QString>> unremembered;  // settings (group, key) a refusal for want of the right leaves unwritten
    Script kept;                                  // what the dialog still shows
};

// A new ad refused for want of the add right, then refused by a store that
// fails: neither stores anything or leaves photo copies, each says why once,
// and the dialog keeps everything typed and chosen; the first copies and
// remembers nothing at all.
inline void expectRefusedNewAdKept(DialogFixture& f, const KeptAd& c)
{
    const QString counter = f.folder.scalar("select value_ from def where name = 'counter_photo'");
    vx::TAdDialog* d = f.openNew(c.section);
    ASSERT_TRUE(d);
    c.fill(d);
    f.chooser.files = {f.picture("a.jpg")};
    d->findChild<QPushButton*>("ReView_1")->click();
    const auto expectKept = [&] {
        EXPECT_EQ(f.adCount(c.section), 0);
        EXPECT_EQ(f.boxes.shown.size(), 1);
        EXPECT_TRUE(photoCopies(c.section).isEmpty()) << "no copies left behind";
        EXPECT_FALSE(d->findChild<QLineEdit*>("fPHOTO_1")->text().isEmpty());
        c.kept(d);
    };

    vx::CurUserId = "2"; // a user without rights
    EXPECT_FALSE(d->SaveClick());
    ASSERT_FALSE(f.boxes.shown.isEmpty());
    EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Вы не имеете прав на совершение операции"));
    EXPECT_EQ(f.folder.scalar("select value_ from def where name = 'counter_photo'"), counter);
    for (const auto& [group, key] : c.unremembered)
        EXPECT_EQ(vx::InfoGet(group, key, "<none>"), QString("<none>")) << key.toStdString();
    expectKept();

    vx::CurUserId = "1";
    f.boxes.shown.clear();
    f.folder.sql(QString("create trigger no_ads before insert on %1 begin select raise(abort, 'disk full'); end;")
                     .arg(vx::SectionTables[c.section]));
    EXPECT_FALSE(d->SaveClick()) << "a failed store is no success";
    expectKept();
    f.folder.sql("drop trigger no_ads");
}

// The edit of the selected ad refused for want of the right, then by a store
// that fails: the dialog stays with the change (`change`, then `kept` checks
// it), each refusal says why once, and the stored row stays as it was.
inline void expectRefusedEditKept(DialogFixture& f, int section, const QString& id, const Script& change,
    const Script& kept)
{
    const QStringList before = f.row(section, id, {});
    bool shown = false;
    editAd(section, [&](vx::TAdDialog* d) {
        shown = true;
        ASSERT_TRUE(d);
        change(d);
        vx::CurUserId = "2"; // no rights
        EXPECT_FALSE(d->SaveClick());
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(f.boxes.shown.size(), 1);
        EXPECT_TRUE(f.boxes.shown[0].text.startsWith("Вы не имеете прав на совершение операции"));
        kept(d);
        vx::CurUserId = "1";
        f.boxes.shown.clear();
        f.folder.sql(QString("create trigger no_change before update on %1 begin select raise(abort, 'disk full'); end;")
                         .arg(vx::SectionTables[section]));
        EXPECT_FALSE(d->SaveClick()) << "a failed write is no success";
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(f.boxes.shown.size(), 1);
        kept(d);
        f.folder.sql("drop trigger no_change");
    });
    vx::CurUserId = "1";
    EXPECT_TRUE(shown) << "the edit dialog was not shown";
    EXPECT_EQ(f.row(section, id, {}), before);
}

// The waiting mark an edit leaves: from the stored mark (local_value,
// local_param) and whether a photo was added, "local_param/local_value".
struct PendingCase {
    const char* value;
    const char* param;
    bool newPhoto;
    const char* after;
};

// Each case on a fresh database: an ad stored through the dialog (`fill`),
// its mark set, then saved by the edit dialog. `photo` is the name the added
// photo is stored under.
inline void expectPendingMarks(int section, const Script& fill, const QString& photo,
    std::initializer_list<PendingCase> cases)
{
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.value, c.param).arg(c.newPhoto).toStdString());
        DialogFixture f;
        const QString id = f.addThrough(section, fill);
        f.folder.sql(QString("update %1 set local_value = '%2', local_param = '%3' where id = %4")
                         .arg(vx::SectionTables[section], c.value, c.param, id));
        f.chooser.files = {f.picture("new.jpg")};
        editAd(section, [&](vx::TAdDialog* d) {
            if (c.newPhoto)
                d->findChild<QPushButton*>("ReView_1")->click();
            EXPECT_TRUE(d->SaveClick());
        });
        EXPECT_EQ(f.value(section, id, "local_param || '/' || local_value"), c.after);
        EXPECT_EQ(f.value(section, id, "photo"), c.newPhoto ? photo : "");
    }
}

} // namespace vxtest
