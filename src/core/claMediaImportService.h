#pragma once

#include <QString>

// What a control needs of a project's media library to import one file and name an entry. The
// media library implements it; controls hold only this view of it.
class claMediaImportService {
 public:
  virtual ~claMediaImportService() = default;

  // Imports the file with the library's own checks, messages and dialogs and returns the new
  // entry's key (1 or more); 0 or below when the file was not added. With keepUnused false the
  // library first drops the entries that the project does not use (each removal is undoable).
  virtual qint64 AddMedia(const QString& file, bool keepUnused, bool flag2, bool flag3) = 0;
  // Called once after a successful AddMedia: ends a run of imports.
  virtual void AddMediaDone() = 0;
  // The entry's name, or "" for a key the library does not hold.
  virtual QString GetName(qint64 key) const = 0;
};
