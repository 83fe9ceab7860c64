#pragma once
// The section benchmarks' database, shared by the benchmarks that work on the
// same ads.
#include "mainwindow/SectionFixture.h"
#include "sections/DM.h"
#include "sections/SData2.h"
#include "sections/SqlLower.h"

#include <QProcess>
#include <QSet>
#include <QString>
#include <memory>

namespace vxbench {

// The ads of every section, with a price, a date, a Cyrillic order code, a
// Cyrillic note (half of them stored as character references, as older
// databases hold them) and
// every reference column pointing at a row of the sample reference tables, so
// that the grid lists join real names as they do on a user's database.
class BenchData {
public:
    explicit BenchData(int ads)
        : ads(ads)
    {
        fx = std::make_unique<vxtest::SectionFixture>();
        fx->folder.sql("DELETE FROM users WHERE id = 2;"); // one user: the start-up logs in alone
        fx->folder.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=0\n");
        vx::RegisterSqlLower(fx->dm.DB1);
        // "&#1054;&#1073;..." for the word, then five digit references.
        const QString word = vx::StrToUnicode(QStringLiteral("Объявление "));
        QString digits;
        for (int p : {10000, 1000, 100, 10, 1})
            digits += QString("|| '&#' || (48 + i / %1 % 10) || ';' ").arg(p);
        if (ads == 0) {
            folderReady();
            return;
        }
        QString sql = "BEGIN;";
        QString references;
        QSet<QString> filled;
        for (int k = 0; k < vx::SectionCount; ++k) {
            const QString& table = vx::SectionTables[k];
            const bool tyre = k >= 8 && k <= 10;
            sql += QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO %2 (id_user, local_param, local_value, saled, photo, note, origcode, datein%3) "
                           "SELECT 'D1U1', 'add', CAST(i % 3 AS TEXT), CAST(i % 2 AS TEXT), "
                           "CASE WHEN i % 4 = 0 THEN '' ELSE 'p' || i || '.jpg' END, "
                           "CASE WHEN i % 2 = 0 THEN 'объявление ' || i ELSE '%5' %6 END, 'Код ' || i, "
                           "'4171' || (i % 10) || ',5'%4 FROM n;")
                       .arg(ads)
                       .arg(table, tyre ? ", id_s_typetyre" : "", tyre ? QString(", %1").arg(k - 7) : "", word,
                           digits);
            if (filled.contains(table))
                continue;
            filled.insert(table);
            QStringList refs;
            const auto columns = fx->dm.DB1.select(QString("PRAGMA table_info(%1)").arg(table));
            for (const auto& col : columns->data) {
                const QString name = col.value(1).toString();
                if ((name.startsWith("l_s_") || name.startsWith("id_s_") || name.startsWith("id_a_"))
                    && name != "id_s_typetyre")
                    refs << name + " = 1";
                else if (name == "price" || name == "pricein")
                    refs << name + " = CAST(id * 100 AS TEXT)";
            }
            if (!refs.isEmpty())
                references += QString("UPDATE %1 SET %2;").arg(table, refs.join(", "));
        }
        fx->folder.sql(sql + references + "COMMIT;");
        folderReady();
    }

    void folderReady()
    {
        // For profiling a child alone: "--vx-child MODE <copy>".
        const QString keep = qEnvironmentVariable("VX_BENCH_KEEP_DATA");
        if (!keep.isEmpty())
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-rT"), fx->folder.path(), keep + "/" + QString::number(ads)});
    }

    QString folder() const { return fx->folder.path(); }
    QString db() const { return fx->folder.dbPath(); }

    int ads;
    std::unique_ptr<vxtest::SectionFixture> fx;
};

inline std::unique_ptr<BenchData>& dataSlot()
{
    static std::unique_ptr<BenchData> d;
    return d;
}

// One database at a time: the fixture owns the program's global state.
inline BenchData& data(int ads)
{
    std::unique_ptr<BenchData>& d = dataSlot();
    if (!d || d->ads != ads) {
        d.reset();
        d = std::make_unique<BenchData>(ads);
    }
    return *d;
}

} // namespace vxbench
