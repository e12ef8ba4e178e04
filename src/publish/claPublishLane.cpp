#include "claPublishLane.h"
#include "claPublishEvents.h"

#include <QPointer>
#include <utility>

#include "claFtpSocket.h"
#include "claPublishRun.h"
#include "claSftpTransport.h"
#include "claUploadList.h"

claPublishLane::claPublishLane(Run& client, int number)
    : mClient(client),
      mNumber(number),
      mPrefix(QStringLiteral("[%1] ").arg(number)),
      mName(client.LaneRules().Tag + QStringLiteral(": ")),
      mTransportTells(client.LaneRules().TellsItsSteps),
      mFolder(client.LaneFolder()),
      mLife([this](const QString& line) {
        if (!mTransportTells) Log(mName + line);
      }) {
  mTransport = client.MakeLaneTransport(static_cast<claPublishTransport::Owner&>(*this));
}

claPublishLane::~claPublishLane() { mTransport->Drop(claSftpTransport::kCloseGraceMs); }

void claPublishLane::Log(const QString& line) { mClient.LaneLog(mPrefix + line); }

QStringList claPublishLane::TakeFailed() { return std::exchange(mFailed, {}); }

void claPublishLane::ConnectAhead() {
  mAhead = mWentAhead = true;
  Connect();
}

void claPublishLane::EnterRunFolder() {
  if (!std::exchange(mAhead, false)) return;
  mFolder = mClient.LaneFolder();
  // Still logging in: the login's end goes into the folder.
  if (!mLoggedIn || Quitting() || !mTransport->Active() || mTransport->Ending()) return;
  // The early sending's store or removal ends first: one command at a time.
  if (mAheadBusy) {
    mGoInAfterWork = true;
    return;
  }
  // Not from inside the run's own step, which hands files out only after it.
  mTransport->Later([this] {
    if (!Quitting() && mTransport->Active() && !mTransport->Ending()) GoIn();
  });
}

void claPublishLane::Connect() {
  mLost = false;
  mTimedOut = false;
  mLoggedIn = false;
  mLife.SetPhase(claPublishLife::Phase::Connecting, QStringLiteral("%1 port %2").arg(mClient.LaneAccount().Host).arg(mClient.LaneAccount().Port));
  mTransport->Connect(mClient.LaneAccount(), [this](claPublishTransport::LoginResult result) {
    if (result.Ok) {
      LoginThrough();
      return;
    }
    // A server that let the login wait past the time-out stopped answering: the connection is
    // lost to it, and counts against the run as any time-out does.
    if (result.TimedOut) mLost = mTimedOut = true;
    // An FTP connection refused its login has ended, and told why.
    if (!result.Refused || mTransportTells) {
      Close(result.Error);
      return;
    }
    mLife.RecordError(claPublishEvents::Reason("PublishReasonLoginOfRefused", {mClient.LaneAccount().User, result.Error}));
    Log(mName + QStringLiteral("login refused"));
    if (mTransport->Active() && !Quitting()) Close(QString());
  });
}

void claPublishLane::TransportMessage(const QString& line) { Log(line); }

void claPublishLane::TransportConnected(const QString& hostKey) {
  Log(mName + QStringLiteral("connected, host key %1").arg(hostKey));
}

void claPublishLane::TransportLoggingIn() {
  mLife.SetPhase(claPublishLife::Phase::LoggingIn, QStringLiteral("the host key is known"));
}

claPublishTransport::KeyAnswer claPublishLane::TransportHostKeyQuestion(const QString& fingerprint) {
  return !fingerprint.isEmpty() && fingerprint == mClient.LaneAcceptedHostKey() ? claPublishTransport::KeyAnswer::AcceptOnce
                                                                        : claPublishTransport::KeyAnswer::Refuse;
}

claPublishTransport::PassphraseAnswer claPublishLane::TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) {
  claPublishTransport::PassphraseAnswer answer;
  if (QString held = mClient.LanePassphrase(keyFile); !wrongBefore && !held.isEmpty()) {
    answer.Given = true;
    answer.Passphrase = std::move(held);
  } else {
    answer.Refusal = claPublishEvents::Reason("PublishReasonLaneKeyNeedsPassphrase", {keyFile});
  }
  return answer;
}

