#pragma once

#include "claTargetLock.h"
#include "claTargetSettling.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class claHeldByTarget;

// The folder a site's export goes into, and the rules that keep it from destroying anything it
// did not make: the site is built into a new folder beside the target and moved in only when the
// build is complete, so a cancelled or failed build leaves the target as it was. With the site
// goes a listing of what it put there (ListingName, with the site's WebsiteId); the next export
// of the same site replaces exactly those files. The folder of the project file and the folders
// above it are never a target. Shared by the export window and the command line.
//
// A process that ends while the site is moved in (SIGKILL, a power cut) leaves the target as a
// mix: the moves are renames written to a journal before the first is made, and the next export
// of the target (HoldsOnlyThisSite, MakeStaging) puts the old site and its listing back from it
// before anything else, then removes what the ended process left beside the target.
//
// One run writes a target at a time: a run takes the target (Take, or the first of
// HoldsOnlyThisSite, MakeStaging and Install) with a lock on a file beside it (".TARGET.solvanto-lock")
// that the kernel holds for the run's process until the run lets go (DiscardStaging, the
// destructor) or the process ends, however (a signal; a paused process holds it still), and with
// a mark inside it that every name of the folder reaches (claTargetLock), no part of the site. The lock
// decides, not the names of the folders beside the target: runs of this process, of another one
// and of another machine sharing the folder alike. A run that finds the target taken waits for
// the other (Take) or is refused in words naming it.
//
// Threads: an object belongs to one run and is used by one thread at a time (the window's job
// calls HoldsOnlyThisSite on the main thread, MakeStaging on its worker and Install on the main
// thread again, each after the other); RemoveStagingsNow from any thread, async-signal-safe.
class claExportTarget {
 public:
  // The listing file in an exported folder.
  static const QString ListingName;

  // Why `target` cannot take an export of the project saved in `projectFile` (may be empty): the
  // localisation key of the message, or empty when it can.
  static QString RefusalKey(const QString& target, const QString& projectFile);

  // Whether `folder` holds an earlier export of the site `websiteId`: its listing names the site.
  // Only a look for the export dialog; the export itself judges the folder again when it runs.
  static bool HoldsExportOf(const QString& folder, qint64 websiteId);

  claExportTarget(const QString& folder, qint64 websiteId);
  ~claExportTarget();
  claExportTarget(const claExportTarget&) = delete;
  claExportTarget& operator=(const claExportTarget&) = delete;

  const QString& Folder() const { return mFolder; }
  // Takes the target for this run, waiting while another run holds it: `waiting` is told first
  // whom it waits for (the other run's process and machine, as its lock file names them), and
  // again when another run holds it next. Where the folder beside the target cannot hold a lock
  // (a file system without locks) the run goes on without it.
  void Take(const std::function<void(const QString& text)>& waiting);
  // Why this run cannot have the target: another run, named, holds it, or another user's lock file
  // that this user cannot open stands beside it; empty while it can. Set
  // by the first of HoldsOnlyThisSite, MakeStaging and Install that found the target taken,
  // which take it without waiting; from then on MakeStaging and Install refuse with it.
  const QString& Refusal() const { return mRefusal; }
  // Whether the folder is missing, empty, or holds an earlier export of this site (whose listing
  // is read then); false when it holds somebody else's files, which only the user's word lets
  // the export go in among (Consent). True, without a look, when another run holds the target:
  // MakeStaging then refuses, naming it, or, where a settling held it, judges the folder once
  // it holds the target itself, and refuses it in words where it holds somebody else's files.
  bool HoldsOnlyThisSite();
  void Consent() { mConsented = true; }

