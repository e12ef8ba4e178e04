#pragma once

#include <QMap>
#include <QString>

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

  const QMap<QString, Entry>& Entries() const { return mEntries; }
  qint64 WebsiteId = 0;
  QString WebsiteName;

 private:
  QMap<QString, Entry> mEntries;
};
