#pragma once

#include <QByteArray>
#include <QImage>
#include <map>
#include <memory>

class claDynamicVariables;
class claProject;

// The media library of a project: every file under an integer key (from 1), with a metadata
// record and a slot for its decoded picture. Entries enumerate in key order.
class claMedia {
 public:
  explicit claMedia(claProject* project);
  ~claMedia();
  claMedia(const claMedia&) = delete;
  claMedia& operator=(const claMedia&) = delete;

  claProject* Project() const { return mProject; }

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

 private:
  claProject* mProject;
};
