#pragma once

#include <QString>
#include <QStringList>

// What the settling of the folders beside a target left there, and names: each a full path,
// but `missing`, which is relative to the target.
struct claTargetLeft {
  QStringList unreadable;  // trash folders with files of an earlier site whose journal cannot be read
  QStringList incomplete;  // trash folders of a move that could not be undone whole
  QStringList missing;     // the earlier site's files that those hold and the target lacks
  QStringList changed;     // files a cut-off move placed and somebody changed since: kept in the target
  QStringList foreign;     // folders named for the target that cannot surely be this user's own work
  QStringList earlier;     // folders that versions before marks left: nothing tells their maker
  QStringList elsewhere;   // folders of this machine's builds in another process-number space
  QStringList alongside;   // the other folders of the runs whose unreadable or foreign folders stay: left with them
  QStringList unknown;     // folders of builds not known to have ended (another machine's) that hold no lock on the target
  // Folders of a move into a folder of the target's name elsewhere, which the target was copied
  // or moved from with them: left (`copied`), or removed where their record says that move was
  // done and all they hold was to go (`removed`).
  QStringList copied;
  QStringList removed;
  QStringList ended;       // trash folders of earlier cut-off moves that a completed move ended and removed

  // What the user is told of this beside `target`: where the kept files are, what is missing,
  // what was left alone. Empty when there is nothing.
  QString Text(const QString& target) const;
};

// The settling of what builds of a target left beside it, their process gone: a move into it that
// such a process left half made is undone (or finished, where its journal says it was done), and
// their folders go. Each run records the targets it builds in its temporary folder (Record), so
// that a later run settles those of a run that ended before it could (RemoveEndedRuns).
//
// Threads: any thread; a settling acts on a target only under its lock (claTargetLock) or where
// the folder beside it holds no lock, never beside a run that holds it.
class claTargetSettling {
 public:
  // Removes the folders beside `target` that builds of it made and left, their process gone
  // (claRunOwner: folders of another machine, or of a mark that cannot be read, stay), once a move
  // into it that such a process left half made is undone. Only a real folder of this user's is
  // acted on, and a journal only when it names this target, a build folder of its own run beside
  // it and plain relative paths: anything else stays, and is answered. A move whose journal cannot
  // be read is not undone: its folders stay, with the old site's files moved aside into them, and
  // are answered; so is a move that could not be undone whole. A rollback takes back only files as
  // the move placed them. Every folder left is named but those of a run that holds the target,
  // which nothing here touches: while another run holds it, nothing is settled at all.
  static claTargetLeft RemoveStale(const QString& target);
  // RemoveStale by a caller that holds the target (`held`), or finds it free of any lock.
  static claTargetLeft SettleAll(const QString& target, bool held);
  // What this user's runs that are gone left: their temporary folders (a publish build whose
  // removal was cut off among them) and, beside every target they recorded there as they made a
  // build folder for it, what RemoveStale removes.
  static void RemoveEndedRuns();
  // The run's record of `target`, in its temporary folder, for a later run to settle what this one
  // leaves beside the target should it end before its own removal.
  static void Record(const QString& target);
};
