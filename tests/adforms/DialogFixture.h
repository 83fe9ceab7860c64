#pragma once
// The ad dialogs of any section on a test database: the main window with
// its sections, the reference lists loaded, a fixed clock and a scripted file
// chooser. The dialogs are shown (not modally) and driven through their
// controls, found by objectName.
#include "adforms/common/AdDialog.h"
#include "adforms/common/ErrorBox.h"
#include "adforms/common/HandBooks.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/AdCommands.h"
#include "sections/SectionModel.h"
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
#include "support/QtPrinters.h"
#include <gtest/gtest.h>

#include <functional>


namespace vxtest {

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

// The new-ad and edit dialogs of the vehicle sections.
inline const char* const NewDialogNames[7] = {"FrmNewAuto", "FrmNewSpec", "FrmNewMoto", "FrmNewWater", "FrmNewHalf",
    "FrmNewHlam", "FrmNewConstr"};
inline const char* const EditDialogNames[7] = {"FrmEditAuto", "FrmEditSpec", "FrmEditMoto", "FrmEditWater",
    "FrmEditHalf", "FrmEditHlam", "FrmEditConstr"};

inline QString failures(vx::TAdDialog* d);

struct DialogFixture : SectionFixture {
    DialogFixture()
    {
        vx::setClock(&clock);
        vx::setFileChooser(&chooser);
        main->SetupCategories();
        vx::LoadHandbooks();
        vx::LoadAllSections("1");
        boxes.shown.clear();
    }
    ~DialogFixture()
    {
        for (int k = 0; k < 7; ++k)
            for (const char* name : {NewDialogNames[k], EditDialogNames[k]})
                if (auto* d = qobject_cast<QDialog*>(vx::ExistingProgramWindow(QString::fromLatin1(name))); d && d->isVisible())
                    d->reject();
        vx::setFileChooser(nullptr);
        vx::setClock(nullptr);
    }

    // A dialog by its window name.
    static vx::TAdDialog* dialog(const QString& name)
    {
        return qobject_cast<vx::TAdDialog*>(vx::FindProgramWindow(name));
    }
    static vx::TAdDialog* newDialog(int section) { return dialog(QString::fromLatin1(NewDialogNames[section])); }
    static vx::TAdDialog* editDialog(int section) { return dialog(QString::fromLatin1(EditDialogNames[section])); }

    // Shows the section's new-ad dialog (not modally) with its section
    // current, as the main window does.
    vx::TAdDialog* openNew(int section)
    {
        vx::CurrentSection = section;
        vx::TAdDialog* d = newDialog(section);
        if (d)
            d->show();
        return d;
    }

    // A JPEG picture outside the program folder, as the user picks them.
    QString picture(const QString& name, QColor colour = Qt::red)
    {
        return vxtest::writeJpeg(source.filePath(name), 32, 24, colour);
    }

    QString value(int section, const QString& id, const QString& column) const
    {
        return folder.scalar(QString("select %1 from %2 where id = %3").arg(column, vx::SectionTables[section], id));
    }
    int adCount(int section) const
    {
        return folder.scalar(QString("select count(*) from %1").arg(vx::SectionTables[section])).toInt();
    }
    QString lastId(int section) const { return folder.scalar(QString("select max(id) from %1").arg(vx::SectionTables[section])); }
    // Selects the ad in the section's grid and makes the section current.
    void select(int section, const QString& id)
    {
        vx::CurrentSection = section;
        vx::LoadSection(section);
        for (int r = 0; r < vx::SectionRows[section].size(); ++r)
            if (vx::SectionRows[section][r].value(1) == id)
                vx::RowSel[section].currRow = r + 1;
    }

    // The stored row of the section's ad as "column=value", leaving out the
    // columns named (the save's stamps).
    QStringList row(int section, const QString& id, const QStringList& skip = {"datein"})
    {
        const auto rows = dm.DB1.select(QString("select * from %1 where id = ?").arg(vx::SectionTables[section]), {id});
        QStringList r;
        for (int i = 0; i < rows->columns.size(); ++i)
            if (!skip.contains(rows->columns[i]))
                r << rows->columns[i] + "=" + rows->data.value(0).value(i).toString();
        return r;
    }

    // Stores an ad filled by `fill` through the section's new-ad dialog, closes
    // the dialog and selects the ad in the grid; returns its id.
    QString addThrough(int section, const std::function<void(vx::TAdDialog*)>& fill)
    {
        vx::TAdDialog* d = openNew(section);
        fill(d);
        EXPECT_TRUE(d->SaveClick()) << failures(d).toStdString();
        d->reject();
        const QString id = lastId(section);
        select(section, id);
        return id;
    }

