#pragma once

#include <QString>

class QFile;

// The files a run keeps in the user's cache folder for the next one (the measures of texts, the
// dates of a site's contents): what their names lead to is read only when it is a regular file,
// opened without waiting (a FIFO in its place would hold the run for ever, a socket or a folder
// cannot be read) and checked on the open handle, so that what was checked is what is read.
// Anything else is left where it is, neither read nor replaced, and told once a process on the
// program's warning output. Any thread.
namespace claCacheFile {

// Opens `path` into `file` for reading; false when there is none or it is no regular file.
bool OpenForReading(const QString& path, QFile& file);
// Whether a run may write its file at `path`: nothing stands there yet, or a regular file (or a
// link to one, which Write replaces). False, told once, for anything else.
bool Writable(const QString& path);
// Puts `bytes` at `path` whole: a new file beside it, on the disk, renamed into its place. A link
// at `path` is replaced, never written through: the file it leads to is the user's, not the
// cache's. False, with the reason in `error`, when it cannot be written.
bool Write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace claCacheFile
