#pragma once
// A main window on a test database with the section model built and a
// logged-in first user (identity "D1U1"); ads are added per section.
#include "mainwindow/FormMain.h"
#include "mainwindow/Users.h"
#include "mainwindow/Volumes.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/SectionModel.h"
#include "support/TestFolder.h"

#include <QStringList>
#include <memory>

namespace vxtest {

class SectionFixture {
public:
    SectionFixture()
    {
        dm.DB1.open(folder.dbPath());
        vx::setDtModMain(&dm);
        folder.sql("insert into users (id, login, pass, disk_ident, user_ident) values (1, '1', '', 'D1', 'U1');"
                   "insert into users (id, login, pass, disk_ident, user_ident) values (2, '2', '', 'D1', 'U1');");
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
        vx::InitSectionModel();
        vx::InitTransParams();
        vx::InitSectionSql();
        vx::InitSectionViews();
        vx::InitColumnTemplates();
    }
    ~SectionFixture()
    {
        vx::DestroyAllWindows();
        main.reset();
        vx::setModalRunner(nullptr);
        vx::ClearCurrentUser();
        vx::setDtModMain(nullptr);
    }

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

    vxtest::TestFolder folder;
    vx::TDtModMain dm;
    std::unique_ptr<vx::TFrmMain> main;
    QStringList modal; // windows shown modally
};

} // namespace vxtest
