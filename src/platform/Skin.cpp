/*
 * Loads a skin description, turns it into a Qt style sheet and applies it to the application or to
 * one widget. A file goes from loadFromFile, through unpack when it is a ".skn", to loadFromText,
 * which parses the sections, collects colours and fonts, and then writes the rules. The members
 * are replaced only when all of that has succeeded, so a failed load leaves the former skin as it
 * was. The lookups, the palette and the font read the stored sections later, and applyTo passes
 * them on with the sheet. PackSkin and WritePackedSkin produce the form that unpack reads.
 */
#include "platform/Skin.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStyle>
#include <QWidget>

#include <zlib.h>

#include <atomic>

namespace vx {

namespace {

// The few patterns of a skin description, matched by hand: plain ASCII
// letters and digits, as the style sheet takes them.
bool asciiLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }
bool asciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// A name after "@" cannot start with a digit, so "@2x" in a value is no reference.
bool nameStart(QChar c) { return asciiLetter(c) || c == QLatin1Char('_'); }
bool nameChar(QChar c) { return nameStart(c) || asciiDigit(c); }
bool space(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// A font size: digits, optionally a point and more digits, optionally
// spaces and "pt" or "px" in any case.
bool parseSize(const QString& text, double* size, bool* pixels)
{
    // For "10.5 PT" the index stops after "10.5", skips the space and leaves "PT" as the unit.
    // With no unit the size is in points. The outputs are written only on success.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && asciiDigit(text[i]))
        ++i;
    if (i == 0)
        return false;
    if (i < n && text[i] == QLatin1Char('.')) {
        const qsizetype fraction = ++i;
        while (i < n && asciiDigit(text[i]))
            ++i;
        // A point needs a digit after it: "10." is refused.
        if (i == fraction)
            return false;
    }
    const QString number = text.left(i);
    while (i < n && space(text[i]))
        ++i;
    const QStringView unit = QStringView(text).mid(i);
    if (!unit.isEmpty() && unit.compare(QLatin1String("pt"), Qt::CaseInsensitive) != 0
        && unit.compare(QLatin1String("px"), Qt::CaseInsensitive) != 0)
        return false;
    *size = number.toDouble();
    *pixels = unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0;
    return true;
}

// A style property's name: a letter, then letters and hyphens.
bool isPropertyName(const QString& name)
{
    if (name.isEmpty() || !asciiLetter(name[0]))
        return false;
    for (const QChar c : name)
        if (!asciiLetter(c) && c != QLatin1Char('-'))
            return false;
    return true;
}

// A function value: letters and hyphens, optional spaces, "(", anything, ")".
bool isFunctionValue(const QString& v)
{
    // Only the outer form is checked: "rgb(1, 2, 3)" passes, and so would any other name before
    // the bracket. What stands between the brackets is left to the style sheet.
    qsizetype i = 0;
    const qsizetype n = v.size();
    while (i < n && (asciiLetter(v[i]) || v[i] == QLatin1Char('-')))
        ++i;
    if (i == 0)
        return false;
    while (i < n && space(v[i]))
        ++i;
    return i < n && v[i] == QLatin1Char('(') && v.endsWith(QLatin1Char(')')) && n - i >= 2
        && !v.contains(QLatin1Char('\n'));
}

// The length of the element name at the start: letters, digits, "_", "-".
qsizetype elementNameLength(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (nameChar(text[i]) || text[i] == QLatin1Char('-')))
        ++i;
    return i;
}

// A packed skin never unpacks to more than this; anything larger is garbage.
constexpr qsizetype MaxDescriptionSize = 16 * 1024 * 1024;

// Callers may pass a null error when they do not need the text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The form in which section, key, colour and font names are compared: "  My   Skin " becomes "my
// skin". Both sides of a comparison must go through it, or names differing only in case or spacing
// stop matching.
QString fold(const QString& name)
{
    QString folded = name.simplified();
    for (const QChar c : std::as_const(folded))
        if (c.unicode() >= 0x80)
            return folded.toCaseFolded();
    // Plain ASCII, as nearly every name is: folding is lowering the letters,
    // without the Unicode tables.
    bool upper = false;
    for (const QChar c : std::as_const(folded))
        upper |= c.unicode() >= 'A' && c.unicode() <= 'Z';
    // Looping over non-const characters detaches the string from its shared copy, so this is done
    // only when there is a letter to change.
    if (upper)
        for (QChar& c : folded)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(char16_t(c.unicode() + ('a' - 'A')));
    return folded;
}

// Inflates a whole zlib stream. The output is set only when the stream is complete, within the
// size limit and followed by nothing.
bool unpack(const QByteArray& packed, QByteArray* out, QString* error)
{
    if (packed.isEmpty()) {
        setError(error, QStringLiteral("the packed skin is empty"));
        return false;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        setError(error, QStringLiteral("zlib could not start"));
        return false;
    }
    // The cast only satisfies zlib's field type; inflate reads the input and does not write to it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = static_cast<uInt>(packed.size());

    QByteArray result;
    char chunk[16384];
    int rc = Z_OK;
    // Each turn yields at most 16 KiB, and the limit is checked after each, so a small file that
    // expands enormously is stopped soon after passing 16 MiB.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        // avail_out is the room left in the chunk, so the difference is what this turn produced.
        result.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
        if (result.size() > MaxDescriptionSize) {
            inflateEnd(&zs);
            setError(error, QStringLiteral("the packed skin unpacks to more than 16 MiB"));
            return false;
        }
        // Input used up without the end of the stream: the file is cut short.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            // The test for room left in the chunk matters: with a full chunk, zlib may still hold
            // output although the input is used up, and the loop must go round again.
            rc = Z_BUF_ERROR;
            break;
        }
    }
    const uInt leftOver = zs.avail_in;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        setError(error, QStringLiteral("the packed skin is damaged (zlib error %1)").arg(rc));
        return false;
    }
    // inflate stops at the end of the stream, so any input still uncounted lies after it.
    if (leftOver != 0) {
        setError(error, QStringLiteral("the packed skin has data after its end"));
        return false;
    }
    *out = result;
    return true;
}

