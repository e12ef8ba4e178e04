#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

struct stat;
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
// file (no link at it or on the way to it, no folder) of the same size, the same mode as the
// build gives the file and then the same bytes, and nothing changed it while it was compared; it
// is recorded with what identifies it then (Identity), which claExportTarget::Install checks again
// before it counts the file as unchanged.
//
// "The same file" is one notion, here and in the rollback of a move (claExportTarget): everything
// a reader of it meets (its bytes, its mode, its owner and group, the attributes that decide its
// access: the POSIX access list and the security.* attributes) and the file itself on the disk
// (device, inode, change time). A file is held only when its owner, group and those attributes are
// what a file the build writes gets in the build folder (learnt from one made there); any other is
// written anew, so that it gets them. A change time or link count that moved while nothing else
// did (a hard link made to the file, a chmod back and forth) is no change of the bytes when their
// digest still says so; on a file system whose times cannot prove a file unchanged (exFAT and FAT,
// whose times are coarse and settable without a trace, network and FUSE file systems, whose
// caches show a new change time late) the digest is always asked again, and again while only the
// change time moves under it.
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
    quint64 device = 0, inode = 0;  // inode 0: not known (a copy onto another file system)
    qint64 size = -1;
    qint64 modified = 0, changed = 0;  // nanoseconds since 1970
    quint32 mode = 0;                  // the permission bits
    qint64 owner = -1, group = -1;     // -1: not known (a record that kept none)
    QByteArray digest;                 // of the bytes, as Digest gives it
    QByteArray access;                 // the access attributes, as AccessOf gives them
    bool accessKnown = false;          // whether `access` was read
    bool operator==(const Identity&) const = default;
    // All but the digest and the access attributes.
    static Identity Of(const struct stat& status);
    // All but the digest, of the open file `fd`; size -1 when it cannot be read.
    static Identity Of(int fd);
    // Whether `status` shows the file this identifies, all but its bytes and attributes: the same
    // file on the same device, of the same size, date, mode, owner and group, and (when `changed`)
    // of the same change time.
    bool Shows(const struct stat& status, bool changed) const;
  };
  // The attributes of the open file `fd` that decide who may read it and how: the access lists
  // (system.posix_acl_access, system.nfs4_acl) and every security.* attribute (an SELinux or
  // Smack label, file capabilities), names and values in name order; empty where the file system
  // keeps none. False when they cannot be read.
  static bool AccessOf(int fd, QByteArray* access);
  // Whether the open files `a` and `b` meet a reader alike beside their bytes and mode: the same
  // owner, group and access attributes.
  static bool SameAccess(int a, int b);
  // The mode the build gives a file it writes: what any new file of the user's gets (0666 less
  // the process's umask).
  static quint32 BuildMode();
  // The digest of the bytes of the open file `fd`, read from where it stands to its end; empty
  // when it cannot be read whole.
  static QByteArray Digest(int fd);
  // Whether the times of the file system that holds the open file `fd` prove a file unchanged:
  // false for those whose times are coarse or can be set back without a trace (exFAT, FAT) and
  // for network and FUSE file systems, where another machine may write.
  static bool TimesProve(int fd);
  // Whether the open file `fd` is the file `was` identifies: the same file (Shows), and its bytes
  // the same (the digest is read again when the change time moved or the times cannot prove it).
  // `device`: whether the device must be the same too (false for a record that another machine
  // sharing the folder may have written).
  static bool SameFile(int fd, const Identity& was, bool device = true);

  // The build folder `staging` of the target `target` (which may not exist yet: then nothing is held).
  claHeldByTarget(const QString& staging, const QString& target);
  ~claHeldByTarget();
  claHeldByTarget(const claHeldByTarget&) = delete;
  claHeldByTarget& operator=(const claHeldByTarget&) = delete;

  // Whether `path`, a file to be written below a build folder with a target, needs no write: the
  // target holds `bytes` (the pieces one after the other) at its place. Either way the answer is
  // recorded for the path. False, recording nothing, for a path of no such build.
  // `mode`: the permission bits the writer gives the file (BuildMode when 0).
  static bool Holds(const QString& path, QByteArrayView bytes, quint32 mode = 0);
  static bool Holds(const QString& path, const std::vector<QByteArrayView>& pieces, quint32 mode = 0);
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
  // What the comparison saw of the target's file held for `path`: its kind, mode, size and date
  // (in `status`) and the BLAKE2b-256 digest of the bytes it held, which were the build's; false
  // for a path not held. The move checks the file against what was seen before it counts it
  // unchanged.
  static bool Seen(const QString& path, struct stat* status, QByteArray* content);
  // `path` is written into the build folder after all (its bytes differ from the held ones).
  static void Release(const QString& path);
  // The build made the folder `folder` in its build folder: a file held there needs none made.
  static void FolderMade(const QString& folder);
  // Nothing below `folder` is held any more, nor counted written: a round whose output is thrown away.
  static void ForgetBelow(const QString& folder);

  // The held files, relative to the build folder.
  QHash<QString, Identity> Held() const;
  // Whether the file `rel` of the target open as `targetFd` is still the one `held` identifies.
  static bool StillHeld(int targetFd, const QString& rel, const Identity& held);

 private:
  // `content`: the BLAKE2b-256 digest of a held file's bytes.
  bool Decide(const QString& rel, bool held, const Identity& identity, const QByteArray& content = {});
  // The mode a file the build writes with `mode` (0: BuildMode) has in the build folder.
  quint32 ModeOf(quint32 mode) const;
  static claHeldByTarget* Find(const QString& path, QString* rel);
  // The build folder `folder` lies in (or is), and `rel`, its place there without a closing "/".
  static claHeldByTarget* FindFolder(const QString& folder, QString* rel);

  QString mPrefix;     // the build folder, clean, with a closing "/"
  int mStagingFd = -1;
  int mTargetFd = -1;  // -1 when the target is no folder yet
  quint32 mDefaultMode = 0;  // of a file the build writes, in the build folder
  Identity mWrites;          // owner, group and access attributes of a file the build writes
  bool mModesKept = true;    // whether the build folder's file system keeps a mode given to a file
  mutable std::mutex mLock;
  QHash<QString, Identity> mHeld;   // under mLock
  QHash<QString, QByteArray> mContent;  // of mHeld's paths, the digest Seen answers; under mLock
  QSet<QString> mWritten;           // paths whose write went ahead, under mLock
  QHash<QString, QSet<QString>> mByFolder;  // mHeld's paths by their folder, under mLock
  QSet<QString> mFolders;           // folders made in the build folder for held files, under mLock
};
