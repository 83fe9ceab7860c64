// Settings file: any bytes read as a settings file, one key written, the file
// read again. Every other key reads as before, and the written key reads what
// was written (line breaks stored as "##", blanks at the ends dropped).
#include "platform/Codec.h"
#include "platform/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Pair = std::pair<QString, QString>;

const QString& settingsPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/VxOffline.ini");
    return path;
}

// Every name that may be a section or key of the bytes, whichever encoding a
// line is in: the lines are decoded both ways. A name that is none reads the
// same default before and after, which the check allows.
std::vector<Pair> candidateKeys(const QByteArray& bytes)
{
    std::vector<Pair> pairs;
    QStringList sections{QString()};
    const QList<QByteArray> lines = QByteArray(bytes).replace('\r', '\n').split('\n');
    for (const QByteArray& raw : lines) {
        for (const QString& line : {QString::fromUtf8(raw), vx::codec::fromCp1251(raw)}) {
            const QString t = line.trimmed();
            if (t.startsWith(QLatin1Char('['))) {
                const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
                if (close > 0)
                    sections << t.mid(1, close - 1).trimmed();
                continue;
            }
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            if (eq > 0)
                for (const QString& s : sections)
                    if (pairs.size() < 200)
                        pairs.emplace_back(s, t.left(eq).trimmed());
        }
    }
    return pairs;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

[[noreturn]] void broken(const char* what, const Pair& p, const QString& before, const QString& after)
{
    std::fprintf(stderr, "broken property: %s [%s] %s: before \"%s\", after \"%s\"\n", what,
        p.first.toUtf8().constData(), p.second.toUtf8().constData(), before.toUtf8().constData(),
        after.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Names the program uses, in several cases and both alphabets.
    static const char* const sections[] = {"Common", "COMMON", "PLUS", "Grid", "Контакты", "КОНТАКТЫ", "new", "a]b"};
    static const char* const keys[] = {"last_town", "LAST_TOWN", "CL_NAME", "Enabled", "1", "Город", "город", "x y"};

    FuzzedDataProvider in(data, size);
    const std::string valueBytes = in.ConsumeRandomLengthString(256);
    const auto sectionChoice = in.ConsumeIntegral<uint8_t>();
    const auto keyChoice = in.ConsumeIntegral<uint8_t>();
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    const QByteArray file(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));

    const std::vector<Pair> candidates = candidateKeys(file);
    // Either a fixed name or one the file already holds.
    Pair target(QString::fromUtf8(sections[sectionChoice % 8]), QString::fromUtf8(keys[keyChoice % 8]));
    if ((sectionChoice & 0x80) && !candidates.empty()) {
        const Pair& c = candidates[keyChoice % candidates.size()];
        // Only names a write can give back: a key holds no "=", starts no
        // note or section, nor with a byte order mark (a line's leading mark
        // is read as the mark of UTF-8 text), and neither name breaks the line.
        const bool writable = !c.first.isEmpty() && !c.second.contains(QLatin1Char('='))
            && !c.second.startsWith(QLatin1Char(';')) && !c.second.startsWith(QLatin1Char('#'))
            && !c.second.startsWith(QLatin1Char('[')) && !c.second.startsWith(QChar(0xFEFF))
            && c.first == c.first.trimmed()
            && c.second == c.second.trimmed();
        if (writable)
            target = c;
    }
    const QString value = QString::fromUtf8(valueBytes.data(), static_cast<qsizetype>(valueBytes.size()));

    const QString& path = settingsPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
            std::abort();
    }
    const vx::IniFile ini(path);
    static const QString absent = QStringLiteral("\x01absent");
    std::vector<QString> before;
    before.reserve(candidates.size());
    for (const Pair& p : candidates)
        before.push_back(ini.readString(p.first, p.second, absent));

    ini.writeString(target.first, target.second, value);

    for (size_t i = 0; i < candidates.size(); ++i) {
        const Pair& p = candidates[i];
        if (same(p.first, target.first) && same(p.second, target.second))
            continue;
        const QString after = ini.readString(p.first, p.second, absent);
        if (after != before[i])
            broken("another key changed", p, before[i], after);
    }
    QString expected = value;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("##"));
    expected.replace(QLatin1Char('\r'), QStringLiteral("##"));
    expected.replace(QLatin1Char('\n'), QStringLiteral("##"));
    expected = expected.trimmed();
    const QString got = ini.readString(target.first, target.second, absent);
    if (got != expected)
        broken("the written key", target, expected, got);
    return 0;
}
