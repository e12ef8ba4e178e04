#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTemporaryFile;
class claSolvantoInfoFile;
class claUploadList;

// What a publish run keeps and decides besides the conversation with its servers: the book of
// the entries it failed to store and of what it passed over, the server's "updating" manifest as
// this run sends it, the journal of the confirmations it adds to that manifest as files are
// stored, and its walk over the upload list: where the run's connection goes next, which file
// each lane stores, which lane waits for an addition. The transfers, the timers and the events
// stay with the client that drives the run (claFtpSocket), which asks the run at each step and
// does what it answers; this class talks to no server and knows no time, so each of its rules has
// a test of its own without a server.
//
// The upload list is the client's (it outlives the run and changes only between runs); the
// manifests are passed to each call, as the client replaces the remote one while it browses.
// Main thread: made, used and destroyed with the client that drives it. The run knows its lanes
// by number (1 to LaneCount); the client holds the connections, and folds what each lane failed
// into this book.
class claPublishRun {
 public:
  explicit claPublishRun(const claUploadList& uploads);
  ~claPublishRun();

  // A new run: an empty book, no folders known, no merged manifest, no removal walked, an empty
  // journal.
  void Begin();
  // The walk of the run begun at Begin, once the server is listed (and whatever went ahead of
  // the walk while the site was built): a book begun anew that keeps the server's silence so
  // far, which belongs to the run, not to the walk. A server that let every file sent ahead
  // wait ends the walk at its next time-out instead of after as many again.
  void BeginWalk();

  // The entries the run did not store, each once, in the order they failed: the run then keeps
  // the server's updating manifest and ends as failed.
  void EntryFailed(const QString& entry);
  bool AnyFailed() const { return !mFailedEntries.isEmpty(); }
  const QStringList& FailedEntries() const { return mFailedEntries; }
  // The entries failed, then those a lost connection had begun and no other has stored since
  // (each on its way to another connection, not failed): what the server may lack when the run
  // ends now, as its user is told.
  QStringList NotPublished() const;
  // Every file of the upload list the server does not hold as this run leaves it: neither stored
  // by the run nor unchanged on the server (`local` marks those), the failed and cut ones among
  // them; the manifests and the probe, which are the run's own bookkeeping, left out. What the
  // next publish sends.
  QStringList Left(claSolvantoInfoFile* local) const;
  // What the run passed over and the user should hear of although it is no failure.
  void Warn(const QString& warning) {
    if (!mWarnings.contains(warning)) mWarnings.append(warning);
  }
  const QStringList& Warnings() const { return mWarnings; }
  // Warns of the remote manifest's rows to be removed that may not be sent (too long, unsafe):
  // each is left out of the manifest the run leaves, so later runs do not meet it again. Answers
  // the warnings given.
  QStringList WarnUnsendableRemovals(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local);
  // The server refused to remove `key` with `reason`: a warning, answered, unless the entry is
  // gone already (what the removal wanted) or is a folder (one that still holds files of somebody
  // else's is meant to stay); an empty string then.
  QString RemovalRefused(const QString& key, const QString& reason);
  // Folds what another connection of the run recorded into this record (each entry and warning
  // once) and empties the other.
  void Take(claPublishRun& other);

  // The folders. "Exists" and "cannot be made" read alike on many servers: a folder the server
  // refused to make counts as failed unless something is stored inside it.
  //
  // The remote manifest's folders when the run begins. One counts as made only when the server
  // showed it just now (`shown`: the folders a walk of the server listed, decoded paths below the
  // run's folder, without the closing "/") and a final manifest names it (an updating one also
  // lists what is to come): a folder deleted on the server while its manifest stayed is made
  // again before anything goes into it. Without a walk nothing counts as made.
  void KnowRemoteFolders(const claSolvantoInfoFile* remote, const QSet<QString>& shown);
  bool FolderMade(const QString& folder) const { return mPresentFolders.contains(folder); }
  // The server refused to make `folder` with `reply`.
  void FolderRefused(const QString& folder, const QString& reply);
  // The entry `path` was stored: the folders above it are there.
  void StoredInside(const QString& path);
  // The refused folders still in doubt, with the server's reply to each, taken out of the record.
  QList<std::pair<QString, QString>> TakeRefusedFolders();

