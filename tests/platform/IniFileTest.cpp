#include "mainwindow/Settings.h"
#include "platform/Codec.h"
#include "platform/IniFile.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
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

// A write of what the file already says leaves it alone (the start writes
// a few such values every time); any other write puts a new file in place.
TEST(IniFile, WritingWhatTheFileSaysLeavesItAlone)
{
    const struct Case {
        const char* text;
        const char* key;
        const char* value;
        bool rewritten;
    } cases[] = {
        {"[COMMON]\nA=1\nB=x\n", "A", "1", false},
        {"[COMMON]\nA=1\nB=x\n", "a", "1", false},
        {"[COMMON]\r\nA=1\r\n", "A", "1", false},
        {"\xEF\xBB\xBF[COMMON]\nA=Чита\n", "A", "Чита", false},
        {"[COMMON]\nA=1\nB=x\n", "A", "2", true},
        {"[COMMON]\nA=1\nB=x\n", "C", "1", true},
        {"[COMMON]\nA=1\nB=x\n", "A", "", true},
    };
    const auto inode = [](const QString& path) {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qulonglong(st.st_ino) : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value + " into " + c.text);
        vxtest::TestFolder folder(false);
        folder.writeFile("VxOffline.ini", c.text);
        const QString path = folder.file("VxOffline.ini");
        const qulonglong before = inode(path);
        ASSERT_NE(before, 0u);
        IniFile ini(path);
        ini.writeString("COMMON", QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        EXPECT_EQ(inode(path) != before, c.rewritten);
        EXPECT_EQ(ini.readString("COMMON", QString::fromUtf8(c.key), "-"), QString::fromUtf8(c.value));
        if (!c.rewritten) {
            EXPECT_EQ(readAll(path), QByteArray(c.text));
        }
    }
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

// A file that mixes Windows-1251 with UTF-8: writing one key must give every
// other byte back unchanged (UTF-8 "И" holds the byte the code page leaves
// unassigned).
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

namespace {

QByteArray u8(const QString& text) { return text.toUtf8(); }
QByteArray cp(const QString& text) { return codec::toCp1251(text); }

struct IniRead {
    const char* section;
    QString key;
    QString value;
};

// A settings file as lines of bytes, one write to it, and the lines that
// write must leave: `written` replaces line `at` (or goes in before it).
struct MixedCase {
    const char* name;
    bool bom;
    QByteArray eol;
    QList<QByteArray> lines;
    QList<IniRead> reads; // what the file holds before the write
    IniRead write;
    qsizetype at;
    bool replace;
    QList<QByteArray> written;
};

bool sameKey(const IniRead& a, const IniRead& b)
{
    return QString::fromUtf8(a.section).compare(QString::fromUtf8(b.section), Qt::CaseInsensitive) == 0
        && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

QByteArray joinLines(const MixedCase& c, const QList<QByteArray>& lines)
{
    QByteArray out = c.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QByteArray& l : lines)
        out += l + c.eol;
    return out;
}

} // namespace

// Each line is decoded on its own, so one value in the other encoding spoils
// no other line, and a write gives every other line back byte for byte.
TEST(IniFile, MixedEncodingsReadPerLineAndAWriteTouchesOneLine)
{
    const QList<QByteArray> utf8File = {"[Common]", u8("CL_NAME=Иван"), cp("last_town=Владивосток"),
        u8("CL_EMAIL=почта@пример.рф"), "", "[Path]", "Skin=Skins\\first\\skin.ini"};
    const QList<IniRead> utf8Reads = {{"COMMON", "cl_name", QStringLiteral("Иван")},
        {"common", "LAST_TOWN", QStringLiteral("Владивосток")}, {"Common", "CL_EMAIL", QStringLiteral("почта@пример.рф")},
        {"path", "skin", "Skins\\first\\skin.ini"}};
    const QList<QByteArray> cpFile = {"[COMMON]", cp("last_town=Москва"), u8("CL_NAME=Иван"),
        cp("CL_MAINNAME=Пётр Иванов"), cp("CL_REM=заметка")};
    const QList<IniRead> cpReads = {{"COMMON", "last_town", QStringLiteral("Москва")},
        {"COMMON", "CL_NAME", QStringLiteral("Иван")}, {"COMMON", "CL_MAINNAME", QStringLiteral("Пётр Иванов")},
        {"COMMON", "CL_REM", QStringLiteral("заметка")}};
    const QList<QByteArray> russianKeys = {u8("[Контакты]"), cp("Город=Омск"), u8("Телефон=123"), cp("Имя=Олег")};
    const QList<IniRead> russianReads = {{"КОНТАКТЫ", QStringLiteral("город"), QStringLiteral("Омск")},
        {"контакты", QStringLiteral("ТЕЛЕФОН"), "123"}, {"Контакты", QStringLiteral("имя"), QStringLiteral("Олег")}};
    // As many UTF-8 lines as code-page lines; the byte order mark tells UTF-8.
    const QList<QByteArray> notes = {u8("; заметка"), cp("# ещё заметка"), "[Common] ; note", cp("last_town=Омск"),
        u8("CL_NAME=Иван"), ""};
    const QList<IniRead> notesReads = {{"Common", "last_town", QStringLiteral("Омск")},
        {"Common", "CL_NAME", QStringLiteral("Иван")}, {"Common", "; заметка", "absent"}};

    const MixedCase cases[] = {
        {"ASCII over the foreign line", false, "\n", utf8File, utf8Reads, {"COMMON", "Last_Town", "Vladivostok"}, 2,
            true, {"last_town=Vladivostok"}},
        {"Russian over the foreign line keeps its code page", false, "\n", utf8File, utf8Reads,
            {"Common", "last_town", QStringLiteral("Находка")}, 2, true, {cp("last_town=Находка")}},
        {"over another line", false, "\n", utf8File, utf8Reads, {"Common", "CL_NAME", QStringLiteral("Пётр")}, 1, true,
            {u8("CL_NAME=Пётр")}},
        {"new key takes the usual encoding", false, "\n", utf8File, utf8Reads,
            {"Common", "CL_REM", QStringLiteral("Тест")}, 4, false, {u8("CL_REM=Тест")}},
        {"code-page file, over its UTF-8 line", false, "\r\n", cpFile, cpReads,
            {"COMMON", "CL_NAME", QStringLiteral("Ёж")}, 2, true, {u8("CL_NAME=Ёж")}},
        {"code-page file, new key", false, "\r\n", cpFile, cpReads, {"COMMON", "CL_EMAIL", QStringLiteral("Почта")}, 5,
            false, {cp("CL_EMAIL=Почта")}},
        {"a text the code page cannot hold", false, "\r\n", cpFile, cpReads,
            {"COMMON", "CL_REM", QStringLiteral("日本")}, 4, true, {u8("CL_REM=日本")}},
        // "РЈ" in the code page is the bytes of UTF-8 "У": the line would read
        // back changed, so it goes in UTF-8.
        {"code-page bytes that look like UTF-8", false, "\r\n", cpFile, cpReads,
            {"COMMON", "last_town", QStringLiteral("РЈ")}, 1, true, {u8("last_town=РЈ")}},
        {"Russian key names", false, "\n", russianKeys, russianReads,
            {"контакты", QStringLiteral("ТЕЛЕФОН"), "456"}, 2, true, {u8("Телефон=456")}},
        {"Russian key name, code-page line", false, "\n", russianKeys, russianReads,
            {"КОНТАКТЫ", QStringLiteral("ГОРОД"), QStringLiteral("Тверь")}, 1, true, {cp("Город=Тверь")}},
        {"mark, CR LF and notes, new section", true, "\r\n", notes, notesReads,
            {"Контакты", QStringLiteral("Город"), QStringLiteral("Чита")}, 6, false,
            {u8("[Контакты]"), u8("Город=Чита")}},
        {"mark, CR LF and notes, over a line", true, "\r\n", notes, notesReads, {"COMMON", "LAST_TOWN", "x"}, 3, true,
            {cp("last_town=x")}},
    };
    for (const MixedCase& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::TestFolder folder(false);
        const QByteArray before = joinLines(c, c.lines);
        folder.writeFile("VxOffline.ini", before);
        IniFile ini(folder.file("VxOffline.ini"));
        for (const IniRead& r : c.reads)
            EXPECT_EQ(ini.readString(r.section, r.key, "absent").toStdString(), r.value.toStdString())
                << "before, " << r.section << "/" << r.key.toStdString();

        ini.writeString(c.write.section, c.write.key, c.write.value);

        QList<QByteArray> expected = c.lines;
        if (c.replace)
            expected.removeAt(c.at);
        for (qsizetype i = 0; i < c.written.size(); ++i)
            expected.insert(c.at + i, c.written[i]);
        EXPECT_EQ(readAll(ini.path()).toHex(' ').toStdString(), joinLines(c, expected).toHex(' ').toStdString());
        EXPECT_EQ(ini.readString(c.write.section, c.write.key, "absent").toStdString(),
            c.write.value.toStdString());
        for (const IniRead& r : c.reads) {
            if (sameKey(r, c.write))
                continue;
            EXPECT_EQ(ini.readString(r.section, r.key, "absent").toStdString(), r.value.toStdString())
                << "after, " << r.section << "/" << r.key.toStdString();
        }
    }
}

// Many keys written at once give the file that writing them one by one
// gives, byte for byte, and a section read at once gives each key as a read
// of that key does: odd files, both encodings, keys met twice or in another
// case, a new section, line breaks.
TEST(IniFile, ASectionReadOrWrittenAtOnceIsTheSameAsKeyByKey)
{
    const QByteArray cp1251 = codec::toCp1251(QStringLiteral("Омск"));
    const QByteArray files[] = {
        "",
        "\xEF\xBB\xBF; made by hand\r\n[Grid] ; widths\r\n1=zz\r\nA=1\r\na=2\r\n\r\n[grid]\r\n3=x\r\n",
        "[COMMON]\nlast_town=" + cp1251 + "\n[Grid]\n2=00000A\n7\n=no key\n",
        "[Grid]\n1=Омск\n[Other]\nk=v\n",
    };
    const QList<std::pair<QString, QString>> writes = {
        {"1", "0000000A7B"}, {"a", "Чита"}, {"NEW", "first\r\nsecond"}, {"2", "x"}, {"1", "again"}};
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        vxtest::TestFolder one(false), all(false);
        one.writeFile("VxOffline.ini", file);
        all.writeFile("VxOffline.ini", file);
        IniFile byKey(one.file("VxOffline.ini")), atOnce(all.file("VxOffline.ini"));

        const QHash<QString, QString> read = atOnce.sectionValues("GRID");
        for (const QString& key : byKey.sectionKeys("Grid") + QStringList {"1", "A", "2", "7", "none"}) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_EQ(read.contains(key.toLower()), byKey.keyExists("grid", key));
            EXPECT_EQ(read.value(key.toLower(), "-").toStdString(), byKey.readString("grid", key, "-").toStdString());
        }

        for (const auto& [key, value] : writes)
            byKey.writeString("Grid", key, value);
        atOnce.writeStrings("Grid", writes);
        EXPECT_EQ(readAll(all.file("VxOffline.ini")), readAll(one.file("VxOffline.ini")));
    }
}
