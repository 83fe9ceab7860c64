#pragma once
// The tyre and tyres-on-wheels dialogs, opened through the main window's
// commands of their sections on the test database.
#include "DialogFixture.h"

#include "mainwindow/Settings.h"

namespace vxtest::tyre {

constexpr int kTyre = 8;
constexpr int kTyreWheel = 10;

// Runs the script on the dialog the section's "Добавить объявление" opens;
// the dialog is cancelled when the script leaves it open.
inline void addAd(int section, const std::function<void(vx::TAdDialog*)>& script)
{
    vx::setModalRunner([&](QWidget* w) {
        w->show();
        script(qobject_cast<vx::TAdDialog*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    vx::AddNoticeCommand(section);
}

// A stored ad of the section (kind 1 tyres, 3 tyres on wheels) that passes
// the dialog's checks as it is, with the size given; its id.
inline QString storeAd(DialogFixture& f, int section, const QString& size, const QString& more = {})
{
    const QString kind = section == kTyre ? "1" : "3";
    f.folder.sql(QString("INSERT INTO basetyre (id_s_typetyre, tr_size, tr_year, compl, id_s_typetyre_category, "
                         "id_s_typetyre_weather, id_s_town, id_s_typecurrency, id_s_presence, use_, pricein, wh_size, "
                         "wh_pcb, wh_flanec, maincontact, contact_company, contact_phone, id_user, local_param, "
                         "local_value, saled) VALUES (%1, '%2', '-', '2', 1, 1, 1, 1, 1, '0', 0, 'R15', '4x100', '6', "
                         "'Пётр', '0', '123', 'D1U1', 'add', '0', '0')")
                     .arg(kind, size));
    const QString id = f.lastId(section);
    if (!more.isEmpty())
        f.folder.sql(QString("UPDATE basetyre SET %1 WHERE id = %2").arg(more, id));
    f.select(section, id);
    return id;
}

// The contacts every new ad of the section starts with.
inline void rememberContacts(int section)
{
    const QString key = section == kTyre ? "CONTACTS_TYRE" : "CONTACTS_TYREWHEEL";
    vx::InfoSave(key, "NCL_MAINCONTACT", "Пётр");
    vx::InfoSave(key, "NCL_COMPANY", "0");
    vx::InfoSave(key, "NCL_PHONE", "+7 900 1");
}

inline const QString ContactNames =
    "maincontact|contact_company|contact_phone|contact_email|contact_skype|contact_icq|contact_web|contact";
inline const QString ContactValues = "\"Пётр\"|0|\"+7 900 1\"|\"\"|\"\"|\"\"|\"\"|\"\"";
inline const QString NewAdNames = "|id_user|SALED|LOCAL_PARAM|LOCAL_VALUE";
inline const QString NewAdValues = "|\"D1U1\"|\"0\"|\"add\"|\"0\"";

// The texts the three size lists and the hidden suffix show, "a/b/c [d]".
inline QString sizeShown(vx::TAdDialog* d)
{
    return d->combo("CBSize1")->currentText() + "/" + d->combo("CBSize2")->currentText() + "/"
        + d->combo("CBSize3")->currentText() + " [" + d->edit("fSizeAP")->text() + "]";
}

} // namespace vxtest::tyre
