#pragma once
// The car-for-parts dialogs on a test database (section 5 of the dialog
// fixture), with the section current as when the user works in it.
#include "DialogFixture.h"

#include "adforms/vehicles/FormEditHlam.h"
#include "adforms/vehicles/FormNewHlam.h"

namespace hlamtest {

using vxtest::click;
using vxtest::failures;
using vxtest::keys;
using vxtest::messageOf;
using vxtest::pick;
using vxtest::type;

constexpr int Hlam = 5;

struct HlamFixture : vxtest::DialogFixture {
    HlamFixture() { vx::CurrentSection = Hlam; }

    vx::TFrmNewHlam* openNew()
    {
        DialogFixture::openNew(Hlam);
        return vx::FrmNewHlam;
    }
    QString value(const QString& id, const QString& column) const { return DialogFixture::value(Hlam, id, column); }
    int adCount() const { return DialogFixture::adCount(Hlam); }
    QString lastId() const { return DialogFixture::lastId(Hlam); }
    void select(const QString& id) { DialogFixture::select(Hlam, id); }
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
    vxtest::editAd(Hlam, [&](vx::TAdDialog* d) { script(static_cast<vx::TFrmEditHlam*>(d)); });
}

} // namespace hlamtest