  // The final manifest: the list's last entry, the manifest's name, and not the list's only one.
  bool IsFinalManifest(qsizetype pos) const;

  // The server's "updating" manifest names the removals too, and confirms what the server holds
  // unchanged: a run cut off leaves a manifest from which the next run still knows the removals
  // and needs to send neither those files nor the ones this run confirms as it goes.
  // After a broken run of this site and version (`mayAppend` and a remote updating manifest of
  // the same site and version) the server's copy is added to, not stored over: a store empties
  // it before its first new byte arrives, and a cut then would cost every confirmation. What
  // goes is then the rows of the build the server's copy lacks or holds otherwise (AppendsTwin).
  // Nothing to merge, or a file that cannot be written: the twin goes as the build wrote it.
  void MergeIntoTwin(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote, bool mayAppend = true);
  // The twin goes as rows added to the server's updating manifest.
  bool AppendsTwin() const { return mAppendTwin; }
  // The file the upload of the entry at `pos` reads: the merged manifest for the twin.
  QString UploadSource(qsizetype pos) const;

  // Marks come from comparing this folder's manifest with the build; one that the current remote
  // manifest does not back (set for another folder or an earlier attempt, or a file whose bytes
  // changed since the compare: the address the server check settled) would leave a file unsent
  // and then listed as present. A file is backed by the same digest where both carry one.
  static void DropStaleMarks(claSolvantoInfoFile* local, const claSolvantoInfoFile* remote);
  // The entries of the remote manifest that the build no longer has, which the run removes once
  // every file is up; unsafe ones are never sent and never kept.
  static QStringList RemovedEntries(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local);

  // The removals one at a time, over the remote manifest's rows in key order: pages first (a
  // visitor may still open an old page, and it must find what it names until it is gone itself),
  // then the other files, then the folders from the deepest. Rows the build has and rows that may
  // not be sent are passed over. The manifests must stay as they are until the walk is through.
  void RestartRemovals();
  // Moves on to the next row to remove and answers its key; a null string once none is left.
  QString NextRemoval(const claSolvantoInfoFile* remote, claSolvantoInfoFile* local);
  // The row NextRemoval answered last.
  QString CurrentRemoval(const claSolvantoInfoFile* remote) const;

  // The journal. Each file stored and checked is confirmed by a line added to the server's
  // updating manifest, so that a run cut off leaves a manifest from which the next run knows
  // what is up. The lines go up together (an addition), once the files they confirm reach the
  // budget, 1 % of the bytes the run sends: one data connection (and TLS handshake) per file
  // would cost a site of many small files more than its bytes, and a cut still costs at most the
  // file in flight and 1 % more. When to send an addition is the walk's; a server that refuses
  // one ends the confirmations for the run.
  //
  // The entry at `pos` is confirmed: only into this run's updating manifest, which went up first,
  // and only while the server takes additions.
  bool Confirms(qsizetype pos) const;
  // Sets the budget from the files the run sends (those not marked unchanged).
  void PlanConfirmations(claSolvantoInfoFile* local);
  qint64 Budget() const { return mBudget; }
  bool TakesConfirmations() const { return mConfirmSupported; }
  // The entry at `pos` is stored and checked, over the run's own connection or the lane
  // `connection`: its line joins the next addition (a folder's does not).
  void Stored(qsizetype pos, claSolvantoInfoFile* local, int connection = 0);
  bool HasPending() const { return !mPending.isEmpty(); }
  qint64 PendingBytes() const { return mPendingBytes; }
  // The lines gathered so far become an addition on its way, the run's next by number (which a
  // held lane waits for). Over a transport that keeps several on their way (the parked run's
  // connection, AnotherAdditionDue) more may begin before the first is up; they reach the server
  // in the order they began.
  void BeginAddition();
  bool AdditionUnderWay() const { return !mAdditions.empty(); }
  int AdditionsOnTheirWay() const { return int(mAdditions.size()); }
  // The addition begun last.
  const QByteArray& Addition() const;
  // The bytes of the files the additions on their way name.
  qint64 AdditionBytes() const;
  // The oldest addition on its way reached the server.
  void AdditionUp();
  // While the lanes store and `atOnce` additions may be on their way, another may go now: lines
  // are gathered that reach the threshold or that a held lane waits for.
  bool AnotherAdditionDue(int atOnce) const;
  // The server takes no confirmations: none goes for the rest of the run, which publishes as
  // before (only a cut would cost more).
  void ConfirmationsRefused();

