#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "claPublishLife.h"
#include "claPublishTransport.h"

class claPublishRun;
class claUploadList;

// One extra connection of a publish run, FTP or SFTP: a transport of its own, made by the run's
// maker for its protocol, that this lane owns and drives. It stores the files the run's walk hands
// it, one at a time, and asks the run (the lanes' book of the client's claPublishRun) what to send
// next; the manifests, the folders, the probe, the confirmations and the removals stay on the
// run's own connection.
//
// It logs in with what the user settled for the run's first connection and asks nobody: over
// SFTP the host key accepted there and no other, the passphrase given there for that key and no
// other, never a second try; over FTP the certificate settled on there (the transport holds it).
// Whatever it logs goes to the run's protocol marked "[n] " with its number. An FTP connection
// tells its own phases and the failures of its conversation there; the lane adds what it decides.
//
// Over FTP the lane answers, once a file's 226 has come, whether a next file follows at once: the
// run reserves one for it when the check cannot change what the lane gets (same tier, no hold),
// and the lane goes on to it once the check is through; a hold that another lane's file brings
// meanwhile gives it back.
//
// A transport that sends several entries at once (claPublishTransport::EntriesAtOnce, SFTP) gets
// a batch of them from the run's book instead: they go as one operation, each told through as its
// result comes, and the lane asks for more once the whole batch is through. A cut then costs the
// entries of the batch not told yet, which count as failed.
//
// How it ends decides what the run does (the run's LaneEnded): a connection refused before its
// login is through (a closed or refused connection, a refused login, over SFTP no channel, over
// FTP no data connection for its first file) leaves its files to the others; one lost once
// logged in (gone while idle, or with the transfer under way cut or aborted) gives the file it
// was storing back, and the run may make the connection anew; one that fails otherwise (a file
// refused for good and the user's stop) fails the run, and the file it was storing counts as
// failed. Its end reaches the run in an event of its own, never from inside the lane's. The run ends its lanes with its run: a
// lane logged in ends its connection (the store under way is cut), one still on its way in is
// let go; neither tells the run.
//
// Main thread only, as the client that makes it; the client outlives its lanes.
class claPublishLane final : public QObject, private claPublishTransport::Owner {
 public:
  // What a lane asks of the run that drives it (the run's own connection): the upload list and
  // the run's book, the account and what the user settled for the first session, and where each
  // of its news goes. The lane reaches the run through this alone; the run reaches the lane
  // through its public part.
  class Run {
   public:
    virtual ~Run() = default;
    virtual const claUploadList& LaneUploads() const = 0;
    virtual claPublishRun& LaneBook() = 0;
    // The rules of the protocol the run goes over.
    virtual const claPublishTransport::Rules& LaneRules() const = 0;
    // The run's folder on the server, "/" first and last.
    virtual QString LaneFolder() const = 0;
    virtual claPublishTransport::Account LaneAccount() const = 0;
    virtual std::unique_ptr<claPublishTransport> MakeLaneTransport(claPublishTransport::Owner& lane) = 0;
    // The mode to set after storing the entry at `pos` (0: none).
    virtual int LanePermissions(qsizetype pos) const = 0;
    // The host key the user accepted for the first session; the passphrase given there for
    // `keyFile` (empty: none held).
    virtual QString LaneAcceptedHostKey() const = 0;
    virtual QString LanePassphrase(const QString& keyFile) const = 0;
    virtual int LaneReplyTimeout() const = 0;
    virtual void LaneLog(const QString& line) = 0;
    // The object the lane's end is queued on: it outlives the lane.
    virtual QObject* LaneContext() = 0;
    // The server refused `local` for want of permission: false when nobody is asked and the lane
    // stops; true when the run holds for the user's answer and the lane goes on as for a failure.
    virtual bool RefuseFile(const QString& local, const QString& reason) = 0;
    virtual void LaneReady(claPublishLane& lane) = 0;
    virtual void LaneStored(claPublishLane& lane) = 0;
    virtual qsizetype ReserveFor(claPublishLane& lane) = 0;
    virtual void LaneMovesOn(claPublishLane& lane) = 0;
    virtual void LaneEntryThrough(claPublishLane& lane, qsizetype pos, bool stored) = 0;
    // Queued: the lane may be gone (null) by then.
    virtual void LaneEnded(claPublishLane* lane) = 0;
    // A request that may change what the server holds went out over the lane's connection.
    virtual void LaneWrites() {}
  };

  claPublishLane(Run& run, int number);
  ~claPublishLane() override;

