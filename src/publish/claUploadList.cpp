/*
 * Looks up the local facts of upload entries on first use and keeps them in the entry until
 * ForgetFacts marks them stale. The public accessors check the position before they reach Facts,
 * and answer false, 0 or no permissions outside the list.
 */
#include "claUploadList.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

const claUploadEntry& claUploadList::Facts(qsizetype pos) const {
  const claUploadEntry& e = At(pos);
  if (!e.Known) {
    // A missing file is remembered too, as no folder with size 0.
    const QFileInfo info(e.Local);
    e.LocalFolder = info.isDir();
    e.LocalSize = info.size();
    e.LocalPermissions = info.permissions();
    e.Known = true;
  }
  return e;
}

bool claUploadList::IsFolder(qsizetype pos) const {
  return Has(pos) && (At(pos).Remote.endsWith(u'/') || Facts(pos).LocalFolder);
}

qint64 claUploadList::LocalSize(qsizetype pos) const { return Has(pos) ? Facts(pos).LocalSize : 0; }

QFileDevice::Permissions claUploadList::LocalPermissions(qsizetype pos) const {
  return Has(pos) ? Facts(pos).LocalPermissions : QFileDevice::Permissions();
}

void claUploadList::ForgetFacts(const QStringList& rewritten) {
  QSet<QString> files;
  // Both sides are cleaned so that "a//b" matches "a/b".
  for (const QString& file : rewritten) files.insert(QDir::cleanPath(file));
  for (const claUploadEntry& e : mEntries)
    if (files.contains(QDir::cleanPath(e.Local))) e.Known = false;
}

void claUploadList::Insert(qsizetype pos, claUploadEntry entry) {
  // Position 1 is offset 0; with three entries, position 9 is clamped to 3, the end.
  const qsizetype at = std::clamp<qsizetype>(pos - 1, 0, Count());
  mEntries.insert(mEntries.begin() + at, std::move(entry));
}

QStringList claUploadList::Remotes() const {
  QStringList remotes;
  remotes.reserve(Count());
  for (const claUploadEntry& e : mEntries) remotes.append(e.Remote);
  return remotes;
}
