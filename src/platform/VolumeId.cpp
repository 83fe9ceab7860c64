#include "platform/VolumeId.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace vx {

QString VolumeSerial(const QString& path)
{
    const QByteArray p = path.toLocal8Bit();
    struct statvfs vfs {};
    quint32 id = 0;
    if (statvfs(p.constData(), &vfs) == 0)
        id = static_cast<quint32>(vfs.f_fsid ^ (static_cast<unsigned long long>(vfs.f_fsid) >> 32));
    if (id == 0) {
        // Some file systems report no id; the device number still names the volume.
        struct stat st {};
        if (stat(p.constData(), &st) != 0)
            return QString();
        id = static_cast<quint32>(st.st_dev);
    }
    return QStringLiteral("%1%2")
        .arg(id >> 16, 4, 16, QLatin1Char('0'))
        .arg(id & 0xFFFFu, 4, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace vx
