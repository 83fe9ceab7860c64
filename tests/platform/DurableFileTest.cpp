// Files replaced whole: with and without waiting for the disk, the file
// holds the new content (after the old one when it is kept), keeps its mode,
// and no temporary file stays beside it; a replacement that cannot be made
// leaves the file as it was and says why.
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/OwnerRightsOnly.h"
#include "support/QtPrinters.h"

#include <csignal>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Replace = bool (*)(const QString&, const QByteArray&, bool, QString*);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(DurableFile, ReplacesWholeWithOrWithoutWaitingForTheDisk)
{
    const struct {
        const char* name;
        Replace replace;
    } ways[] = {{"durably", &vx::ReplaceFileDurably}, {"whole", &vx::ReplaceFileWhole}};
    const struct {
        const char* name;
        const char* before; // nullptr: no file yet
        bool keepOld;
        const char* after;
    } cases[] = {
        {"a new file", nullptr, false, "new\n"},
        {"a new file, nothing to keep", nullptr, true, "new\n"},
        {"replaced", "old\n", false, "new\n"},
        {"kept before the new", "old\n", true, "old\nnew\n"},
        {"kept, its missing line end added", "old", true, "old\nnew\n"},
    };
    for (const auto& way : ways)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ": " + c.name);
            QTemporaryDir dir;
            const QString path = dir.filePath("list.txt");
            if (c.before) {
                write(path, c.before);
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
            }
            QString why;
            ASSERT_TRUE(way.replace(path, "new\n", c.keepOld, &why)) << why.toStdString();
            EXPECT_EQ(readAll(path), QByteArray(c.after));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"});
            if (c.before) {
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
            }
        }
}

namespace {

// Files may grow to a few bytes only, while it lives: a longer write fails
// as on a full disk (EFBIG instead of SIGXFSZ).
class SmallFilesOnly {
public:
    SmallFilesOnly()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = 4;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~SmallFilesOnly()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    SmallFilesOnly(const SmallFilesOnly&) = delete;
    SmallFilesOnly& operator=(const SmallFilesOnly&) = delete;

private:
    rlimit m_saved {};
    void (*m_signal)(int) = nullptr;
};

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

// The reason names the step that failed, in Russian, and the system's words
// after it, each of them whole (never read as Latin-1).
TEST(DurableFile, AReplacementThatCannotBeMadeLeavesTheFileAndSaysWhy)
{
    const struct {
        const char* name;
        const char* file;
        void (*make)(const QString& path); // what stands at the file's place
        bool keepOld;
        bool full; // the disk takes no more than a few bytes
        QString why;
    } cases[] = {
        {"no folder", "no such folder/list.txt", [](const QString&) {}, false, false,
            "временный файл не создается: " + systemWords(ENOENT)},
        {"a folder at the file's place", "list.txt", [](const QString& path) { QDir().mkdir(path); }, false, false,
            "файл не заменяется: " + systemWords(EISDIR)},
        {"the old content unreadable", "list.txt",
            [](const QString& path) {
                write(path, "old\n");
                ::chmod(QFile::encodeName(path).constData(), 0);
            },
            true, false, "прежнее содержимое не читается: " + systemWords(EACCES)},
        {"no room for the content", "list.txt", [](const QString& path) { write(path, "old\n"); }, false, true,
            "запись не удалась: " + systemWords(EFBIG)},
    };
    for (const Replace replace : {&vx::ReplaceFileDurably, &vx::ReplaceFileWhole})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            QTemporaryDir dir;
            const QString path = dir.filePath(c.file);
            c.make(path);
            const QByteArray before = readAll(path);
            const QStringList filesBefore = QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            QString why;
            {
                const vxtest::OwnerRightsOnly asAnyUser;
                std::optional<SmallFilesOnly> full;
                if (c.full)
                    full.emplace();
                EXPECT_FALSE(replace(path, "new content\n", c.keepOld, &why));
            }
            EXPECT_EQ(why, c.why);
            EXPECT_EQ(readAll(path), before);
            EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
        }
}
