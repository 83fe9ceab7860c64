#pragma once
// The half-cut and constructor-set dialogs on a test database, as the car's
// fixture has its dialogs: opened with their section current, driven through
// their controls.
#include "CarFixture.h"

#include "adforms/vehicles/FormEditConstr.h"
#include "adforms/vehicles/FormEditHalf.h"
#include "adforms/vehicles/FormNewConstr.h"
#include "adforms/vehicles/FormNewHalf.h"
#include "sections/SectionModel.h"

namespace cartest {

struct HalfConstrFixture : CarFixture {
    ~HalfConstrFixture()
    {
        for (int s : {4, 6})
            for (vx::AdMode m : {vx::AdMode::New, vx::AdMode::Edit})
                if (QDialog* d = dialogOf(s, m); d && d->isVisible())
                    d->reject();
    }
    static vx::TAdDialog* dialogOf(int section, vx::AdMode mode)
    {
        const bool isNew = mode == vx::AdMode::New;
        if (section == 4)
            return isNew ? static_cast<vx::TAdDialog*>(vx::FrmNewHalf) : vx::FrmEditHalf;
        return isNew ? static_cast<vx::TAdDialog*>(vx::FrmNewConstr) : vx::FrmEditConstr;
    }
    vx::TAdDialog* openNew(int section)
    {
        vx::CurrentSection = section;
        vx::TAdDialog* d = dialogOf(section, vx::AdMode::New);
        d->show();
        return d;
    }
    QString value(int section, const QString& id, const QString& column) const
    {
        return folder.scalar(QString("select %1 from %2 where id = %3").arg(column, vx::SectionTables[section], id));
    }
    int adCount(int section) const
    {
        return folder.scalar("select count(*) from " + vx::SectionTables[section]).toInt();
    }
    QString lastId(int section) const { return folder.scalar("select max(id) from " + vx::SectionTables[section]); }
    void select(int section, const QString& id)
    {
        vx::CurrentSection = section;
        vx::LoadSection(section);
        for (int r = 0; r < vx::SectionRows[section].size(); ++r)
            if (vx::SectionRows[section][r].value(1) == id)
                vx::RowSel[section].currRow = r + 1;
    }
    // Opens the edit dialog of the selected ad through the section's edit
    // command; the dialog is cancelled if the script leaves it open.
    void editAd(int section, const std::function<void(vx::TAdDialog*)>& script)
    {
        vx::setModalRunner([&](QWidget* w) {
            w->show();
            script(static_cast<vx::TAdDialog*>(w));
            if (w->isVisible())
                static_cast<QDialog*>(w)->reject();
            return 0;
        });
        vx::CurrentSection = section;
        vx::EditNoticeCommand(section);
    }
};

} // namespace cartest
