#include "claUploadList.h"

#include <algorithm>

void claUploadList::Insert(qsizetype pos, claUploadEntry entry) {
  const qsizetype at = std::clamp<qsizetype>(pos - 1, 0, Count());
  mEntries.insert(mEntries.begin() + at, std::move(entry));
}

QStringList claUploadList::Remotes() const {
  QStringList remotes;
  remotes.reserve(Count());
  for (const claUploadEntry& e : mEntries) remotes.append(e.Remote);
  return remotes;
}