  // The server's silence. A connection whose server lets an answer wait past the reply time-out
  // (a greeting, a command, a transfer that moves no byte) counts against the run, whichever of
  // its connections it was, a connection made again for the same work too; an entry stored or an
  // addition up in between starts the count anew. Once the server has failed kTimeOutsInARow
  // connections in a row, no connection is made again for the run and it fails: however many
  // connections it has, it ends within a few reply time-outs (at once when that many wait for
  // the same silence) and logs in a few times per connection at most.
  static constexpr int kTimeOutsInARow = 4;
  // A connection of the run timed out: true while another may be made for its work.
  bool ConnectionTimedOut();
  // A session that carries every request over one connection (SSH) timed out: the server let
  // the whole connection wait, and another session, or another request, would only wait as long
  // again. The run asks the server nothing more, as after kTimeOutsInARow time-outs: a server
  // that stops answering ends the run within one reply time-out.
  void ServerWentSilent() { mTimeOuts = std::max(mTimeOuts, kTimeOutsInARow); }
  // A file sent ahead of the walk (claPublishEarlySend) was stored: the server answers, and its
  // silence counts anew as after an entry of the walk.
  void StoredAhead() { mTimeOuts = 0; }
  bool ServerStoppedAnswering() const;
  int TimeOutsInARow() const { return mTimeOuts; }

  // The logins. Every end of a connection of the run (a close, a drop, a refusal, a time-out, at
  // any step of a file) costs a login when its work goes on. Each connection (0: the run's own,
  // n: lane n, whichever connection stands for it now) counts its logins since it last got
  // through a confirmation, the one it is logged in with among them. A confirmation is a file
  // stored and checked or, the run's own, an addition up; a login gets through one when it goes
  // on to confirm another: a server that ends the connection right after every confirmation
  // (after each 226) lets no login through, and each of its close points counts. Once those of all connections reach kLoginsPerConnection per connection, no
  // connection is made again and the run ends with the reason: a server that ends every
  // connection before a file's check, however it does it, gets a few logins per connection,
  // never a run that goes on for ever.
  static constexpr int kLoginsPerConnection = 3;
  // The pace of the logins over every connection: a burst of the first ones at once (the run's
  // own, the first lanes, the manifest's second connection), then one every kLoginGapMs, however
  // many connections end at once. A server that ends connection after connection so meets a
  // login every so often, never dozens within a second (which login guards take for an attack).
  // A connection whose first login of the run gets through (it confirms a second time) gives its
  // turn back: a host that serves the logins it let in so lets the ramp's next step log in at
  // once, while a login made again, and any login of a server that ends connections before they
  // get through, keeps to the pace.
  static constexpr int kLoginBurst = 10;
  static constexpr int kLoginGapMs = 100;
  // How long the login about to be made waits for its turn, in ms; it counts as made then.
  int LoginWait();
  int LoginsAllowed() const { return kLoginsPerConnection * (mLaneCount + 1); }
  // The connection logs in for the first time in this run.
  void LoginBegins(int connection);
  // The connection ended at `where` (in words; empty: where the last one did) and would be made
  // again: an empty answer counts the login and lets it, else it is why the run ends.
  QString LoginAgain(int connection, const QString& where = {});
  bool LoginsSpent() const { return LoginsInARow() >= LoginsAllowed(); }
  // The logins that confirmed nothing yet, over every connection.
  int LoginsInARow() const;
  // The lane's connection was cut while it stored its entry, and its transport would make it
  // again for the entry: true while the entry may go again (the cut counted, whichever connection
  // carries it next), false when this cut is its last (kMaxCuts), which the lane's end counts.
  bool LaneFileCut(int lane);

