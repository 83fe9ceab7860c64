/*
 * Feeds short RTF byte strings to the reader and checks what lands in a QTextDocument: the
 * verdict, the text, the number of paragraphs and, for chosen pieces of text, the character and
 * paragraph format. The inputs form one table, and a single test walks it with a fresh document
 * for each row. Two helpers turn the filled document back into plain data: one joins its blocks
 * into a string, the other finds the run of text whose format is to be compared. A new case needs
 * a new row, not a new test.
 */
#include "platform/Rtf.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// The format a fragment of the text must have; unset fields are not checked.
// A point size of 0 and an invalid colour mean "the document's default".
struct Span {
    // Must lie within one fragment. The search takes the first fragment containing it, so pick
    // text that occurs nowhere earlier in the row's result.
    QString text;
    std::optional<bool> bold = std::nullopt;
    std::optional<bool> italic = std::nullopt;
    std::optional<bool> underline = std::nullopt;
    // In whole points, while the RTF control counts half points: \fs40 in a row is 20 here.
    std::optional<double> points = std::nullopt;
    // Two kinds of "nothing": nullopt skips the check, while an engaged but invalid QColor demands
    // that no foreground is set.
    std::optional<QColor> color = std::nullopt;
    std::optional<Qt::Alignment> align = std::nullopt; // of the paragraph holding the text
};

// Rows fill this by position, so the order of the fields matters.
struct Case {
    const char* name;
    QByteArray rtf;
    bool ok;
    // A break made by \line stays inside its paragraph as U+2028, so "\n" here stands for a
    // paragraph end alone.
    QString text; // paragraphs joined with "\n"
    // At least 1 even for refused input, because an empty QTextDocument still has one block.
    int paragraphs;
    std::vector<Span> spans;
};

// Balanced groups inside the outer one: nested(2) gives {\rtf1 {{x}}}, so the real depth is one
// more than the argument.
QByteArray nested(int depth)
{
    return "{\\rtf1 " + QByteArray(depth, '{') + "x" + QByteArray(depth, '}') + "}";
}

const QChar kLineBreak(0x2028);

// Built on each call and handed over by value; the test's loop keeps the vector alive while it
// runs.
std::vector<Case> cases()
{
    return {
        {"plain word", "{\\rtf1 Hello}", true, "Hello", 1,
         {{.text = "Hello", .bold = false, .italic = false, .underline = false, .points = 0, .color = QColor()}}},
        {"par splits paragraphs", "{\\rtf1 one\\par two\\par}", true, "one\ntwo", 2, {}},
        {"empty paragraph between", "{\\rtf1 a\\par\\par b}", true, "a\n\nb", 3, {}},
        {"line and tab", "{\\rtf1 a\\line b\\tab c}", true, QString("a") + kLineBreak + "b\tc", 1, {}},
        {"bold on and off", "{\\rtf1 x \\b bold\\b0  y}", true, "x bold y", 1,
         {{.text = "x ", .bold = false}, {.text = "bold", .bold = true}, {.text = " y", .bold = false}}},
        {"group ends its formatting", "{\\rtf1 {\\b\\i\\ul in}out}", true, "inout", 1,
         {{.text = "in", .bold = true, .italic = true, .underline = true},
          {.text = "out", .bold = false, .italic = false, .underline = false}}},
        {"formatting goes on past a paragraph", "{\\rtf1\\b a\\par b}", true, "a\nb", 2,
         {{.text = "b", .bold = true}}},
        {"plain resets character formatting",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\b\\i\\ul\\fs40\\cf1 a\\plain b}", true, "ab", 1,
         {{.text = "a", .bold = true, .italic = true, .underline = true, .points = 20, .color = QColor(255, 0, 0)},
          {.text = "b", .bold = false, .italic = false, .underline = false, .points = 0, .color = QColor()}}},
        {"underline off both ways", "{\\rtf1\\ul u\\ul0 n\\ul w\\ulnone m}", true, "unwm", 1,
         {{.text = "u", .underline = true},
          {.text = "n", .underline = false},
          {.text = "w", .underline = true},
          {.text = "m", .underline = false}}},
        {"size in half points", "{\\rtf1\\fs32 big\\fs20 small}", true, "bigsmall", 1,
         {{.text = "big", .points = 16}, {.text = "small", .points = 10}}},
        {"colour table",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 red\\cf2 blue\\cf0 auto}", true,
         "redblueauto", 1,
         {{.text = "red", .color = QColor(255, 0, 0)},
          {.text = "blue", .color = QColor(0, 0, 255)},
          {.text = "auto", .color = QColor()}}},
        {"colour index outside the table", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf7 x}", true, "x", 1,
         {{.text = "x", .color = QColor()}}},
        {"alignment until pard", "{\\rtf1\\qc centred\\par\\pard left\\par\\qr right}", true, "centred\nleft\nright", 3,
         {{.text = "centred", .align = Qt::AlignHCenter},
          {.text = "left", .align = Qt::AlignLeft},
          {.text = "right", .align = Qt::AlignRight}}},
        {"hex bytes in 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'e1}", true, QStringLiteral("аб"), 1, {}},
        {"hex bytes without a code page", "{\\rtf1 \\'e0\\'E1 \xe2}", true, QStringLiteral("аб в"), 1, {}},
        {"hex bytes in 1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", true, QStringLiteral("café"), 1, {}},
        {"unknown code page reads as 1251", "{\\rtf1\\ansicpg99999 \\'e0}", true, QStringLiteral("а"), 1, {}},
        {"unicode with one fallback", "{\\rtf1 \\u1078?\\u1079?}", true, QStringLiteral("жз"), 1, {}},
        {"unicode without fallback", "{\\rtf1\\uc0 \\u1078 x}", true, QStringLiteral("жx"), 1, {}},
        {"unicode with two fallback bytes", "{\\rtf1\\uc2 \\u1078\\'e6\\'e6x}", true, QStringLiteral("жx"), 1, {}},
        {"fallback count ends with its group", "{\\rtf1 {\\uc2 \\u1078 ??}\\u1079?y}", true, QStringLiteral("жзy"), 1,
         {}},
        {"fallback stops at a group end", "{\\rtf1 {\\u1078}x}", true, QStringLiteral("жx"), 1, {}},
        {"negative unicode", "{\\rtf1 \\u-3?}", true, QStringLiteral("\uFFFD"), 1, {}},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", true, QStringLiteral("😀"), 1, {}},
        {"escaped characters", "{\\rtf1 a\\\\b\\{c\\}}", true, "a\\b{c}", 1, {}},
        {"special hyphens and blank", "{\\rtf1 a\\~b\\-c\\_d}", true,
         QStringLiteral("a\u00A0b\u00ADc\u2011d"), 1, {}},
        {"header destinations skipped",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}{\\stylesheet{\\s0 Normal;}}"
         "{\\info{\\title T}{\\author A}}{\\*\\generator Gen 1.0;}{\\header H}{\\footer F}\\f0 text}",
         true, "text", 1, {}},
        {"picture skipped", "{\\rtf1 a{\\pict\\pngblip 89504e470d0a}b}", true, "ab", 1, {}},
        {"binary picture data skipped", "{\\rtf1 a{\\pict\\bin4 }}}{}b}", true, "ab", 1, {}},
        {"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}", true,
         "link", 1, {}},
        {"not rtf", "Hello", false, "", 1, {}},
        {"blank before rtf", " {\\rtf1 x}", false, "", 1, {}},
        {"empty text", "", false, "", 1, {}},
        {"cut short header", "{\\rt", false, "", 1, {}},
        {"cut short in a group", "{\\rtf1 a{\\b bold", true, "abold", 1, {{.text = "bold", .bold = true}}},
        {"cut short in a hex byte", "{\\rtf1 a\\'e", true, "a", 1, {}},
        {"cut short after a backslash", "{\\rtf1 a\\", true, "a", 1, {}},
        {"cut short in the font table", "{\\rtf1{\\fonttbl{\\f0 Arial;}", true, "", 1, {}},
        {"text after the end", "{\\rtf1 a}b}c", true, "a", 1, {}},
        {"missing group ends", "{\\rtf1 {{a}", true, "a", 1, {}},
        {"deep nesting within the limit", nested(200), true, "x", 1, {}},
        {"very deep nesting", nested(100000), false, "", 1, {}},
    };
}

