#pragma once
// A throw-away program folder for tests: its own settings file, skin and a real
// database built from the shipped schema and seed.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vxtest {

class TestFolder {
public:
    // withDatabase: build db/data.vdb from the shipped schema and seed.
    explicit TestFolder(bool withDatabase = true);
    // A folder made by another (a test that runs this one as its child
    // process): the program folder while the object lives, left as it is.
    explicit TestFolder(const QString& existing);
    ~TestFolder();

    QString path() const; // ends with "/"
    QString file(const QString& relative) const;
    QString dbPath() const { return file(QStringLiteral("db/data.vdb")); }

    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;
    bool exists(const QString& relative) const;

    // Runs SQL on the database file directly (outside the program's connection).
    void sql(const QString& text) const;
    // First column of the first row, as text; empty when no row.
    QString scalar(const QString& query) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path; // ends with "/"
};

// Points XDG_RUNTIME_DIR (where the single-instance lock lives) at a folder of
// the test's own for the life of the object, so a program running on this
// machine takes no part.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& path);
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    QByteArray m_old;
};

// Builds a database file from the shipped schema and seed (fails the test on error).
void makeDatabase(const QString& path);

} // namespace vxtest