// A parsed font entry, kept in parts because it is needed both as style sheet text and as a QFont.
struct FontDesc {
    QString family;
    double size = 0;
    bool pixels = false;
    bool bold = false;
    bool italic = false;

    // The style sheet form, such as bold 9pt "Arial". Pixel sizes are rounded here as in toFont,
    // so 12.5px is 13 in both.
    QString shorthand() const
    {
        QString s;
        if (italic)
            s += QStringLiteral("italic ");
        if (bold)
            s += QStringLiteral("bold ");
        s += pixels ? QStringLiteral("%1px").arg(qRound(size)) : QStringLiteral("%1pt").arg(size);
        s += QStringLiteral(" \"%1\"").arg(family);
        return s;
    }
    QFont toFont() const
    {
        QFont f(family);
        if (pixels)
            f.setPixelSize(qRound(size));
        else
            f.setPointSizeF(size);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }
};

// Reads family, size and then any styles, as in "DejaVu Sans", 9pt, bold. Unlike error elsewhere,
// reason must not be null. On failure the font may be partly filled and is not to be used.
bool parseFont(const QString& text, FontDesc* font, QString* reason)
{
    // The split takes no notice of quotes, so a family name cannot contain a comma.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2) {
        *reason = QStringLiteral("a font needs a family and a size");
        return false;
    }
    QString family = parts[0].trimmed();
    if (family.size() >= 2 && family.startsWith(QLatin1Char('"')) && family.endsWith(QLatin1Char('"')))
        family = family.mid(1, family.size() - 2).trimmed();
    // shorthand puts the family between quotes, and a quote left inside the name would end it
    // early.
    if (family.isEmpty() || family.contains(QLatin1Char('"'))) {
        *reason = QStringLiteral("bad font family");
        return false;
    }
    font->family = family;

    if (!parseSize(parts[1].trimmed(), &font->size, &font->pixels)) {
        *reason = QStringLiteral("bad font size \"%1\"").arg(parts[1].trimmed());
        return false;
    }
    // parseSize accepts any digits, zero included, so the range is checked here: above 0 and up to
    // 500.
    if (font->size <= 0 || font->size > 500) {
        *reason = QStringLiteral("bad font size \"%1\"").arg(parts[1].trimmed());
        return false;
    }
    // Styles may come in any order and number; "normal" is accepted and changes nothing.
    for (qsizetype i = 2; i < parts.size(); ++i) {
        const QString word = parts[i].trimmed().toLower();
        if (word == QLatin1String("bold"))
            font->bold = true;
        else if (word == QLatin1String("italic"))
            font->italic = true;
        else if (word != QLatin1String("normal")) {
            *reason = QStringLiteral("unknown font style \"%1\"").arg(parts[i].trimmed());
            return false;
        }
    }
    return true;
}

// A colour as a style sheet takes it: a colour name or #hex that QColor
// knows, or a function such as rgb(), rgba() or qlineargradient().
bool isColourValue(const QString& v)
{
    // A semicolon or brace would end the declaration or the rule once the value is put into the
    // sheet.
    if (isFunctionValue(v))
        return !v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}'));
    return QColor(v).isValid();
}

} // namespace

