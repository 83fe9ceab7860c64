// The program builds a section's page when it is first turned to: until
// then the section's rows, columns and widths live without it, and the page
// shows them when it comes.
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"
#include "ProgramStart.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vx;

namespace {

// The settings' key of a section's grid column: the columns of every
// section's grid are numbered in one run, the filler columns left out.
QString widthKey(int section, int column)
{
    int n = 0;
    for (int k = 0; k < section; ++k)
        n += std::max<int>(int(ColumnConverts[k].size()) - 1, 0);
    return QString::number(n + column + 1);
}

// Every grid column's width as the settings file holds it, by key.
QMap<QString, QString> storedWidths()
{
    QMap<QString, QString> widths;
    int n = 0;
    for (int k = 0; k < SectionCount; ++k)
        for (int c = 0; c + 1 < ColumnConverts[k].size(); ++c) {
            const QString key = QString::number(++n);
            widths.insert(key, InfoGet("Grid", key, ""));
        }
    return widths;
}

// What a built page shows: its count, its captions and widths, its rows.
QString pageView(TFrmMain& w, int k)
{
    TFrmMain::SectionControls* c = w.BuiltSection(k);
    if (!c)
        return "not built";
    QStringList out {c->countLabel->text()};
    const TSectionGrid* grid = c->grid;
    QAbstractItemModel* model = grid->model();
    for (int col = 0; col + 1 < model->columnCount(); ++col)
        out << model->headerData(col, Qt::Horizontal).toString().trimmed() + "=" + QString::number(grid->columnWidth(col));
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int col = 0; col + 1 < model->columnCount(); ++col)
            row << model->index(r, col).data().toString();
        out << row.join("|");
    }
    return out.join("\n");
}

// The same from the section's data, as every page showed it when all were
// built at the start.
QString expectedView(int k, const QMap<int, int>& widths)
{
    QStringList out {CountLabelText(SectionAdCount(k))};
    for (int col = 0; col + 1 < ColumnConverts[k].size(); ++col)
        out << ColumnCaptions[k].value(col).trimmed() + "=" + QString::number(widths.value(col, -1));
    const qsizetype rows = std::max<qsizetype>(SectionRows[k].size(), 1);
    for (qsizetype r = 0; r < rows; ++r) {
        QStringList row;
        for (int col = 0; col + 1 < ColumnConverts[k].size(); ++col)
            row << (r < SectionRows[k].size() ? CellDisplayText(k, col, SectionRows[k].cell(r, col)) : QString());
        out << row.join("|");
    }
    return out.join("\n");
}

} // namespace

// Two starts on a database with ads in two sections. Only the shown page is
// built at the start; a page turned to later shows the rows loaded at the
// start and the column widths the settings give, one of them set by hand;
// and the close keeps the widths of the pages never built as they were.
TEST(SectionPages, APageBuiltWhenFirstTurnedToShowsWhatItWouldHaveShownAndItsWidthsOutliveIt)
{
    vxtest::TestFolder folder;
    folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
    folder.sql("UPDATE def SET value_ = '0' WHERE name = 'active_vol';"
               "INSERT INTO users (id, login, pass, disk_ident, user_ident) VALUES (1, '1', '', 'D1', 'U1');"
               "INSERT INTO autobase (id, id_user, local_param, local_value, saled, note) VALUES "
               "(1, 'D1U1', 'add', '0', '0', 'первое'), (2, 'D1U1', 'add', '1', '1', 'второе');"
               "INSERT INTO motobase (id, id_user, local_param, local_value, saled, note, origcode) VALUES "
               "(1, 'D1U1', 'add', '0', '0', 'мотоцикл', 'К-1'), (2, 'D1U1', 'add', '2', '0', NULL, NULL),"
               "(3, 'D1U1', 'add', '0', '1', 'третий', 'К-3');");
    vxtest::ScriptedMessages boxes;
    setModalRunner([](QWidget*) { return 2; });
    ClearCurrentUser();
    constexpr int Moto = 2;
    QMap<QString, QString> first;
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->StartUpOk);
        ASSERT_EQ(CurrentSection, 0);
        for (int k = 0; k < SectionCount; ++k)
            EXPECT_EQ(w->BuiltSection(k) != nullptr, k == 0) << "section " << k;
        EXPECT_EQ(w->findChild<TSectionGrid*>(SectionPrefixes[Moto] + "Grid"), nullptr);
        // Every section's rows are loaded all the same.
        EXPECT_EQ(SectionAdCount(Moto), 3);
        w->close();
        first = storedWidths();
    }
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(first.values().contains(""));
    const QString byHand = widthKey(Moto, 1);
    InfoSave("Grid", byHand, PackHexTriple(Moto, 1, 177));
    {
        ProgramEntry entry;
        TFrmMain* w = vxtest::startAndActivate(entry);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->StartUpOk);
        EXPECT_EQ(pageView(*w, Moto), "not built");
        const QString shots = qEnvironmentVariable("VX_SHOTS_DIR");
        if (!shots.isEmpty())
            w->grab().save(shots + "/first-page.png");
        w->findChild<QPushButton*>("MotoButton")->click();
        if (!shots.isEmpty())
            w->grab().save(shots + "/page-built-later.png");
        ASSERT_EQ(CurrentSection, Moto);
        ASSERT_TRUE(w->BuiltSection(Moto));
        EXPECT_EQ(w->PageControl->currentWidget(), w->BuiltSection(Moto)->page);
        EXPECT_TRUE(w->BuiltSection(Moto)->grid->hasFocus() || !w->isActiveWindow());
        QMap<int, int> widths;
        for (int c = 0; c + 1 < ColumnConverts[Moto].size(); ++c) {
            int g = 0, col = 0, width = 0;
            ASSERT_TRUE(UnpackHexTriple(first.value(widthKey(Moto, c)), g, col, width));
            widths.insert(c, c == 1 ? 177 : width);
        }
        EXPECT_EQ(pageView(*w, Moto).toStdString(), expectedView(Moto, widths).toStdString());
        EXPECT_EQ(SectionAdCount(Moto), 3);
        w->close();
    }
    setModalRunner(nullptr);
    ClearCurrentUser();
    QMap<QString, QString> expected = first;
    expected[byHand] = PackHexTriple(Moto, 1, 177);
    EXPECT_EQ(storedWidths(), expected);
}