  // The walk. The span is the part of the upload list the lanes share (after the twin and the
  // probe, before the final manifest); its files are the run's to hand out to the lanes, its
  // folders the run's connection's to make. The upload order holds across the lanes in tiers:
  // files a page may name, styles and scripts, pages, and the start page (the last page of the
  // list); a file of a later tier is handed out only once every file of the tier before is
  // stored and checked.
  enum class EntryState : unsigned char { Waiting, Handed, Done };
  // Where the run's connection goes after an entry. Confirm: the lines of the files stored since
  // the last addition go into the updating manifest (APPE over FTP, an append over SFTP).
  // Wait: the lanes still store the span's files, and the run's connection waits for them.
  enum class Step { Send, Confirm, Removals, End, Wait };

  // A new walk over `connections` transfers at once (1: the run's connection alone): the span,
  // its tiers and the lane count, an empty lanes' book. No lanes when the span holds fewer than
  // two files to send (`local` marks the unchanged ones). The walk opens `firstLanes` of them
  // (all of them when 0); AnotherLanes tells when more are worth their logins.
  void PlanLanes(int connections, claSolvantoInfoFile* local, int firstLanes = 0);
  // The lanes PlanLanes can give the upload list over `connections` before the marks of the
  // unchanged files are known: as many lanes log in ahead of a run. Every file counts as sent but
  // those `local` (the build's manifest) dates as the last build did for the same bytes: they
  // are on a server the last build went to, and the lanes they would need are made once the
  // server's manifest shows that they are not.
  int MostLanes(int connections, const claSolvantoInfoFile* local = nullptr) const;
  bool LanesActive() const { return mSpanEnd > 0; }
  // The entries the run's own connection sends at once (1, as it starts; an SFTP session's batch).
  // Kept over runs: the connection's, not a run's.
  void RunTakesAtOnce(int entries) { mRunAtOnce = std::max(1, entries); }
  // While no lane is in the run's folder yet (their logins still under way when the walk parks at
  // the span's end), the run's connection does not wait for them: StepAt sends it back for the
  // span's next files, of one tier, as a lane would be handed them; it parks again after them and
  // hands out what is left, or takes more while still no lane is in. A slow login so costs the
  // lanes' time on the run's path only where the run's connection alone could not have used it.
  // A connection that sends several entries at once (an SFTP session: its stores go in the same
  // stream as its folders and additions) is one lane among the others for the span's files: it
  // takes its share at the span's end whenever it is there with nothing else to do, lanes in or
  // not, and each lane's share counts it. One that sends one at a time (FTP) stores only until a
  // lane is in, and then keeps to the folders and the confirmations.
  bool ClaimedByRun(qsizetype pos) const { return mRunClaimed.contains(pos); }
  bool RunStoresAsLane() const { return mRunAtOnce > 1; }
  // The run's connection, parked at the span's end, would take files now (StepAt would send it).
  bool RunMayClaim(claSolvantoInfoFile* local);
  int LaneCount() const { return mLaneCount; }
  // The connections the host took at once, the run's own among them, once it refused one more in
  // this walk: the most logged in at once after a refusal, until no lane is on its way in any
  // more; the fewest of such over the walk; 0 when it refused none.
  int HostTook() const;
  // The walk took its lanes logged in ahead of it beside one of them that had ended: the host
  // held `connections` at once (the run's own among them), the least HostTook tells once a
  // refusal is counted. Until the next PlanLanes.
  void HeldAtOnceAhead(int connections) { mHeldAhead = connections; }
  // The connections logged in at once now, the run's own among them.
  int TakenAtOnce() const { return LanesLoggedIn() + 1; }
  // The lanes opened so far, numbered 1 to this: the first ones, then those AnotherLanes added.
  int LanesStarted() const { return mLanesStarted; }
  // How many lanes to open now, numbered on from LanesStarted before the call, 0 for none. A
  // step doubles the lanes up, as far as LaneCount and the files still waiting go: every lane of
  // the step before has logged in (or ended) and no host has refused one, files wait for a lane
  // and every lane is busy with the server (none idle, none held for the confirmations). A host
  // that caps connections so meets one step's refusals at most, and the count stays below them.
  int AnotherLanes(claSolvantoInfoFile* local);
  qsizetype SpanBegin() const { return mSpanBegin; }
  qsizetype SpanEnd() const { return mSpanEnd; }
  bool InLaneSpan(qsizetype pos) const;
  bool IsLaneFile(qsizetype pos) const;
  int TierOf(qsizetype pos) const;
  EntryState StateOf(qsizetype pos) const;
  // The run's connection passes over the entry at `pos`: a lane's or done already, or unchanged.
  bool PassesOver(qsizetype pos, claSolvantoInfoFile* local) const;

