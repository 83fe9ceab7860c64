/*
 * Turns RTF bytes into document text in one pass. Plain characters gather in a buffer, and each
 * brace or backslash flushes that buffer through the cursor before it changes the group or format
 * state.
 */
#include "platform/Rtf.h"

#include <QList>
#include <QTextCursor>
#include <QTextDocument>

namespace vx::rtf {

// A minimal reader: text, paragraphs and bold; groups of destinations are
// skipped.
bool ReadRtf(const QByteArray& rtf, QTextDocument* doc)
{
    doc->clear();
    if (!rtf.startsWith("{\\rtf"))
        return false;
    QTextCursor cursor(doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bool isBold = false;
    int depth = 0;
    QList<bool> saved;
    // The depth of the group being skipped, or -1. In "{\rtf1{\fonttbl Arial;}Hi}" it becomes 2 at
    // "fonttbl", "Arial;" is dropped at the closing brace, and "Hi" is inserted.
    int skipDepth = -1;
    QByteArray pending;
    auto flush = [&] {
        if (!pending.isEmpty() && skipDepth < 0)
            cursor.insertText(QString::fromLatin1(pending), isBold ? bold : plain);
        pending.clear();
    };
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            flush();
            saved.append(isBold);
            ++depth;
        } else if (c == '}') {
            // Flushing comes before the skip ends and bold is restored, so the text is still
            // judged by the state of its own group.
            flush();
            if (skipDepth == depth)
                skipDepth = -1;
            if (!saved.isEmpty())
                isBold = saved.takeLast();
            --depth;
        } else if (c == '\\') {
            flush();
            qsizetype j = i + 1;
            while (j < rtf.size() && ((rtf[j] >= 'a' && rtf[j] <= 'z') || rtf[j] == '-' || (rtf[j] >= '0' && rtf[j] <= '9')))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            if (word.isEmpty()) { // a control symbol
                // The loop's own step then passes the symbol, so an escaped brace opens or closes
                // no group.
                i = j;
                continue;
            }
            // One space after a control word only ends the word and is not text.
            if (j < rtf.size() && rtf[j] == ' ')
                ++j;
            i = j - 1;
            if (word == "b")
                isBold = true;
            else if (word == "b0")
                isBold = false;
            else if (word == "par" && skipDepth < 0)
                cursor.insertBlock();
            else if ((word.startsWith("fonttbl") || word.startsWith("colortbl") || word == "*") && skipDepth < 0)
                skipDepth = depth;
        } else if (c != '\r' && c != '\n') {
            pending += c;
        }
    }
    flush();
    return true;
}

} // namespace vx::rtf
