// Texts a seller may type or paste that look like the character references
// older databases and the gate store, or that hold characters nobody sees:
// the new-ad dialog stores them so that the edit dialog shows them exactly,
// an unchanged save keeps the ad's bytes, and the history copies hold the
// same bytes as the ad.
#include "CarFixture.h"
#include "support/TypedTexts.h"

#include "mainwindow/AdCommands.h"
#include "sections/Records.h"
#include "sections/SData2.h"

#include <functional>

using namespace vx;
using namespace cartest;

namespace {

const QStringList kTyped = vxtest::typedTexts();

// The fields of the test, each a text edit and its column.
const std::pair<const char*, const char*> kFields[] = {
    {"fMODEL", "model"}, {"fENGINE", "engine"}, {"fORIGCODE", "origcode"}};

// The stored bytes of every column of a row, but those the copy sets on its
// own; an empty column (NULL, as a new ad leaves what it does not write)
// and an empty text look alike.
QStringList bytesOf(CarFixture& f, const QString& table, const QString& id)
{
    const auto rows = f.dm.DB1.select(QString("select * from %1 where id = ?").arg(table), {id});
    QStringList out;
    if (rows->data.isEmpty())
        return out;
    for (const QString& c : rows->columns) {
        if (QStringList({"id", "par_id", "id_user", "pr", "dateres"}).contains(c))
            continue;
        out << c + "=" + f.folder.scalar(QString("select hex(%1) from %2 where id = %3").arg(c, table, id));
    }
    return out;
}

QString copyId(CarFixture& f, const QString& adId, const char* action)
{
    return f.folder.scalar(
        QString("select max(id) from autobase_res where par_id = %1 and pr = '%2'").arg(adId, QString(action)));
}


} // namespace

TEST(CarTypedText, IsShownAsTypedAndKeptByAnUnchangedSave)
{
    CarFixture f;
    for (const QString& t : kTyped) {
        SCOPED_TRACE(vxtest::visible(t));
        TFrmNewAuto* d = f.openNew();
        fillValid(d);
        for (const auto& [field, column] : kFields)
            d->edit(field)->setText(t);
        d->memo("fNOTE")->setPlainText(t);
        ASSERT_TRUE(d->SaveClick()) << failures(d).toStdString() << f.boxes.texts().join("; ").toStdString();
        d->reject();
        EXPECT_TRUE(f.boxes.shown.isEmpty()) << f.boxes.texts().join("; ").toStdString();
        const QString id = f.lastId();
        EXPECT_EQ(bytesOf(f, "autobase_res", copyId(f, id, "add")), bytesOf(f, "autobase", id));

        f.select(id);
        for (const auto& [field, column] : kFields) {
            QString v;
            GetFieldById(id, "autobase", column, "", v);
            EXPECT_EQ(vxtest::visible(v), vxtest::visible(t)) << column;
        }
        const QStringList before = bytesOf(f, "autobase", id);
        bool saved = false;
        editAd([&](TFrmEditAuto* e) {
            for (const auto& [field, column] : kFields)
                EXPECT_EQ(vxtest::visible(e->edit(field)->text()), vxtest::visible(t)) << field;
            EXPECT_EQ(vxtest::visible(e->memo("fNOTE")->toPlainText()), vxtest::visible(t));
            saved = e->SaveClick();
        });
        ASSERT_TRUE(saved) << f.boxes.texts().join("; ").toStdString();
        QStringList after = bytesOf(f, "autobase", id);
        // The save stamps its time; every other byte stays.
        after.removeIf([](const QString& l) { return l.startsWith("datein="); });
        QStringList expected = before;
        expected.removeIf([](const QString& l) { return l.startsWith("datein="); });
        EXPECT_EQ(after, expected);
        EXPECT_EQ(bytesOf(f, "autobase_res", copyId(f, id, "edit")), bytesOf(f, "autobase", id));
        f.boxes.shown.clear();
    }
}
