#pragma once
// Files that must survive a crash or a power cut whole: a new content
// replaces the old in one step (a temporary file beside it, flushed to the
// disk, renamed over it, and the folder flushed), so the file holds the old
// content or the new one, never a part of either.
#include <QByteArray>
#include <QString>

namespace vx {

// Replaces the file's content with bytes; with keepOld, the file's present
// content (all of it, a line end added when it lacks one) comes first, as an
// append would leave it. False with the reason when a step fails: the file
// is left as it was and no temporary file stays.
bool ReplaceFileDurably(const QString& path, const QByteArray& bytes, bool keepOld, QString* why);

// The same, without waiting for the disk: the file is whole after a crash of
// the program (the system keeps what was written), but a power cut may leave
// the old content, or an empty file, in its place.
bool ReplaceFileWhole(const QString& path, const QByteArray& bytes, bool keepOld, QString* why);

// Removes the file and flushes its folder; true when it is gone (or was not
// there), else false with the reason.
bool RemoveFileDurably(const QString& path, QString* why);

// Reads a small regular file whole, never through a link and never waiting
// on a pipe or a device: anything else at that name (a link, a folder, a
// pipe, a device, a file over maxBytes) is not read. False with the reason,
// in the user's words; *missing tells a file that is not there (nothing
// read, no reason).
bool ReadSmallFile(const QString& path, qint64 maxBytes, QByteArray* bytes, bool* missing, QString* why);

// Reads at most count bytes from the start of a regular file, opened as
// ReadSmallFile opens it (whatever its size). False with the reason.
bool ReadFileHead(const QString& path, qint64 count, QByteArray* head, bool* missing, QString* why);

// Renames the file (or whatever stands at the name) and flushes the folder
// of the new name. False with the reason.
bool MoveFileDurably(const QString& from, const QString& to, QString* why);

// Flushes the file to the disk. False with the reason.
bool SyncFile(const QString& path, QString* why);

} // namespace vx
