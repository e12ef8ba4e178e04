#pragma once

#include "claMainThreadExecutor.h"
#include "claMedia.h"
#include "claPerformThread.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <vector>

class claItemGallery;
class claMedia;
class claProject;

// Imports picture files into a gallery's project on a job: the worker reads and decodes each file
// and hands its import (which may show the import dialog and messages) to the main thread, where
// it waits meanwhile. The worker never touches the gallery: the finish, on the main thread, places
// the new pictures at the front of the list in file order.
//
// A stop (the dialog's stop button, a picture that does not decode, the declined large-data
// warning, or an error) leaves gallery and media library as they were before the run: the entries
// this run added are removed again. An entry that the library held before (a file whose bytes it
// already had) stays. Files that were skipped add nothing.
//
// The gallery must outlive the job; the document window's progress sheet keeps the user from
// deleting it meanwhile.
class claGalleryAddFilesThread : public claPerformThread {
  Q_OBJECT
 public:
  claGalleryAddFilesThread(QObject* document, claItemGallery* gallery, const QString& caption, qint64 insertIndex);
  ~claGalleryAddFilesThread() override;

  // What to import, in import order; filled between construction and Run.
  QStringList File;
  // Files made for the import (dropped picture data), removed with the job.
  std::vector<std::unique_ptr<QTemporaryFile>> TemporaryFiles;
  claItemGallery* Gallery() const { return mGallery; }
  qint64 InsertIndex() const { return mInsertIndex; }

  // After the finish: the keys placed into the gallery (empty after a stop) and whether the run
  // stopped.
  const std::vector<qint64>& Placed() const { return mPlaced; }
  bool Stopped() const { return mStopped; }

  // The files of `folder` that the gallery takes (GIF, JPEG, PNG, SVG by extension), by name.
  static QStringList PictureFiles(const QString& folder);
  static bool IsPictureFile(const QString& file);

 protected:
  void Event_ThreadStart() override;
  void Event_ThreadRun() override;
  void Event_ThreadFinish() override;

 private:
  claItemGallery* mGallery;
  claProject* mProject;
  qint64 mInsertIndex;
  QSet<qint64> mKeysBefore;         // main thread, before the worker starts
  std::vector<qint64> mImported;    // the worker's, read by the finish
  std::vector<qint64> mPlaced;
  bool mStopped = false;
};

// One file's import on the main thread: claMedia::AddMedia as a series member, of a file the
// worker has read and decoded, so that the main thread only shows the dialog and stores the entry.
class claGalleryAddFiles : public claMainThreadExecutor {
 public:
  claGalleryAddFiles(claMedia& media, const claMedia::ReadFile& file);
  claMedia& Media;
  const claMedia::ReadFile& Item;
  // The new key (above 0), 0 when the file was skipped, below 0 when the import is to stop.
  qint64 Id = 0;

 protected:
  void Event_RunInMainThread() override;
};
