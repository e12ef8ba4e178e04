#pragma once

#include <QHash>
#include <QString>

class claProject;

// The media library of a project, as far as the property panel uses it: import a file and answer
// its media key, end an import run, and name an entry. The library's import dialogs, its
// picture preparation and its clean-up come with the media subsystem, which overrides these.
class claMedia {
 public:
  explicit claMedia(claProject* project = nullptr) : mProject(project) {}
  virtual ~claMedia();

  static constexpr qint64 kMaximumImportBytes = 300ll * 1024 * 1024;

  // Imports the file and answers its new key (1 or more); 0 for a file over 300 MiB, -1 when the
  // file cannot be read or the import was cancelled.
  virtual qint64 AddMedia(const QString& file, bool several, bool nonRetina, bool asPicture);
  virtual void AddMediaDone();
  // The entry's file name; empty when the library holds no entry under the key.
  virtual QString GetName(qint64 key) const;

  claProject* Project() const { return mProject; }

 private:
  claProject* mProject;
  QHash<qint64, QString> mNames;
  qint64 mLastKey = 0;
};
