#pragma once

#include "claHeldByTarget.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The move of a built site into its target: the site's files go into place from the build folder
// beside it. A target that is not there yet becomes the build folder itself, in one rename; into
// one that holds files, every step is planned before the first is made and written to a journal
// (claTargetJournal.h), so that whatever ends the process part way the next export puts the old
// site back. Each step moves aside only what the plan saw at its place and places a file only where
// nothing stands: anything else stops the move, which is undone and told. A move that completes
// ends the journals of every earlier move into the target that was not settled. Before it is
// marked done it walks what it placed: each place holds the file it put there, and each file it
// left in place is the one it compared; anything else is undone and told, as a step's mismatch is.
//
// Threads: the thread of the run that holds the target (claTargetLock), one move at a time; what it
// tells the user goes through claHost.
class claTargetMove {
 public:
  struct Plan {
    QString folder;   // the target
    QString staging;  // the build folder beside it, which holds the listing already
    QStringList files, folders;  // relative paths of what the build folder holds
    // What the build left to the target, each checked before (the listing among them when the
    // target holds its bytes).
    QHash<QString, claHeldByTarget::Identity> held;
    QSet<QString> oldListing;  // what the site's previous export put into the target
    // Why the run's lock on the target is no longer whole, empty while it is (claTargetLock::Lost):
    // asked before the first step and before the move is marked done.
    std::function<QString()> lost;
  };
  explicit claTargetMove(Plan plan);

  // Makes the move; whether the target now holds the new export. A failure is told.
  bool Run();
  // Whether the build folder itself became the target.
  bool BecameTarget() const { return mBecameTarget; }
  // The trash folders of earlier cut-off moves whose journals the move ended.
  const QStringList& Ended() const { return mEnded; }

 private:
  Plan mPlan;
  bool mBecameTarget = false;
  QStringList mEnded;
};
