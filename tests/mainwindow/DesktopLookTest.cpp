// What the desktop shows of the started program besides its own texts: Qt's
// own windows and buttons in Russian whatever the locale, the program's icon
// on every window, and a desktop entry the task bar joins the windows to.
#include "mainwindow/FormMain.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Users.h"
#include "mainwindow/VxOffline.h"
#include "mainwindow/Windows.h"
#include "platform/ProgramIcon.h"
#include "platform/ThumbnailDialog.h"
#include "support/Pictures.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include "ProgramStart.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

using namespace vx;

namespace {

using Started = vxtest::StartedProgram;

bool hasLatin(const QString& text)
{
    for (const QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return true;
    return false;
}

bool hasCyrillic(const QString& text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    return false;
}

// The texts of the window's buttons (with their tips), and of its labels and
// menu entries too when asked, that are not Russian: each as "name: text".
QStringList notRussian(QWidget* window, bool labelsAndActions)
{
    QStringList found;
    const auto check = [&found](const QString& what, QString text) {
        // The access key's mark and a menu entry's shortcut are no words.
        text = text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed();
        if (!text.isEmpty() && (hasLatin(text) || !hasCyrillic(text)))
            found << what + QStringLiteral(": ") + text;
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window))
            continue;
        check(b->objectName(), b->text());
        check(b->objectName() + QStringLiteral(" (tip)"), b->toolTip());
    }
    if (labelsAndActions) {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisibleTo(window))
                check(l->objectName(), l->text());
        for (QAction* a : window->findChildren<QAction*>())
            check(a->objectName(), a->text());
    }
    return found;
}

QImage asArgb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

} // namespace

TEST(DesktopLook, QtsOwnWindowsAndButtonsReadRussianWhateverTheLocale)
{
    const QLocale before;
    const auto back = qScopeGuard([&] { QLocale::setDefault(before); });
    for (const QLocale::Language language : {QLocale::Russian, QLocale::English, QLocale::C}) {
        SCOPED_TRACE(QLocale::languageToString(language).toStdString());
        QLocale::setDefault(QLocale(language));
        Started s;
        ASSERT_TRUE(s.main && s.main->StartUpOk);

        // The picture chooser, on a folder with photos, once it lists them.
        vxtest::TestFolder photos;
        QDir().mkpath(photos.file("camera/old"));
        vxtest::writeJpeg(photos.file("camera/p1.jpg"), 320, 240, Qt::darkGreen);
        vxtest::writeJpeg(photos.file("camera/p2.jpg"), 240, 320, Qt::darkBlue);
        ThumbnailDialog chooser(s.main, photos.file("camera"), {});
        chooser.show();
        auto* list = chooser.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }, 30000));
        EXPECT_TRUE(hasCyrillic(chooser.windowTitle())) << chooser.windowTitle().toStdString();
        EXPECT_TRUE(notRussian(&chooser, true).isEmpty()) << notRussian(&chooser, true).join(" | ").toStdString();
        // Its file name field's context menu, as every edit field's.
        auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        const std::unique_ptr<QMenu> menu(name->createStandardContextMenu());
        EXPECT_FALSE(menu->actions().isEmpty());
        EXPECT_TRUE(notRussian(menu.get(), true).isEmpty()) << notRussian(menu.get(), true).join(" | ").toStdString();
        if (language == QLocale::Russian && !qEnvironmentVariable("VX_SHOT_DIR").isEmpty()) {
            QDir().mkpath(qEnvironmentVariable("VX_SHOT_DIR"));
            chooser.grab().save(QDir(qEnvironmentVariable("VX_SHOT_DIR")).filePath("picture_chooser_ru.png"));
        }

        // A yes/no question as the program asks it (the restore offer is one),
        // and every other button the general box may show.
        for (const TMsgDlgButtons buttons : {TMsgDlgButtons{bYes, bNo}, TMsgDlgButtons::fromMask(0x07FF)}) {
            const std::unique_ptr<TMessageForm> box(
                CreateMessageForm(QStringLiteral("Восстановить базу данных из этой копии?"), ftConfirmation, buttons));
            box->show();
            QStringList texts = notRussian(box.get(), false);
            texts.removeAll(QStringLiteral("OK: OK"));
            EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
            EXPECT_TRUE(hasCyrillic(box->windowTitle())) << box->windowTitle().toStdString();
            if (language == QLocale::Russian && !qEnvironmentVariable("VX_SHOT_DIR").isEmpty())
                box->grab().save(QDir(qEnvironmentVariable("VX_SHOT_DIR"))
                                     .filePath(QStringLiteral("question_%1.png").arg(box->findChildren<QPushButton*>().size())));
        }
        // The yes/no box of the ad commands.
        QWidget* yesNo = FindProgramWindow(QStringLiteral("FrmMes"));
        ASSERT_TRUE(yesNo);
        EXPECT_TRUE(notRussian(yesNo, false).isEmpty()) << notRussian(yesNo, false).join(" | ").toStdString();
        // Qt's own message box, as a plug-in shows one.
        QMessageBox question(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Удалить?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        question.show();
        EXPECT_TRUE(notRussian(&question, false).isEmpty()) << notRussian(&question, false).join(" | ").toStdString();

        // The next start finds no translation of this one's.
        for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
}

TEST(DesktopLook, EveryWindowOfTheProgramShowsItsIcon)
{
    Started s;
    ASSERT_TRUE(s.main && s.main->StartUpOk);
    // The icon at each side the window system takes, drawn as the package's.
    for (const int side : ProgramIconSides)
        EXPECT_EQ(asArgb(QApplication::windowIcon().pixmap(side).toImage()), asArgb(ProgramIconImage(side))) << side;

    // The main window, every window of the program (the ad dialogs built
    // now), the boxes of its questions and messages and the picture chooser.
    QList<QWidget*> windows{s.main};
    for (const WindowEntry& e : WindowTable()) {
        QWidget* w = FindProgramWindow(QString::fromLatin1(e.name));
        EXPECT_TRUE(w) << e.name;
        if (w)
            windows << w;
    }
    const std::unique_ptr<TMessageForm> box(CreateMessageForm(QStringLiteral("Сообщение"), ftWarning, {bOK}));
    ThumbnailDialog chooser(s.main, QString(), {});
    windows << box.get() << &chooser;

    const QImage icon = asArgb(ProgramIconImage(32));
    for (QWidget* w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(asArgb(w->windowIcon().pixmap(32).toImage()), icon);
    }
}

TEST(DesktopLook, TheDesktopEntryNamesTheClassOfTheProgramsWindows)
{
    const QString entry = QStringLiteral(VX_RESOURCES_DIR "/desktop/org.vxoffline.VxOffline.desktop");
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(60000)) << "desktop-file-validate (desktop-file-utils) did not run";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    EXPECT_TRUE(validate.readAllStandardOutput().isEmpty());

    // Under X, Qt names the class of every window by the application's name.
    Started s;
    ASSERT_TRUE(s.main);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QString wmClass;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("StartupWMClass="))
            wmClass = QString::fromUtf8(line.mid(int(qstrlen("StartupWMClass="))));
    EXPECT_EQ(wmClass.toStdString(), QCoreApplication::applicationName().toStdString());
    EXPECT_EQ(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), QFileInfo(entry).fileName());
}
