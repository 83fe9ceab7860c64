#include "platform/Paths.h"

#include "support/ReadOnlyFolder.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

// Sets an environment variable (or removes it) for the life of the object.
class EnvValue {
public:
    EnvValue(const char* name, const std::optional<QString>& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~EnvValue()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvValue(const EnvValue&) = delete;
    EnvValue& operator=(const EnvValue&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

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