// Picks the form by the file's ending, which is case-sensitive, and puts the path before the
// reason of each failure.
bool SkinData::loadFromFile(const QString& path, QString* error)
{
    const bool plain = path.endsWith(QLatin1String(".ini"));
    const bool packed = path.endsWith(QLatin1String(".skn"));
    if (!plain && !packed) {
        setError(error, QStringLiteral("%1: a skin file ends in \".ini\" or \".skn\"").arg(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it has got when reading fails midway, so only the error state tells a
    // short read from a whole file.
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    if (packed) {
        QByteArray text;
        QString reason;
        if (!unpack(bytes, &text, &reason)) {
            setError(error, QStringLiteral("%1: %2").arg(path, reason));
            return false;
        }
        bytes = text;
    }
    QString reason;
    if (!loadFromText(bytes, &reason)) {
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
        return false;
    }
    return true;
}

// Works in three steps on local variables: split the lines into sections, check and collect
// colours and fonts, then build the rules. Any error returns before the members are touched.
bool SkinData::loadFromText(const QByteArray& utf8, QString* error)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(utf8);
    if (decoder.hasError()) {
        setError(error, QStringLiteral("the skin description is not UTF-8 text"));
        return false;
    }

    // Lines: [section], key=value, ';' comment lines, blank lines.
    QList<Section> sections;
    // Maps a folded section name to its position in sections. keyIndex runs parallel to sections
    // and does the same for the keys of each, so both lists must grow together. Positions are
    // kept, not pointers, because appending can move the elements.
    QHash<QString, qsizetype> sectionIndex;
    QList<QHash<QString, qsizetype>> keyIndex;
    qsizetype current = -1;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Trimming also removes the "\r" of Windows line ends.
        const QString line = lines[n].trimmed();
        const auto fail = [&](const QString& what) {
            setError(error, QStringLiteral("line %1: %2").arg(n + 1).arg(what));
            return false;
        };
        // A comment takes a whole line; a semicolon after a value stays part of the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(QStringLiteral("a section name must end with \"]\""));
            // Only the outermost brackets are removed, so a selector may have its own: [Widget
            // QLabel[flat="true"]] names the section Widget QLabel[flat="true"].
            const QString name = line.mid(1, line.size() - 2).simplified();
            if (name.isEmpty())
                return fail(QStringLiteral("empty section name"));
            const QString folded = fold(name);
            auto it = sectionIndex.constFind(folded);
            // A section named a second time adds to the first one and keeps its place in the
            // order.
            if (it == sectionIndex.constEnd()) {
                it = sectionIndex.insert(folded, sections.size());
                sections.append(Section{name, {}});
                keyIndex.append(QHash<QString, qsizetype>());
            }
            current = *it;
            continue;
        }
        // The first "=" divides the line, so a value may contain more of them.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return fail(QStringLiteral("expected [section] or key=value"));
        if (current < 0)
            return fail(QStringLiteral("a key before the first section"));
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            return fail(QStringLiteral("empty key"));
        const QString value = line.mid(eq + 1).trimmed();
        Section& section = sections[current];
        auto& keys = keyIndex[current];
        const QString folded = fold(key);
        // For a repeated key the last value wins, while the first spelling and position stay:
        // "color=red" followed by "COLOR=blue" leaves one entry, "color", with blue.
        if (auto it = keys.constFind(folded); it != keys.constEnd()) {
            section.keys[*it].second = value;
        } else {
            keys.insert(folded, section.keys.size());
            section.keys.append({key, value});
        }
    }

    // The section may be empty, but it must be there: it marks the text as a skin.
    if (!sectionIndex.contains(fold(QStringLiteral("Skin")))) {
        setError(error, QStringLiteral("not a skin description: no [Skin] section"));
        return false;
    }

    // Colours and fonts first: the rules refer to them.
    QHash<QString, QString> colours;
    QHash<QString, FontDesc> fonts;
    for (const Section& s : std::as_const(sections)) {
        const QString kind = fold(s.name);
        if (kind == QLatin1String("colors")) {
            for (const auto& [k, v] : s.keys) {
                // A plain "@name" is not a colour here, so one colour entry cannot simply stand
                // for another.
                if (!isColourValue(v)) {
                    setError(error, QStringLiteral("[%1] %2: \"%3\" is not a colour").arg(s.name, k, v));
                    return false;
                }
                colours.insert(fold(k), v);
            }
        } else if (kind == QLatin1String("fonts")) {
            // Every font is parsed now, so a bad one fails the load even if no rule uses it.
            for (const auto& [k, v] : s.keys) {
                FontDesc f;
                QString reason;
                if (!parseFont(v, &f, &reason)) {
                    setError(error, QStringLiteral("[%1] %2: %3").arg(s.name, k, reason));
                    return false;
                }
                fonts.insert(fold(k), f);
            }
        }
    }

    QString sheet;
    // Rules are written in section order, which matters: of two equally specific rules the later
    // one wins.
    for (const Section& s : std::as_const(sections)) {
        // The first word is the kind and the rest the selector. The name was simplified when read,
        // so exactly one space parts them.
        const QString kind = fold(s.name.section(QLatin1Char(' '), 0, 0));
        const QString rest = s.name.section(QLatin1Char(' '), 1);
        const auto fail = [&](const QString& what) {
            setError(error, QStringLiteral("[%1] %2").arg(s.name, what));
            return false;
        };
        QString selector;
        if (kind == QLatin1String("skin") || kind == QLatin1String("colors") || kind == QLatin1String("fonts")) {
            // "[Colors Dark]" is refused, since the pass above compares the full name and would
            // have passed over its entries in silence.
            if (!rest.isEmpty())
                return fail(QStringLiteral("unknown section"));
            continue;
        } else if (kind == QLatin1String("widget")) {
            selector = rest;
        } else if (kind == QLatin1String("element")) {
            const qsizetype element = elementNameLength(rest);
            // After a comma a second selector would begin, without the element's property in
            // front, and would match other widgets.
            if (element == 0 || rest.contains(QLatin1Char(',')))
                return fail(QStringLiteral("an element section names one element"));
            // For "Element okButton:hover" the name is the first 8 characters, and the selector
            // tests the property for "okButton", with ":hover" following the bracket.
            selector = QStringLiteral("[%1=\"%2\"]%3")
                           .arg(QLatin1String(SkinElementProperty), rest.left(element), rest.mid(element));
        } else {
            return fail(QStringLiteral("unknown section"));
        }
        if (selector.isEmpty())
            return fail(QStringLiteral("a rule section needs a selector"));
        // These characters would end the selector or the rule and let the section write rules of
        // its own into the sheet.
        if (selector.contains(QLatin1Char('{')) || selector.contains(QLatin1Char('}'))
            || selector.contains(QLatin1Char(';')))
            return fail(QStringLiteral("bad selector"));

        QString body;
        for (const auto& [k, raw] : s.keys) {
            if (!isPropertyName(k))
                return fail(QStringLiteral("\"%1\" is not a style property").arg(k));
            QString v = raw;
            // A value may be written with its closing semicolon, as in a style sheet; the rule
            // adds its own below.
            while (v.endsWith(QLatin1Char(';')))
                v.chop(1);
            v = v.trimmed();
            if (v.isEmpty())
                return fail(QStringLiteral("%1 has no value").arg(k));
            if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) || v.contains(QLatin1Char('}')))
                return fail(QStringLiteral("%1: bad value \"%2\"").arg(k, raw));
            // "@name" takes the colour or font of that name.
            QString out;
            qsizetype from = 0;
            // In "1px solid @Border" the sign is at 10 and the name ends at 17: the text before it
            // is copied, then the colour, and the search goes on from 17. Only the original value
            // is searched, so a text put in is not expanded again.
            for (qsizetype at = v.indexOf(QLatin1Char('@')); at >= 0; at = v.indexOf(QLatin1Char('@'), at + 1)) {
                // A sign without a name after it stays in the value as it is, since from does not
                // move.
                if (at + 1 >= v.size() || !nameStart(v[at + 1]))
                    continue;
                qsizetype end = at + 2;
                while (end < v.size() && nameChar(v[end]))
                    ++end;
                const QString name = v.mid(at + 1, end - at - 1);
                const QString ref = fold(name);
                out += v.mid(from, at - from);
                // Where a colour and a font share a name, the colour is taken.
                if (auto c = colours.constFind(ref); c != colours.constEnd())
                    out += *c;
                else if (auto f = fonts.constFind(ref); f != fonts.constEnd())
                    out += f->shorthand();
                else
                    return fail(QStringLiteral("%1: no colour or font named \"%2\"").arg(k, name));
                // from is the start of the text not copied yet; at steps back by one because the
                // loop searches from at + 1.
                from = end;
                at = end - 1;
            }
            out += v.mid(from);
            // Both texts go in by one arg call, so a "%1" inside a value is not taken for a place
            // to fill.
            body += QStringLiteral("    %1: %2;\n").arg(k.toLower(), out);
        }
        // A section without keys passes the checks but adds no rule.
        if (!body.isEmpty())
            sheet += selector + QStringLiteral(" {\n") + body + QStringLiteral("}\n");
    }

    // Counts the successful loads of all SkinData objects together, so each load gets a number of
    // its own, from 1 up, even when the same file is loaded again. It is atomic so that loads in
    // different threads cannot get the same number.
    static std::atomic<quint64> loads {0};
    m_sections = std::move(sections);
    m_styleSheet = sheet;
    m_loaded = true;
    m_loadId = ++loads;
    return true;
}

