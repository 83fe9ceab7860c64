#include "platform/IniFile.h"

#include "platform/Codec.h"

#include <QFile>
#include <QSaveFile>

namespace vx {

namespace {

struct Parsed {
    QStringList lines;
    bool utf8 = true;
    bool crlf = false;
    bool bom = false;
    bool unreadable = false; // the file is there but could not be read
};

Parsed load(const QString& path)
{
    Parsed p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        p.unreadable = f.exists();
        return p;
    }
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        p.bom = true;
        bytes.remove(0, 3);
    }
    p.utf8 = codec::isValidUtf8(bytes);
    p.crlf = bytes.contains("\r\n");
    const QString text = p.utf8 ? QString::fromUtf8(bytes) : codec::fromCp1251(bytes);
    QString norm = text;
    norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    norm.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    p.lines = norm.split(QLatin1Char('\n'));
    if (!p.lines.isEmpty() && p.lines.last().isEmpty())
        p.lines.removeLast();
    return p;
}

// The name of a "[section]" line, or a null string for other lines. Text
// after the closing bracket ("[Common] ; note") is not part of the name.
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    if (close < 1)
        return QString();
    return t.mid(1, close - 1).trimmed();
}

// Windows-1251 bytes of the text. The one byte the code page leaves
// unassigned (0x98) was read as U+0098 and goes back as itself, so that a
// file holding such bytes keeps them.
QByteArray cp1251Bytes(const QString& text)
{
    const QChar unassigned(char16_t(0x0098));
    if (!text.contains(unassigned))
        return codec::toCp1251(text);
    QByteArray out;
    const QStringList parts = text.split(unassigned);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '\x98';
        out += codec::toCp1251(parts[i]);
    }
    return out;
}

bool isComment(const QString& t)
{
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// Splits "key=value"; false for lines that are no key.
bool splitKey(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t) || !sectionName(line).isNull())
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line range [begin, end) of the body of the first section with that name;
// begin = -1 when absent.
std::pair<qsizetype, qsizetype> findSection(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines[i]);
        if (!name.isNull() && sameName(name, section)) {
            qsizetype end = i + 1;
            while (end < lines.size() && sectionName(lines[end]).isNull())
                ++end;
            return {i + 1, end};
        }
    }
    return {-1, -1};
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Parsed p = load(m_path);
    const auto [b, e] = findSection(p.lines, section);
    if (b < 0)
        return def;
    for (qsizetype i = b; i < e; ++i) {
        QString k, v;
        if (splitKey(p.lines[i], &k, &v) && sameName(k, key))
            return v;
    }
    return def;
}

bool IniFile::keyExists(const QString& section, const QString& key) const
{
    const Parsed p = load(m_path);
    const auto [b, e] = findSection(p.lines, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k;
        if (splitKey(p.lines[i], &k, nullptr) && sameName(k, key))
            return true;
    }
    return false;
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    QStringList keys;
    const Parsed p = load(m_path);
    const auto [b, e] = findSection(p.lines, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k;
        if (splitKey(p.lines[i], &k, nullptr))
            keys << k;
    }
    return keys;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(load(m_path).lines, section).first >= 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) const
{
    Parsed p = load(m_path);
    // Writing what could not be read would leave only this one key.
    if (p.unreadable)
        throw IniWriteError(("Unable to read " + m_path).toStdString());
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("##"));
    v.replace(QLatin1Char('\r'), QStringLiteral("##"));
    v.replace(QLatin1Char('\n'), QStringLiteral("##"));

    auto [b, e] = findSection(p.lines, section);
    bool done = false;
    if (b >= 0) {
        for (qsizetype i = b; i < e && !done; ++i) {
            QString k;
            if (splitKey(p.lines[i], &k, nullptr) && sameName(k, key)) {
                p.lines[i] = k + QLatin1Char('=') + v;
                done = true;
            }
        }
        if (!done) {
            qsizetype at = e;
            while (at > b && p.lines[at - 1].trimmed().isEmpty())
                --at;
            p.lines.insert(at, key + QLatin1Char('=') + v);
        }
    } else {
        if (!p.lines.isEmpty() && !p.lines.last().trimmed().isEmpty())
            p.lines << QString();
        p.lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + v;
    }

    const QString eol = p.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString text = p.lines.join(eol) + eol;
    QByteArray bytes = p.utf8 ? text.toUtf8() : cp1251Bytes(text);
    // A value the old code page cannot hold moves the file to UTF-8 rather
    // than losing characters.
    if (!p.utf8 && codec::fromCp1251(bytes) != text)
        bytes = text.toUtf8();
    if (p.bom)
        bytes.prepend("\xEF\xBB\xBF");
    QSaveFile out(m_path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw IniWriteError(("Unable to write to " + m_path).toStdString());
}

} // namespace vx
