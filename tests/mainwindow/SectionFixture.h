#pragma once
// A main window on a test database with the section model built and a
// logged-in first user (identity "D1U1"); ads are added per section.
#include "mainwindow/FormMain.h"
#include "mainwindow/Users.h"
#include "mainwindow/Volumes.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/SectionSql.h"
#include "sections/DM.h"
#include "sections/SectionModel.h"
#include "support/TestFolder.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <memory>

namespace vxtest {

class SectionFixture {
public:
    SectionFixture()
    {
        folder.sql("insert into users (id, login, pass, disk_ident, user_ident) values (1, '1', '', 'D1', 'U1');"
                   "insert into users (id, login, pass, disk_ident, user_ident) values (2, '2', '', 'D1', 'U1');");
        setUp();
    }
    // On the folder of such a fixture of another process (its child's).
    explicit SectionFixture(const QString& existingFolder)
        : folder(existingFolder)
    {
        setUp();
    }
    ~SectionFixture()
    {
        vx::DestroyAllWindows();
        main.reset();
        vx::setModalRunner(nullptr);
        vx::ClearCurrentUser();
        vx::setDtModMain(nullptr);
    }

private:
    void setUp()
    {
        dm.DB1.open(folder.dbPath());
        vx::setDtModMain(&dm);
        vx::CurDiskIdent = "D1";
        vx::CurUserIdent = "U1";
        vx::CurUserId = "1";
        vx::setModalRunner([this](QWidget* w) {
            modal << w->objectName();
            return 2;
        });
        vx::CurrentSection = 0;
        vx::CurrentVolume = 0;
        vx::PreviousVolume = -1;
        vx::Volumes.clear();
        vx::SectionsLoaded = false;
        main = std::make_unique<vx::TFrmMain>();
        vx::CreateAllWindows(main.get());
        vx::BuildSectionTables();
    }

public:

    // Inserts an ad of the section; returns its id.
    QString addAd(int section, const QString& owner = "D1U1", const QString& localParam = "add",
        const QString& localValue = "0", const QString& saled = "0", const QString& idTnv = "")
    {
        const QString table = vx::SectionTables[section];
        const bool tyre = section >= 8 && section <= 10;
        folder.sql(QString("insert into %1 (id_user, local_param, local_value, saled, photo, id_tnv%2) "
                           "values ('%3', '%4', '%5', '%6', '', %7%8)")
                       .arg(table, tyre ? ", id_s_typetyre" : "", owner, localParam, localValue, saled,
                           idTnv.isEmpty() ? "NULL" : idTnv, tyre ? QString(", %1").arg(section - 7) : ""));
        return folder.scalar(QString("select max(id) from %1").arg(table));
    }

    // The columns of the section's table that its grid list joins to a
    // reference table, in lower case.
    static QStringList referenceColumns(int section)
    {
        static const QRegularExpression joins(R"(bs\.(\w+)\s*=\s*\w+\.id|\w+\.id\s*=\s*bs\.(\w+))",
            QRegularExpression::CaseInsensitiveOption);
        QStringList references;
        for (auto it = joins.globalMatch(vx::SelectLists[section][vx::GridSelect]); it.hasNext();) {
            const auto m = it.next();
            references << (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toLower();
        }
        return references;
    }

    // Two ads of the section that differ in every column: A is sold, has
    // photos and points at reference rows 1, B is unsold, has none and points
    // at rows 2; every other text is "a_" or "b_" and the column's name.
    // Returns the ids of A and B.
    std::array<QString, 2> addDistinctAds(int k)
    {
        const QString& table = vx::SectionTables[k];
        const QStringList references = referenceColumns(k);
        const auto valueOf = [&](const QString& column, bool a) -> QVariant {
            const QString c = column.toLower();
            if (c == "id_user")
                return "D1U1";
            if (c == "local_param")
                return "add";
            if (c == "local_value")
                return "0";
            if (c == "id_s_typetyre")
                return k >= 8 && k <= 10 ? k - 7 : 1;
            if (c == "saled")
                return a ? "1" : "0";
            if (c == "photo")
                return a ? "p.jpg" : "";
            if (c == "compl")
                return a ? "1" : "2";
            if (c == "use_")
                return a ? "1" : "0";
            if (c == "pricein" || c == "price" || c == "datein")
                return a ? "100" : "200";
            if (references.contains(c))
                return a ? 1 : 2;
            return QString(a ? "a_" : "b_") + c;
        };
        const auto columns = dm.DB1.select(QString("PRAGMA table_info(%1)").arg(table));
        std::array<QString, 2> ids;
        for (int ad = 0; ad < 2; ++ad) {
            QStringList cols, marks;
            QVariantList values;
            for (const auto& col : columns->data) {
                const QString n = col.value(1).toString();
                if (n.toLower() != "id") {
                    cols << n;
                    marks << "?";
                    values << valueOf(n, ad == 0);
                }
            }
            dm.DB1.exec(QString("insert into %1 (%2) values (%3)").arg(table, cols.join(", "), marks.join(", ")), values);
            ids[ad] = folder.scalar(QString("select max(id) from %1").arg(table));
        }
        return ids;
    }

    vxtest::TestFolder folder;
    vx::TDtModMain dm;
    std::unique_ptr<vx::TFrmMain> main;
    QStringList modal; // windows shown modally
};

} // namespace vxtest