bool claPublishLane::TransportNextFollows() {
  if (Quitting() || mPos <= 0 || mClient.LaneBook().LaneBook(mNumber).Reserved > 0) return false;
  return mClient.ReserveFor(*this) > 0;
}

// An idle connection that ends is just gone: servers and routers close quiet sessions.
void claPublishLane::TransportLost(const QString& reason) {
  if (Quitting()) return;
  // Closed after the server's answer that it takes no more: one connection fewer, not a loss.
  if (mTransport->OneTooMany()) {
    mClient.LaneBook().LaneRefused(mNumber);
    Close(reason.isEmpty() ? claPublishEvents::Reason("PublishReasonConnectionEnded") : reason);
    return;
  }
  mLost = true;
  Close(reason.isEmpty() ? claPublishEvents::Reason("PublishReasonConnectionEnded") : reason);
}

bool claPublishLane::TransportTimedOut() {
  mTimedOut = mSilentBeforeReconnection = true;
  if (mClient.LaneRules().Ssh) mClient.LaneBook().ServerWentSilent();
  return mClient.LaneBook().ConnectionTimedOut();
}

QString claPublishLane::TransportReconnects(const QString& where) {
  claPublishRun& run = mClient.LaneBook();
  if (!std::exchange(mSilentBeforeReconnection, false) && mPos > 0 && !run.LaneFileCut(mNumber)) {
    // Its last cut: the lane's end gives the file up.
    const QString entry = mClient.LaneUploads().Has(mPos) ? mClient.LaneUploads().Remote(mPos) : QString();
    return claPublishEvents::Reason("PublishReasonCutOffTimes", {entry, QString::number(claPublishRun::kMaxCuts), where});
  }
  return run.LoginAgain(mNumber, where);
}

int claPublishLane::TransportLoginWaitMs() { return mClient.LaneBook().LoginWait(); }

void claPublishLane::LoginThrough() {
  mLoggedIn = true;
  if (!mTransportTells) Log(mName + QStringLiteral("logged in"));
  mLife.SetPhase(claPublishLife::Phase::Browsing, QStringLiteral("logged in"));
  if (mAhead) {
    Log(mName + QStringLiteral("waits for the run's folder"));
    TellWatch();
    return;
  }
  GoIn();
}

bool claPublishLane::AheadIdle() const {
  return mAhead && mLoggedIn && !mAheadBusy && !Quitting() && !mFinished && mTransport->Active() && !mTransport->Ending() &&
         mTransport->Connected();
}

void claPublishLane::InFolderAhead(std::function<void()> work, std::function<void()> failed) {
  if (!mTransportTells || mAheadInFolder) {
    work();
    return;
  }
  mTransport->EnterFolder(mFolder, QString(), QString(),
                          [this, work = std::move(work), failed = std::move(failed)](claPublishTransport::Listing result) {
                            if (Quitting()) return failed();
                            if (!result.Ok || !result.Exists) {
                              failed();
                              Close(result.Error.isEmpty() ? claPublishEvents::Reason("PublishReasonFolderNotEntered", {mFolder})
                                                           : result.Error);
                              return;
                            }
                            mAheadInFolder = true;
                            work();
                          });
}

void claPublishLane::StoreAhead(const claPublishTransport::Send& entry, std::function<void(claPublishTransport::Stored)> done) {
  mAheadBusy = true;
  auto shared = std::make_shared<std::function<void(claPublishTransport::Stored)>>(std::move(done));
  InFolderAhead(
      [this, entry, shared] {
        mTransport->SendEntry(entry, [this, shared](claPublishTransport::Stored result) {
          mAheadBusy = false;
          // No data connection for it (one too many), or the connection went with it: the lane
          // ends, and the walk takes it as one the host refused.
          const bool ends = !result.Ok && (!result.Connected || result.Aborted);
          if (result.Ok) mClient.LaneBook().StoredAhead();
          (*shared)(result);
          if (ends) Close(result.Error);
          else AheadWorkEnded();
        });
      },
      [this, shared] {
        mAheadBusy = false;
        (*shared)(claPublishTransport::Stored{});
      });
}

