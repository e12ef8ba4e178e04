#pragma once

#include <QHash>
#include <QMap>
#include <QString>

struct stat;

// The publish manifest of a run: every output file and folder under its address relative to the
// output root, with what the upload compares. Only the part the build fills is here.
class claSolvantoInfoFile {
 public:
  struct Entry {
    QString ModificationDate;  // SQL date-time text, local time
    bool IsFolder = false;
    bool DoNotOverwrite = false;
    int Permissions = 0;  // octal mode bits, as the server sets them
  };

  // Enters (or replaces) `path` with the item's date, kind and permissions.
  void AddFile(const QString& item, const QString& path);
  // The same from what a stat of the item (links followed) has just answered.
  void AddFile(const struct stat& st, const QString& path);

  // The entry under `path`, or null.
  Entry* GetFileInfo(const QString& path);
  // The text of "solvanto_info.txt": program and version (with TAB "*updating*" while Updating),
  // website id, website name, the time of this call, then one line per entry but the manifest's
  // own ("Folder" or "File", path, date, octal permissions, TAB-separated). Every line ends with
  // CR, as the servers' copies of earlier versions do.
  QString GetData(const QString& programVersion) const;

  const QMap<QString, Entry>& Entries() const { return mEntries; }
  qint64 WebsiteId = 0;
  QString WebsiteName;
  bool Updating = false;

 private:
  QMap<QString, Entry> mEntries;
  // Date texts by modification time in whole seconds: the files of one build share a handful of
  // dates, and each conversion to local time asks the time zone again.
  QHash<qint64, QString> mDateTexts;
};
