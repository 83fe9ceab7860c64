// Enter and Space on the buttons of the main window's dialogs: a focused
// button takes its own keys; a window's own Enter acts where the focus is not
// on a button.
#include "mainwindow/FormExSearch.h"
#include "mainwindow/FormMes.h"
#include "mainwindow/FormProgramCode.h"
#include "mainwindow/FormSelectUser.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Users.h"
#include "sections/Filters.h"
#include "mainwindow/SectionViews.h"
#include "sections/SectionModel.h"
#include "support/ButtonKeys.h"

#include "SectionFixture.h"
#include "ShownSections.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace vxtest;

namespace {

// What a closed dialog's result says, in the table's words.
QStringList closedAs(const QDialog& w, const std::map<int, QString>& words)
{
    if (w.isVisible())
        return {};
    const auto it = words.find(w.result());
    return {it == words.end() ? QStringLiteral("closed with %1").arg(w.result()) : it->second};
}

} // namespace

// The extended search of the car section, "cd" typed into a field: "Найти"
// stores it as the filter and closes, "Очистить" empties the fields,
// "Закрыть" closes. Enter with the focus on the window itself finds; Enter in
// a field stays there.
TEST(KeysOnButtons, ExtendedSearch)
{
    SectionFixture f;
    QPointer<QLineEdit> field;
    const KeyWindow window{
        [&]() -> QWidget* {
            vx::CurrentSection = 0;
            vx::ResetFilterState();
            vx::ApplyFilters();
            vx::FrmExSearch->ShowForm(); // fields made; the fixture shows nothing modally
            vx::FrmExSearch->show();
            field = vx::FrmExSearch->spSkinPanel1->findChild<QLineEdit*>("edtorigcode");
            EXPECT_TRUE(field);
            if (field)
                field->setText("cd");
            return vx::FrmExSearch;
        },
        [&] {
            QStringList done;
            if (vx::FilterValues[0].contains("cd"))
                done << "found";
            if (field && field->text().isEmpty())
                done << "cleared";
            if (!vx::FrmExSearch->isVisible())
                done << "closed";
            return done;
        },
        [&] {
            if (vx::FrmExSearch->isVisible())
                vx::FrmExSearch->done(QDialog::Rejected);
        },
        {},
    };
    ExpectKeyTable(window,
        {
            {"spSkinButton1", {"cleared"}},
            {"Src_btn", {"found", "closed"}},
            {"spSkinButton2", {"closed"}},
        },
        {
            {"FrmExSearch", {"found", "closed"}},
            {"edtorigcode", {}},
        });
}

// The yes/no box: "Да" answers yes, "Нет" no; Enter on the box itself yes.
TEST(KeysOnButtons, YesNoBox)
{
    std::unique_ptr<vx::TFrmMes> w;
    const KeyWindow window{
        [&]() -> QWidget* {
            w = std::make_unique<vx::TFrmMes>();
            vx::SetMesQuestion("delete", "17");
            w->open();
            return w.get();
        },
        [&] { return closedAs(*w, {{1, "yes"}, {7, "no"}}); },
        [&] { w.reset(); },
        {},
    };
    ExpectKeyTable(window, {{"spSkinButton2", {"yes"}}, {"spSkinButton1", {"no"}}}, {{"FrmMes", {"yes"}}});
}

// The general message box with three buttons: each gives its own result;
// Enter on the box itself presses its default button.
TEST(KeysOnButtons, MessageBox)
{
    std::unique_ptr<vx::TMessageForm> w;
    const KeyWindow window{
        [&]() -> QWidget* {
            w.reset(vx::CreateMessageForm("Удалить?", vx::ftConfirmation, {vx::bYes, vx::bNo, vx::bCancel}));
            w->setObjectName("MessageForm");
            w->open();
            return w.get();
        },
        [&] { return closedAs(*w, {{vx::mrYes, "yes"}, {vx::mrNo, "no"}, {vx::mrCancel, "cancel"}}); },
        [&] { w.reset(); },
        {},
    };
    ExpectKeyTable(window, {{"Yes", {"yes"}}, {"No", {"no"}}, {"Cancel", {"cancel"}}}, {{"MessageForm", {"yes"}}});
}

