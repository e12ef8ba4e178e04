#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Writes the autosave list file ("AutosaveInfo.json") on a thread of its own. The write is synced
// to the disk, and a sync can wait behind the sync of a large autosave copy for a second and more:
// the main thread only hands over the list's bytes and goes on.
//
// Order: one thread writes the lists in the order they were asked for, and a list asked for while
// an earlier one still waits takes its place (each write is the whole list, so only the newest
// matters). A later list is thus never overwritten by an earlier one.
// Crash safety: each write goes through a synced temporary renamed over the file (claSafeFile), so
// a crash leaves the previous list or the new one whole.
// Skipped, as a success: a list file that the file system reports as not writable, and a list equal
// to the one this writer wrote last while the file is still there.
//
// Write, TakeResults and the destructor belong to the thread that made the writer (the main
// thread); WaitWritten may be called from any thread. Ended and WillWrite run on the list's thread.
class claAutosaveList {
 public:
  // How a write ended; `error` empty: the file holds the list (or was skipped as above).
  struct Result {
    quint64 generation = 0;
    QString error;
  };

  explicit claAutosaveList(QString file);
  // Writes the list still waiting, then ends the thread: the program does not quit before the
  // last list is on the disk.
  ~claAutosaveList();
  claAutosaveList(const claAutosaveList&) = delete;
  claAutosaveList& operator=(const claAutosaveList&) = delete;

  // Asks for `bytes` to become the list file; answers the write's generation (1 for the first, then
  // rising). A generation replaced by a later one before its write began ends with that one.
  quint64 Write(QByteArray bytes);
  // The generation of the latest write asked for; 0 before the first.
  quint64 Asked() const;
  // Blocks until every write up to `generation` has ended, successfully or not. False when `stop`
  // became true first.
  bool WaitWritten(quint64 generation, const std::atomic<bool>* stop = nullptr) const;
  // How many threads are in WaitWritten now (tests see a copy's writer wait for the list).
  int Waiters() const;
  // Blocks until a thread waits in WaitWritten, or `timeoutMs` has passed; answers whether one does.
  bool WaitForWaiter(int timeoutMs) const;
  // The ends not taken yet, oldest first.
  QList<Result> TakeResults();

  // Called on the list's thread after a write ended and its result can be taken. Set before the
  // first Write.
  std::function<void()> Ended;
  // Tests: called on the list's thread with the bytes just before they are written. Set while no
  // write is asked for.
  std::function<void(const QByteArray&)> WillWrite;

  const QString& File() const { return mFile; }

 private:
  void Run();
  QString WriteFile(const QByteArray& bytes);  // on the list's thread; the error, or empty

  const QString mFile;
  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  // under mMutex:
  QByteArray mPending;
  quint64 mAsked = 0;    // the latest generation asked for
  quint64 mWritten = 0;  // every generation up to this one has ended
  bool mHasPending = false;
  bool mStop = false;
  mutable int mWaiters = 0;
  QList<Result> mResults;
  // The list's thread only: what this writer last put into the file; empty when not known.
  QByteArray mOnDisk;
  std::thread mThread;  // last: it starts once the members above are made
};
