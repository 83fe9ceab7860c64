#pragma once
// The car dialogs on a test database: the main window with its sections,
// the reference lists loaded, a fixed clock and a scripted file chooser.
// The dialogs are shown (not modally) and driven through their controls.
#include "adforms/common/AdDialog.h"
#include "adforms/common/ErrorBox.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "adforms/vehicles/FormEditAuto.h"
#include "adforms/vehicles/FormNewAuto.h"
#include "mainwindow/AdCommands.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Windows.h"
#include "platform/Clock.h"
#include "platform/FileChooser.h"
#include "platform/Jpeg.h"
#include "support/ScriptedMessages.h"

#include "../mainwindow/SectionFixture.h"
#include "support/Pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace cartest {

struct FixedClock : vx::Clock {
    QDateTime now() const override { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); }
};

struct Chooser : vx::FileChooser {
    QStringList files;
    QStringList choosePictures(QWidget*, const QString&, const Acceptor& accept) override
    {
        return accept(files) ? files : QStringList();
    }
};

struct CarFixture : vxtest::SectionFixture {
    CarFixture()
    {
        vx::setClock(&clock);
        vx::setFileChooser(&chooser);
        main->SetupCategories();
        vx::LoadHandbooks();
        vx::LoadAllSections("1");
        boxes.shown.clear();
    }
    ~CarFixture()
    {
        for (QDialog* d : {static_cast<QDialog*>(vx::FrmNewAuto), static_cast<QDialog*>(vx::FrmEditAuto)})
            if (d && d->isVisible())
                d->reject();
        vx::setFileChooser(nullptr);
        vx::setClock(nullptr);
    }

    vx::TFrmNewAuto* openNew()
    {
        vx::FrmNewAuto->show();
        return vx::FrmNewAuto;
    }

    // A JPEG picture outside the program folder, as the user picks them.
    QString picture(const QString& name, QColor colour = Qt::red)
    {
        return vxtest::writeJpeg(source.filePath(name), 32, 24, colour);
    }

    QString value(const QString& id, const QString& column) const
    {
        return folder.scalar(QString("select %1 from autobase where id = %2").arg(column, id));
    }
    int adCount() const { return folder.scalar("select count(*) from autobase").toInt(); }
    QString lastId() const { return folder.scalar("select max(id) from autobase"); }
    // Selects the ad in the car grid.
    void select(const QString& id)
    {
        vx::LoadSection(0);
        for (int r = 0; r < vx::SectionRows[0].size(); ++r)
            if (vx::SectionRows[0][r].value(1) == id)
                vx::RowSel[0].currRow = r + 1;
    }

    FixedClock clock;
    Chooser chooser;
    QTemporaryDir source;
    vxtest::ScriptedMessages boxes;
};

inline void pick(vx::TAdDialog* d, const char* list, const QString& text)
{
    QComboBox* b = d->combo(list);
    ASSERT_TRUE(b) << list;
    const int i = b->findText(text);
    ASSERT_GE(i, 0) << list << " " << text.toStdString();
    b->setCurrentIndex(i);
}

// Key presses carrying the characters of the text, as the keyboard sends them.
inline void keys(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c.unicode() < 128 && c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Types into an edit the way the user does (through the dialog's key handling).
inline void type(vx::TAdDialog* d, const char* field, const QString& text)
{
    QWidget* w = d->control(field);
    ASSERT_TRUE(w) << field;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->clear();
    keys(w, text);
}

inline void click(vx::TAdDialog* d, const char* box)
{
    QAbstractButton* b = d->box(box);
    ASSERT_TRUE(b) << box;
    b->click();
}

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
    vx::setModalRunner([&](QWidget* w) {
        w->show();
        script(static_cast<vx::TFrmEditAuto*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    vx::EditNoticeCommand(0);
}

// The message shown under a field; "<none>" when it shows none.
inline QString messageOf(vx::TAdDialog* d, const QString& control)
{
    vx::TErrorBox* box = d->ErrorBox();
    if (!box)
        return "<no box>";
    for (int i = 0; i < box->Count(); ++i) {
        vx::TErrorHandler* h = box->GetErrorHandler(i);
        if (h->HasElement(control)) {
            QLabel* l = h->MessageLabel();
            return l && !l->isHidden() ? l->text() : QString("<none>");
        }
    }
    return "<no handler>";
}

// Every field showing a message, as "name: message".
inline QString failures(vx::TAdDialog* d)
{
    QStringList r;
    vx::TErrorBox* box = d->ErrorBox();
    for (int i = 0; box && i < box->Count(); ++i) {
        vx::TErrorHandler* h = box->GetErrorHandler(i);
        QLabel* l = h->MessageLabel();
        if (l && !l->isHidden() && h->GetHandler(0))
            r << (h->GetHandler(0)->Element() ? h->GetHandler(0)->Element()->objectName() : QString("?")) + ": " + l->text();
    }
    return r.join("; ");
}

} // namespace cartest
