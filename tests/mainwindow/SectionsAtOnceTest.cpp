// Sections read at once, each on a connection of its own, give exactly the
// rows the program's own connection gives one section at a time, also where
// another connection cannot see or run what the program's connection does.
#include "SectionFixture.h"
#include "support/OtherProgram.h"

#include "mainwindow/SectionViews.h"
#include "sections/DM.h"
#include "sections/Filters.h"
#include "sections/SectionModel.h"

#include <QFile>

#include <sched.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vx;
using vxtest::SectionFixture;

namespace {

std::vector<int> everySection()
{
    std::vector<int> sections;
    for (int k = 0; k < SectionCount; ++k)
        sections.push_back(k);
    return sections;
}

QVector<QVector<QStringList>> shownRows()
{
    QVector<QVector<QStringList>> all;
    for (int k = 0; k < SectionCount; ++k) {
        QVector<QStringList> rows;
        for (const QStringList& row : SectionRows[k])
            rows << row;
        all << rows;
    }
    return all;
}

// The first of the processors of the set, alone.
cpu_set_t firstOf(const cpu_set_t& set)
{
    int first = 0;
    while (first < CPU_SETSIZE - 1 && !CPU_ISSET(first, &set))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    return one;
}

int loggedFailures(const vxtest::TestFolder& folder)
{
    QFile log(folder.file("sq_log.txt"));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("no such column")) : 0;
}

} // namespace

TEST(SectionsAtOnce, GiveTheRowsOfOneSectionAtATime)
{
    struct Case {
        const char* what;
        std::function<void(SectionFixture&)> before;
        std::function<void(SectionFixture&)> after;
        int carRows;      // the other sections have three each ...
        int emptySection; // ... but this one (-1: none)
        int failures;     // lines in the SQL log per reading
    } cases[] = {
        {"committed rows", [](SectionFixture&) {}, [](SectionFixture&) {}, 3, -1, 0},
        {"rows of a transaction still open",
            [](SectionFixture& f) {
                f.dm.DB1.exec("BEGIN");
                f.dm.DB1.exec("insert into autobase (id_user, local_param, local_value, saled, photo, origcode) "
                              "values ('D1U1', 'add', '0', '0', '', 'не записано')");
            },
            [](SectionFixture& f) { f.dm.DB1.exec("ROLLBACK"); }, 4, -1, 0},
        {"a function only the program's connection has",
            [](SectionFixture& f) {
                f.dm.DB1.createFunction("vx_only_here", [](const QVariant& v) { return v; });
                SearchWhere[2] = " and vx_only_here(bs.id) = bs.id";
            },
            [](SectionFixture&) { SearchWhere[2].clear(); }, 3, -1, 0},
        {"SQL no connection runs", [](SectionFixture&) { SearchWhere[5] = " and no_such_column = 1"; },
            [](SectionFixture&) { SearchWhere[5].clear(); }, 3, 5, 1},
    };
    // On every processor the program may use (readers on threads of their
    // own), and on one (this thread reads, on a connection of its own).
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    const cpu_set_t one = firstOf(all);
    for (const cpu_set_t* processors : {static_cast<const cpu_set_t*>(&all), &one})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(CPU_COUNT(processors));
        SectionFixture f;
        for (int k = 0; k < SectionCount; ++k)
            for (int i = 0; i < 3; ++i)
                f.addAd(k);
        f.folder.sql("update autobase set origcode = 'Код ' || id || ' № ' || (id * 7)");
        c.before(f);

        const int failuresBefore = loggedFailures(f.folder);
        ASSERT_EQ(sched_setaffinity(0, sizeof(*processors), processors), 0);
        ReadSectionsAtOnce(everySection(), 0); // a small file, read at once all the same
        ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
        const QVector<QVector<QStringList>> atOnce = shownRows();
        const int failuresAtOnce = loggedFailures(f.folder) - failuresBefore;
        for (int k = 0; k < SectionCount; ++k)
            ReadSectionRows(k);
        const QVector<QVector<QStringList>> oneByOne = shownRows();
        const int failuresOneByOne = loggedFailures(f.folder) - failuresBefore - failuresAtOnce;
        c.after(f);

        EXPECT_EQ(atOnce, oneByOne);
        for (int k = 0; k < SectionCount; ++k)
            EXPECT_EQ(atOnce[k].size(), k == c.emptySection ? 0 : k == 0 ? c.carRows : 3) << "section " << k;
        EXPECT_EQ(failuresAtOnce, c.failures);
        EXPECT_EQ(failuresOneByOne, c.failures);
    }
}