void claPublishLane::RemoveAhead(const QList<claPublishTransport::Removal>& removals,
                                 std::function<void(claPublishTransport::Removals)> done) {
  mAheadBusy = true;
  auto shared = std::make_shared<std::function<void(claPublishTransport::Removals)>>(std::move(done));
  InFolderAhead(
      [this, removals, shared] {
        mTransport->Remove(removals, [this, shared](claPublishTransport::Removals result) {
          mAheadBusy = false;
          (*shared)(result);
          if (!result.Ok && !result.Connected) Close(result.Error);
          else AheadWorkEnded();
        });
      },
      [this, shared] {
        mAheadBusy = false;
        (*shared)(claPublishTransport::Removals{});
      });
}

void claPublishLane::AheadWorkEnded() {
  if (!std::exchange(mGoInAfterWork, false) || Quitting() || !mTransport->Active() || mTransport->Ending()) return;
  mTransport->Later([this] {
    if (!Quitting() && mTransport->Active() && !mTransport->Ending()) GoIn();
  });
}

void claPublishLane::GoIn() {
  mBatches = mTransport->EntriesAtOnce() > 1;
  mClient.LaneBook().LaneTakesAtOnce(mNumber, mTransport->EntriesAtOnce());
  if (!mTransportTells) {
    // No listing: the lane stores into the run's folder, named from the server's root as the
    // run has it, and asks the run for a file at once.
    Ready();
    return;
  }
  // Into the run's folder, from where the run's connection names its files too; no listing.
  mTransport->EnterFolder(mFolder, QString(), QString(), [this](claPublishTransport::Listing result) {
    if (!result.Ok) {
      Close(result.Error.isEmpty() ? claPublishEvents::Reason("PublishReasonFolderNotEntered", {mFolder}) : result.Error);
      return;
    }
    Ready();
  });
}

void claPublishLane::Take(qsizetype pos) {
  if (mBatches) {
    // The entries of one hand-out go together, once it is over.
    mQueued.append(pos);
    if (mQueued.size() == 1 && mTransport->Active() && !mTransport->Ending()) mTransport->Later([this] { SendBatch(); });
    return;
  }
  mPos = pos;
  if (!mTransport->Active() || mTransport->Ending()) return;
  mTransport->Later([this] { SendEntry(); });
}

void claPublishLane::SendEntry() {
  const claUploadList& uploads = mClient.LaneUploads();
  const QString remote = uploads.Has(mPos) ? claFtpSocket::SafeRemotePath(uploads.Remote(mPos)) : QString();
  if (remote.isNull()) {
    EntryFailed(claPublishEvents::Reason("PublishReasonPathUnsendable", {uploads.Remote(mPos)}));
    return;
  }
  if (!mTransport->Active() || Quitting()) return;
  claPublishTransport::Send entry;
  entry.Target = claFtpSocket::JoinRemotePath({mFolder, remote});
  entry.Source = uploads.Local(mPos);
  entry.Folder = uploads.IsFolder(mPos);
  entry.Size = entry.Folder ? -1 : uploads.LocalSize(mPos);
  entry.Permissions = mClient.LanePermissions(mPos);
  mTransport->SendEntry(entry, [this, remote, folder = entry.Folder](claPublishTransport::Stored result) {
    const claUploadList& uploads = mClient.LaneUploads();
    if (!result.Ok) {
      if (!result.Connected || result.Aborted) {
        // The server gave the transfer no data connection: one connection too many.
        if (result.Refused) mClient.LaneBook().LaneRefused(mNumber);
        // Otherwise the connection went with the transfer (cut, or aborted by the server): the
        // file goes over another one.
        else mLost = true;
        Close(result.Error);
        return;
      }
      if (!result.Failed.isEmpty()) {
        EntryFailed(result.Failed);
        return;
      }
      const QString refused = claPublishEvents::Reason("PublishReasonRefusedEntry", {uploads.Remote(mPos), result.Error});
      // A file denied is the run's question, as on its own connection: the lane goes on as
      // for a failed file, and the run takes no new work until the answer.
      if (result.Denied && !mClient.RefuseFile(uploads.Local(mPos), refused)) {
        if (!mTransport->Active() || Quitting()) return;
        Close(refused);
        return;
      }
      if (!mTransport->Active() || Quitting()) return;
      EntryFailed(refused);
      return;
    }
    // The FTP transport checked the size itself, where the server tells sizes.
    if (!folder && !mTransportTells) {
      if (const QString short_ = claPublishTransport::SizeCheck(result.Held, result.Sent, uploads.Remote(mPos));
          !short_.isEmpty()) {
        EntryFailed(short_);
        return;
      }
    }
    if (!mTransportTells)
      Log(folder ? mName + QStringLiteral("made folder %1").arg(remote) : mName + QStringLiteral("stored %1").arg(remote));
    // Told at the run's end too: a mode the server kept is no success to keep quiet about.
    if (!result.PermissionsError.isEmpty()) {
      Log(mName + result.PermissionsError);
      mClient.LaneBook().Warn(result.PermissionsError);
    }
    if (!mTransport->Active() || Quitting()) return;
    mClient.LaneStored(*this);
    if (!mTransport->Active() || mTransport->Ending()) return;
    Ready();
  });
}

