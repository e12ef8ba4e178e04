#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Files that parts put into a site and that derive from settings or from the program's data
// folder (recoloured marks, support folders, preview pictures). A build into a folder that holds
// an earlier build must not keep a stale copy: a file is rewritten when its content differs, and
// left alone (date and all) when it is the same, so an unchanged site uploads nothing anew.
namespace claSiteFileSync {

// Writes `bytes` to `path` unless the file holds exactly them; a written file gets `date` as its
// modification date when that is valid. Answers whether it wrote. Throws claIOException when the
// file cannot be written: a site without it would be broken.
bool WriteWhenChanged(const QString& path, const QByteArray& bytes, const QDateTime& date);

// Makes the folder `target` hold every file of the folder `source` (recursively; ".DS_Store" and
// symbolic links skipped) with the same content; files of `target` that `source` lacks stay.
// Throws claIOException when a file cannot be read or written.
void CopyFolderWhenChanged(const QString& source, const QString& target);

}  // namespace claSiteFileSync
