// The lanes of a run: extra FTP control connections or SFTP sessions that store the files of the
// upload list's span while this connection, the run's, makes the folders, confirms and walks on.
// Everything runs on the main thread; a lane calls into its run synchronously, except for its
// end, which comes queued so that the run never removes a lane from inside the lane's own event.
#include <QFileInfo>
#include <QPointer>
#include <QSslSocket>
#include <algorithm>

#include "claFtpDataSocket.h"
#include "claFtpSocket.h"
#include "claPublishUploadList.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kProbeName{claServerFileNames::kServerCheck};
const QString kManifestName{claServerFileNames::kManifest};

bool IsStyleOrScript(const QString& path) {
  for (const char* suffix : {".css", ".js", ".mjs"})
    if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) return true;
  return false;
}
}  // namespace

// One extra connection of a run. Its own upload list grows by one entry at each hand-out; what
// the window would hear of goes to the run's protocol, marked with the lane's number.
class claFtpLane final : public claFtpSocket {
 public:
  claFtpLane(claFtpSocket& run, int number) : mPrefix(QStringLiteral("[%1] ").arg(number)) { mLeader = &run; }

  void Take(qsizetype pos) {
    Uploads.Append(mLeader->Uploads.At(pos));
    mLeaderPos = pos;
    SendNextFile(false);
  }

 protected:
  void Event_ProtocolMessage(const QString& line) override { mLeader->CallProtocolMessage(mPrefix + line); }
  bool Event_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) override {
    return mLeader->Event_CertificateTrusted(host, port, sha256);
  }
  // A refused file or an aborted upload is the run's question; a refused login or connection is
  // a refused lane.
  bool Event_FtpError(FtpError code) override {
    if (code == FtpError::FileRefused) mLeader->mRefusedFile = mRefusedFile;
    return code == FtpError::FileRefused || code == FtpError::UploadAborted ? mLeader->Event_FtpError(code) : true;
  }
  void Event_CheckServer() override {}
  // An extra SFTP session takes the key the user accepted for the run's first one, and no other;
  // it asks nobody.
  CertificateAnswer Event_HostKeyQuestion(const QString& /*host*/, quint16 /*port*/, const QString& fingerprint) override {
    return !fingerprint.isEmpty() && fingerprint == mLeader->mAcceptedHostKey ? CertificateAnswer::AcceptOnce
                                                                              : CertificateAnswer::Refuse;
  }
  PassphraseAnswer Event_KeyPassphrase(const QString& keyFile, bool wrongBefore) override {
    PassphraseAnswer answer;
    if (!wrongBefore && keyFile == mLeader->mPassphraseKey && !mLeader->mPassphrase.isEmpty()) {
      answer.Given = true;
      answer.Passphrase = mLeader->mPassphrase;
    } else {
      answer.Refusal = QStringLiteral("The key %1 of an extra session needs a passphrase the run does not hold").arg(keyFile);
    }
    return answer;
  }
  void Event_PublishFinished(bool /*finished*/) override {
    QMetaObject::invokeMethod(
        mLeader, [run = mLeader, lane = QPointer<claFtpLane>(this)] { run->LaneEnded(lane.data()); }, Qt::QueuedConnection);
  }

 private:
  QString mPrefix;
};

bool claFtpSocket::InLaneSpan(qsizetype pos) const {
  return !mEntryStates.empty() && pos >= mLaneSpanBegin && pos < qsizetype(mEntryStates.size()) &&
         pos < (mLaneSpanEnd > 0 ? mLaneSpanEnd : Uploads.Count() + 1) && !IsFinalManifest(pos);
}

bool claFtpSocket::IsLaneFile(qsizetype pos) const {
  if (pos < mLaneSpanBegin || pos >= mLaneSpanEnd) return false;
  return !Uploads.IsFolder(pos);
}

// The tiers of the upload list's order: files a page may name, styles and scripts, pages, and
// the start page, the last page of the list.
int claFtpSocket::TierOf(qsizetype pos) const {
  const QString path = Uploads.Remote(pos);
  if (claPublishUploadList::IsPage(path)) return pos == mLaneLastPage ? 3 : 2;
  return IsStyleOrScript(path) ? 1 : 0;
}