// Returns a pointer into m_sections, or null; the next successful load replaces the list, so the
// pointer must not be kept.
const SkinData::Section* SkinData::findSection(const QString& name) const
{
    const QString key = fold(name);
    for (const Section& s : m_sections)
        if (fold(s.name) == key)
            return &s;
    return nullptr;
}

// The default is for a missing section or key only. A key that is present with nothing after "="
// gives an empty string.
QString SkinData::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = findSection(section)) {
        const QString k = fold(key);
        for (const auto& [name, v] : s->keys)
            if (fold(name) == k)
                return v;
    }
    return defaultValue;
}

// Without a "Default" entry in [Fonts], the application's current font is returned.
QFont SkinData::font() const
{
    const QString desc = value(QStringLiteral("Fonts"), QStringLiteral("Default"));
    FontDesc f;
    QString reason;
    if (desc.isEmpty() || !parseFont(desc, &f, &reason))
        return QApplication::font();
    return f.toFont();
}

// Starts from base and changes only the roles for which the skin has a colour that QColor can
// read. A function such as qlineargradient() passes the load check but not this one, and the role
// keeps its base colour.
QPalette SkinData::palette(const QPalette& base) const
{
    static const std::pair<const char*, QPalette::ColorRole> roles[] = {
        {"Window", QPalette::Window},
        {"WindowText", QPalette::WindowText},
        {"Base", QPalette::Base},
        {"AlternateBase", QPalette::AlternateBase},
        {"Text", QPalette::Text},
        {"Button", QPalette::Button},
        {"ButtonText", QPalette::ButtonText},
        {"Highlight", QPalette::Highlight},
        {"HighlightedText", QPalette::HighlightedText},
        {"ToolTipBase", QPalette::ToolTipBase},
        {"ToolTipText", QPalette::ToolTipText},
    };
    QPalette p = base;
    const QString colors = QStringLiteral("Colors");
    for (const auto& [name, role] : roles) {
        const QColor c(value(colors, QLatin1String(name)));
        if (c.isValid())
            p.setColor(role, c);
    }
    // This must follow the loop: setting a role without a group sets it for all groups, the
    // disabled one too, and would overwrite these colours.
    const QColor disabled(value(colors, QStringLiteral("DisabledText")));
    if (disabled.isValid()) {
        p.setColor(QPalette::Disabled, QPalette::Text, disabled);
        p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
        p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    }
    return p;
}

