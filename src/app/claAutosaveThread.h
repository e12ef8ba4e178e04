#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QFile;
class claAutosaveQuit;
class winDocument;

// Writes one autosave copy on a low-priority thread. The bytes are the project file that the main
// thread serialised (claAutosave, a slice at a time), so the thread never reads the model. They go into
// "<id>.saving.svp", reach the disk, and the file is then renamed over "<id>.svp" in one step: a
// stop, an error or a kill at any moment leaves the previous copy whole.
//
// One writer serves one write. The manager keeps it until the next write replaces it.
class claAutosaveThread : public QThread {
  Q_OBJECT
 public:
  // `saving` is the file written, `copy` the name it takes when complete.
  // `bytes`: the file, in the order of the list (pieces of a claChunkBuffer).
  claAutosaveThread(winDocument& window, QString saving, QString copy, QList<QByteArray> bytes);
  ~claAutosaveThread() override;

  // On the main thread: creates the file (an error is told to the user) and starts the thread.
  // False when the file could not be made; the thread then never runs. With `here`, the bytes are
  // written on the calling thread before Start returns, and no thread is started: for a copy that
  // must be on the disk now, also when the system gives no thread.
  bool Start(bool here = false);

  // Asks the write to stop at its next piece; the previous copy stays.
  void Cancel() { mCancel.store(true); }
  // While the bytes are still being written, marks that a close waits for the write's end and
  // answers true; false once the write is over (nothing would be left to wait for).
  bool RequestCloseAfterWrite();
  // Whether the bytes are still being written (not stopped, failed or complete yet).
  bool Writing() const { return mState.load() != kDone; }

  // Read on the main thread once the thread has finished.
  bool Succeeded() const { return mSucceeded.load(); }
  bool Cancelled() const { return mCancel.load(); }
  QString Error() const { return mError; }
  const QString& SavingFile() const { return mSaving; }
  // The manager's handling of the end has run.
  bool EndHandled = false;

  // The window whose copy this is; read on the main thread only (the close request that the thread
  // hands back took its own guard of it when the writer was made).
  QPointer<winDocument> Document;

  // Called on the writer's thread once the bytes are on the disk, before the rename; it may block
  // until what must reach the disk before the copy does is there, and should return once `cancel`
  // is set. Set before Start.
  std::function<void(const std::atomic<bool>& cancel)> BeforeRename;

  // Tests: called on the writer's thread after each piece with the bytes written so far.
  static std::function<void(qint64)> PieceWritten;

 protected:
  void run() override;

 private:
  enum : int { kWriting = 0, kCloseWaits = 1, kDone = 2 };
  QString mSaving;
  QString mCopy;
  QList<QByteArray> mBytes;
  std::unique_ptr<QFile> mFile;
  std::atomic<bool> mCancel{false};
  std::atomic<int> mState{kWriting};
  std::atomic<bool> mSucceeded{false};
  QString mError;  // written by the thread before it ends
  // Made on the main thread with the writer; the thread only runs it.
  std::shared_ptr<claAutosaveQuit> mQuit;
};
