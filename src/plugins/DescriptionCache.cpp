/*
 * Keeps plug-in descriptions in a binary file between runs, each tied to the state its library
 * file was in. The constructor fills a table in memory, find answers from it only when the
 * caller's identity equals the stored one, and keep adds or replaces an entry. Nothing reaches the
 * disk before save, which first drops the libraries not listed. One flag, raised by keep and by
 * that pruning, decides whether a write is needed.
 */
#include "plugins/DescriptionCache.h"

#include "platform/DurableFile.h"

#include <QDataStream>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <iterator>

#include <sys/stat.h>

namespace vx {

namespace {

constexpr quint32 Magic = 0x56585044; // "VXPD"
// Raised whenever what the helper reads of a library changes.
constexpr quint32 Format = 1;
constexpr qint64 FileLimit = 8 * 1024 * 1024;

} // namespace

// A symbolic link gets the identity of its target, since stat follows links. The change time
// (ctim) tells a file apart even when its modification time was set back. The nanoseconds are not
// padded, which does no harm while the string is compared whole and not parsed.
QByteArray LibraryIdentity(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' '
        + QByteArray::number(qlonglong(st.st_size)) + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qlonglong(st.st_ctim.tv_sec))
        + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

DescriptionCache::DescriptionCache(const QString& file)
    : m_file(file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() > FileLimit)
        return;
    QDataStream s(&in);
    // Pinned so that the layout stays the same under a newer Qt; save has to set the same version.
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, format = 0, count = 0;
    s >> magic >> format >> count;
    if (s.status() != QDataStream::Ok || magic != Magic || format != Format)
        return;
    // Filled aside and moved into the member only after the whole file has passed, so an early
    // return leaves the cache empty, not half read.
    QHash<QString, Entry> entries;
    // The count comes from the file and reserves nothing; the first read past the end fails the
    // status check below and ends the loop.
    for (quint32 i = 0; i < count; ++i) {
        QString library;
        Entry e;
        s >> library >> e.identity;
        for (std::string& text : e.description.texts) {
            QByteArray bytes;
            s >> bytes;
            if (bytes.size() >= qsizetype(PluginTextLimit))
                return;
            text = bytes.toStdString();
        }
        if (s.status() != QDataStream::Ok || library.isEmpty() || e.identity.isEmpty())
            return;
        entries.insert(library, e);
    }
    // Anything after the last entry: not a file this program wrote whole.
    if (!s.atEnd())
        return;
    m_entries = std::move(entries);
}

std::optional<PluginDescription> DescriptionCache::find(const QString& library, const QByteArray& identity) const
{
    const auto e = m_entries.constFind(library);
    if (identity.isEmpty() || e == m_entries.cend() || e->identity != identity)
        return std::nullopt;
    return e->description;
}

void DescriptionCache::keep(const QString& library, const QByteArray& identity, const PluginDescription& description)
{
    if (identity.isEmpty())
        return;
    // An unchanged description leaves the flag alone, so save can skip the write.
    const auto e = m_entries.constFind(library);
    if (e != m_entries.cend() && e->identity == identity
        && std::equal(std::begin(description.texts), std::end(description.texts), std::begin(e->description.texts)))
        return;
    m_entries.insert(library, Entry{identity, description});
    m_changed = true;
}

void DescriptionCache::save(const QStringList& libraries)
{
    const QSet<QString> kept(libraries.cbegin(), libraries.cend());
    for (auto e = m_entries.begin(); e != m_entries.end();) {
        if (kept.contains(e.key())) {
            ++e;
        } else {
            e = m_entries.erase(e);
            m_changed = true;
        }
    }
    if (!m_changed || m_file.isEmpty())
        return;
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    // The constructor reads in this same order: header, then for each library its name, identity
    // and texts.
    s << Magic << Format << quint32(m_entries.size());
    for (auto e = m_entries.cbegin(); e != m_entries.cend(); ++e) {
        s << e.key() << e->identity;
        for (const std::string& text : e->description.texts)
            s << QByteArray::fromStdString(text);
    }
    // Put in place whole; no wait for the disk: a file lost with the system
    // only costs the next start its readings.
    if (s.status() == QDataStream::Ok && ReplaceFileWhole(m_file, bytes, false, nullptr))
        m_changed = false;
}

} // namespace vx
