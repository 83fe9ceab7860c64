#include "platform/IniFile.h"

#include "platform/Codec.h"

#include <QFile>
#include <QSaveFile>

#include <vector>

namespace vx {

namespace {

// Each line is decoded on its own: a line whose bytes are valid UTF-8 is
// UTF-8, any other line is Windows-1251. A file written by older versions in
// the code page and later given UTF-8 values (or the reverse) thus reads right
// line by line.
enum class LineCode { Ascii, Utf8, Cp1251 };

struct Line {
    QByteArray bytes; // as in the file, without the line end
    QString text;
    LineCode code = LineCode::Ascii;
};

struct Parsed {
    std::vector<Line> lines;
    bool crlf = false;
    bool bom = false;
    bool unreadable = false; // the file is there but could not be read
    bool present = false;    // read from a file
    QByteArray raw;          // the file's bytes as read
};

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

Line decodeLine(QByteArray bytes)
{
    Line l;
    if (isAscii(bytes)) {
        l.text = QString::fromLatin1(bytes);
    } else if (codec::isValidUtf8(bytes)) {
        l.code = LineCode::Utf8;
        l.text = QString::fromUtf8(bytes);
    } else {
        l.code = LineCode::Cp1251;
        l.text = codec::fromCp1251(bytes);
    }
    l.bytes = std::move(bytes);
    return l;
}

Parsed load(const QString& path)
{
    Parsed p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        p.unreadable = f.exists();
        return p;
    }
    QByteArray bytes = f.readAll();
    p.present = true;
    p.raw = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        p.bom = true;
        bytes.remove(0, 3);
    }
    p.crlf = bytes.contains("\r\n");
    // Line ends are ASCII bytes, which never occur inside a UTF-8 sequence,
    // so the bytes split into lines before any decoding.
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        p.lines.push_back(decodeLine(bytes.mid(start, i - start)));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        p.lines.push_back(decodeLine(bytes.mid(start)));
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
std::pair<qsizetype, qsizetype> findSection(const std::vector<Line>& lines, const QString& section)
{
    const auto count = static_cast<qsizetype>(lines.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = sectionName(lines[i].text);
        if (!name.isNull() && sameName(name, section)) {
            qsizetype end = i + 1;
            while (end < count && sectionName(lines[end].text).isNull())
                ++end;
            return {i + 1, end};
        }
    }
    return {-1, -1};
}

// The encoding a new line takes: the one most lines of the file are in. When
// as many lines are in each, the file as a whole is no valid UTF-8, so it
// stays readable to whatever reads it whole in the code page, unless a byte
// order mark says UTF-8. A file of plain ASCII lines gets UTF-8.
LineCode usualCode(const Parsed& p)
{
    qsizetype utf8 = 0, cp1251 = 0;
    for (const Line& l : p.lines) {
        if (l.code == LineCode::Utf8)
            ++utf8;
        else if (l.code == LineCode::Cp1251)
            ++cp1251;
    }
    if (utf8 == cp1251)
        return utf8 == 0 || p.bom ? LineCode::Utf8 : LineCode::Cp1251;
    return utf8 > cp1251 ? LineCode::Utf8 : LineCode::Cp1251;
}

QByteArray encodeAs(const QString& text, LineCode code)
{
    return code == LineCode::Cp1251 ? cp1251Bytes(text) : text.toUtf8();
}

// The bytes of a line to write, in the encoding asked for when the text comes
// back the same from them (a text the code page cannot hold, or whose
// code-page bytes happen to be valid UTF-8, would not); else in the other one.
Line encodeLine(const QString& text, LineCode wanted)
{
    const LineCode other = wanted == LineCode::Cp1251 ? LineCode::Utf8 : LineCode::Cp1251;
    for (LineCode code : {wanted, other}) {
        Line l = decodeLine(encodeAs(text, code));
        if (l.text == text)
            return l;
    }
    return decodeLine(text.toUtf8());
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
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (splitKey(p.lines[i].text, &k, &v) && sameName(k, key))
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
        if (splitKey(p.lines[i].text, &k, nullptr) && sameName(k, key))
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
        if (splitKey(p.lines[i].text, &k, nullptr))
            keys << k;
    }
    return keys;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(load(m_path).lines, section).first >= 0;
}

namespace {

// Sets one key in the parsed file, as writeString writes it.
void setKey(Parsed& p, const QString& section, const QString& key, const QString& value)
{
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("##"));
    v.replace(QLatin1Char('\r'), QStringLiteral("##"));
    v.replace(QLatin1Char('\n'), QStringLiteral("##"));

    // Only the written line (and a new section's name) is encoded anew; every
    // other line keeps its bytes.
    const LineCode usual = usualCode(p);
    auto [b, e] = findSection(p.lines, section);
    bool done = false;
    if (b >= 0) {
        for (qsizetype i = b; i < e && !done; ++i) {
            QString k;
            Line& line = p.lines[i];
            if (splitKey(line.text, &k, nullptr) && sameName(k, key)) {
                line = encodeLine(k + QLatin1Char('=') + v, line.code == LineCode::Ascii ? usual : line.code);
                done = true;
            }
        }
        if (!done) {
            qsizetype at = e;
            while (at > b && p.lines[at - 1].text.trimmed().isEmpty())
                --at;
            p.lines.insert(p.lines.begin() + at, encodeLine(key + QLatin1Char('=') + v, usual));
        }
    } else {
        if (!p.lines.empty() && !p.lines.back().text.trimmed().isEmpty())
            p.lines.push_back(Line());
        p.lines.push_back(encodeLine(QLatin1Char('[') + section + QLatin1Char(']'), usual));
        p.lines.push_back(encodeLine(key + QLatin1Char('=') + v, usual));
    }
}

QByteArray bytesOf(const Parsed& p)
{
    const QByteArray eol = p.crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray bytes;
    if (p.bom)
        bytes = "\xEF\xBB\xBF";
    for (const Line& line : p.lines)
        bytes += line.bytes + eol;
    return bytes;
}

void save(const Parsed& p, const QString& path)
{
    const QByteArray bytes = bytesOf(p);
    // Values written as they stand leave the file alone: no rewrite, no
    // wait for the disk.
    if (p.present && bytes == p.raw)
        return;
    QSaveFile out(path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw IniWriteError(("Unable to write to " + path).toStdString());
}

} // namespace

void IniFile::writeString(const QString& section, const QString& key, const QString& value) const
{
    writeStrings(section, {{key, value}});
}

void IniFile::writeStrings(const QString& section, const QList<std::pair<QString, QString>>& values) const
{
    Parsed p = load(m_path);
    // Writing what could not be read would leave only these keys.
    if (p.unreadable)
        throw IniWriteError(("Unable to read " + m_path).toStdString());
    for (const auto& [key, value] : values)
        setKey(p, section, key, value);
    save(p, m_path);
}

QHash<QString, QString> IniFile::sectionValues(const QString& section) const
{
    QHash<QString, QString> values;
    const Parsed p = load(m_path);
    const auto [b, e] = findSection(p.lines, section);
    for (qsizetype i = b; b >= 0 && i < e; ++i) {
        QString k, v;
        if (splitKey(p.lines[i].text, &k, &v) && !values.contains(k.toLower()))
            values.insert(k.toLower(), v);
    }
    return values;
}

} // namespace vx
