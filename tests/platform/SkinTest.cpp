/*
 * Checks skins from description text to painted widgets. Descriptions are parsed from memory or
 * from plain and packed files, turned into a style sheet, and then applied to a widget tree or to
 * the whole application. The fixture supplies a temporary folder, a way to write files there, and
 * two sources of good input: a small built-in description and the shipped skin. Tests of bad input
 * look for a reason in the error string and for a skin object left as it was. The widget tests
 * need a QApplication to be running already.
 */
#include "platform/Skin.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The folder comes from a macro set by the build; it must be a string literal, as it is joined to
// the rest at compile time.
const QString ShippedSkin = QStringLiteral(VX_RESOURCES_DIR "/Skins/first/skin.ini");

// A small description touching every kind of section, with mixed-case names,
// a repeated key, a comment and non-ASCII text.
const QByteArray SmallSkin = QByteArrayLiteral(
    "; test skin\n"
    "[Skin]\n"
    "Name=small\n"
    "Description=\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb1\xd0\xb0\n" // "Проба"
    "[Colors]\n"
    "Border=#b8c2cc\n"
    "Accent=#4a6785\n"
    "ButtonText=#101010\n"
    "[Fonts]\n"
    "Default=Tahoma, 9pt\n"
    "Strong=Tahoma, 12px, bold\n"
    "[Widget QPushButton]\n"
    "color=@ButtonText\n"
    "border=1px solid @border\n"
    "[Element vx_simple_button]\n"
    "color=#aa0000\n"
    "COLOR=@ACCENT;\n"
    "font=@strong\n"
    "[element vx_simple_button:hover]\n"
    "background-color=@Accent\n"
    "[COLORS]\n"
    "Hover=#e8eef4\n");

// GoogleTest builds a new fixture for each test, so files written by one test are not seen by
// another.
class SkinTest : public ::testing::Test {
protected:
    // Opening for writing truncates, so a loop may reuse one name for case after case.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file is flushed and closed as f goes out of scope, so the caller can load from the
        // returned path at once.
        return path;
    }
    QByteArray shipped()
    {
        // A failed open is reported with the path but does not stop the test; the caller then gets
        // an empty array.
        QFile f(ShippedSkin);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ShippedSkin.toStdString();
        return f.readAll();
    }
    // A skin already loaded, to see that a failed load leaves it alone.
    vx::SkinData loadedSmall()
    {
        vx::SkinData skin;
        QString error;
        // Keeps the helper usable for a return value: a fatal assertion is only allowed in
        // functions returning void.
        EXPECT_TRUE(skin.loadFromText(SmallSkin, &error)) << error.toStdString();
        return skin;
    }

    // Deletes the folder and its files when the fixture is destroyed.
    QTemporaryDir dir;
};

// Loads one description through both containers and compares the results, first for the small
// skin, then for the shipped one.
TEST_F(SkinTest, PlainAndPackedFilesOfOneDescriptionGiveTheSameSheet)
{
    for (const QByteArray& description : {SmallSkin, shipped()}) {
        const QString ini = write(QStringLiteral("skin.ini"), description);
        const QString skn = dir.filePath(QStringLiteral("skin.skn"));
        QString error;
        // The second round writes over the packed file of the first, so packing has to replace an
        // existing file.
        ASSERT_TRUE(vx::WritePackedSkin(skn, description, &error)) << error.toStdString();
        // The packed file really is packed, not a copy of the text.
        QFile packed(skn);
        ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
        EXPECT_NE(packed.readAll(), description);

        vx::SkinData a, b;
        ASSERT_TRUE(a.loadFromFile(ini, &error)) << error.toStdString();
        ASSERT_TRUE(b.loadFromFile(skn, &error)) << error.toStdString();
        // Without this, two empty sheets would compare equal and the next check would prove
        // nothing.
        EXPECT_FALSE(a.styleSheet().isEmpty());
        EXPECT_EQ(a.styleSheet(), b.styleSheet());
        // The description text does not go through the sheet comparison, so it is compared on its
        // own; in the small skin it is non-ASCII.
        EXPECT_EQ(a.value("Skin", "Description"), b.value("Skin", "Description"));
    }
}

