#pragma once

#include "claFileIdentity.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Writes a file so that a crash, a power cut or a kill at any moment leaves either the whole old
// file or the whole new one. The bytes go to a temporary beside the target, named with the pid of
// the writing process ("<name>.saving-<pid>-XXXXXX"); Commit puts them on the disk, renames the
// temporary over the target in one step and puts the rename on the disk too.
//
// A process killed between its write and its rename leaves its temporary behind. The next save of
// the same target, and the opening of a project file, remove the temporaries of processes that are
// gone (and of this process, when none of its saves writes them), so leftovers never pile up beside
// the user's files. A temporary of a process that still runs is never touched.
//
// One object serves one write and belongs to the thread that made it.
class claSafeFile {
 public:
  explicit claSafeFile(const QString& target);
  ~claSafeFile();  // an uncommitted write is cancelled
  claSafeFile(const claSafeFile&) = delete;
  claSafeFile& operator=(const claSafeFile&) = delete;

  // Creates the temporary (exclusively, never following a link). A symbolic link as target is kept:
  // the file it points to is the one replaced. False with the reason in `error`.
  bool Open(QString* error = nullptr);
  // The temporary, open for writing once Open succeeded.
  QFile& Device() { return *mFile; }
  // Syncs, gives the temporary the target's permissions, renames it over the target and syncs the
  // folder. False with the reason; the temporary is gone then and the target as it was.
  bool Commit(QString* error = nullptr);
  enum class Committed { Replaced, Failed, Changed };
  // Commit, replacing only the file `replaces` describes (claFileIdentity::Compare: that file, or
  // none at all), judged at the rename itself: the temporary and the target are exchanged in one
  // step and the file taken out is looked at; one that is not the file just judged (another
  // writer's rename or write came between) is exchanged back, so that it stands again, and the
  // commit ends Changed. Changed keeps the temporary whole (Kept) beside the other writer's file;
  // the next save of the same target removes it as any leftover of this process. Failed as Commit.
  Committed CommitReplacing(const claFileIdentity& replaces, QString* error = nullptr);
  // The identity of the file a commit put in place, while it still stands there; unknown when
  // another file took its place since.
  claFileIdentity Written() const;
  // The temporary a commit that ended Changed left with the bytes; empty otherwise.
  const QString& Kept() const { return mKept; }
  // Removes a temporary that a commit left with its bytes (Kept) once they are needed no more,
  // when `path` is still that file (`kept`, its identity taken when it was left: not a link, the
  // same device, inode, change time and size); anything else there stays. Answers whether it went.
  static bool RemoveKept(const QString& path, const claFileIdentity& kept);
  // Drops the temporary; the target stays as it was.
  void Cancel();
  // The file a commit replaces (a link's target resolved).
  const QString& Target() const { return mTarget; }

  // --- The steps, for writers that name their own temporary.
  // Flushes and syncs an open file's bytes to the disk.
  static bool Sync(QFile& file, QString* error = nullptr);
  // Puts the names of `folder` (a finished rename) on the disk.
  static bool SyncFolder(const QString& folder, QString* error = nullptr);
  // Puts everything written to the file system that holds `path` on the disk: one call for the
  // many files of a build, where a sync of each would cost a disk's turn per file.
  static bool SyncFileSystem(const QString& path, QString* error = nullptr);
  // Puts the files and folders `paths` on the disk, bytes and names: each of them while they are
  // few (kMostSyncedEach), the file system of `fileSystem` whole otherwise, and also when one of
  // them cannot be synced on its own (a link, a file gone). A sync of one file costs the disk a
  // journal commit and a flush of its write cache; one of the whole file system costs what every
  // program has left unwritten there, seconds on a busy disk, whatever few files this one wrote.
  static constexpr qsizetype kMostSyncedEach = 64;
  static bool SyncEach(const QStringList& paths, const QString& fileSystem, QString* error = nullptr);
  // Renames `from` to `to` in one step, replacing `to`, and syncs the folder. The target is never
  // removed first, so there is no moment without either file.
  static bool RenameOver(const QString& from, const QString& to, QString* error = nullptr);

  // Removes the temporaries of `target` (of the file it points to when it is a link) whose writers
  // are gone; answers how many. Any thread.
  static int RemoveStaleTemporaries(const QString& target);
  // Whether a process with this id runs (one of another user counts as running).
  static bool ProcessAlive(qint64 pid);
  // The name pattern of a folder private to this run: "<prefix><pid>-<mark>-XXXXXX" (a QTemporaryDir
  // template; the mark of claRunOwner). RemoveStaleFolders removes, inside `parent`, the folders of
  // that pattern that belong to this user and whose process is gone (claRunOwner::Judge); folders
  // of running processes, of other machines, of other users and of names without a mark stay.
  // `settle`, when given, is handed each such folder before it goes, for what the run recorded in it
  // of its work elsewhere.
  static QString RunFolderTemplate(const QString& parent, const QString& prefix);
  static int RemoveStaleFolders(const QString& parent, const QString& prefix,
                                const std::function<void(const QString&)>& settle = {});

 private:
  // Syncs the temporary, gives it the target's permissions and closes it.
  bool Prepare(QString* error);
  // The temporary is this write's no more (renamed, or left as it is).
  void Done();

  QString mTarget;
  QString mTemporary;
  QString mKept;
  quint64 mDevice = 0, mInode = 0;  // of the temporary, learnt when it was synced
  std::unique_ptr<QFile> mFile;
  bool mDone = false;
};
