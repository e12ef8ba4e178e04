#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <map>
#include <memory>

class claDynamicVariables;
class claProject;

// The media library of a project: every file under an integer key (from 1), with a metadata
// record and a slot for its decoded picture. Entries enumerate in key order.
//
// The import entry points below are what the property panel's file editor uses; their import
// dialogs, picture preparation and clean-up come with the media subsystem, which overrides them.
class claMedia {
 public:
  explicit claMedia(claProject* project);
  virtual ~claMedia();
  claMedia(const claMedia&) = delete;
  claMedia& operator=(const claMedia&) = delete;

  claProject* Project() const { return mProject; }

  static constexpr qint64 kMaximumImportBytes = 300ll * 1024 * 1024;

  std::map<qint64, QByteArray> Media;                               // key -> file bytes
  std::map<qint64, std::unique_ptr<claDynamicVariables>> MetaData;  // key -> "Key", "Name", "Comment", ...
  std::map<qint64, QImage> Picture;                                 // key -> cached picture, may be null

  bool HasKey(qint64 key) const { return Media.count(key) != 0; }
  // The smallest key from 1 upward that the library does not hold.
  qint64 GetKey() const;

  // The key under which this library's entry `key` is found in `target`: the first target entry
  // with the same bytes (its "Comment" takes this entry's), else a new entry added there. A key
  // this library does not hold gives 0 and leaves `target` alone.
  qint64 DuplicateMedia(claMedia* target, qint64 key) const;

  // Imports the file and answers its new key (1 or more); 0 for a file over 300 MiB, -1 when the
  // file cannot be read or the import was cancelled.
  virtual qint64 AddMedia(const QString& file, bool several, bool nonRetina, bool asPicture);
  // Ends an import run.
  virtual void AddMediaDone();
  // The entry's file name; empty when the library holds no entry under the key.
  virtual QString GetName(qint64 key) const;

  // The second piece of the name split at full stops, lower case, "jpeg" as "jpg"; empty without one.
  QString GetType(qint64 key) const;
  // The decoded picture of the entry, kept in Picture so that repeated calls hand out the very
  // same picture (equal cacheKey) until ResetMemory: a null image for no media (key below 1), the
  // damaged-file icon for a missing entry or bytes that do not decode. An SVG entry asked for at
  // its own size (width and height below 1) is rasterised at twice that size.
  QImage GetPicture(qint64 key, int width, int height);
  void ResetMemory() { Picture.clear(); }
  static QImage DamagedFileIcon();

 private:
  claProject* mProject;
  QHash<qint64, QString> mNames;
  qint64 mLastKey = 0;
};
