#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The lock of an export target: one run writes a target at a time, whatever name, mount or case
// of its name reaches it. Three things make it, each taken before anything is written and held by
// the kernel for the run's process until the run lets go (LetGo, the destructor) or the process
// ends, however (a signal; a paused process holds them still):
// - a file beside the folder (".TARGET.solvanto-lock", TARGET the folder's name once links are
//   resolved) locked with flock, which names the run that holds it (process, start, host) for a
//   run that waits to tell whom it waits for; runs of this process, of another one and of another
//   machine sharing the folder alike;
// - the folder itself locked with flock, once it is there (the build folder that becomes it, the
//   first time): a bind mount of it, a link to it and another case of its name on a file system
//   that folds case all reach that one folder;
// - the record in the file: a view of the folder that keeps its locks to itself (a FUSE mount:
//   bindfs, exFAT through FUSE) reaches the same bytes, and a record naming a run of this machine
//   that still runs holds the lock as surely as the flock does;
// - a mark inside the folder (MarkName), made with an exclusive create once the folder is there,
//   holding the same record: a view of the folder itself (a FUSE mount of the folder, which
//   reaches nothing beside it and passes no flock through) creates at the same place, so a run
//   through any name of the folder meets it. A run that meets the mark of a live run of this
//   machine waits for it (or is answered Busy); the mark of a run that is gone is taken aside and
//   removed, and the exclusive create tried again, so that two runs that find it cannot both have
//   it. A mark without a record is one being written, and counts as a run's for a few seconds
//   after it was last changed. The mark is never part of the site: the export's walks, its
//   listing and the publish leave every name IsMarkName answers for alone. A folder this run may
//   not create a file in takes no mark (its move fails in words at its first step); any other
//   failure to make it stops the run in words.
// A lock file that cannot be opened as one (a folder or a link stands there), or that was removed
// or replaced while held (Still), is told in words: no run goes on beside it unlocked.
//
// A settling of what ended runs left (claTargetSettling) takes the lock without waiting, and names
// itself as such: a run that meets it waits for it, told that it does.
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
    Broken,    // something else stands at the lock file's place, or it cannot be opened: why in `other`
  };
  enum class Kind { Build, Settle };

  explicit claTargetLock(const QString& target, Kind kind = Kind::Build) : mTarget(target), mKind(kind) {}
  ~claTargetLock() { LetGo(); }
  claTargetLock(const claTargetLock&) = delete;
  claTargetLock& operator=(const claTargetLock&) = delete;

  // The lock file of `target`.
  static QString Path(const QString& target);
  // The name of the mark inside the folder.
  static const QString MarkName;
  // Whether `name` is the mark's, or one it was taken aside under: never a file of the site.
  static bool IsMarkName(const QString& name);
  // Takes the lock. Without `waiting`, answers Busy while another run holds it; with it, waits,
  // telling `waiting` whom it waits for (again whenever that changes).
  Taken Take(QString* other, const std::function<void(const QString&)>* waiting);
  bool Held() const { return mFd >= 0; }
  // The place that the last Denied or Broken answer of Take is about: the lock file, or the mark.
  const QString& Place() const { return mPlace; }
  // Whether the run that holds the lock Take last answered Busy for is a settling.
  bool BusyWithSettling() const { return mBusySettling; }
  // Locks `folder` as the target's own (the build folder that becomes the target in one rename,
  // or the target that was made since Take, which is marked too), without waiting; false while
  // another run holds it, or where the mark cannot be made.
  bool TakeFolder(const QString& folder);
  // Whether the lock is still whole: its file at its place, the one held, and so the mark in the
  // folder. Empty while it is, else why not, as the user reads it.
  QString Lost() const;
  // Removes the lock file, while it is still held, and lets go; with system calls alone.
  void LetGo();
  // Lets go of every lock the process holds, removing their files, with system calls alone: for
  // a process that ends at once. Async-signal-safe.
  static void LetGoAllNow();

 private:
  QString mTarget;
  Kind mKind;
  int mFd = -1;         // the open lock file while this run holds the target
  int mFolderFd = -1;   // the folder itself, locked, once there is one
  int mMarkFd = -1;     // the mark in the folder, made by this run, once there is one
  QByteArray mMarkPath;
  QByteArray mPath;     // the lock file's path, for letting go without asking for memory
  QByteArray mRun;      // what names this hold in the record, among the holds of this process
  int mSlot = -1;       // where LetGoAllNow finds it, -1 for nowhere
  QString mPlace;
  bool mBusySettling = false;
  bool mWrote = false;  // its record is written

  Taken TakeFile(QString* other, const std::function<void(const QString&)>* waiting);
  Taken TakeOwnFolder(QString* other, const std::function<void(const QString&)>* waiting);
  Taken TakeMark(QString* other, const std::function<void(const QString&)>* waiting);
};