  // The first half of a step of the run's connection, after the entry at `pos` (`next`: that
  // entry is through, else it goes again): where the walk stands now, and what the client does
  // before it asks for the step (StepAt).
  struct Walk {
    qsizetype Pos = 0;
    bool ConfirmAgain = false;  // a retry or a new connection: the addition goes again, not a file
    bool MovedOn = false;       // a new entry: its tries start anew
    bool OpenLanes = false;     // the walk began: the lanes connect (they take files from the span on)
    bool HandOut = false;       // the walk reached the span's end: the idle lanes get files
  };
  Walk WalkOn(qsizetype pos, bool next, claSolvantoInfoFile* local);
  // The second half: the step at `pos` (where WalkOn left the walk). `removalsDue`: the server's
  // manifest names entries to remove and their walk has not been taken.
  struct Decision {
    Step Kind = Step::Send;
    qsizetype Pos = 0;
    bool EndLanes = false;  // the lanes are through: the client ends their connections
    // Why entries count as failed: the final manifest names nothing the run did not send.
    QStringList EntryErrors;
    bool FinalWithheld = false;  // entries are missing: the final manifest is passed over
  };
  Decision StepAt(qsizetype pos, claSolvantoInfoFile* local, bool removalsDue);

  // The lanes' book, each lane by its number.
  struct Lane {
    qsizetype Entry = 0;     // the run's index of the entry it sends
    qsizetype Reserved = 0;  // the run's index of the entry reserved to follow it
    int HoldUntil = 0;       // the addition (by number) its last file waits for
    bool LoggedIn = false;   // in the run's folder at least once
    bool Refused = false;    // the server refused it a data connection: one too many
    bool Ended = false;      // its end reached the run
    int Reopened = 0;        // how often its connection was made again after a loss
    int AtOnce = 1;          // the entries it takes at once
    // Its entry alone reaches the budget, its bytes are through (the 226 came) and its check's
    // answer is due: the addition waits for it (ChecksComing).
    bool LargeInCheck = false;
    // Of a lane that takes several at once (Entry and Reserved stay 0): the entries handed to it
    // and not yet through, in list order.
    QList<qsizetype> Batch;
  };
  // A number that is no lane's has an empty book.
  const Lane& LaneBook(int lane) const;
  // From the walk's OpenLanes to LanesEnded.
  bool LanesOpen() const { return mLanesOpened; }
  // The client ended the lanes' connections: none is idle or held any longer.
  void LanesEnded();
  // The run's connection waits for the lanes at the end of the span.
  bool Parked() const { return mParked; }
  bool LanesDone() const;
  // The parked connection goes on: the lanes are through, or a confirmation is due.
  bool ParkedMayGoOn() const;