void claFtpSocket::PrepareLanes() {
  EndLanes();
  mLanes.clear();
  mIdleLanes.clear();
  mHeldLanes.clear();
  mAdditionsBegun = mAdditionsDone = 0;
  mEntryStates.clear();
  mRequeued.clear();
  mLaneSpanBegin = mLaneSpanEnd = 0;
  mLanesBusy = mLanesAlive = 0;
  mLanesOpened = mParked = mFewerLogged = mRewindLanes = false;
  mHandTier = -1;
  mLaneLastPage = -1;
  if (mLeader || Connections < 2) return;
  qsizetype begin = 1;
  if (Uploads.Remote(1) == kManifestName && !IsFinalManifest(1)) ++begin;
  if (Uploads.Remote(begin) == kProbeName) ++begin;
  qsizetype end = Uploads.Count() + 1;
  if (end - 1 > 1 && IsFinalManifest(end - 1)) --end;
  mLaneSpanBegin = begin;
  mLaneSpanEnd = end;
  int files = 0;
  for (qsizetype pos = begin; pos < end; ++pos) {
    const claSolvantoInfoFile::Entry* e = SolvantoInfoFile ? SolvantoInfoFile->GetFileInfo(Uploads.Remote(pos)) : nullptr;
    if ((e && e->DoNotOverwrite) || !IsLaneFile(pos)) continue;
    ++files;
    if (claPublishUploadList::IsPage(Uploads.Remote(pos))) mLaneLastPage = pos;
  }
  // One file gains nothing from a connection of its own.
  if (files < 2) {
    mLaneSpanBegin = mLaneSpanEnd = 0;
    return;
  }
  mLaneCount = std::min({Connections, kMaxConnections, files});
  mEntryStates.assign(size_t(Uploads.Count() + 1), EntryState::Waiting);
  mHandPos = begin;
}

void claFtpSocket::OpenLanes() {
  mLanesOpened = true;
  for (int n = 1; n <= mLaneCount; ++n) {
    auto lane = std::make_unique<claFtpLane>(*this, n);
    lane->Initalize();
    if (UseSftp) {
      lane->UseSftp = true;
      lane->KnownHostsFile = KnownHostsFile;
      lane->KeyFolder = KeyFolder;
      lane->PrivateKeyFile = PrivateKeyFile;
      if (mMakeTransport) lane->SetSftpTransport(mMakeTransport);
    }
    lane->Address = Address;
    lane->Port = Port;
    lane->User = User;
    lane->Password = Password;
    lane->PassiveMode = PassiveMode;
    lane->UseSsl = UseSsl;
    lane->mSslSupported = mSslSupported;
    lane->mAcceptedFingerprint = mAcceptedFingerprint;
    lane->SetReplyTimeout(mReplyTimeoutMs);
    lane->SetKeepAlive(mSendPing.Period());
    lane->WorkingDirectoryPath = WorkingDirectoryPath;
    lane->SolvantoInfoFile = SolvantoInfoFile;
    lane->Uploads.Clear();
    // At the first position, which each hand-out fills: the login goes on into the run's folder
    // and asks for a file.
    lane->FileListPos = 1;
    lane->mPublishing = true;
    lane->Connect();
    mLanes.push_back(std::move(lane));
  }
  mLanesAlive = mLaneCount;
}

bool claFtpSocket::LanesDone() const {
  return mHandPos >= mLaneSpanEnd && mRequeued.isEmpty() && mLanesBusy == 0;
}

void claFtpSocket::HandOut() {
  if (!mParked || !LanesActive() || mHandingOut) return;
  mHandingOut = true;
  while (!mIdleLanes.empty()) {
    qsizetype pos = -1;
    if (!mRequeued.isEmpty()) {
      pos = mRequeued.takeFirst();
    } else {
      while (mHandPos < mLaneSpanEnd) {
        const claSolvantoInfoFile::Entry* e =
            SolvantoInfoFile ? SolvantoInfoFile->GetFileInfo(Uploads.Remote(mHandPos)) : nullptr;
        if (IsLaneFile(mHandPos) && mEntryStates[size_t(mHandPos)] == EntryState::Waiting && !(e && e->DoNotOverwrite))
          break;
        ++mHandPos;
      }
      if (mHandPos >= mLaneSpanEnd) break;
      const int tier = TierOf(mHandPos);
      if (tier != mHandTier) {
        // The tier before is stored and checked on every lane first.
        if (mLanesBusy > 0) break;
        mHandTier = tier;
      }
      pos = mHandPos++;
    }
    auto* lane = static_cast<claFtpLane*>(mIdleLanes.back());
    mIdleLanes.pop_back();
    ++mLanesBusy;
    mEntryStates[size_t(pos)] = EntryState::Handed;
    lane->Take(pos);
  }
  mHandingOut = false;
  if (LanesDone()) ResumeParked();
}

void claFtpSocket::LaneReady(claFtpSocket& lane) {
  if (!mLanesOpened || Quitting()) return;
  lane.mLaneLoggedIn = true;
  TakeLaneRecord(lane);
  if (lane.mLeaderPos > 0) {
    mEntryStates[size_t(lane.mLeaderPos)] = EntryState::Done;
    lane.mLeaderPos = 0;
    --mLanesBusy;
  }
  auto& rest = lane.mHoldUntil > mAdditionsDone ? mHeldLanes : mIdleLanes;
  if (std::find(rest.begin(), rest.end(), &lane) == rest.end()) rest.push_back(&lane);
  HandOut();
}

