#include "platform/Paths.h"

#include "support/EnvValue.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

using vxtest::EnvValue;

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

// Where the data lives: a portable program folder keeps it; an installed one
// (marked, or one the user cannot write) sends it to the user's own folder,
// named by XDG_DATA_HOME when that is an absolute path, else below HOME.
TEST(DataDir, FollowsTheProgramFolderOrTheUsersOwnFolder)
{
    enum class Folder { Writable, Marked, ReadOnly };
    struct Case {
        const char* name;
        Folder folder;
        std::optional<QString> xdg; // below the home folder; nullopt: unset
        QString expected;           // below the home folder; empty: the program folder
    };
    const Case cases[] = {
        {"portable", Folder::Writable, QStringLiteral("xdg"), QString()},
        {"marked installed", Folder::Marked, QStringLiteral("xdg"), QStringLiteral("xdg/vxoffline/")},
        {"no XDG_DATA_HOME", Folder::Marked, std::nullopt, QStringLiteral(".local/share/vxoffline/")},
        {"empty XDG_DATA_HOME", Folder::Marked, QString(), QStringLiteral(".local/share/vxoffline/")},
        {"relative XDG_DATA_HOME", Folder::Marked, QStringLiteral("relative"),
            QStringLiteral(".local/share/vxoffline/")},
        // Last: where no folder can be made unwritable the rest has run.
        {"read-only", Folder::ReadOnly, QStringLiteral("xdg"), QStringLiteral("xdg/vxoffline/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::TestFolder program(false);
        QTemporaryDir home;
        const EnvValue homeVar("HOME", home.path());
        std::optional<QString> xdg = c.xdg;
        if (xdg && !xdg->isEmpty() && *xdg != QLatin1String("relative"))
            xdg = home.filePath(*xdg);
        const EnvValue xdgVar("XDG_DATA_HOME", xdg);
        if (c.folder == Folder::Marked)
            program.writeFile(QLatin1String(vx::InstalledMark), "");
        std::optional<vxtest::ReadOnlyFolder> locked;
        if (c.folder == Folder::ReadOnly) {
            locked.emplace(program.path());
            if (!locked->made())
                GTEST_SKIP() << "no folder can be made unwritable here";
        }

        const QString expected = c.expected.isEmpty() ? program.path() : home.path() + '/' + c.expected;
        EXPECT_EQ(vx::DataDir(), expected);
        EXPECT_EQ(vx::DataApart(), !c.expected.isEmpty());
        EXPECT_EQ(vx::DataPath(QStringLiteral("photo\\auto\\")), expected + "photo/auto/");
        EXPECT_EQ(vx::ProgramPath(QStringLiteral("Skins\\first\\skin.ini")), program.path() + "Skins/first/skin.ini");
        if (c.expected.isEmpty()) {
            // Nothing is made in the user's folder for a portable program.
            EXPECT_FALSE(QFileInfo::exists(home.filePath("xdg")));
        } else {
            EXPECT_TRUE(QFileInfo(expected).isDir());
            EXPECT_EQ(modeOf(expected), 0700u);
        }
    }
}

// A data folder of the user's own gets the shipped empty database and the
// default settings once, for its owner alone; what it holds is never
// replaced, and nothing is made where the program folder lacks a template
// (the program never makes a database from nothing).
TEST(DataDir, SeededFromTheProgramFoldersTemplatesOnlyWhereMissing)
{
    QTemporaryDir home;
    const EnvValue xdgVar("XDG_DATA_HOME", home.filePath("xdg"));
    const QString data = home.filePath("xdg/vxoffline/");
    {
        SCOPED_TRACE("first start of an installed program");
        vxtest::TestFolder program;
        program.writeFile("VxOffline.ini", "[COMMON]\nALONE_IN_THE_DARK=1\n");
        program.writeFile(QLatin1String(vx::InstalledMark), "");
        // Installed files are read-only to the user.
        QFile::setPermissions(program.dbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        vx::SeedDataDir();
        EXPECT_EQ(QFileInfo(data + "db/data.vdb").size(), QFileInfo(program.dbPath()).size());
        EXPECT_EQ(modeOf(data + "db/data.vdb"), 0600u);
        EXPECT_EQ(modeOf(data + "VxOffline.ini"), 0600u);
        EXPECT_FALSE(QFileInfo::exists(data + "db/data.vdb.part"));

        // The user's own files stay as they are.
        QFile ini(data + "VxOffline.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[COMMON]\nALONE_IN_THE_DARK=0\n");
        ini.close();
        vx::SeedDataDir();
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), "[COMMON]\nALONE_IN_THE_DARK=0\n");
        QDir(data).removeRecursively();
    }
    {
        SCOPED_TRACE("a program folder without templates");
        vxtest::TestFolder program(false);
        program.writeFile(QLatin1String(vx::InstalledMark), "");
        vx::SeedDataDir();
        EXPECT_FALSE(QFileInfo::exists(data + "db/data.vdb"));
        EXPECT_FALSE(QFileInfo::exists(data + "VxOffline.ini"));
        QDir(data).removeRecursively();
    }
    {
        SCOPED_TRACE("portable");
        vxtest::TestFolder program;
        vx::SeedDataDir();
        EXPECT_FALSE(QFileInfo::exists(data));
    }
}
