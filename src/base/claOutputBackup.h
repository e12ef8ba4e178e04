#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What keeps the files a build found in its output folder until the build has ended, so that a
// cancelled build can put back what it replaced (claCreateWebsite::DeleteOwnOutput). A file gets a
// second name (a hard link, or a copy where the file system has none) in a hidden folder of the
// root only when a writer is about to replace it: a rebuild leaves most files as they are (their
// content did not change), and those need none.
//
// Every writer that may replace a file of a build's output (by a new file under the old name, or
// by removing it) announces it first with BeforeReplacing. A writer knows its path, not its run:
// the runs in progress are listed for that, each from its construction to Discard.
//
// Threads: any. The list and every run's records are guarded by one lock.
class claOutputBackup {
 public:
  // `root` is the clean absolute output folder; `files` are its regular files (not links), by
  // their paths relative to it, as they were when the run began.
  claOutputBackup(const QString& root, const QStringList& files);
  ~claOutputBackup();  // Discard
  claOutputBackup(const claOutputBackup&) = delete;
  claOutputBackup& operator=(const claOutputBackup&) = delete;

  // Called by a writer just before it replaces or removes `path`: a file that a run in progress
  // found in its root, and has not kept yet, gets its second name. Cheap when no run is in
  // progress or the file is none of theirs.
  static void BeforeReplacing(const QString& path);

  // The hidden folder of the second names; empty while none was made.
  QString Folder() const;
  // Every file that was replaced since it was kept takes its old name again.
  void Restore();
  // The second names and their folder go; the run keeps nothing from then on.
  void Discard();

 private:
  void Keep(const QString& relative);  // under the lock

  QString mRoot;
  QString mRootPrefix;      // mRoot and "/"
  QSet<QString> mPending;   // found, not kept yet
  QString mFolder;          // made on the first second name
  bool mFolderFailed = false;
  QStringList mKept;        // relative paths, in the order kept
  QSet<QString> mKeptFolders;  // relative folders made in mFolder
  bool mListed = false;
};