  // The hand-out: between BeginHandOut (false: nothing may be handed out now, or a hand-out is
  // under way further up) and EndHandOut, each NextAssignment gives the next entry in list order
  // to an idle lane, as long as one is idle and the tiers allow. It begins once the walk is past
  // the probe's check, not at the span's end: the lanes take each file as soon as the folders
  // before it in the list (which puts every folder before what it holds) are made, while the
  // run's connection makes the next ones (MadeUpTo). A lane may come back idle while
  // the client hands it its entry; the next assignment can then be its again.
  // A lane that takes several entries at once (LaneTakesAtOnce) gets up to that many of the tier
  // being handed out, its share of what the tier has left and the lanes still store, so that the
  // last files of a tier spread over the lanes and none goes in a batch much smaller than the
  // others'.
  struct Assignment {
    int Lane = 0;
    qsizetype Pos = 0;              // the first entry handed
    QList<qsizetype> Entries;       // every entry handed, in list order, Pos first
  };
  bool BeginHandOut();
  std::optional<Assignment> NextAssignment(claSolvantoInfoFile* local);
  void EndHandOut() { mHandingOut = false; }
  // The lane is in the run's folder and done with its entry: idle, or held when its last file
  // waits for an addition.
  void LaneReady(int lane);
  // The lane's file is stored and asks for its check: the run's index of a next file reserved for
  // it, or 0 when the check's answer may change what the lane gets (tier, hold) or none is due.
  qsizetype ReserveFor(int lane, claSolvantoInfoFile* local);
  // The lane's transport sends up to `entries` at once (1, as it starts: one file and one
  // reserved). What a cut costs is then each lane's batch in flight plus the budget.
  void LaneTakesAtOnce(int lane, int entries);
  // One entry of the lane's batch is through, `stored` and checked or not: a stored one's line
  // joins the journal, and the lane is held when the unconfirmed bytes reach the budget (its
  // batch goes on; it takes no new one until the addition is up).
  void LaneEntryThrough(int lane, qsizetype pos, bool stored, claSolvantoInfoFile* local);
  // The lane is done with the entry it sent and goes on to the one reserved for it.
  void LaneMovesOn(int lane);
  // The lane's entry is stored and checked: its line joins the journal, and the lane is held
  // when the unconfirmed bytes reach the budget. True when that hold gives the entry reserved
  // for the lane back (held, the lane takes files again once the addition is up).
  bool LaneStored(int lane, claSolvantoInfoFile* local);
  // The server refused the lane a data connection before any file: one connection too many.
  void LaneRefused(int lane);
  // The server refused the run's own connection as one too many: a lane that waits on the run
  // (idle, else held for the next addition) leaves the book in its place (the count stays lowered,
  // as for a lane refused), its number answered for the client to end it; 0 when none waits.
  int IdleLaneRefused();
  // How a lane that was in the run's folder ended. Failed: as the same failure on the run's
  // connection would fail the run (a file refused for good, the user's stop). Lost: its
  // connection went, idle (a server or a router that closes quiet sessions) or mid-file (a
  // transfer cut, a server gone): nothing of the run failed, and the file in flight goes to
  // another connection, unless the server has stopped answering (ServerStoppedAnswering): the run
  // then fails, and what the lane had begun counts as failed.
  // Lost: the connection went (a cut, a close); TimedOut: it went because the server let an
  // answer wait, which the count of time-outs in a row weighs, not the file's cuts.
  enum class LaneExit { Failed, Lost, TimedOut };
  // What the run does when a lane's connection ended.
  enum class AfterLane {
    HandOut,        // the others take its entries
    FailRun,        // it failed once logged in, as the same failure on the run's connection would
    RunAlone,       // no lane left: the run's connection takes the rest of the span now
    RunAloneLater,  // no lane left: the step after the entry under way takes the walk back
    Reopen,         // lost while work is left: a new connection takes the lane's place
    // Lost while idle, and no file can be handed to it now (the tier before is still going up):
    // its connection is made again once one can (WakeResting). A server that ends quiet sessions
    // so meets one login per such lane a tier, not one every idle period.
    Rests,
  };
  struct LaneEnd {
    AfterLane Then = AfterLane::HandOut;
    // Why the run fails when the logins are spent (LoginAgain's answer), else empty.
    QString Why;
    bool SayFewer = false;  // the first refused lane of the run: the run says it goes over fewer
    // Files the lane lost that were cut kMaxCuts times now, on any connection: each counts as
    // failed (FailedEntries), named here, and is not handed out again.
    QStringList GaveUp;
  };
  // How often a lane's connection is made again after a loss, and how often one file may be cut
  // before it counts as failed: a file that ends every connection it goes over must not go round
  // for ever.
  static constexpr int kMaxReopens = 3;
  static constexpr int kMaxCuts = 3;
  LaneEnd LaneEnded(int lane, LaneExit how = LaneExit::Failed);
  // The idle lanes once nothing is left to hand out (none waiting, none given back): the client
  // ends their connections, which leave the book here. Lanes still storing stay; a file one of
  // them gives back later goes to a lane made anew (Reopen) or to the run's connection.
  std::vector<int> TakeIdleLanesWithoutWork(claSolvantoInfoFile* local);
  // The lanes that rest (AfterLane::Rests) once a file can be handed to them, each counted as a
  // login again and alive: the client makes their connections anew. None while the logins are
  // spent; the lanes alive take the work then.
  std::vector<int> WakeResting(claSolvantoInfoFile* local);
  // The lane's connection ended while the run quits: it leaves the book, nothing goes back, and
  // what it had begun and not told through counts as failed (answered, for the run's messages).
  QStringList LaneLeaves(int lane);
  // The unconfirmed bytes at which an addition goes up. With lanes half the budget, once one is in
  // the run's folder: lanes keep storing while an addition is on its way, so a cut may cost the
  // addition and what came since.
  qint64 ConfirmThreshold() const;
  // When `more` bytes join the unconfirmed ones, the lane that stored them is held: the addition
  // on its way and what came since reach the budget.
  bool HoldsLane(qint64 more = 0) const;
  // The run's connection sends the confirmations gathered: they reach the threshold, or a held
  // lane waits for them; and no lane whose file alone reaches the budget has its bytes through and
  // its check's answer still due (ChecksComing). A run of large files so confirms the files of
  // lanes whose stores end together in one addition, where the first check told would go alone
  // and hold the others a whole addition more. Files below the budget never wait so.
  bool AdditionDue() const;
  bool ChecksComing() const;
  // An addition reached the server (or the server takes none): the lanes held for it, and every
  // held lane once none is on its way and the files gathered are below the budget, take files
  // again. True when lanes were held, and the client hands out.
  bool AdditionConfirmed();

