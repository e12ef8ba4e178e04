#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <map>

class claProject;

// The media library of a project.
//
// This is the least library that the item parts need (entries, decoded pictures kept in a cache,
// names, types and copying between libraries); the full library with its file section, import,
// pruning and export replaces it with the same operations.
class claMedia {
 public:
  explicit claMedia(claProject* project);
  ~claMedia();
  claMedia(const claMedia&) = delete;
  claMedia& operator=(const claMedia&) = delete;

  claProject* Project() const { return mProject; }

  bool HasEntry(qint64 key) const { return mEntries.count(key) != 0; }
  QByteArray GetMedia(qint64 key) const;  // empty for no entry
  QString GetName(qint64 key) const;      // empty for no entry
  // The second piece of the name split at full stops, lower case, "jpeg" as "jpg"; empty without one.
  QString GetType(qint64 key) const;

  // Stores the bytes as a new entry under the smallest free key; answers the key.
  qint64 InsertMedia(const QByteArray& bytes, const QString& fileName, const QImage& picture, const QString& comment);

  // The decoded picture of the entry, cached, so that repeated calls hand out the very same
  // picture (equal cacheKey) until ResetMemory: a null image for no media (key below 1), the
  // damaged-file icon for a missing entry or bytes that do not decode. SVG documents are
  // rasterised at twice their own size when width and height are below 1.
  QImage GetPicture(qint64 key, int width, int height);
  void ResetMemory() { mPictures.clear(); }
  static QImage DamagedFileIcon();

  // The key under which `target` holds a copy of this library's `key` (the same library answers
  // the key itself); 0 when this library has no such entry.
  qint64 DuplicateMedia(claMedia& target, qint64 key);

 private:
  struct Entry {
    QByteArray bytes;
    QString name;
  };
  claProject* mProject;
  std::map<qint64, Entry> mEntries;
  QHash<qint64, QImage> mPictures;
};
