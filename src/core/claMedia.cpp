#include "claMedia.h"

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"

#include <QFileInfo>

claMedia::claMedia(claProject* project) : mProject(project) {}
claMedia::~claMedia() = default;

qint64 claMedia::AddMedia(const QString& file, bool, bool, bool) {
  const QFileInfo info(file);
  if (!info.isFile() || !info.isReadable()) return -1;
  if (info.size() > kMaximumImportBytes) return 0;
  mLastKey = std::max(mLastKey, GetKey() - 1) + 1;
  mNames.insert(mLastKey, info.fileName());
  return mLastKey;
}

void claMedia::AddMediaDone() {}

QString claMedia::GetName(qint64 key) const {
  if (const claDynamicVariables* meta = MetaData(key)) return meta->Lookup(u"Name", claValue()).ToString();
  return mNames.value(key);
}

QList<qint64> claMedia::Keys() const {
  QList<qint64> keys;
  keys.reserve(Count());
  for (const auto& [key, entry] : mEntries) keys.append(key);
  return keys;
}

claDynamicVariables* claMedia::MetaData(qint64 key) const {
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? nullptr : it->second.meta.get();
}

QByteArray claMedia::GetMedia(qint64 key) const {
  const auto it = mEntries.find(key);
  return it == mEntries.end() ? QByteArray() : it->second.bytes;
}

qint64 claMedia::GetKey() const {
  qint64 key = 1;
  for (const auto& [used, entry] : mEntries) {
    if (used != key) break;
    ++key;
  }
  return key;
}

qint64 claMedia::InsertMedia(const QByteArray& bytes, const QString& fileName, const QImage& picture,
                             const QString& comment) {
  const qint64 key = GetKey();
  auto meta = std::make_unique<claDynamicVariables>(mProject);
  meta->Assign(u"Key", key);
  meta->Assign(u"Name", fileName);
  meta->Assign(u"Comment", comment);
  meta->Assign(u"Length", qint64(bytes.size()));
  mEntries[key] = Entry{bytes, std::move(meta), picture};
  return key;
}

void claMedia::RemoveMedia(qint64 key) { mEntries.erase(key); }

void claMedia::SaveMedia(claBinaryStream& stream, qint64 key) const {
  const auto it = mEntries.find(key);
  if (it == mEntries.end()) throw claKeyNotFoundException(QString::number(key));
  it->second.meta->Save(stream, false);
  stream.WriteBytes(it->second.bytes);
}

void claMedia::LoadMedia(claBinaryStream& stream) {
  auto meta = std::make_unique<claDynamicVariables>(mProject);
  meta->Load(stream, false);
  const claValue length = meta->Lookup(u"Length", claValue());
  const claValue keyValue = meta->Lookup(u"Key", claValue());
  if (!meta->HasKey(u"Length") || !length.IsInteger() || length.ToInt64() < 0 ||
      length.ToInt64() > stream.Remaining())
    throw claFormatException(QStringLiteral("The media entry is damaged: its length does not match its bytes."));
  if (!meta->HasKey(u"Key") || !keyValue.IsInteger() || keyValue.ToInt64() < 1)
    throw claFormatException(QStringLiteral("The media entry is damaged: it has no key."));
  QByteArray bytes = stream.ReadBytes(length.ToInt64());
  meta->Assign(u"Position", qint64(stream.Position()));
  mEntries[keyValue.ToInt64()] = Entry{std::move(bytes), std::move(meta), QImage()};
}
