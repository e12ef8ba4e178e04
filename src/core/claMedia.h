#pragma once

#include <QHash>
#include <QString>

class claProject;

// The media library of a project.
//
// The import entry points below are what the property panel's file editor uses; their import
// dialogs, picture preparation and clean-up come with the media subsystem, which overrides them.
class claMedia {
 public:
  explicit claMedia(claProject* project);
  virtual ~claMedia();
  claProject* Project() const { return mProject; }

  static constexpr qint64 kMaximumImportBytes = 300ll * 1024 * 1024;

  // Imports the file and answers its new key (1 or more); 0 for a file over 300 MiB, -1 when the
  // file cannot be read or the import was cancelled.
  virtual qint64 AddMedia(const QString& file, bool several, bool nonRetina, bool asPicture);
  // Ends an import run.
  virtual void AddMediaDone();
  // The entry's file name; empty when the library holds no entry under the key.
  virtual QString GetName(qint64 key) const;

  // The key under which this library's entry `key` is found in `target`, copying it there when it
  // is another library; 0 when this library holds no entry under the key.
  qint64 DuplicateMedia(claMedia* target, qint64 key) const;

 private:
  claProject* mProject;
  QHash<qint64, QString> mNames;
  qint64 mLastKey = 0;
};