// A section read again is read on a connection of the windows' thread's own
// beside the program's: it sees what the program's connection committed
// after it was opened, and once the program's connection is opened on
// another file, that file.
TEST(SectionsAtOnce, ReadAgainWhatTheProgramsConnectionSees)
{
    vxtest::TestFolder other; // outlives the connections to its file
    SectionFixture f;
    f.addAd(0);
    ASSERT_TRUE(ReadSectionRows(0));
    EXPECT_EQ(SectionRows[0].size(), 1);

    f.dm.DB1.exec("insert into autobase (id_user, local_param, local_value, saled, photo, origcode) "
                  "values ('D1U1', 'add', '0', '0', '', 'записано потом')");
    ASSERT_TRUE(ReadSectionRows(0));
    ASSERT_EQ(SectionRows[0].size(), 2);
    EXPECT_EQ(SectionRows[0].cell(1, 2), QStringLiteral("записано потом"));

    for (const char* code : {"другой файл 1", "другой файл 2", "другой файл 3"})
        other.sql(QString("insert into autobase (id_user, local_param, local_value, saled, photo, origcode) "
                          "values ('D1U1', 'add', '0', '0', '', '%1')")
                      .arg(QString::fromUtf8(code)));
    ASSERT_TRUE(f.dm.DB1.open(other.dbPath()));
    ASSERT_TRUE(ReadSectionRows(0));
    ASSERT_EQ(SectionRows[0].size(), 3);
    EXPECT_EQ(SectionRows[0].cell(0, 2), QStringLiteral("другой файл 1"));
}

// A section read again while another program holds the file (a writer's
// or a reader's transaction open) shows every ad the program's connection
// sees; so it does while the program's own connection has a transaction
// open, also the ad written there and not yet committed.
TEST(SectionsAtOnce, ReadAgainWhileAnotherProgramHoldsTheFile)
{
    struct Case {
        const char* other;
        bool ownTransaction; // else the last ad is committed before the other program starts
    };
    const Case cases[] = {
        {"BEGIN IMMEDIATE", false},
        {"BEGIN; SELECT count(*) FROM def", false},
        {"BEGIN; SELECT count(*) FROM def", true},
    };
    const QString insertLast = "insert into autobase (id_user, local_param, local_value, saled, photo, origcode) "
                               "values ('D1U1', 'add', '0', '0', '', 'записано последним')";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.other) + (c.ownTransaction ? ", own transaction" : ""));
        SectionFixture f;
        f.addAd(0);
        f.addAd(0);
        ASSERT_TRUE(ReadSectionRows(0)); // the windows' thread's connection opens
        if (!c.ownTransaction)
            f.dm.DB1.exec(insertLast);
        const vxtest::OtherProgram other(f.folder.dbPath(), c.other);
        if (c.ownTransaction) {
            f.dm.DB1.exec("BEGIN");
            f.dm.DB1.exec(insertLast);
        }
        ASSERT_TRUE(ReadSectionRows(0));
        ASSERT_EQ(SectionRows[0].size(), 3);
        EXPECT_EQ(SectionRows[0].cell(2, 2), QStringLiteral("записано последним"));
        if (c.ownTransaction)
            f.dm.DB1.exec("ROLLBACK");
    }
}

// A process kept to fewer processors than the machine has (by the user, or
// by a container) starts no more readers than it may run at once.
TEST(SectionsAtOnce, CountOnlyTheProcessorsTheProgramMayRunOn)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(UsableProcessors(), size_t(CPU_COUNT(&before)));
    const cpu_set_t one = firstOf(before);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const size_t narrowed = UsableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(narrowed, 1u);
}