// Reads block by block instead of using toPlainText(), which would turn U+2028 into "\n" and hide
// the difference between \line and \par.
QString documentText(const QTextDocument& doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
        blocks << b.text();
    return blocks.join('\n');
}

// The fragment (run of one format) holding the whole text, and its block.
std::optional<QTextFragment> fragmentWith(const QTextDocument& doc, const QString& text, QTextBlock* block)
{
    // Goes through the blocks in document order and stops at the first hit. The block is written
    // only on a hit, so the caller must test the result before using it.
    for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text)) {
                *block = b;
                return it.fragment();
            }
    // Also reached when the text is split over two formats, since no single fragment then holds
    // it.
    return std::nullopt;
}

TEST(Rtf, Snippets)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        // Old content that no row expects: a reader that appended to the document, or left it
        // alone on refusal, would fail the text check.
        doc.setPlainText("left from before");
        EXPECT_EQ(vx::rtf::ReadRtf(c.rtf, &doc), c.ok);
        EXPECT_EQ(documentText(doc), c.text);
        EXPECT_EQ(doc.blockCount(), c.paragraphs);
        for (const Span& s : c.spans) {
            SCOPED_TRACE(s.text.toStdString());
            QTextBlock block;
            const auto fragment = fragmentWith(doc, s.text, &block);
            // An assertion, as the fragment is dereferenced next. A miss ends the whole test, so
            // later rows do not run.
            ASSERT_TRUE(fragment.has_value());
            const QTextCharFormat f = fragment->charFormat();
            if (s.bold) {
                // A fragment with no weight set counts as not bold, so the row need not tell
                // "unset" from "set to normal".
                EXPECT_EQ(f.fontWeight() == QFont::Bold, *s.bold);
            }
            if (s.italic) {
                EXPECT_EQ(f.fontItalic(), *s.italic);
            }
            if (s.underline) {
                EXPECT_EQ(f.fontUnderline(), *s.underline);
            }
            // Asks for the property itself: a size written out explicitly would fail here even if
            // it equalled the default.
            if (s.points && *s.points == 0) {
                EXPECT_FALSE(f.hasProperty(QTextFormat::FontPointSize));
            } else if (s.points) {
                EXPECT_EQ(f.fontPointSize(), *s.points);
            }
            if (s.color && !s.color->isValid()) {
                EXPECT_FALSE(f.hasProperty(QTextFormat::ForegroundBrush));
            } else if (s.color) {
                EXPECT_EQ(f.foreground().color(), *s.color);
            }
            if (s.align) {
                // Qt reports an unset alignment as left, so a paragraph after \pard passes without
                // having one set.
                EXPECT_EQ(block.blockFormat().alignment(), *s.align);
            }
        }
    }
}

} // namespace