qsizetype claFtpSocket::ReserveFor(claFtpSocket& lane) {
  if (!mLanesOpened || !mParked || Quitting() || mHandingOut || !LanesActive() || lane.mLaneEnded) return 0;
  const qsizetype current = lane.mLeaderPos;
  if (current <= 0 || lane.mHoldUntil > mAdditionsDone) return 0;
  // Reserved only when the check's pass cannot hold the lane: it would confirm these bytes.
  qint64 bytes = 0;
  if (mRun.Confirms(current))
    if (const claSolvantoInfoFile::Entry* e = SolvantoInfoFile ? SolvantoInfoFile->GetFileInfo(Uploads.Remote(current)) : nullptr;
        e && !e->IsFolder)
      bytes = Uploads.LocalSize(current);
  if (HoldsLane(bytes)) return 0;
  qsizetype pos = 0;
  if (!mRequeued.isEmpty()) {
    pos = mRequeued.takeFirst();
  } else {
    while (mHandPos < mLaneSpanEnd) {
      const claSolvantoInfoFile::Entry* e = SolvantoInfoFile ? SolvantoInfoFile->GetFileInfo(Uploads.Remote(mHandPos)) : nullptr;
      if (IsLaneFile(mHandPos) && mEntryStates[size_t(mHandPos)] == EntryState::Waiting && !(e && e->DoNotOverwrite)) break;
      ++mHandPos;
    }
    // A later tier waits for this file's check like for every other of its tier.
    if (mHandPos >= mLaneSpanEnd || TierOf(mHandPos) != mHandTier) return 0;
    pos = mHandPos++;
  }
  ++mLanesBusy;
  mEntryStates[size_t(pos)] = EntryState::Handed;
  return pos;
}

void claFtpSocket::LaneMovesOn(claFtpSocket& lane) {
  const qsizetype reserved = std::exchange(lane.mReservedPos, 0);
  if (mLanesOpened) {
    TakeLaneRecord(lane);
    if (lane.mLeaderPos > 0) {
      mEntryStates[size_t(lane.mLeaderPos)] = EntryState::Done;
      --mLanesBusy;
    }
  }
  lane.mLeaderPos = reserved;
}

qint64 claFtpSocket::ConfirmThreshold() const {
  return LanesActive() ? std::max<qint64>(1, mRun.Budget() / 2) : mRun.Budget();
}

bool claFtpSocket::AdditionDue() const {
  if (mRun.PendingBytes() >= ConfirmThreshold()) return true;
  // A held lane waits for the next addition, which names its file: it goes now, however small.
  return std::any_of(mLanes.cbegin(), mLanes.cend(), [this](const auto& lane) {
    return !lane->mLaneEnded && lane->mHoldUntil > mAdditionsDone;
  });
}

bool claFtpSocket::HoldsLane(qint64 more) const {
  return mRun.TakesConfirmations() && mRun.PendingBytes() + mRun.AdditionBytes() + more >= mRun.Budget();
}

void claFtpSocket::ConfirmationSent() {
  ++mAdditionsDone;
  if (!mLanesOpened || mHeldLanes.empty()) return;
  for (auto it = mHeldLanes.begin(); it != mHeldLanes.end();) {
    if (!mRun.TakesConfirmations() || (*it)->mHoldUntil <= mAdditionsDone) {
      (*it)->mHoldUntil = 0;
      mIdleLanes.push_back(*it);
      it = mHeldLanes.erase(it);
    } else {
      ++it;
    }
  }
  // The caller takes the run's next step itself.
  const bool advancing = std::exchange(mAdvancing, true);
  HandOut();
  mAdvancing = advancing;
}

void claFtpSocket::LaneStored(claFtpSocket& lane, qsizetype pos) {
  if (!mLanesOpened || Quitting()) return;
  const QString path = Uploads.Remote(pos);
  mRun.StoredInside(path);
  mRun.Stored(pos, SolvantoInfoFile);
  // The lane's file is among those since the addition on its way: the next addition names it.
  lane.mHoldUntil = HoldsLane() ? mAdditionsBegun + 1 : 0;
  if (lane.mHoldUntil > 0 && lane.mReservedPos > 0) {
    // Another lane's file brought the budget on while this check was on its way: the lane stops
    // here and the file reserved for it goes back (the passive connection it opened waits for its
    // next file).
    const qsizetype back = std::exchange(lane.mReservedPos, 0);
    --mLanesBusy;
    mEntryStates[size_t(back)] = EntryState::Waiting;
    mRequeued.prepend(back);
    lane.Uploads.RemoveLast();
  }
  Event_StatusChanged(ConnectionStatus::Uploading, pos * 100, Uploads.Count() * 100, QFileInfo(Uploads.Local(pos)).fileName(),
                      100);
  ResumeParked();
}

