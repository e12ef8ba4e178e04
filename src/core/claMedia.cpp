#include "claMedia.h"

#include "claDynamicVariables.h"
#include "claException.h"

#include <QCryptographicHash>
#include <QFileInfo>

claMedia::claMedia(claProject* project) : mProject(project) {}
claMedia::~claMedia() = default;

qint64 claMedia::GetKey() const {
  qint64 key = 1;
  // Keys enumerate in ascending order, so the first gap is the answer.
  for (const auto& [existing, bytes] : Media) {
    if (existing < key) continue;
    if (existing != key) break;
    ++key;
  }
  return key;
}

qint64 claMedia::DuplicateMedia(claMedia* target, qint64 key) const {
  const auto source = Media.find(key);
  if (source == Media.end()) return 0;
  if (!target) throw claNilObjectException(QStringLiteral("No media library to copy a file into."));

  const auto metaOf = [](const claMedia& library, qint64 k) -> claDynamicVariables* {
    const auto it = library.MetaData.find(k);
    return it == library.MetaData.end() ? nullptr : it->second.get();
  };
  const claDynamicVariables* sourceMeta = metaOf(*this, key);
  const QByteArray digest = QCryptographicHash::hash(source->second, QCryptographicHash::Md5);
  for (const auto& [targetKey, bytes] : target->Media) {
    if (bytes.size() != source->second.size()) continue;  // cannot match; spares the hashing
    if (QCryptographicHash::hash(bytes, QCryptographicHash::Md5) != digest) continue;
    if (claDynamicVariables* meta = metaOf(*target, targetKey))
      meta->Assign(u"Comment", sourceMeta ? sourceMeta->Lookup(u"Comment", QByteArray()) : claValue(QByteArray()));
    return targetKey;
  }

  const qint64 newKey = target->GetKey();
  target->Media[newKey] = source->second;  // implicitly shared: no copy of the bytes
  if (sourceMeta) {
    auto meta = sourceMeta->Duplicate(target->Project());
    meta->Assign(u"Key", newKey);
    target->MetaData[newKey] = std::move(meta);
  }
  const auto picture = Picture.find(key);
  target->Picture[newKey] = picture == Picture.end() ? QImage() : picture->second;
  return newKey;
}
qint64 claMedia::AddMedia(const QString& file, bool, bool, bool) {
  const QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) return -1;
  if (info.size() > kMaximumImportBytes) return 0;
  mNames.insert(++mLastKey, info.fileName());
  return mLastKey;
}

void claMedia::AddMediaDone() {}

QString claMedia::GetName(qint64 key) const { return mNames.value(key); }
