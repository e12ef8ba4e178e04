#include "claMedia.h"

#include <QFileInfo>

claMedia::claMedia(claProject* project) : mProject(project) {}
claMedia::~claMedia() = default;

qint64 claMedia::AddMedia(const QString& file, bool, bool, bool) {
  const QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) return -1;
  if (info.size() > kMaximumImportBytes) return 0;
  mNames.insert(++mLastKey, info.fileName());
  return mLastKey;
}

void claMedia::AddMediaDone() {}

QString claMedia::GetName(qint64 key) const { return mNames.value(key); }

qint64 claMedia::DuplicateMedia(claMedia* target, qint64 key) const {
  if (!mNames.contains(key)) return 0;
  if (!target || target == this) return key;
  target->mNames.insert(++target->mLastKey, mNames.value(key));
  return target->mLastKey;
}