void claFtpSocket::LaneEnded(claFtpLane* lane) {
  if (!lane || !mLanesOpened || lane->mLaneEnded) return;
  lane->mLaneEnded = true;
  mIdleLanes.erase(std::remove(mIdleLanes.begin(), mIdleLanes.end(), lane), mIdleLanes.end());
  mHeldLanes.erase(std::remove(mHeldLanes.begin(), mHeldLanes.end(), lane), mHeldLanes.end());
  --mLanesAlive;
  const qsizetype pos = std::exchange(lane->mLeaderPos, 0);
  if (pos > 0) --mLanesBusy;
  // A file reserved for the lane was not begun: it goes to another.
  const qsizetype reserved = std::exchange(lane->mReservedPos, 0);
  if (reserved > 0) {
    --mLanesBusy;
    mEntryStates[size_t(reserved)] = EntryState::Waiting;
  }
  if (Quitting()) return;
  if (!lane->mLaneLoggedIn || lane->mLaneRefused) {
    // Refused, not failed: its file goes over another connection.
    if (pos > 0) {
      mEntryStates[size_t(pos)] = EntryState::Waiting;
      mRequeued.append(pos);
    }
    if (reserved > 0) mRequeued.append(reserved);
    if (!mFewerLogged) {
      mFewerLogged = true;
      CallProtocolMessage(
          UseSftp ? QStringLiteral("SFTP: the server refused one more session (%1): the upload goes over fewer").arg(lane->LastError())
                  : QStringLiteral("FTP: the server refused one more connection (%1): the upload goes over fewer")
                        .arg(lane->LastError()));
    }
  } else {
    if (pos > 0) mEntryStates[size_t(pos)] = EntryState::Done;
    TakeLaneRecord(*lane);
    FailRun(lane->LastError().isEmpty() ? QStringLiteral("A connection of the upload ended") : lane->LastError());
    return;
  }
  if (mLanesAlive > 0) {
    HandOut();
    return;
  }
  // No lane left: this connection sends the rest itself, in list order.
  for (const qsizetype back : std::as_const(mRequeued)) mEntryStates[size_t(back)] = EntryState::Waiting;
  mRequeued.clear();
  mLaneSpanEnd = 0;
  mRewindLanes = true;
  if (!mParked) return;  // the step after the entry under way takes the walk back
  mParked = false;
  if (!mAwaitingReply && !mRun.AdditionUnderWay() && !mRetryPause.Running() && IsConnected()) SendNextFile(false);
}

void claFtpSocket::ResumeParked() {
  if (!mParked || mAdvancing || Quitting() || mAwaitingReply || mRun.AdditionUnderWay() || mRetryPause.Running() ||
      !IsConnected())
    return;
  if (LanesDone() || (mRun.TakesConfirmations() && mRun.HasPending() && AdditionDue())) SendNextFile(false);
}

void claFtpSocket::EndLanes() {
  if (!mLanesOpened) return;
  mLanesOpened = false;
  for (const auto& lane : mLanes) {
    if (lane->mLaneEnded || lane->Quitting()) continue;
    if (lane->UseSftp) {
      // Logged in, the session ends as any (the transfer under way stops at its next chunk); one
      // still on its way in holds nothing of the run and is let go.
      if (lane->mLaneLoggedIn && lane->IsConnected()) {
        lane->Cancel();
      } else {
        lane->SetPhase(Phase::Quitting, QStringLiteral("the run needs it no longer"));
        lane->SftpDrop();
      }
      continue;
    }
    if (lane->mLaneLoggedIn && lane->IsConnected()) {
      lane->Cancel();  // its QUIT, after the transfer under way is cut
      continue;
    }
    // Still on its way in: nothing of the run is on it.
    lane->SetPhase(Phase::Quitting, QStringLiteral("the run needs it no longer"));
    lane->mConnectionTimeout.Cancel();
    lane->mSendPing.Cancel();
    lane->mRetryPause.Cancel();
    lane->mData->Disconnect();
    lane->CloseSocket();
  }
  mIdleLanes.clear();
  mHeldLanes.clear();
}

void claFtpSocket::TakeLaneRecord(claFtpSocket& lane) {
  mRun.Take(lane.mRun);
  if (!lane.LastError().isEmpty() && mRun.AnyFailed()) mLife.RecordEntryError(lane.LastError());
}
