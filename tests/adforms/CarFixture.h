#pragma once
// The car dialogs on a test database (section 0 of the dialog fixture).
#include "DialogFixture.h"

#include "adforms/vehicles/FormEditAuto.h"
#include "adforms/vehicles/FormNewAuto.h"

namespace cartest {

using vxtest::Chooser;
using vxtest::FixedClock;
using vxtest::click;
using vxtest::failures;
using vxtest::keys;
using vxtest::messageOf;
using vxtest::pick;
using vxtest::type;

struct CarFixture : vxtest::DialogFixture {
    vx::TFrmNewAuto* openNew()
    {
        DialogFixture::openNew(0);
        return vx::FrmNewAuto;
    }
    QString value(const QString& id, const QString& column) const { return DialogFixture::value(0, id, column); }
    int adCount() const { return DialogFixture::adCount(0); }
    QString lastId() const { return DialogFixture::lastId(0); }
    void select(const QString& id) { DialogFixture::select(0, id); }
};

// The smallest ad that passes every check.
inline void fillValid(vx::TAdDialog* d)
{
    pick(d, "fAYEAR", "2010");
    type(d, "fVOLUME", "1500");
    click(d, "cb_use_new");
    click(d, "rb_present");
    type(d, "edtnew_maincontact", "Пётр");
    click(d, "chk_private");
    type(d, "edtnew_contact_phone", "123");
}

// Opens the edit dialog of the selected car ad through the toolbar's command
// and runs the script on it; the dialog is cancelled if the script leaves it open.
inline void editAd(const std::function<void(vx::TFrmEditAuto*)>& script)
{
    vxtest::editAd(0, [&](vx::TAdDialog* d) { script(static_cast<vx::TFrmEditAuto*>(d)); });
}

} // namespace cartest
