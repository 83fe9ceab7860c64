#pragma once
// The car-for-parts dialogs (section 5) on a test database, over the car
// fixture's main window, lists, clock and file chooser; the section is the
// current one, as when the user works in it.
#include "CarFixture.h"

#include "adforms/vehicles/FormEditHlam.h"
#include "adforms/vehicles/FormNewHlam.h"
#include "sections/Catalogue.h"

namespace hlamtest {

using namespace cartest;

struct HlamFixture : CarFixture {
    HlamFixture() { vx::CurrentSection = 5; }
    ~HlamFixture()
    {
        for (QDialog* d : {static_cast<QDialog*>(vx::FrmNewHlam), static_cast<QDialog*>(vx::FrmEditHlam)})
            if (d && d->isVisible())
                d->reject();
    }

    vx::TFrmNewHlam* openNew()
    {
        vx::FrmNewHlam->show();
        return vx::FrmNewHlam;
    }

    QString value(const QString& id, const QString& column) const
    {
        return folder.scalar(QString("select %1 from hlambase where id = %2").arg(column, id));
    }
    int adCount() const { return folder.scalar("select count(*) from hlambase").toInt(); }
    QString lastId() const { return folder.scalar("select max(id) from hlambase"); }
    // Selects the ad in the section's grid.
    void select(const QString& id)
    {
        vx::LoadSection(5);
        for (int r = 0; r < vx::SectionRows[5].size(); ++r)
            if (vx::SectionRows[5][r].value(1) == id)
                vx::RowSel[5].currRow = r + 1;
    }
    // The stored row, every column but the save's stamp.
    QStringList row(const QString& id)
    {
        const auto rows = dm.DB1.select("select * from hlambase where id = ?", {id});
        QStringList r;
        for (int i = 0; i < rows->columns.size(); ++i)
            if (rows->columns[i] != "datein")
                r << rows->columns[i] + "=" + rows->data.value(0).value(i).toString();
        return r;
    }
};

// The smallest ad that passes every check of the new dialog.
inline void fillMinimal(vx::TAdDialog* d)
{
    type(d, "fVOLUME", "1500");
    click(d, "rb_present");
    type(d, "edtnew_maincontact", "Пётр");
    click(d, "chk_private");
    type(d, "edtnew_contact_phone", "123");
}

// Opens the edit dialog of the selected ad through the main window's edit
// command and runs the script on it; the dialog is closed if the script leaves it open.
inline void editHlam(const std::function<void(vx::TFrmEditHlam*)>& script)
{
    vx::setModalRunner([&](QWidget* w) {
        w->show();
        script(static_cast<vx::TFrmEditHlam*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    vx::EditNoticeCommand(5);
}

} // namespace hlamtest
