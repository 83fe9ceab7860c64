#pragma once
#include <QString>

namespace vx {

// The id of the file system holding the path, as 8 upper-case hexadecimal
// digits (high 16 bits first); empty when it cannot be read.
QString VolumeSerial(const QString& path = QStringLiteral("/"));

} // namespace vx
