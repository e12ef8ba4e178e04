#pragma once

#include "claFileIdentity.h"

#include "claPerformThread.h"
#include "claProjectFile.h"

#include <QPointer>
#include <QString>
#include <memory>

class winDocument;

// Reads a project file on a worker thread, then shows it in its document window. The file is read
// whole into a fresh project that the window receives only when every record was read: a damaged
// or foreign file opens nothing (the window keeps what it had, a window made for the file closes),
// and the user is told why. So no later save can write a half-read project over the file.
class claFileOpenThread : public claPerformThread {
  Q_OBJECT
 public:
  claFileOpenThread(const QString& path, bool design, winDocument* document, const QString& caption);
  ~claFileOpenThread() override;

  // Makes the job with the caption "LoadingFile", keeps it in the window's PerformThread and starts
  // the window's timOpen, which runs it at the next turn of the event loop.
  static std::shared_ptr<claFileOpenThread> Open(const QString& path, bool design, winDocument* document);

  const QString& Path() const { return mPath; }
  bool Design() const { return mDesign; }
  // After the finish: whether the window received the project, and else why not.
  bool Loaded() const { return mLoaded; }
  const QString& ErrorText() const { return mErrorText; }

  // The name offered at the first save: the file name up to its first ".".
  static QString SuggestionNameOf(const QString& path);

 protected:
  void Event_ThreadRun() override;
  void Event_ThreadFinish() override;
  // Keeps the job in the window's PerformThread and starts the window's timOpen, which runs it at
  // the next turn of the event loop.
  static void HandToWindow(const std::shared_ptr<claFileOpenThread>& job, winDocument* document);
  // The read project into the window. `untitled`: the window gets no file, so no save can write
  // the project over the one it was read from (a design, an incomplete conversion).
  void ShowResult(bool untitled);

  QString mPath;
  bool mDesign;
  QPointer<winDocument> mWindow;  // the same object as Document(), typed for the finish
  claProjectFile::ReadResult mResult;  // written by the worker, taken by the finish
  claFileIdentity mRecord;             // the same; unknown when the file changed during the read
  bool mLoaded = false;
  QString mErrorText;
};
