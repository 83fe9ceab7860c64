#include "mainwindow/Settings.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace vx;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(IniFile, ReadsWithoutRegardToCaseAndFallsBackToDefault)
{
    vxtest::TestFolder folder(false);
    folder.writeFile("VxOffline.ini", "[Common]\r\nlast_town = Владивосток \r\n; comment=1\r\n[PLUS]\r\nEnabled=on\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        QString expected;
    } cases[] = {
        {"COMMON", "LAST_TOWN", "", QStringLiteral("Владивосток")},
        {"common", "last_town", "", QStringLiteral("Владивосток")},
        {"plus", "ENABLED", "off", "on"},
        {"PLUS", "OtherSite", "", ""},
        {"Grid", "12", "-1", "12"},            // "-1" stands for the key's own name
        {"PLUS", "Enabled", "-1", "on"},
        {"Missing", "x", "default", "default"},
        {"Common", "; comment", "none", "none"}, // comment lines are no keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(InfoGet(c.section, c.key, c.def), c.expected);
    }
}

TEST(IniFile, LineBreaksTravelAsDoubleHash)
{
    vxtest::TestFolder folder(false);
    InfoSave("CONTACTS_auto", "NCL_CONTACT", "первая строка\r\nвторая");
    EXPECT_TRUE(folder.readFile("VxOffline.ini").contains("NCL_CONTACT=первая строка##вторая"));
    EXPECT_EQ(InfoGet("CONTACTS_AUTO", "ncl_contact", ""), "первая строка\r\nвторая");
    // A value typed with "##" reads back with a line break in its place.
    InfoSave("COMMON", "CL_REM", "a##b");
    EXPECT_EQ(InfoGet("COMMON", "CL_REM", ""), "a\r\nb");
    // Lone line feeds never split the value across lines of the file.
    InfoSave("COMMON", "CL_NAME", "x\ny");
    EXPECT_EQ(InfoGet("COMMON", "CL_NAME", ""), "x\r\ny");
}

TEST(IniFile, WritesUpdateExistingKeysWhateverTheirCase)
{
    vxtest::TestFolder folder(false);
    folder.writeFile("VxOffline.ini", "; settings\n[Common]\nlast_town=Омск\n\n[Path]\nSkin=Skins\\first\\skin.ini\n");
    InfoSave("COMMON", "LAST_TOWN", "Томск");
    InfoSave("COMMON", "CL_NAME", "Иван");
    InfoSave("NEW", "Key", "v");
    const QString text = QString::fromUtf8(folder.readFile("VxOffline.ini"));
    EXPECT_EQ(text,
        "; settings\n[Common]\nlast_town=Томск\nCL_NAME=Иван\n\n[Path]\nSkin=Skins\\first\\skin.ini\n\n[NEW]\nKey=v\n");
}

TEST(IniFile, LongValuesAreNotCut)
{
    vxtest::TestFolder folder(false);
    const QString longValue(5000, QLatin1Char('x'));
    InfoSave("COMMON", "LONG", longValue);
    EXPECT_EQ(InfoGet("COMMON", "LONG", ""), longValue);
}

TEST(IniFile, KeepsTheEncodingItWasReadIn)
{
    vxtest::TestFolder folder(false);
    // An old file in Windows-1251 with Windows line ends.
    folder.writeFile("VxOffline.ini", codec::toCp1251("[COMMON]\r\nlast_town=Москва\r\n"));
    EXPECT_EQ(InfoGet("COMMON", "last_town", ""), "Москва");
    InfoSave("COMMON", "CL_NAME", "Пётр");
    EXPECT_EQ(readAll(folder.file("VxOffline.ini")), codec::toCp1251("[COMMON]\r\nlast_town=Москва\r\nCL_NAME=Пётр\r\n"));

    // A character the old code page cannot hold moves the file to UTF-8
    // instead of being lost.
    InfoSave("COMMON", "CL_REM", "日本");
    EXPECT_EQ(InfoGet("COMMON", "CL_REM", ""), "日本");
    EXPECT_EQ(InfoGet("COMMON", "last_town", ""), "Москва");

    // A new file is UTF-8.
    QFile::remove(folder.file("VxOffline.ini"));
    InfoSave("COMMON", "last_town", "Чита");
    EXPECT_EQ(readAll(folder.file("VxOffline.ini")), QStringLiteral("[COMMON]\nlast_town=Чита\n").toUtf8());
}

