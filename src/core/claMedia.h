#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <map>
#include <memory>

class claBinaryStream;
class claDynamicVariables;
class claProject;

// The media library of a project: each entry is the file's bytes and a metadata record ("Key",
// "Name", "Comment", "Length") under a whole-number key from 1 upward.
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

  // Imports the file and answers its new key (1 or more); 0 for a file over 300 MiB, -1 when the
  // file cannot be read or the import was cancelled.
  virtual qint64 AddMedia(const QString& file, bool several, bool nonRetina, bool asPicture);
  // Ends an import run.
  virtual void AddMediaDone();
  // The entry's file name; empty when the library holds no entry under the key.
  virtual QString GetName(qint64 key) const;

  // --- Entries.
  bool HasEntry(qint64 key) const { return mEntries.count(key) != 0; }
  qsizetype Count() const { return static_cast<qsizetype>(mEntries.size()); }
  QList<qint64> Keys() const;  // ascending
  // The entry's metadata record; nullptr when there is no entry.
  claDynamicVariables* MetaData(qint64 key) const;
  QByteArray GetMedia(qint64 key) const;  // empty for no entry
  // The smallest key from 1 upward that no entry holds.
  qint64 GetKey() const;
  // Stores the bytes as a new entry and answers its key.
  qint64 InsertMedia(const QByteArray& bytes, const QString& fileName, const QImage& picture, const QString& comment);
  // Drops the entry: its metadata, its decoded picture and its bytes. The undo journal records a
  // deletion before it calls this.
  void RemoveMedia(qint64 key);

  // --- The journal's entry unit: the metadata record, then "Length" raw bytes.
  void SaveMedia(claBinaryStream& stream, qint64 key) const;
  // Reads one unit and stores it under the key its record holds, replacing an entry there.
  void LoadMedia(claBinaryStream& stream);

 private:
  struct Entry {
    QByteArray bytes;
    std::unique_ptr<claDynamicVariables> meta;
    QImage picture;
  };

  claProject* mProject;
  std::map<qint64, Entry> mEntries;
  QHash<qint64, QString> mNames;  // files named by AddMedia before the import path stores them
  qint64 mLastKey = 0;
};