void claPublishLane::SendBatch() {
  if (!mTransport->Active() || Quitting()) return;
  const claUploadList& uploads = mClient.LaneUploads();
  QList<claPublishTransport::Send> entries;
  mBatch.clear();
  for (const qsizetype pos : std::exchange(mQueued, {})) {
    const QString remote = uploads.Has(pos) ? claFtpSocket::SafeRemotePath(uploads.Remote(pos)) : QString();
    if (remote.isNull()) {
      BatchEntryFailed(pos, claPublishEvents::Reason("PublishReasonPathUnsendable", {uploads.Remote(pos)}));
      if (!mTransport->Active() || Quitting()) return;
      continue;
    }
    claPublishTransport::Send entry;
    entry.Target = claFtpSocket::JoinRemotePath({mFolder, remote});
    entry.Source = uploads.Local(pos);
    entry.Size = uploads.LocalSize(pos);
    entry.Permissions = mClient.LanePermissions(pos);
    entries.append(entry);
    mBatch.append(pos);
  }
  if (entries.isEmpty()) {
    Ready();
    return;
  }
  mTransport->SendEntries(entries, [this, batch = mBatch](qsizetype i, claPublishTransport::Stored result) {
    BatchEntryEnded(batch.at(i), result);
  });
}

void claPublishLane::BatchEntryEnded(qsizetype pos, const claPublishTransport::Stored& result) {
  const claUploadList& uploads = mClient.LaneUploads();
  if (!result.Ok && (!result.Connected || result.Aborted)) {
    // The connection went with the batch, or the server aborted its upload: what was not told
    // through goes over another one.
    mLost = true;
    Close(result.Error);
    return;
  }
  mBatch.removeOne(pos);
  if (!result.Ok) {
    if (!result.Failed.isEmpty()) {
      BatchEntryFailed(pos, result.Failed);
    } else {
      const QString refused = claPublishEvents::Reason("PublishReasonRefusedEntry", {uploads.Remote(pos), result.Error});
      // A file denied is the run's question, as on its own connection.
      if (result.Denied && !mClient.RefuseFile(uploads.Local(pos), refused)) {
        if (!mTransport->Active() || Quitting()) return;
        mBatch.prepend(pos);
        Close(refused);
        return;
      }
      if (!mTransport->Active() || Quitting()) return;
      BatchEntryFailed(pos, refused);
    }
  } else if (const QString short_ = claPublishTransport::SizeCheck(result.Held, result.Sent, uploads.Remote(pos));
             !short_.isEmpty()) {
    BatchEntryFailed(pos, short_);
  } else {
    Log(mName + QStringLiteral("stored %1").arg(claFtpSocket::SafeRemotePath(uploads.Remote(pos))));
    if (!result.PermissionsError.isEmpty()) {
      Log(mName + result.PermissionsError);
      mClient.LaneBook().Warn(result.PermissionsError);
    }
    mClient.LaneEntryThrough(*this, pos, true);
  }
  if (!mTransport->Active() || Quitting() || mTransport->Ending()) return;
  if (mBatch.isEmpty()) Ready();
}