 private:
  // The lane leaves the book: the entries it had begun (every one of a batch), and the one
  // reserved for it, which goes back.
  struct Out {
    QList<qsizetype> Begun;
    qsizetype Reserved = 0;
  };
  Out TakeOut(int lane);
  // The entry at `pos` leaves the waiting ones for a lane, or comes back to them.
  void Hand(qsizetype pos);
  void Unhand(qsizetype pos);
  // Moves the hand position to the next span file to hand out; false when none is left, or the
  // next one lies past a folder not made yet.
  bool SeekHandOut(claSolvantoInfoFile* local);
  // A file can go to an idle lane now: one given back, or the next of the tier being handed out
  // (or of the next tier once no lane stores any more). Past SeekHandOut, `mHandPos` is exact.
  bool CanHandNow() const;
  // A file waits that an idle lane could take now: one given back, or the next one found
  // (SeekHandOut) when CanHandNow. What lanes are made or woken for.
  bool FileCanGoNow(claSolvantoInfoFile* local);
  // The span's entries before this position may be stored: the walk is past the probe's check,
  // and every folder among them that the server lacked is made (or refused, which the files
  // inside then find out for themselves).
  qsizetype MadeUpTo(claSolvantoInfoFile* local);
  // What one connection that stores takes of the tier's files left, counting what the others
  // still store.
  qsizetype ShareOf(int tier) const;
  // The walk's next span files go to the run's connection, when they may (ClaimedByRun): the
  // first of them, 0 when none.
  qsizetype ClaimForRun(claSolvantoInfoFile* local);
  Lane* Book(int lane);
  // The span of the upload list: after the twin and the probe, before the final manifest.
  std::pair<qsizetype, qsizetype> SpanOfList() const;

