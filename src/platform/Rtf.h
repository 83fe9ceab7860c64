#pragma once
// Reading rich text (RTF) into a text document.
#include <QByteArray>

class QTextDocument;

namespace vx::rtf {

// Fills doc from the RTF text; false, with doc left empty, when the text does
// not start "{\rtf".
bool ReadRtf(const QByteArray& rtf, QTextDocument* doc);

} // namespace vx::rtf
