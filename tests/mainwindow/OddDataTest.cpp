// Sections filled with rows nobody would type on purpose, searched with texts
// that mean something to SQL, on a database that has lost a reference table.
#include "mainwindow/AdCommands.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/SectionSql.h"
#include "sections/SqlLower.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"

#include "SectionFixture.h"

#include "ProgramStart.h"

#include <QDir>
#include <QPushButton>
#include "mainwindow/SectionGrid.h"
#include <gtest/gtest.h>

using namespace vx;

namespace {

// A note with character references, both quotes, a backslash, a per cent
// sign and an underscore, and a long tail.
QString oddText()
{
    return QStringLiteral("&#1044;&#1072; \"q\" it's \\ 50% a_b ") + QString(20000, QLatin1Char('x'));
}

// Every column of the ad holds the odd text, reference ids included (so none
// of them is known), except the ones that decide whose ad it is and whether
// it is shown. A second ad has nothing but those, and a third a plain note.
void addOddAds(vxtest::SectionFixture& f, int k)
{
    const QString table = SectionTables[k];
    const auto info = f.dm.DB1.select(QStringLiteral("pragma table_info(%1)").arg(table));
    QStringList names, values;
    const QString odd = oddText().replace(QLatin1Char('\''), QStringLiteral("''"));
    for (const auto& r : info->data) {
        const QString c = r[1].toString();
        QString v = QLatin1Char('\'') + odd + QLatin1Char('\'');
        if (c == "id")
            continue;
        if (c == "id_user")
            v = "'D1U1'";
        else if (c == "local_param")
            v = "'add'";
        else if (c == "local_value" || c == "saled")
            v = "'0'";
        else if (c == "id_s_typetyre")
            v = QString::number(k >= 8 && k <= 10 ? k - 7 : 1);
        names << c;
        values << v;
    }
    f.folder.sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(table, names.join(','), values.join(',')));
    const QString tyre = k >= 8 && k <= 10 ? QString::number(k - 7) : QStringLiteral("NULL");
    f.folder.sql(QStringLiteral("INSERT INTO %1 (id_user, local_param, local_value%2) VALUES ('D1U1', 'add', '0'%3);"
                                "INSERT INTO %1 (id_user, local_param, local_value, note%2) VALUES ('D1U1', 'add', '0', 'plain'%3);")
                     .arg(table, k >= 8 && k <= 10 ? ", id_s_typetyre" : "", k >= 8 && k <= 10 ? ", " + tyre : ""));
}

} // namespace