TEST(IniFile, RefusedWriteNamesTheFile)
{
    vxtest::TestFolder folder(false);
    IniFile ini(folder.file("no/such/folder/VxOffline.ini"));
    try {
        ini.writeString("COMMON", "x", "1");
        FAIL() << "no error";
    } catch (const IniWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/folder/VxOffline.ini"), std::string::npos);
    }
}

TEST(IniFile, AFileThatCannotBeReadIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    vxtest::TestFolder folder(false);
    folder.writeFile("VxOffline.ini", "[COMMON]\nLAST_TOWN=Находка\n");
    const QString path = folder.file("VxOffline.ini");
    QFile::setPermissions(path, QFile::WriteOwner);
    IniFile ini(path);
    EXPECT_THROW(ini.writeString("COMMON", "x", "1"), IniWriteError);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readAll(path), QByteArray("[COMMON]\nLAST_TOWN=Находка\n"));
}

// A settings file edited by hand or by other programs: byte order mark, mixed
// line ends, no final line end, repeated sections and keys, a note after a
// section name, lines that are no keys.
TEST(IniFile, OddFilesReadAndWriteWithoutLosingLines)
{
    vxtest::TestFolder folder(false);
    const QByteArray odd = "\xEF\xBB\xBF; made by hand\r\n[Common] ; contacts\nlast_town=Омск\r\nlast_town=Томск\n"
                           "junk line\r\n=no key\n[COMMON]\r\nCL_NAME=Иван\r\n[Grid]\n1=zz\n2";
    folder.writeFile("VxOffline.ini", odd);
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    } reads[] = {
        {"COMMON", "last_town", QStringLiteral("Омск")}, // the first of repeated keys
        {"Common", "CL_NAME", QStringLiteral("none")},   // only the first of repeated sections counts
        {"Grid", "1", "zz"},
        {"Grid", "2", "none"},
        {"Common", "junk line", "none"},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(InfoGet(c.section, c.key, "none").toStdString(), c.expected.toStdString());
    }
    InfoSave("common", "LAST_TOWN", "Чита");
    EXPECT_EQ(InfoGet("Common", "last_town", "").toStdString(), "Чита");
    // Every other line stays; the file keeps its mark and gets one kind of line end.
    EXPECT_EQ(readAll(folder.file("VxOffline.ini")),
        QByteArray("\xEF\xBB\xBF; made by hand\r\n[Common] ; contacts\r\nlast_town=Чита\r\nlast_town=Томск\r\n"
                   "junk line\r\n=no key\r\n[COMMON]\r\nCL_NAME=Иван\r\n[Grid]\r\n1=zz\r\n2\r\n"));
}

// A file that mixes Windows-1251 with UTF-8 is read as Windows-1251; writing
// one key must give every other byte back unchanged (UTF-8 "И" holds the byte
// the code page leaves unassigned).
TEST(IniFile, MixedEncodingsKeepTheirBytes)
{
    vxtest::TestFolder folder(false);
    const QByteArray other = "[COMMON]\r\nCL_NAME=" + QStringLiteral("Иван").toUtf8() + "\r\nlast_town="
        + codec::toCp1251(QStringLiteral("Москва")) + "\r\n";
    folder.writeFile("VxOffline.ini", other);
    EXPECT_EQ(InfoGet("COMMON", "last_town", "").toStdString(), "Москва");
    InfoSave("COMMON", "CL_REM", "Пётр");
    EXPECT_EQ(readAll(folder.file("VxOffline.ini")), other + codec::toCp1251(QStringLiteral("CL_REM=Пётр\r\n")));
}

TEST(IniFile, AHugeValueComesBackWhole)
{
    vxtest::TestFolder folder(false);
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QStringLiteral("Ключ=знач;") + QString::number(i);
    InfoSave("COMMON", "CL_REM", big);
    InfoSave("COMMON", "after", "1");
    EXPECT_EQ(InfoGet("COMMON", "CL_REM", ""), big);
    EXPECT_EQ(InfoGet("COMMON", "after", "").toStdString(), "1");
}