  int Number() const { return mNumber; }
  // Opens the connection with the run's account.
  void Connect();
  // Opens the connection before the run's folder is settled (while the run's own connection
  // still reads the listing and the manifest): once logged in, the lane waits, in no folder and
  // asking the run nothing, until EnterRunFolder. Ended meanwhile (End), it QUITs when logged in.
  void ConnectAhead();
  // The run's folder is settled (LaneFolder): a lane that connected ahead goes into it once
  // logged in and asks the run for files from then on.
  void EnterRunFolder();
  // The run handed the lane the entry at `pos` of its upload list (its book names it).
  void Take(qsizetype pos);
  // Work of the run's early sending (claPublishEarlySend) while the lane waits ahead of the walk:
  // the lane is one of the run's connections, counted as the run's, and lent only until the walk
  // takes it. Once logged in (over FTP in the run's folder, entered first), `entry` is stored,
  // or `removals` removed, and `done` gets the result; one at a time (AheadIdle), and an
  // EnterRunFolder meanwhile waits for it. What goes is the sender's to tell: no LaneWrites.
  // A store the host gives no data connection, or one whose connection goes, ends the lane, which
  // the walk then takes as one the host refused.
  void StoreAhead(const claPublishTransport::Send& entry, std::function<void(claPublishTransport::Stored)> done);
  void RemoveAhead(const QList<claPublishTransport::Removal>& removals, std::function<void(claPublishTransport::Removals)> done);
  // Connected ahead, logged in, its connection up and no work of the sender under way.
  bool AheadIdle() const;
  // Told, from inside the lane's events, as the lane logs in ahead and as it begins to end; one
  // watcher, which clears it (null) before it goes.
  void WatchAhead(std::function<void()> changed) { mWatch = std::move(changed); }
  // The lane's login is through and its connection not on its way out.
  bool LoggedIn() const { return mLoggedIn && !Quitting() && !mFinished; }
  // The run needs the lane no longer.
  void End();

  bool Quitting() const { return mLife.Quitting(); }
  // The first reason the lane recorded, for the run's messages.
  QString LastError() const { return mLife.Reason(); }
  // The lane ended because its connection went (idle, or with a transfer cut), not because the
  // run failed: the run hands its file on (claPublishRun::LaneExit::Lost).
  bool Lost() const { return mLost; }
  // The server let the lane's login or one of its replies wait past the reply time-out: it did
  // not answer in time, which is no refusal.
  bool TimedOut() const { return mTimedOut; }
  // The lane's life is over and its end was sent to the run (LaneEnded).
  bool Finished() const { return mFinished; }
  // The entries the lane failed to store since the run took them last, each once.
  QStringList TakeFailed();

 private:
  void TransportMessage(const QString& line) override;
  void TransportConnected(const QString& hostKey) override;
  void TransportLoggingIn() override;
  claPublishTransport::KeyAnswer TransportHostKeyQuestion(const QString& fingerprint) override;
  claPublishTransport::PassphraseAnswer TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) override;
  bool TransportGoesOn() const override { return !Quitting(); }
  bool TransportNextFollows() override;
  void TransportLost(const QString& reason) override;
  // Counted by the run over all its connections, which decides whether this one is made again.
  bool TransportTimedOut() override;
  // A connection made again costs the run a login, and the file it was storing a cut unless the
  // server only went silent.
  QString TransportReconnects(const QString& where) override;
  int TransportLoginWaitMs() override;
  void TransportWrites() override {
    if (!mAheadBusy) mClient.LaneWrites();
  }

  void Log(const QString& line);
  void LoginThrough();
  // Runs `work` in the run's folder (FTP enters it once); `failed` when it cannot be entered.
  void InFolderAhead(std::function<void()> work, std::function<void()> failed);
  // The sender's work is through: an EnterRunFolder that came meanwhile goes in now.
  void AheadWorkEnded();
  void TellWatch() {
    if (mWatch) mWatch();
  }
  // Into the run's folder (over FTP; an SFTP session names every path from the root), then
  // ready for files.
  void GoIn();
  void SendEntry();
  void SendBatch();
  void BatchEntryEnded(qsizetype pos, const claPublishTransport::Stored& result);
  void BatchEntryFailed(qsizetype pos, const QString& reason);
  // The batch's entries not told through are in doubt: they count as failed.
  void BatchInDoubt();
  // The entry is through: the lane goes on to the file reserved for it, else asks the run for
  // more, unless its connection ends.
  void Ready();
  void EntryFailed(const QString& reason);
  // Ends the connection; a non-empty `reason` fails the lane, and the entry in flight with it.
  void Close(const QString& reason);
  void Closed();
  // The lane's life is over: the run hears of it in an event of its own.
  void Finish();

  Run& mClient;
  const int mNumber;
  const QString mPrefix;
  // "FTP: " or "SFTP: ", before each line of the lane's own.
  const QString mName;
  // An FTP connection tells its phases, its reasons and what it stores in the protocol itself,
  // and checks what it stored; an SFTP session leaves them to the lane.
  const bool mTransportTells;
  QString mFolder;  // the run's folder on the server, "/" first and last
  claPublishLife mLife;
  std::unique_ptr<claPublishTransport> mTransport;
  qsizetype mPos = 0;  // the run's index of the entry being stored, 0 between entries
  bool mBatches = false;      // the transport sends several entries at once
  QList<qsizetype> mQueued;   // handed to the lane, their send still to go
  QList<qsizetype> mBatch;    // sent and not yet told through, in list order
  QStringList mFailed;
  bool mLost = false;
  bool mTimedOut = false;
  bool mSilentBeforeReconnection = false;  // the reconnection under way follows a time-out
  bool mLoggedIn = false;   // this connection's login is through
  bool mAhead = false;      // connected ahead: waits for EnterRunFolder
  bool mWentAhead = false;  // connected ahead of the run, whether or not it entered the folder since
  bool mFinished = false;
  bool mAheadBusy = false;      // a store or removal of the early sending is under way
  bool mAheadInFolder = false;  // entered the run's folder for that work
  bool mGoInAfterWork = false;  // EnterRunFolder came while it was under way
  std::function<void()> mWatch;
};
