#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The lock of an export target: one run writes a target at a time. It is a file beside the target
// (".TARGET.solvanto-lock") that the kernel holds locked (flock) for the run's process until the
// run lets go (LetGo, the destructor) or the process ends, however (a signal; a paused process
// holds it still). The lock decides, not the names of the folders beside the target: runs of this
// process, of another one and of another machine sharing the folder alike. Its file names the run
// that holds it (process, host, start), for a run that waits to tell whom it waits for.
//
// Threads: one lock object belongs to the thread that uses it (the run's); LetGoAllNow is for the
// process's end and async-signal-safe, and either lets go of a held lock, never both.
class claTargetLock {
 public:
  enum class Taken {
    Yes,
    Busy,      // another run holds it: named in `other`
    NoFolder,  // the target's parent is not there yet: there is nothing to take
    NoLock,    // the folder beside the target cannot hold a lock
    Denied,    // the lock file is there and cannot be opened (another user's): why in `other`
  };

  explicit claTargetLock(const QString& target) : mTarget(target) {}
  ~claTargetLock() { LetGo(); }
  claTargetLock(const claTargetLock&) = delete;
  claTargetLock& operator=(const claTargetLock&) = delete;

  // The lock file of `target`.
  static QString Path(const QString& target);
  // Takes the lock. Without `waiting`, answers Busy while another run holds it; with it, waits,
  // telling `waiting` whom it waits for.
  Taken Take(QString* other, const std::function<void(const QString&)>* waiting);
  bool Held() const { return mFd >= 0; }
  // Removes the lock file, while it is still held, and lets go; with system calls alone.
  void LetGo();
  // Lets go of every lock the process holds, removing their files, with system calls alone: for
  // a process that ends at once. Async-signal-safe.
  static void LetGoAllNow();

 private:
  QString mTarget;
  int mFd = -1;         // the open lock file while this run holds the target
  QByteArray mPath;     // its path, for letting go without asking for memory
  int mSlot = -1;       // where LetGoAllNow finds it, -1 for nowhere
};
