#pragma once
// The descriptions of plug-in libraries kept from the starts before. Reading
// a description starts a helper that loads the library and everything it
// links; a library whose file is as it was then gives the same texts, so the
// kept description serves instead. Only descriptions read cleanly are kept:
// a library refused, or whose helper had more to tell, is read every time.
#include "plugins/PluginDescriber.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vx {

// What tells a file as it is now from any other state of it: its device and
// inode, its size and the times of its last change. Empty when the file
// cannot be looked at.
QByteArray LibraryIdentity(const QString& path);

class DescriptionCache {
public:
    // The descriptions kept in that file: none when it is missing, cannot be
    // read, or is not a whole file of this kind.
    explicit DescriptionCache(const QString& file);

    // The description kept for the library, while its file is the one of
    // that identity.
    std::optional<PluginDescription> find(const QString& library, const QByteArray& identity) const;
    // Keeps the description read of the library's file of that identity.
    void keep(const QString& library, const QByteArray& identity, const PluginDescription& description);
    // Writes the file again when it would change: only the libraries given
    // stay in it. A file that cannot be written is left as it is; the next
    // start reads those libraries again.
    void save(const QStringList& libraries);

private:
    struct Entry {
        QByteArray identity;
        PluginDescription description;
    };
    QString m_file;
    QHash<QString, Entry> m_entries;
    bool m_changed = false;
};

} // namespace vx
