#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct stat;
struct timespec;

// Files that parts put into a site and that derive from settings or from the program's data
// folder (recoloured marks, support folders, preview pictures). A build into a folder that holds
// an earlier build must not keep a stale copy: a file is rewritten when its content differs, and
// left alone (date and all) when it is the same, so an unchanged site uploads nothing anew.
// Replaced files are new files under the old name, never rewritten in place, so a cancelled build
// can put the earlier ones back (claCreateWebsite::DeleteOwnOutput).
namespace claSiteFileSync {

// Reads up to `n` bytes of `fd` at `to`, fewer only at the end of the file; -1 on an error.
qint64 ReadFully(int fd, char* to, qint64 n);

// Whether `path` names a regular file that holds exactly `bytes`: one open, the size of the open
// file, then its bytes. No link is followed and no pipe waited on; what cannot be read differs.
bool HoldsExactly(const QString& path, const QByteArray& bytes);
// The same for the file system's name `native`; with `modified`, the file must also carry that
// modification time to the nanosecond.
bool HoldsExactly(const QByteArray& native, const QByteArray& bytes, const struct timespec* modified = nullptr);
// The same for the file `name` of the folder open as `folderFd`: a caller that compares many files
// of one folder spares the walk along the whole path for each. With `seen`, a file that holds them
// leaves there what the look at the open file answered (the same as a stat of its name, as the
// name is no link), for a caller that would otherwise ask again.
bool HoldsExactlyAt(int folderFd, const QByteArray& name, const QByteArray& bytes, const struct timespec* modified,
                    struct stat* seen = nullptr);

// Writes `bytes` to `path` unless the file holds exactly them; a written file gets `date` as its
// modification date when that is valid. Answers whether it wrote. Throws claFileSystemException
// when the file cannot be written: a site without it would be broken.
bool WriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date);
// The same for a caller that reports a failure in its own words: false, with the reason in
// `reason`, when the file cannot be written; `wrote` tells whether it was.
bool TryWriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date, QString* reason,
                         bool* wrote = nullptr);

// Makes the file `target` a copy of the file `source` with its modification date, unless it holds
// the same bytes already (told by the sizes first, then by the bytes). Answers whether it wrote.
// Throws claIOException when the source cannot be read or the copy cannot be written.
bool CopyFileWhenChanged(const QString& source, const QString& target);

// Every copy below brings what it copies into a site, and a folder from outside the program's
// data (the user's, which may itself be another site's folder while that one is built) may hold
// a run's mark (claTargetLock::IsMarkName): no mark is copied, at any depth, so that the site
// holds no mark but the one of the run that writes it.
//
// claHost::CopyFile of `source` into the folder `folder` under `name` (the source's own when
// empty), the marks left out: the copy a build makes of an outside file or folder.
[[nodiscard]] QStringList CopyIntoSite(const QString& source, const QString& folder, const QString& name);

// Makes the folder `target` hold every file of the folder `source` (recursively; ".DS_Store"
// and the marks skipped) with the same content; files of `target` that `source` lacks stay, and so do the files
// named in `leave` (paths relative to the folders), which the caller writes itself. A link is what
// it leads to, as claHost::CopyFile takes it; the answer names the links left out (leading nowhere
// or back up), in the language table's words, for the build to tell. Throws claIOException when a
// file cannot be read or written.
[[nodiscard]] QStringList CopyFolderWhenChanged(const QString& source, const QString& target,
                                                const QStringList& leave = {});

// `source`, a file or a folder of the program's data, brought to `target`: copied whole
// (claHost::CopyFile) when nothing is there yet, else file by file as above (`leave` and the
// answer as above).
[[nodiscard]] QStringList CopyWhenChanged(const QString& source, const QString& target, const QStringList& leave = {});

}  // namespace claSiteFileSync
