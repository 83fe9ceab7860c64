#pragma once
// A small reader of Rich Text Format for the message bodies the site sends.
//
// It shows text, paragraphs (with their alignment), line breaks, tabs, bold,
// italic, underline, font size and the colours of the colour table. Bytes
// written as \'hh are read in the code page of \ansicpgN (Windows-1251 when
// none is named or the named one is unknown); \uN characters skip their
// \ucN fallback. The font table, style sheet, document information,
// pictures, headers, footers, footnotes and every \* destination are
// skipped. Fonts are not taken from the font table: text keeps the
// document's default font family, and a size only where \fsN gives one.
#include <QByteArray>

class QTextDocument;

namespace vx::rtf {

// Groups may nest this deep; deeper text is refused as unreadable.
inline constexpr int kMaxDepth = 256;

// Fills doc (cleared first) from RTF text. False, doc left empty, when the
// text does not start with "{\rtf" (after no blanks) or cannot be read.
// Text cut short or with unbalanced braces is read as far as it goes.
bool ReadRtf(const QByteArray& rtf, QTextDocument* doc);

} // namespace vx::rtf