    FixedClock clock;
    Chooser chooser;
    QTemporaryDir source;
    ScriptedMessages boxes;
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

// Types the lines into a memo, starting each next one with Ctrl+Enter as the
// user does.
inline void typeLines(QWidget* memo, const QStringList& lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        keys(memo, lines[i]);
    }
}

// Fills the dialog as the user does, control by control in the order given:
// a list gets the item of that text picked, an edit the text typed (emptied
// first), a memo the text typed ("\n" starting a new line), a box a click
// (its text is left empty).
inline void fillIn(vx::TAdDialog* d, std::initializer_list<std::pair<const char*, const char*>> steps)
{
    for (const auto& [name, text] : steps) {
        QWidget* w = d->control(name);
        ASSERT_TRUE(w) << name;
        if (qobject_cast<QComboBox*>(w))
            pick(d, name, QString::fromUtf8(text));
        else if (qobject_cast<QAbstractButton*>(w))
            click(d, name);
        else if (qobject_cast<QLineEdit*>(w))
            type(d, name, QString::fromUtf8(text));
        else
            typeLines(w, QString::fromUtf8(text).split('\n'));
    }
}

// Enter and Esc, each pressed once in a field of a freshly shown dialog
// whose ad passes the checks and which shows no preview, one line a press:
// "field Enter: stored, open". `show` opens the dialog and runs the script on
// it (cancelling it when the script leaves it open), `fill` fills the ad,
// `count` counts the stored ads.
inline QString enterEscTable(const std::function<void(const std::function<void(vx::TAdDialog*)>&)>& show,
    const std::function<void(vx::TAdDialog*)>& fill, const std::function<int()>& count, const QStringList& fields)
{
    QStringList lines;
    for (const QString& field : fields)
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            const int before = count();
            bool open = false;
            show([&](vx::TAdDialog* d) {
                fill(d);
                // A click on the page's margin hides a preview the filling left.
                QTest::mouseClick(d->pageControl()->currentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
                ASSERT_EQ(vx::TAdDialog::PreviewShown(), "");
                QWidget* w = d->findChild<QWidget*>(field);
                ASSERT_TRUE(w) << field.toStdString();
                QTest::keyClick(w, key);
                open = d->isVisible();
            });
            lines << field + (key == Qt::Key_Return ? " Enter: " : " Esc: ") + (count() > before ? "stored" : "not stored")
                    + (open ? ", open" : ", closed");
        }
    return lines.join('\n');
}

// The table enterEscTable gives when Enter stores and Esc closes in the
// fields `acting` only, and the others take neither key.
inline QString enterEscActingIn(const QStringList& fields, const QStringList& acting)
{
    QStringList lines;
    for (const QString& field : fields) {
        const bool acts = acting.contains(field);
        lines << field + " Enter: " + (acts ? "stored, open" : "not stored, open")
              << field + " Esc: " + (acts ? "not stored, closed" : "not stored, open");
    }
    return lines.join('\n');
}

// The least contact block that passes the checks: a private person's name
// and phone.
inline void fillPrivateContact(vx::TAdDialog* d)
{
    type(d, "edtnew_maincontact", "Пётр");
    click(d, "chk_private");
    type(d, "edtnew_contact_phone", "123");
}

// Unchecks the box, also the checked one of an exclusive group (which a
// click never does).
inline void uncheck(vx::TAdDialog* d, const char* box)
{
    QAbstractButton* b = d->box(box);
    ASSERT_TRUE(b) << box;
    QButtonGroup* g = b->group();
    if (g)
        g->setExclusive(false);
    b->setChecked(false);
    if (g)
        g->setExclusive(true);
}

// Unchecks every box of the box's exclusive group.
inline void clearGroup(vx::TAdDialog* d, const char* box)
{
    QAbstractButton* b = d->box(box);
    ASSERT_TRUE(b && b->group()) << box;
    QButtonGroup* g = b->group();
    g->setExclusive(false);
    for (QAbstractButton* other : g->buttons())
        other->setChecked(false);
    g->setExclusive(true);
}

// Opens the edit dialog of the section's selected ad through the toolbar's
// command and runs the script on it; the dialog is cancelled if the script
// leaves it open.
inline void editAd(int section, const std::function<void(vx::TAdDialog*)>& script)
{
    vx::setModalRunner([&](QWidget* w) {
        w->show();
        script(qobject_cast<vx::TAdDialog*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
        return 0;
    });
    vx::EditNoticeCommand(section);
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

} // namespace vxtest
