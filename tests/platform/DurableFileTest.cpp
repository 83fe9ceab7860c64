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

TEST(DurableFile, AReplacementThatCannotBeMadeLeavesTheFileAndSaysWhy)
{
    for (const Replace replace : {&vx::ReplaceFileDurably, &vx::ReplaceFileWhole}) {
        QTemporaryDir dir;
        QString why;
        EXPECT_FALSE(replace(dir.filePath("no such folder/list.txt"), "new\n", false, &why));
        EXPECT_FALSE(why.isEmpty());
        // A folder where the file would go: the rename fails, the folder stays.
        ASSERT_TRUE(QDir(dir.path()).mkdir("list.txt"));
        why.clear();
        EXPECT_FALSE(replace(dir.filePath("list.txt"), "new\n", false, &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(QFileInfo(dir.filePath("list.txt")).isDir());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    }
}
