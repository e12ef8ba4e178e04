#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

// The files of a build into a staging folder that the build leaves unwritten because the folder
// the staging folder takes the place of (its target) holds their bytes already, at the same
// place: a rebuild then creates, moves and removes only what changed. claExportTarget makes one
// for its build folder and ends it with the folder; builds without a target (a preview, a publish
// build) have none, and their writers write as ever.
//
// Every writer into a build folder asks Holds (bytes in memory) or HoldsCopyOf (a copy of a file)
// before it writes: a writer knows its path, not its build, so the builds in progress are listed
// by their folders. A file is held only when the target's file at the same place is a regular
// file (no link at it or on the way to it, no folder) of the same size and then the same bytes,
// and nothing changed it while it was compared; it is recorded with what identifies it then
// (Identity), which claExportTarget::Install checks again before it counts the file as unchanged.
// A later write of the same path, held or not, decides again, and a copy the build wrote before
// a path was held goes. A held file's folder is made in the build folder, so that a walk of it
// meets every folder of the site; readers of the build folder (the manifest's walk, the guard of
// folder listings) ask HeldIn and OpenHeld for the files that are not there.
//
// Threads: any. The list of builds has a lock of its own, each build's records another.
class claHeldByTarget {
 public:
  // What identifies a file of the target as it was compared.
  struct Identity {
    quint64 device = 0, inode = 0;
    qint64 size = -1;
    qint64 modified = 0, changed = 0;  // nanoseconds since 1970
    bool operator==(const Identity&) const = default;
  };

  // The build folder `staging` of the target `target` (which may not exist yet: then nothing is held).
  claHeldByTarget(const QString& staging, const QString& target);
  ~claHeldByTarget();
  claHeldByTarget(const claHeldByTarget&) = delete;
  claHeldByTarget& operator=(const claHeldByTarget&) = delete;

  // Whether `path`, a file to be written below a build folder with a target, needs no write: the
  // target holds `bytes` (the pieces one after the other) at its place. Either way the answer is
  // recorded for the path. False, recording nothing, for a path of no such build.
  static bool Holds(const QString& path, QByteArrayView bytes);
  static bool Holds(const QString& path, const std::vector<QByteArrayView>& pieces);
  // The same for a copy of the file `source` (read as it is, a link followed as a copy follows it).
  static bool HoldsCopyOf(const QString& path, const QString& source);
  // Whether `path` lies below a build folder with a target; cheap when no build has one.
  static bool Active(const QString& path);
  // Whether `path` is held (a file of the build that the target stands for).
  static bool IsHeld(const QString& path);
  // The names of the held files directly in `folder` of a build folder.
  static QStringList HeldIn(const QString& folder);
  // The target's file held for `path`, open for reading, while it is still as it was compared;
  // -1 otherwise. The caller closes it.
  static int OpenHeld(const QString& path);
  // `path` is written into the build folder after all (its bytes differ from the held ones).
  static void Release(const QString& path);
  // Nothing below `folder` is held any more, nor counted written: a round whose output is thrown away.
  static void ForgetBelow(const QString& folder);

  // The held files, relative to the build folder.
  QHash<QString, Identity> Held() const;
  // Whether the file `rel` of the target open as `targetFd` is still the one `held` identifies.
  static bool StillHeld(int targetFd, const QString& rel, const Identity& held);

 private:
  bool Decide(const QString& rel, bool held, const Identity& identity);
  static claHeldByTarget* Find(const QString& path, QString* rel);

  QString mPrefix;     // the build folder, clean, with a closing "/"
  int mStagingFd = -1;
  int mTargetFd = -1;  // -1 when the target is no folder yet
  mutable std::mutex mLock;
  QHash<QString, Identity> mHeld;   // under mLock
  QSet<QString> mWritten;           // paths whose write went ahead, under mLock
  QHash<QString, QSet<QString>> mByFolder;  // mHeld's paths by their folder, under mLock
  QSet<QString> mFolders;           // folders made in the build folder for held files, under mLock
};