  const claUploadList& mUploads;
  QSet<qsizetype> mStoredEntries;  // the positions stored in this run (Stored)
  QStringList mFailedEntries;
  QStringList mWarnings;
  qsizetype mRemovalPos = -1;  // of the remote manifest's keys
  bool mPagesRemoved = false;  // the walk is past the pages
  bool mFoldersRemoving = false;  // the walk is past every file
  std::unique_ptr<QTemporaryFile> mMergedTwin;  // the updating manifest naming the removals
  bool mAppendTwin = false;  // mMergedTwin holds rows added to the server's updating manifest
  QSet<QString> mUnconfirmedFolders;  // refused MKD: failed unless something is stored inside
  QHash<QString, QString> mFolderRefusals;
  QSet<QString> mRemoteFolders;   // the remote manifest's folders when the run began
  QSet<QString> mPresentFolders;  // of those, the ones a final manifest shows as made
  bool mConfirmSupported = true;
  int mTimeOuts = 0;  // in a row, over every connection of the run
  // By connection (the run's own at 0): its logins since it last got through a confirmation,
  // and what its current login has confirmed.
  std::vector<int> mLogins = std::vector<int>(1, 0);
  std::vector<int> mConfirmedInLogin = std::vector<int>(1, 0);
  void Confirmed(int connection);
  QString mLastEnd;   // where the last connection made again had ended, in words
  struct OnItsWay {
    QByteArray Lines;
    qint64 Bytes = 0;  // of the files it names
  };
  std::deque<OnItsWay> mAdditions;  // on their way, oldest first
  QByteArray mPending;  // the lines of the files stored since the last addition
  qint64 mPendingBytes = 0;
  qint64 mBudget = 1;
  std::vector<EntryState> mEntryStates;  // by upload list index, for the span
  QHash<qsizetype, int> mCuts;  // how often the entry at a position was lost with its lane
  QSet<qsizetype> mInDoubt;     // begun on a connection that was lost, not stored since
  QList<qsizetype> mRequeued;   // handed to a lane that the server refused
  qsizetype mSpanBegin = 0;
  qsizetype mSpanEnd = 0;       // 0: no lanes in this run
  qsizetype mHandPos = 0;       // the next span entry to hand out
  qsizetype mFolderFrontier = 0;  // MadeUpTo's answer so far; it only moves on
  bool mWalkInSpan = false;     // the walk is past the probe's check
  int mHandTier = -1;           // the tier being handed out
  std::vector<int> mResting;    // lanes lost idle, made again once a file can be handed (WakeResting)
  qsizetype mLastPage = -1;     // the start page: a tier of its own
  int mLaneCount = 0;
  QElapsedTimer mLoginClock;
  qint64 mLoginTurn = 0;  // on mLoginClock: when the pace has the next login due without a burst
  std::vector<char> mFirstLoginThrough = std::vector<char>(1, 0);  // per connection, as mLogins
  int mFirstLanes = 0;          // the lanes the walk opens at first
  int mLanesStarted = 0;        // opened so far: the first ones and those added since
  int LanesLoggedIn() const;
  // `loggedIn`: the refused lane had logged in, so the host held it beside the run's own
  // connection and refused a transfer of it, not the connection.
  void HostRefused(bool loggedIn);
  void SettleHostTook();
  bool mHostRefused = false;
  bool mRefusalToSettle = false;
  int mTookSince = 0;  // the most logged in at once since the last refusal, the run's own among them
  std::vector<int> mLanesComing;  // the last step's lanes that have not logged in (nor ended)
  bool mLanesCapped = false;    // a lane was refused: the host takes no more
  int mHostTook = 0;
  int mHeldAhead = 0;  // HeldAtOnceAhead's
  std::vector<Lane> mLanes;     // lane n at n - 1
  std::vector<int> mIdleLanes;
  // The lane files of each tier not handed out (for a lane's share of a tier).
  qsizetype mWaitingInTier[4] = {};
  // Lanes whose last file reached the threshold of the unconfirmed bytes: each takes no other
  // file until the addition that confirms it is up, so that what a cut costs beyond the budget
  // is only each connection's last file.
  std::vector<int> mHeldLanes;
  int mAdditionsBegun = 0;
  int mAdditionsDone = 0;
  bool mHandingOut = false;
  int mLanesBusy = 0;
  int mLanesAlive = 0;
  bool mLanesOpened = false;
  bool mParked = false;         // the run's connection waits for the lanes at the end of the span
  bool mFewerSaid = false;
  bool mRewindLanes = false;    // the next step walks the span again for what the lanes left
  int mRunAtOnce = 1;
  bool mLaneInFolder = false;   // a lane of the walk reached the run's folder
  QSet<qsizetype> mRunClaimed;  // span files the run's connection took for itself
  int mRunClaimBusy = 0;        // of those, the ones it has not walked past yet
};
