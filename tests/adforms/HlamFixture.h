#pragma once
// The car-for-parts dialogs on a test database (section 5 of the dialog
// fixture), with the section current as when the user works in it.
#include "DialogFixture.h"

#include "adforms/vehicles/FormEditHlam.h"
#include "adforms/vehicles/FormNewHlam.h"

namespace hlamtest {

using namespace vxtest;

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
    QStringList row(const QString& id) { return DialogFixture::row(Hlam, id); }
};

// The smallest ad that passes every check of the new dialog.
inline void fillMinimal(vx::TAdDialog* d)
{
    type(d, "fVOLUME", "1500");
    click(d, "rb_present");
    fillPrivateContact(d);
}

// Opens the edit dialog of the selected ad through the main window's edit
// command and runs the script on it; the dialog is closed if the script leaves it open.
inline void editHlam(const std::function<void(vx::TFrmEditHlam*)>& script)
{
    vxtest::editAd(Hlam, [&](vx::TAdDialog* d) { script(static_cast<vx::TFrmEditHlam*>(d)); });
}

} // namespace hlamtest