// The login: "Выбрать" takes the user, "Отмена" cancels; Enter in the list or
// the password field takes the user.
TEST(KeysOnButtons, Login)
{
    std::unique_ptr<vx::TFrmSelectUser> w;
    const KeyWindow window{
        [&]() -> QWidget* {
            w = std::make_unique<vx::TFrmSelectUser>();
            w->Login->addItems({"a", "b"});
            w->Login->setCurrentRow(0);
            w->open();
            return w.get();
        },
        [&] { return closedAs(*w, {{1, "selected"}, {2, "cancelled"}}); },
        [&] { w.reset(); },
        {},
    };
    ExpectKeyTable(window, {{"SelectBtn", {"selected"}}, {"CancelBtn", {"cancelled"}}},
        {{"Pass", {"selected"}}, {"Login", {"selected"}}});
}

// The program code: "Скопировать в буфер обмена" copies and stays,
// "Закрыть" closes.
TEST(KeysOnButtons, ProgramCode)
{
    vx::CurDiskIdent = "0A1B2C3D";
    vx::CurUserIdent = "12345a67_RU";
    std::unique_ptr<vx::TFrmProgramcode> w;
    const KeyWindow window{
        [&]() -> QWidget* {
            QApplication::clipboard()->setText("before");
            w = std::make_unique<vx::TFrmProgramcode>();
            w->open();
            return w.get();
        },
        [&] {
            QStringList done;
            if (QApplication::clipboard()->text() == "0A1B2C3D12345a67_RU")
                done << "copied";
            if (!w->isVisible())
                done << "closed";
            return done;
        },
        [&] { w.reset(); },
        {},
    };
    ExpectButtonsTakeTheirKeys(window, {{"CopyBtn", {"copied"}}, {"CloseBtn", {"closed"}}});
    vx::ClearCurrentUser();
}

// The main window's own buttons, its car section shown with one ad: a
// section button shows its section, "Добавить объявление" and
// "Редактировать" open the section's dialogs, "Продать" and "Удалить" ask
// (answered "Нет"), "Выгрузить в интернет" opens the sending.
TEST(KeysOnButtons, MainWindow)
{
    ShownSections f;
    f.addAd(0);
    vx::LoadAllSections("1");
    const KeyWindow window{
        [&]() -> QWidget* {
            f.main->SectionButtons[0]->click();
            EXPECT_EQ(vx::CurrentSection, 0);
            f.modal.clear();
            f.boxes.shown.clear();
            f.boxes.questions.clear();
            f.boxes.answers = {7, 7};
            return f.main.get();
        },
        [&] {
            QStringList done = f.modal;
            for (const auto& [mode, text] : std::as_const(f.boxes.questions))
                done << "asked " + mode;
            if (vx::CurrentSection != 0)
                done << "section " + vx::SectionCodes[vx::CurrentSection];
            return done;
        },
        {},
        {},
    };
    ExpectButtonsTakeTheirKeys(window,
        {
            {"AutoButton", {}}, // shown already
            {"SpecButton", {"section power"}},
            {"MotoButton", {"section moto"}},
            {"WaterButton", {"section water"}},
            {"TuningButton", {"section tuning"}},
            {"TyreButton", {"section tyre"}},
            {"Auto2PartsButton", {"section auto2parts"}},
            {"MotoPartsButton", {"section moto2motoparts"}},
            {"SpecPartsButton", {"section power2powerparts"}},
            {"SoundButton", {"section tuning2sound"}},
            {"AddNoticeBtn", {"FrmNewAuto"}},
            {"EditNoticeBtn", {"FrmEditAuto"}},
            {"SeldNoticeBtn", {"asked seld"}},
            {"DeleteNoticeBtn", {"asked delete"}},
            {"towwwBtn", {"frmBillingDisplay"}},
        });
}
