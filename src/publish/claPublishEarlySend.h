#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "claPublishTransport.h"

class claPublishLane;

// Files of a site still being built, sent while the rest of it is made over the run's own lanes:
// those that log in ahead of its walk (claPublishLane::ConnectAhead), lent to the sender (Lend)
// until the walk takes them. The sender opens no connection of its own: whatever it sends goes
// over connections the run counts as its own, never more than the walk's first step opens, so a
// host's limit meets one count, and a lane it refuses meanwhile is the walk's to learn from.
// A lane is asked for only when files wait that no lane lent will take.
//
// The live site is never changed before the build is whole: only a file whose name the site's
// folder does not hold goes early (no row of the server's manifest names it, no entry of the
// folder's listing has its name), and only in the run's folder itself, whose listing the run has
// read; a file in a folder below goes with the run. The manifests say nothing of these files
// until the run after the build confirms them: a cut leaves names no manifest lists, which the
// next publish stores over as it stores every file its manifest does not confirm.
//
// A notice is news of the moment: the build may write a name again or leave it out. So each file
// goes from a copy of the bytes it had when it was told, and the sender keeps their digest; at the
// build's end the run asks OnServer for what went whole and keeps the server's copy only where the
// build's final file has those very bytes (KeepsFinal), and Settle removes every name sent early
// that the final build lacks. Withdrawn (a build that failed or was stopped, a run cancelled),
// every name a store went out for is removed, so the server is as it was.
//
// Main thread, as the run. No callback comes after the sender is destroyed.
class claPublishEarlySend {
 public:
  struct Run {
    QString Folder;  // the run's folder on the server
    // The names the live site holds in Folder (its manifest's rows and its listing's entries).
    QSet<QString> Taken;
    // What the file's bytes will most likely be once the run has filled in what only the server
    // check settles (the site's address): a guess, which the build's end checks like any notice.
    std::function<void(QByteArray& bytes)> Guess;
    // One more lane of the run, connecting ahead of its walk, lent to the sender; null when the
    // run has none to lend (its first step's count reached, or it is quitting). `forRemovals`:
    // every lane lent is gone and names sent wait for their removal.
    std::function<claPublishLane*(bool forRemovals)> Lend;
  };
  // What went whole, by the name below the run's folder.
  struct Held {
    QByteArray Digest;  // of the bytes sent (Digest)
    qint64 Size = 0;
  };
  // The largest file copied to go early: a page; larger files go with the run.
  static constexpr qint64 kMostBytes = 4 * 1024 * 1024;

  explicit claPublishEarlySend(Run run);
  ~claPublishEarlySend();
  claPublishEarlySend(const claPublishEarlySend&) = delete;
  claPublishEarlySend& operator=(const claPublishEarlySend&) = delete;

  // Whether `relative` may go before the build is whole, given the names the live site holds.
  static bool MayGoEarly(const QString& relative, const QSet<QString>& taken);
  static QByteArray Digest(const QByteArray& bytes);
  // Whether the file at `local` holds exactly what `held` says went.
  static bool SameBytes(const QString& local, const Held& held);

  // Lanes are asked for as files wait for them.
  void Start();
  // The build wrote and closed `local`, named `relative` below its output root.
  void Written(const QString& relative, const QString& local);
  const QHash<QString, Held>& OnServer() const { return mHeld; }
  // A store went out for a name that is still there as far as the sender knows (whole or not).
  bool LeftOnServer() const { return !mBegun.isEmpty(); }
  QStringList Left() const { return mBegun.values(); }
  // A store went out, whatever became of its file.
  bool Wrote() const { return mWrote; }
  bool Settling() const { return mSettling; }

  // No file goes any more; once the stores under way have ended, each name a store went out for
  // and `keeps` does not keep is removed, then the lanes go back to the run as they are, and
  // `done` gets the names the server refused to remove (or that no lane was left to remove).
  // Once only.
  void Settle(std::function<bool(const QString& relative)> keeps, std::function<void(QStringList notRemoved)> done);
  // Whether Settle was asked (its `done` is due, or was given).
  bool SettleAsked() const { return bool(mSettled) || mDone; }
  // The settling under way keeps nothing: every name a store went out for goes, where its
  // removals have not begun yet.
  void Withdraw() {
    if (!mRemoving) mKeeps = nullptr;
  }

 private:
  class Connection;
  struct Queued {
    QString Relative;
    QString Copy;
    Held What;
  };
  void Ready();
  void Next();
  void SettleWhenIdle();
  void Ended();
  int Busy() const;

  Run mRun;
  QTemporaryDir mCopies;
  std::vector<std::unique_ptr<Connection>> mConnections;
  std::deque<Queued> mQueue;
  QSet<QString> mQueuedNames;
  QHash<QString, Held> mHeld;  // stored whole, checked
  QSet<QString> mBegun;        // a store went out, not removed since
  bool mStarted = false;
  bool mWrote = false;
  int mCopied = 0;
  bool mSettling = false;
  bool mRemoving = false;
  bool mDone = false;
  bool mRemovalConnection = false;  // one more lane was asked for the removals
  std::function<bool(const QString&)> mKeeps;
  std::function<void(QStringList)> mSettled;
  QStringList mNotRemoved;
  struct Standing {};
  std::shared_ptr<Standing> mAlive = std::make_shared<Standing>();
};
