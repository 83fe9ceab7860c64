#pragma once
// Settings file access. Every call reads the file anew and every write reaches
// the disk before it returns; nothing is cached. Section and key names compare
// without regard to case. Each line is read as UTF-8 when its bytes are valid
// UTF-8, else as Windows-1251, so a file that mixes the two reads right. A
// write encodes only the line it writes (in that line's former encoding when
// the text fits, a new line in the encoding most lines use, UTF-8 for a new
// file); every other line keeps its bytes. Comments and order are kept; the
// file is written with one kind of line end (CR LF when it held any).
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vx {

class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    // The value of the key, or def when the file, section or key is absent.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    bool keyExists(const QString& section, const QString& key) const;
    QStringList sectionKeys(const QString& section) const;
    bool sectionExists(const QString& section) const;

    // Writes one value; a line break in it is stored as "##" so that the file
    // keeps one line per key. Throws IniWriteError naming the file when the
    // file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value) const;
    // Writes several values of one section as writeString writes each, with
    // one reading and one writing of the file.
    void writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values) const;
    // Every key of the section with its value as readString gives it, by the
    // key in lower case; the first of a key written twice counts.
    QHash<QString, QString> sectionValues(const QString& section) const;

private:
    QString m_path;
};

} // namespace vx