  // Makes the build folder beside the target, known to RemoveStagingsNow and recorded in the run's
  // temporary folder before it exists; throws claIOException when none can be made. The build
  // writes into it only the files whose bytes the target does not hold at their place
  // (claHeldByTarget): Install keeps the others where they are. Throws claFileSystemException
  // naming the other run when another run holds the target.
  QString MakeStaging();
  const QString& Staging() const { return mStaging; }
  // Removes the build folder (a cancelled or failed build, or after Install), and lets go of the
  // target; with system calls alone, asking for no memory, where it can.
  void DiscardStaging();
  // Removes the build folders of every target of the process that has one, and the lock files of
  // the targets it holds, with system calls alone: for a process that ends at once (a signal,
  // memory that ran out inside a library). The process's other threads are held first and stay
  // so: the caller ends the process next. Async-signal-safe.
  static void RemoveStagingsNow();
  using Left = claTargetLeft;
  // Removes the folders beside `target` that builds of it made and left, their process gone
  // (claRunOwner: folders of another machine, or of a mark that cannot be read, stay), once a move
  // into it that such a process left half made is undone. HoldsOnlyThisSite and MakeStaging do
  // it first. Only a real folder of this user's is acted on, and a journal only when it names this
  // target, a build folder of its own run beside it and plain relative paths: anything else stays,
  // and is answered. A move whose journal cannot be read is not undone: its folders stay, with the
  // old site's files moved aside into them, and are answered; so is a move that could not be
  // undone whole. A rollback takes back only files as the move placed them. Every folder left
  // is named but those of a run that holds the target, which nothing here touches: while another
  // run holds it, nothing is settled at all.
  static Left RemoveStale(const QString& target);
  // What the user is told of `left` beside `target`: where the kept files are, what is missing,
  // what was left alone. Empty when there is nothing.
  static QString LeftText(const QString& target, const Left& left);
  // Every folder and file that the settling left beside or in the target, or removed from beside
  // it as a copied target's, and that the user is told of (KeptAsideText), found by
  // HoldsOnlyThisSite or MakeStaging. Empty when there is none.
  const QStringList& KeptAside() const { return mKeptAside; }
  QString KeptAsideText() const;
  // A folder of the run's own (a build's temporary folder without a window) that
  // RemoveStagingsNow removes too.
  static void RemoveNowToo(const QString& folder);
  // What this user's runs that are gone left: their temporary folders (a publish build whose
  // removal was cut off among them) and, beside every target they recorded there as they made a
  // build folder for it, what RemoveStale removes. Every run of the program does it at its start.
  static void RemoveEndedRuns();
  // Moves the built site, with its listing, into the target, asking before it replaces files that
  // no export of this site made (unless consented); every step is undone when one fails, which is
  // told. A file the build left to the target is checked first to be still the one compared: one
  // that changed since (or went) fails the install before anything moves, since the build's bytes
  // for it are nowhere else. Answers whether the target now holds the new export. A move that
  // completes ends the journals of every earlier move into the target that was not settled (its
  // run in another process space or on another machine, or its rollback cut short): none of them
  // is replayed over the new site; their folders go where their run is gone (EndedText names them).
  // Each move moves aside only what the plan saw at its place and places a file only where
  // nothing stands: anything else stops the move, which is undone and told.
  bool Install();
  // The folders of earlier cut-off moves that the last Install ended and removed; empty for none.
  QString EndedText() const;

 private:
  QString mFolder;
  qint64 mWebsiteId = 0;
  bool mConsented = false;
  QSet<QString> mOldListing;  // what the site's previous export put into the target, relative
  QString mStaging;
  int mSlot = -1;  // where RemoveStagingsNow finds mStaging, -1 for nowhere
  std::unique_ptr<claHeldByTarget> mHeld;  // what the build in mStaging left to the target
  QStringList mKeptAside;
  Left mLeft;
  claTargetLock mLock;    // held while this run holds the target
  bool mFree = false;     // the folder beside the target holds no lock: the run goes without one
  bool mAwaitSettling = false;  // a settling held the target: MakeStaging waits for it
  // HoldsOnlyThisSite answered before this run held the target: MakeStaging judges the folder
  // once it holds it, whatever it met on the way.
  bool mJudgeLater = false;
  QString mRefusal;

  // Whether this run holds the target (or goes without a lock), taking it without waiting.
  bool Holds();
  void LetGo();
  void SettleBeside();
  // Settles beside the target and reads its listing: whether it holds only this site.
  bool Judge();
};