TEST(OddData, EverySectionShowsOddRowsAndFindsWhatIsTyped)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    ASSERT_TRUE(RegisterSqlLower(f.dm.DB1)); // as the program's start does
    for (int k = 0; k < SectionCount; ++k)
        addOddAds(f, k);
    LoadAllSections("1");
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(SectionRows[k].size(), 3);
        EXPECT_EQ(f.main->SectionGrids[k]->rowCount(), 3);
    }
    EXPECT_FALSE(f.folder.exists("sq_log.txt"));

    const struct {
        const char* typed;
        int found;
    } searches[] = {
        {"%", 2}, {"_", 2}, {"\\", 1}, {"\"", 1}, {"'", 1}, {"\"q\" it's", 1}, {"50%", 1},
        {"да", 1}, {"ДА", 1}, {"дА", 1}, {"PLAIN", 1}, {"zzz", 0}, {"%\"%", 1}, {"\"\"", 0},
    };
    for (int k = 0; k < SectionCount; ++k) {
        for (const auto& s : searches) {
            SCOPED_TRACE(QStringLiteral("section %1, typed %2").arg(k).arg(QString::fromUtf8(s.typed)).toStdString());
            SearchWhere[k] = BuildSearchWhere(k, QString::fromUtf8(s.typed));
            LoadSection(k);
            // Sections without search columns show every ad whatever is typed.
            EXPECT_EQ(SectionRows[k].size(), SearchWhere[k].isEmpty() ? 3 : s.found);
        }
        SearchWhere[k].clear();
    }
    EXPECT_FALSE(f.folder.exists("sq_log.txt"));

    // The same texts in every column filter: never a broken statement.
    for (int k = 0; k < SectionCount; ++k) {
        for (int c = 0; c + 1 < ColumnConverts[k].size(); ++c) {
            const RConvert& d = ColumnConverts[k][c];
            if (d.TypeOfField == FilterKind::None || d.SrcTable.compare("LikeArray", Qt::CaseInsensitive) == 0)
                continue;
            for (const auto& s : searches) {
                SCOPED_TRACE(QStringLiteral("section %1, %2 = %3").arg(k).arg(d.DestField, QString::fromUtf8(s.typed)).toStdString());
                ResetFilterState();
                FilterValues[k][c] = QString::fromUtf8(s.typed);
                FilterWhere[k] = BuildFilterWhere(k);
                ASSERT_TRUE(ReadSectionRows(k)) << SectionSelectSql(k).toStdString();
                EXPECT_LE(SectionRows[k].size(), 3);
            }
        }
        ResetFilterState();
        FilterWhere[k].clear();
    }
    EXPECT_FALSE(f.folder.exists("sq_log.txt"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Sold, return and delete from the toolbar on the last row of a section of
// odd rows; every change has its copy.
TEST(OddData, CommandsOnTheLastOddRow)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    addOddAds(f, 0);
    f.main->SetupCategories();
    LoadAllSections("1");
    ASSERT_EQ(SectionRows[0].size(), 3);
    vx::TSectionGrid* grid = f.main->SectionGrids[0];
    for (int row = 2; row >= 0; --row) {
        SCOPED_TRACE(row);
        grid->setCurrentCell(row, 1);
        const QString id = SectionRows[0][row][IdCols[0]];
        // An ad without a sold mark counts as sold: the first click returns it.
        const bool unsoldFirst = f.folder.scalar("select saled from autobase where id = " + id) != "0";
        f.main->SeldNoticeBtnClick();
        EXPECT_EQ(f.folder.scalar("select saled from autobase where id = " + id).toStdString(), unsoldFirst ? "0" : "1");
        f.main->SeldNoticeBtnClick();
        EXPECT_EQ(f.folder.scalar("select saled from autobase where id = " + id).toStdString(), unsoldFirst ? "1" : "0");
        f.main->DeleteNoticeBtnClick();
        EXPECT_EQ(f.folder.scalar("select local_param from autobase where id = " + id).toStdString(), "del");
        EXPECT_EQ(f.folder.scalar("select group_concat(pr) from autobase_res where par_id = " + id).toStdString(),
            unsoldFirst ? "unsaled,saled,delete" : "saled,unsaled,delete");
        EXPECT_EQ(SectionRows[0].size(), row);
    }
    // The odd ad's texts came through the copies unchanged.
    EXPECT_EQ(f.folder.scalar("select count(*) from autobase_res where note = origcode and note = model"), "3");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_FALSE(f.main->DeleteNoticeBtn->isEnabled());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A database that lost a reference table: the sections that join it show
// nothing and the log says why; the others load, and the check says so once.
TEST(OddData, AMissingReferenceTable)
{
    vxtest::SectionFixture f;
    vxtest::ScriptedMessages boxes;
    for (int k = 0; k < SectionCount; ++k)
        f.addAd(k);
    f.folder.sql("DROP TABLE s_town;");
    LoadAllSections("1");
    int loaded = 0;
    for (int k = 0; k < SectionCount; ++k)
        loaded += SectionRows[k].size();
    EXPECT_LT(loaded, SectionCount);
    EXPECT_TRUE(f.folder.readFile("sq_log.txt").contains("s_town"));
    EXPECT_FALSE(f.main->DCheck());
    EXPECT_EQ(boxes.shown.size(), 1);
}

// A database file that is no database (overwritten) ends the start with the
// message for a damaged one, and is left as it was.
TEST(OddData, AFileThatIsNoDatabaseEndsTheStart)
{
    vxtest::TestFolder folder(false);
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    const QByteArray garbage = QByteArray("this is not a database, it is a letter to the tax office\n").repeated(100);
    folder.writeFile("db/data.vdb", garbage);
    vxtest::ScriptedMessages boxes;
    setModalRunner([](QWidget*) { return 2; });
    {
        ProgramEntry entry;
        EXPECT_EQ(entry.start(), ProgramEntry::Stage::DatabaseDamaged);
    }
    setModalRunner(nullptr);
    EXPECT_EQ(boxes.texts(), QStringList({"База данных повреждена и не может быть прочитана.\r\nРезервных копий базы данных в папке "
                                 + QDir::toNativeSeparators(folder.file("db/backups/")) + " нет.\r\nВосстановите файл "
                                 + QDir::toNativeSeparators(folder.dbPath()) + " из своей копии. Программа будет закрыта"}));
    EXPECT_EQ(folder.readFile("db/data.vdb"), garbage);
}

// The first start on an old database with old texts and a settings file
// edited by hand: the texts are converted once, the ads are shown, and the
// settings file keeps every line it had.
TEST(OddData, FirstStartOnAnOldDatabaseWithAnOddSettingsFile)
{
    vxtest::TestFolder folder;
    const QByteArray ini = "\xEF\xBB\xBF[COMMON] ; hand-made\r\nALONE_IN_THE_DARK=0\nlast_town=\xCE\xEC\xF1\xEA\r\n"
                           "[Grid]\r\n1=zz\r\n2=FFFFFFFFFF\r\n3=\r\n[common]\r\nCL_NAME=x\r\n[CONNECT]\r\nTimeout=9";
    folder.writeFile("VxOffline.ini", ini);
    folder.sql("UPDATE def SET value_ = '1' WHERE name = 'hb_update';"
               "INSERT INTO users (id, login, pass, disk_ident, user_ident) VALUES (1, '1', '', 'D1', 'U1');"
               "INSERT INTO autobase (id, id_user, local_param, local_value, saled, note, model) VALUES "
               "(1, 'D1U1', 'add', '0', '0', CAST(X'C4E0' AS TEXT), 'Уже UTF-8'),"
               "(2, 'D1U1', 'add', '0', '0', NULL, NULL),"
               "(3, 'D1U1', 'add', '0', '0', 'it''s \"q\"', '&#1044;&#1072;');");
    vxtest::ScriptedMessages boxes;
    setModalRunner([](QWidget*) { return 2; });
    ClearCurrentUser();
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->StartUpOk);
        EXPECT_EQ(SectionRows[0].size(), 3);
        EXPECT_EQ(InfoGet("Common", "last_town", "").toStdString(), "Омск");
        w->close();
    }
    setModalRunner(nullptr);
    ClearCurrentUser();
    EXPECT_EQ(folder.scalar("select group_concat(ifnull(note, 'NULL') || '|' || ifnull(model, 'NULL'), ';') from autobase")
                  .toStdString(),
        "Да|Уже UTF-8;|NULL;it's \"q\"|&#1044;&#1072;");
    EXPECT_EQ(folder.scalar("select value_ from def where name = 'hb_update'").toStdString(), "2");
    // Every line of the settings file is still there, in its own encoding.
    const QByteArray after = folder.readFile("VxOffline.ini");
    for (const QByteArray& line : {QByteArray("[COMMON] ; hand-made"), QByteArray("last_town=\xCE\xEC\xF1\xEA"),
             QByteArray("[common]"), QByteArray("CL_NAME=x")})
        EXPECT_TRUE(after.contains(line + "\r\n")) << line.constData();
    EXPECT_TRUE(after.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(after.count("[Grid]"), 1);
    EXPECT_EQ(after.count("[CONNECT]"), 1);
    EXPECT_EQ(InfoGet("CONNECT", "Timeout", "").toStdString(), "0");
}