TEST_F(SkinTest, OnlyExactIniAndSknExtensionsAreLoaded)
{
    // The packed flag picks the content that suits the name, so each file would load under its
    // proper extension and the name alone is the reason for refusal.
    struct Case {
        const char* name;
        bool packed;
    };
    const Case refused[] = {
        {"skin.INI", false}, {"skin.Ini", false}, {"skin.SKN", true},
        {"skin.txt", false}, {"skin", false},     {"skin.ini.bak", false},
    };
    for (const Case& c : refused) {
        const QByteArray bytes = c.packed ? vx::PackSkin(SmallSkin) : SmallSkin;
        const QString path = write(QString::fromLatin1(c.name), bytes);
        // A freshly loaded skin for each name, so an accepted file cannot affect the cases after
        // it.
        vx::SkinData skin = loadedSmall();
        const QString before = skin.styleSheet();
        QString error;
        EXPECT_FALSE(skin.loadFromFile(path, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(skin.styleSheet(), before) << c.name;
    }
}

TEST_F(SkinTest, MissingFilesFailWithAReason)
{
    // Both extensions are tried because plain and packed files are different kinds of input.
    for (const char* name : {"absent.ini", "absent.skn"}) {
        vx::SkinData skin;
        QString error;
        EXPECT_FALSE(skin.loadFromFile(dir.filePath(QString::fromLatin1(name)), &error)) << name;
        // The message has to contain the file name, not just be non-empty.
        EXPECT_TRUE(error.contains(QLatin1String(name))) << error.toStdString();
        EXPECT_FALSE(skin.isLoaded());
    }
}

TEST_F(SkinTest, DamagedPackedSkinsFailAndKeepTheLoadedSkin)
{
    const QByteArray good = vx::PackSkin(SmallSkin);
    // Must hold before the next lines, which index into the middle of the data.
    ASSERT_FALSE(good.isEmpty());
    QByteArray flipped = good;
    // XOR with a non-zero value changes the byte whatever it was, so the copy is sure to differ
    // from the good data.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);

    // The random bytes are given a length because they contain a zero, at which a plain C string
    // would end. The last row unpacks properly but holds no skin, so it must be refused by the
    // parser and not by the unpacking.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty file", QByteArray()},
        {"plain text named .skn", SmallSkin},
        {"random bytes", QByteArray("\x01\x02\x03\xff\xfe\x00garbage", 14)},
        {"cut short", good.left(good.size() / 2)},
        {"corrupted in the middle", flipped},
        {"trailing data", good + QByteArrayLiteral("extra")},
        {"packed non-skin", vx::PackSkin(QByteArrayLiteral("just some text\n"))},
    };
    for (const auto& [what, bytes] : cases) {
        const QString path = write(QStringLiteral("broken.skn"), bytes);
        vx::SkinData skin = loadedSmall();
        const QString before = skin.styleSheet();
        QString error;
        EXPECT_FALSE(skin.loadFromFile(path, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
        // The sheet from before the failed load must survive whole: a loader that cleared or half
        // filled the object first would fail here.
        EXPECT_EQ(skin.styleSheet(), before) << what;
    }
}

TEST_F(SkinTest, FaultyDescriptionsAreRefused)
{
    // Where the fault lies elsewhere, the row begins with a valid [Skin] line so that the missing
    // section is not what gets it refused. The brace row shows why values are checked: "red}
    // QWidget {color: blue" would close its own rule and open a second one in the sheet.
    const std::pair<const char*, QByteArray> cases[] = {
        {"no [Skin] section", "[Colors]\nA=#ffffff\n"},
        {"key before any section", "A=1\n[Skin]\n"},
        {"line without =", "[Skin]\nName\n"},
        {"unclosed section", "[Skin\n"},
        {"unknown section", "[Skin]\n[Colours]\nA=#fff\n"},
        {"not a colour", "[Skin]\n[Colors]\nA=#12345g\n"},
        {"font without size", "[Skin]\n[Fonts]\nA=Tahoma\n"},
        {"bad font size", "[Skin]\n[Fonts]\nA=Tahoma, large\n"},
        {"bad font style", "[Skin]\n[Fonts]\nA=Tahoma, 9pt, wavy\n"},
        {"unknown reference", "[Skin]\n[Widget QLabel]\ncolor=@Nothing\n"},
        {"rule without selector", "[Skin]\n[Widget]\ncolor=#000\n"},
        {"two elements in one section", "[Skin]\n[Element a, b]\ncolor=#000\n"},
        {"brace in a value", "[Skin]\n[Widget QLabel]\ncolor=red} QWidget {color: blue\n"},
        {"bad property name", "[Skin]\n[Widget QLabel]\ncolor:x=red\n"},
        {"empty value", "[Skin]\n[Widget QLabel]\ncolor=\n"},
        {"not UTF-8", "[Skin]\nName=\xff\xfe\xc0\n"},
    };
    for (const auto& [what, text] : cases) {
        // Starts unloaded, so a refused text must leave isLoaded() false.
        vx::SkinData skin;
        QString error;
        EXPECT_FALSE(skin.loadFromText(text, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
        EXPECT_FALSE(skin.isLoaded()) << what;
    }
}

// The sizes, colours, property names, element names and references a
// description may hold, each in the forms taken and refused.
TEST_F(SkinTest, ValuesAreTakenInTheirFormsOnly)
{
    // The text leaves out the [Skin] line, which the loop puts in front. For refused rows inSheet
    // is not looked at. Of the accepted ones, "12 PX" comes out as 12px and a bare 8.5 as 8.5pt,
    // so points are the default unit. In "1px @A solid @b_2 @ @9" the first two references are
    // replaced, @b_2 finding B_2 despite its case, while a lone @ and @9 name nothing and stay as
    // written.
    const struct Case {
        const char* what;
        const char* text;
        bool taken;
        const char* inSheet;
    } cases[] = {
        {"size in points", "[Fonts]\nA=Tahoma, 9pt\n[Widget QLabel]\nfont=@A\n", true, "font: 9pt \"Tahoma\";"},
        {"size in pixels, any case", "[Fonts]\nA=Tahoma, 12 PX\n[Widget QLabel]\nfont=@A\n", true,
            "font: 12px \"Tahoma\";"},
        {"size with a fraction", "[Fonts]\nA=Tahoma, 8.5\n[Widget QLabel]\nfont=@A\n", true, "8.5pt"},
        {"size ending in a point", "[Fonts]\nA=Tahoma, 8.\n", false, ""},
        {"size starting with a point", "[Fonts]\nA=Tahoma, .5pt\n", false, ""},
        {"size with another unit", "[Fonts]\nA=Tahoma, 9em\n", false, ""},
        {"size with a unit and more", "[Fonts]\nA=Tahoma, 9ptx\n", false, ""},
        {"negative size", "[Fonts]\nA=Tahoma, -9pt\n", false, ""},
        {"colour function", "[Colors]\nA=rgb(1, 2, 3)\n[Widget QLabel]\ncolor=@A\n", true, "color: rgb(1, 2, 3);"},
        {"gradient with a space before its bracket",
            "[Colors]\nA=qlineargradient (x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1 #000)\n", true, ""},
        {"function not closed", "[Colors]\nA=rgb(1, 2, 3\n", false, ""},
        {"function without a name", "[Colors]\nA=(1, 2, 3)\n", false, ""},
        {"hyphenated property", "[Widget QLabel]\nbackground-color=#fff\n", true, "background-color: #fff;"},
        {"property starting with a hyphen", "[Widget QLabel]\n-color=#fff\n", false, ""},
        {"property with a digit", "[Widget QLabel]\ncolor2=#fff\n", false, ""},
        {"element with its state", "[Element vx_a-1:hover]\ncolor=#fff\n", true, "[skinElement=\"vx_a-1\"]:hover {"},
        {"element without a name", "[Element :hover]\ncolor=#fff\n", false, ""},
        {"two references and an at sign of no name",
            "[Colors]\nA=#010203\nB_2=#040506\n[Widget QLabel]\nborder=1px @A solid @b_2 @ @9\n", true,
            "border: 1px #010203 solid #040506 @ @9;"},
        {"reference next to another", "[Colors]\nA=#010203\n[Widget QLabel]\nborder=@A@A\n", true,
            "border: #010203#010203;"},
    };
    for (const Case& c : cases) {
        vx::SkinData skin;
        QString error;
        const bool taken = skin.loadFromText(QByteArray("[Skin]\n") + c.text, &error);
        // The error goes into the message, so a row refused by mistake shows the parser's reason.
        EXPECT_EQ(taken, c.taken) << c.what << ": " << error.toStdString();
        if (taken)
            EXPECT_TRUE(skin.styleSheet().contains(QString::fromUtf8(c.inSheet)))
                << c.what << ":\n" << skin.styleSheet().toStdString();
        else
            EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

// Uses two views of one skin: value() gives the text as written in the description, styleSheet()
// gives it with references replaced.
TEST_F(SkinTest, NamesAreCaseInsensitiveAndReferencesResolved)
{
    vx::SkinData skin = loadedSmall();
    EXPECT_EQ(skin.value("SKIN", "description"), QString::fromUtf8("Проба"));
    // The second [COLORS] section adds to the first.
    EXPECT_EQ(skin.value("colors", "HOVER"), "#e8eef4");
    EXPECT_EQ(skin.value("Colors", "Border"), "#b8c2cc");
    // The third argument comes back when the key is absent.
    EXPECT_EQ(skin.value("Colors", "Missing", "dflt"), "dflt");
    // A repeated key: the last one counts, under the first spelling.
    EXPECT_EQ(skin.value("Element vx_simple_button", "color"), "@ACCENT;");

    // Traces through the small skin: @ButtonText becomes #101010 and @border finds Border. The
    // repeated key leaves one color line, in the place of the first, and "@ACCENT;" loses its own
    // semicolon so that the sheet does not get two.
    const QString sheet = skin.styleSheet();
    EXPECT_TRUE(sheet.contains("QPushButton {\n    color: #101010;\n    border: 1px solid #b8c2cc;\n}"))
        << sheet.toStdString();
    // "Tahoma, 12px, bold" is reordered to the style sheet form, with style and size before the
    // quoted family.
    EXPECT_TRUE(sheet.contains("[skinElement=\"vx_simple_button\"] {\n    color: #4a6785;\n"
                               "    font: bold 12px \"Tahoma\";\n}"))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("[skinElement=\"vx_simple_button\"]:hover {\n    background-color: #4a6785;\n}"))
        << sheet.toStdString();
    // Holds for this description because each @ in it starts a known name; an @ that names nothing
    // would be kept.
    EXPECT_FALSE(sheet.contains('@'));
}

TEST_F(SkinTest, ByteOrderMarkAndWindowsLineEndsAreAccepted)
{
    // The mark goes in front of the first line, a comment, so it must be stripped before that line
    // can be recognised.
    QByteArray text = "\xef\xbb\xbf" + SmallSkin;
    text.replace("\n", "\r\n");
    vx::SkinData plain = loadedSmall();
    vx::SkinData dressed;
    QString error;
    ASSERT_TRUE(dressed.loadFromText(text, &error)) << error.toStdString();
    EXPECT_EQ(dressed.styleSheet(), plain.styleSheet());
    // A carriage return left on the line would show up here as part of the value.
    EXPECT_EQ(dressed.value("Skin", "Name"), "small");
}

// Three buttons differ only in their property: none, the exact element name, and the name in other
// case.
TEST_F(SkinTest, ElementRuleReachesOnlyWidgetsWithTheProperty)
{
    vx::SkinData skin = loadedSmall();
    QWidget window;
    // The layout belongs to the window, so adding the buttons makes them its children and they are
    // deleted with it.
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QPushButton(QStringLiteral("plain"));
    auto* element = new QPushButton(QStringLiteral("element"));
    // Set before the skin is applied: Qt matches property selectors when a widget is polished and
    // does not restyle it by itself if the property changes later.
    element->setProperty(vx::SkinElementProperty, QStringLiteral("vx_simple_button"));
    auto* other = new QPushButton(QStringLiteral("other"));
    other->setProperty(vx::SkinElementProperty, QStringLiteral("VX_SIMPLE_BUTTON"));
    layout->addWidget(plain);
    layout->addWidget(element);
    layout->addWidget(other);
    skin.applyTo(window);
    // The window is never shown, so polishing has to be forced; until then the sheet's colours and
    // fonts are not in the palettes and fonts read below.
    window.ensurePolished();
    for (QPushButton* b : {plain, element, other})
        b->ensurePolished();

    // The element rule outranks the class rule; element names match exactly.
    EXPECT_EQ(element->palette().color(QPalette::ButtonText), QColor("#4a6785"));
    EXPECT_EQ(plain->palette().color(QPalette::ButtonText), QColor("#101010"));
    EXPECT_EQ(other->palette().color(QPalette::ButtonText), QColor("#101010"));
    EXPECT_TRUE(element->font().bold());
    // The size was given as 12px, so it is read in pixels; the window's 9pt below is read in
    // points.
    EXPECT_EQ(element->font().pixelSize(), 12);
    EXPECT_FALSE(plain->font().bold());
    // QFont returns the family that was asked for, so this passes even where the font is not
    // installed.
    EXPECT_EQ(window.font().family(), "Tahoma");
    EXPECT_EQ(window.font().pointSize(), 9);
}

TEST_F(SkinTest, ShippedSkinDefinesTheElementsAndPalette)
{
    vx::SkinData skin;
    QString error;
    ASSERT_TRUE(skin.loadFromFile(ShippedSkin, &error)) << error.toStdString();
    const QString sheet = skin.styleSheet();
    // The bracket followed directly by a brace asks for the element's base rule; a rule for a
    // state such as :hover does not match.
    for (const char* element : {"vx_stdlabel", "vx_simple_button", "vx_section_button"})
        EXPECT_TRUE(sheet.contains(QStringLiteral("[skinElement=\"%1\"] {").arg(QLatin1String(element))))
            << element;
    for (const char* cls : {"QMainWindow", "QDialog", "QPushButton", "QLabel", "QLineEdit", "QComboBox",
                            "QTabWidget", "QHeaderView", "QMenuBar", "QMenu", "QScrollBar", "QCheckBox",
                            "QRadioButton", "QGroupBox"})
        EXPECT_TRUE(sheet.contains(QLatin1String(cls))) << cls;

    // Expected colours are read from the skin itself, so recolouring it does not break the test.
    // They must be in a form QColor can parse, such as #rrggbb.
    const QPalette p = skin.palette(QPalette());
    EXPECT_EQ(p.color(QPalette::Window), QColor(skin.value("Colors", "Window")));
    EXPECT_EQ(p.color(QPalette::Highlight), QColor(skin.value("Colors", "Highlight")));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), QColor(skin.value("Colors", "DisabledText")));
}

// Paints the button and reads a pixel, which shows the checked rule taking effect and not merely
// being present in the sheet.
TEST_F(SkinTest, ShippedSectionButtonShowsItsCheckedState)
{
    vx::SkinData skin;
    QString error;
    ASSERT_TRUE(skin.loadFromFile(ShippedSkin, &error)) << error.toStdString();
    const QColor accent(skin.value("Colors", "Accent"));
    // An invalid colour reports black from rgb(), which would make the comparisons below
    // meaningless.
    ASSERT_TRUE(accent.isValid());

    QWidget panel;
    panel.resize(300, 60);
    auto* button = new QPushButton(&panel);
    button->setProperty(vx::SkinElementProperty, QStringLiteral("vx_section_button"));
    button->setCheckable(true);
    // Placed by hand, as there is no layout; the fixed size keeps the sampled point at a known
    // spot.
    button->setGeometry(10, 10, 120, 30);
    skin.applyTo(panel);

    // Counted from the button's own corner, not the panel's, because the image grabbed is of the
    // button alone.
    const QPoint inside(12, 15); // clear of the border, the rounding and the text
    button->setChecked(false);
    // grab() renders the widget without its being shown, so no window has to appear.
    const QColor off = button->grab().toImage().pixelColor(inside);
    button->setChecked(true);
    const QColor on = button->grab().toImage().pixelColor(inside);
    EXPECT_EQ(on.rgb(), accent.rgb());
    // The unchecked colour must differ, or a button painted in the accent all the time would pass.
    EXPECT_NE(off.rgb(), accent.rgb());
}

TEST_F(SkinTest, ApplyingToTheApplicationSetsSheetFontAndPalette)
{
    // The test program must have created a QApplication, not just a QCoreApplication, or the cast
    // gives null.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Sheet, font and palette are shared by the whole process, so they are saved here and put back
    // at the end.
    const QString oldSheet = app->styleSheet();
    const QFont oldFont = QApplication::font();
    const QPalette oldPalette = QApplication::palette();

    vx::SkinData skin;
    QString error;
    // May end the test early without harm: nothing has been applied yet, so there is nothing to
    // restore.
    ASSERT_TRUE(skin.loadFromFile(ShippedSkin, &error)) << error.toStdString();
    skin.applyTo(*app);
    // From here to the restore the checks are non-fatal, so a failure still lets the old look be
    // put back for the tests that follow.
    EXPECT_EQ(app->styleSheet(), skin.styleSheet());
    EXPECT_EQ(QApplication::font().family(), "Tahoma");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(skin.value("Colors", "Window")));

    app->setStyleSheet(oldSheet);
    QApplication::setFont(oldFont);
    QApplication::setPalette(oldPalette);
}

} // namespace