// Begins from the style's standard palette, not the current one, so that colours of a skin applied
// earlier do not remain. The font is set only if the skin names one.
void SkinData::applyTo(QApplication& app) const
{
    app.setPalette(palette(app.style()->standardPalette()));
    if (!value(QStringLiteral("Fonts"), QStringLiteral("Default")).isEmpty())
        app.setFont(font());
    app.setStyleSheet(m_styleSheet);
}

// The same for one widget; its style sheet also reaches the widgets inside it.
void SkinData::applyTo(QWidget& widget) const
{
    widget.setPalette(palette(widget.style()->standardPalette()));
    if (!value(QStringLiteral("Fonts"), QStringLiteral("Default")).isEmpty())
        widget.setFont(font());
    widget.setStyleSheet(m_styleSheet);
}

// Makes the zlib stream that unpack reads. Even an empty description gives a stream of some bytes,
// so an empty result means failure alone.
QByteArray PackSkin(const QByteArray& description)
{
    // compressBound gives the largest size the result can have, so the buffer cannot be too small.
    // compress2 then replaces size with the real length, to which the buffer is cut.
    uLongf size = compressBound(static_cast<uLong>(description.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(description.constData()),
                             static_cast<uLong>(description.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK)
        return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// Packs the description as it is, without parsing it, so a faulty one shows up only when it is
// loaded.
bool WritePackedSkin(const QString& path, const QByteArray& description, QString* error)
{
    const QByteArray packed = PackSkin(description);
    if (packed.isEmpty()) {
        setError(error, QStringLiteral("%1: zlib could not pack the skin").arg(path));
        return false;
    }
    // QSaveFile writes to a temporary file, and commit puts it in place of the old one, so a
    // failure at any step leaves the old skin whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(packed) != packed.size() || !file.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace vx
