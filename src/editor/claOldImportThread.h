#pragma once

#include "claFileOpenThread.h"

// Opens a project or design file of format version 1 or lower: the worker converts it
// (claProjectFile::Read hands the stream to claOldImport), and the finish shows the start page.
// The worker touches no window; title, file and page selection change in the finish, on the main
// thread. The file is read through a stream the worker owns, closed on every path.
//
// A conversion that failed part-way opens what was converted as an untitled document and says it
// is incomplete, so no save writes a partial conversion over the old file. A whole one opens with
// the file as its own, and the first save asks before overwriting the file of the older format.
class claOldImportThread : public claFileOpenThread {
  Q_OBJECT
 public:
  claOldImportThread(const QString& path, bool design, winDocument* document, const QString& caption);
  ~claOldImportThread() override;

  // Makes the job with the caption "LoadingFile", keeps it in the window's PerformThread and starts
  // the window's timOpen.
  static std::shared_ptr<claOldImportThread> Open(const QString& path, bool design, winDocument* document);

  // After the finish: the window shows a conversion that stopped part-way.
  bool Incomplete() const { return mIncomplete; }

 protected:
  void Event_ThreadFinish() override;

 private:
  bool mIncomplete = false;
};