void claPublishLane::BatchEntryFailed(qsizetype pos, const QString& reason) {
  mLife.RecordEntryError(reason);
  if (mClient.LaneUploads().Has(pos) && !mFailed.contains(mClient.LaneUploads().Remote(pos))) mFailed.append(mClient.LaneUploads().Remote(pos));
  Log(mName + reason);
  mClient.LaneEntryThrough(*this, pos, false);
}

void claPublishLane::BatchInDoubt() {
  for (const qsizetype pos : std::exchange(mBatch, {}) + std::exchange(mQueued, {}))
    if (mClient.LaneUploads().Has(pos) && !mFailed.contains(mClient.LaneUploads().Remote(pos))) mFailed.append(mClient.LaneUploads().Remote(pos));
}

void claPublishLane::Ready() {
  mPos = 0;
  if (mClient.LaneBook().LaneBook(mNumber).Reserved > 0) {
    // The passive connection for it is open already: it goes now, in this event.
    mClient.LaneMovesOn(*this);
    mPos = mClient.LaneBook().LaneBook(mNumber).Entry;
    SendEntry();
    return;
  }
  mClient.LaneReady(*this);
}

void claPublishLane::EntryFailed(const QString& reason) {
  mLife.RecordEntryError(reason);
  if (mClient.LaneUploads().Has(mPos) && !mFailed.contains(mClient.LaneUploads().Remote(mPos))) mFailed.append(mClient.LaneUploads().Remote(mPos));
  Log(mName + reason);
  if (!mTransport->Active() || mTransport->Ending()) return;
  Ready();
}

void claPublishLane::End() {
  if (Quitting()) return;
  // What it was storing is in doubt: the run names it among the entries not sent.
  if (mClient.LaneUploads().Has(mPos) && !mFailed.contains(mClient.LaneUploads().Remote(mPos))) mFailed.append(mClient.LaneUploads().Remote(mPos));
  // A session logged in says goodbye, whether or not it reached the run's folder yet; so does
  // one that connected ahead of the run and is still logging in (the run decided not to publish
  // before its login was through): its QUIT follows the reply due.
  if ((mLoggedIn || mWentAhead || mClient.LaneBook().LaneBook(mNumber).LoggedIn) && mTransport->Active() &&
      mTransport->Connected()) {
    BatchInDoubt();
    mLife.RecordCancel();
    Close(QString());
    return;
  }
  mLife.SetPhase(claPublishLife::Phase::Quitting, QStringLiteral("the run needs it no longer"));
  mTransport->Drop();
  TellWatch();
}

void claPublishLane::Close(const QString& reason) {
  if (!mTransport->Active() || mTransport->Ending()) return;
  if (!reason.isEmpty()) {
    mLife.RecordError(reason);
    // A connection that ended on its own has told why.
    if (!mTransportTells || mTransport->Connected()) Log(mName + reason);
    // The entries in flight are in doubt: they count as failed, unless the connection was lost,
    // when the run gives them to another one.
    if (!mLost) {
      if (mClient.LaneUploads().Has(mPos) && !mFailed.contains(mClient.LaneUploads().Remote(mPos))) mFailed.append(mClient.LaneUploads().Remote(mPos));
      BatchInDoubt();
    }
  }
  mLife.SetPhase(claPublishLife::Phase::Quitting,
                 reason.isEmpty() ? QStringLiteral("the session ends") : QStringLiteral("the run failed"));
  mTransport->End(QString(), mClient.LaneReplyTimeout(), [this](bool) { Closed(); });
  TellWatch();
}

void claPublishLane::Closed() {
  mTransport->Drop();
  if (!mLife.Canceled() || mLife.RunFailed()) Finish();
}

void claPublishLane::Finish() {
  if (!mLife.End(false, QStringLiteral("the run is over"))) return;
  mFinished = true;
  TellWatch();
  QMetaObject::invokeMethod(
      mClient.LaneContext(), [client = &mClient, lane = QPointer<claPublishLane>(this)] { client->LaneEnded(lane.data()); },
      Qt::QueuedConnection);
}
