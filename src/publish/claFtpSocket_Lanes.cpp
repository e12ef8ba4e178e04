// The lanes of a run: extra FTP control connections (claFtpLane, a client of its own each) or
// SFTP sessions (claSftpLane, a transport of its own each) that store the files of the upload
// list's span while this connection, the run's, makes the folders, confirms and walks on. Which
// lane stores what, and when, is the run's walk (claPublishRun); here the lanes are made, told
// their files and ended. Everything runs on the main thread; a lane calls into its run
// synchronously, except for its end, which comes queued so that the run never removes a lane from
// inside the lane's own event.
#include <QFileInfo>
#include <QPointer>
#include <QSslSocket>
#include <optional>
#include <utility>

#include "claFtpDataSocket.h"
#include "claFtpSocket.h"
#include "claPublishUploadList.h"
#include "claServerFileNames.h"
#include "claPublishLane.h"
#include "claSolvantoInfoFile.h"

// One extra FTP connection of a run. Its own upload list grows by one entry at each hand-out;
// what the window would hear of goes to the run's protocol, marked with the lane's number.
class claFtpLane final : public claFtpSocket {
 public:
  claFtpLane(claFtpSocket& run, int number) : mPrefix(QStringLiteral("[%1] ").arg(number)) {
    mLeader = &run;
    mLaneNumber = number;
  }

  // The run handed the lane the entry at `pos` (its book names it).
  void Take(qsizetype pos) {
    Uploads.Append(mLeader->Uploads.At(pos));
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
  void Event_PublishFinished(bool /*finished*/) override {
    QMetaObject::invokeMethod(
        mLeader, [run = mLeader, lane = QPointer<claFtpLane>(this)] { run->LaneEnded(lane.data()); }, Qt::QueuedConnection);
  }

 private:
  QString mPrefix;
};

void claFtpSocket::PrepareLanes() {
  EndLanes();
  mLanes.clear();
  mSftpLanes.clear();
  mRun.PlanLanes(mLeader ? 1 : Connections, SolvantoInfoFile);
}

void claFtpSocket::OpenLanes() {
  if (UseSftp) {
    for (int n = 1; n <= mRun.LaneCount(); ++n) {
      mSftpLanes.push_back(std::make_unique<claSftpLane>(*this, n));
      mSftpLanes.back()->Connect();
    }
    return;
  }
  for (int n = 1; n <= mRun.LaneCount(); ++n) {
    auto lane = std::make_unique<claFtpLane>(*this, n);
    lane->Initalize();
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
}

void claFtpSocket::HandOut() {
  if (!mRun.BeginHandOut()) return;
  while (const std::optional<claPublishRun::Assignment> next = mRun.NextAssignment(SolvantoInfoFile)) {
    if (UseSftp) mSftpLanes[size_t(next->Lane - 1)]->Take(next->Pos);
    else static_cast<claFtpLane&>(*mLanes[size_t(next->Lane - 1)]).Take(next->Pos);
  }
  mRun.EndHandOut();
  if (mRun.LanesDone()) ResumeParked();
}

void claFtpSocket::LaneReady(claFtpSocket& lane) {
  if (!mRun.LanesOpen() || Quitting()) return;
  TakeLaneRecord(lane);
  mRun.LaneReady(lane.mLaneNumber);
  HandOut();
}

void claFtpSocket::LaneReady(claSftpLane& lane) {
  if (!mRun.LanesOpen() || Quitting()) return;
  TakeLaneRecord(lane);
  mRun.LaneReady(lane.Number());
  HandOut();
}

qsizetype claFtpSocket::ReserveFor(claFtpSocket& lane) {
  if (Quitting()) return 0;
  return mRun.ReserveFor(lane.mLaneNumber, SolvantoInfoFile);
}

void claFtpSocket::LaneMovesOn(claFtpSocket& lane) {
  if (mRun.LanesOpen()) TakeLaneRecord(lane);
  mRun.LaneMovesOn(lane.mLaneNumber);
}

void claFtpSocket::ConfirmationSent() {
  if (!mRun.AdditionConfirmed()) return;
  // The caller takes the run's next step itself.
  const bool advancing = std::exchange(mAdvancing, true);
  HandOut();
  mAdvancing = advancing;
}

void claFtpSocket::LaneStored(claFtpSocket& lane) {
  if (!mRun.LanesOpen() || Quitting()) return;
  const qsizetype pos = lane.LaneBook().Entry;
  // A reserved file given back leaves the lane's list (the passive connection it opened waits
  // for its next file).
  if (mRun.LaneStored(lane.mLaneNumber, SolvantoInfoFile)) lane.Uploads.RemoveLast();
  AfterLaneStored(pos);
}

void claFtpSocket::LaneStored(claSftpLane& lane) {
  if (!mRun.LanesOpen() || Quitting()) return;
  const qsizetype pos = mRun.LaneBook(lane.Number()).Entry;
  // A session asks for its next file only once its store was answered: nothing is reserved for
  // it, so nothing goes back.
  mRun.LaneStored(lane.Number(), SolvantoInfoFile);
  AfterLaneStored(pos);
}

void claFtpSocket::AfterLaneStored(qsizetype pos) {
  Event_StatusChanged(ConnectionStatus::Uploading, pos * 100, Uploads.Count() * 100, QFileInfo(Uploads.Local(pos)).fileName(),
                      100);
  ResumeParked();
}

void claFtpSocket::LaneEnded(claFtpLane* lane) {
  if (!lane) return;
  LaneEnded(lane->mLaneNumber, lane->LastError(), [this, lane] { TakeLaneRecord(*lane); });
}

void claFtpSocket::LaneEnded(claSftpLane* lane) {
  if (!lane) return;
  LaneEnded(lane->Number(), lane->LastError(), [this, lane] { TakeLaneRecord(*lane); });
}

void claFtpSocket::LaneEnded(int number, const QString& reason, const std::function<void()>& takeRecord) {
  if (!mRun.LanesOpen() || mRun.LaneBook(number).Ended) return;
  if (Quitting()) {
    mRun.LaneLeaves(number);
    return;
  }
  const claPublishRun::LaneEnd end = mRun.LaneEnded(number);
  if (end.SayFewer)
    CallProtocolMessage(
        UseSftp ? QStringLiteral("SFTP: the server refused one more session (%1): the upload goes over fewer").arg(reason)
                : QStringLiteral("FTP: the server refused one more connection (%1): the upload goes over fewer").arg(reason));
  switch (end.Then) {
    case claPublishRun::AfterLane::HandOut: HandOut(); return;
    case claPublishRun::AfterLane::FailRun:
      takeRecord();
      FailRun(reason.isEmpty() ? QStringLiteral("A connection of the upload ended") : reason);
      return;
    case claPublishRun::AfterLane::RunAloneLater: return;  // the step after the entry under way takes the walk back
    case claPublishRun::AfterLane::RunAlone:
      if (!mAwaitingReply && !mRun.AdditionUnderWay() && !mRetryPause.Running() && IsConnected()) SendNextFile(false);
      return;
  }
}

void claFtpSocket::ResumeParked() {
  if (!mRun.Parked() || mAdvancing || Quitting() || mAwaitingReply || mRun.AdditionUnderWay() || mRetryPause.Running() ||
      !IsConnected())
    return;
  if (mRun.ParkedMayGoOn()) SendNextFile(false);
}

void claFtpSocket::EndLanes() {
  if (!mRun.LanesOpen()) return;
  mRun.LanesEnded();
  for (const auto& lane : mSftpLanes)
    if (!mRun.LaneBook(lane->Number()).Ended) lane->End();
  for (const auto& lane : mLanes) {
    if (lane->LaneBook().Ended || lane->Quitting()) continue;
    if (lane->LaneBook().LoggedIn && lane->IsConnected()) {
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
}

void claFtpSocket::TakeLaneRecord(claFtpSocket& lane) {
  mRun.Take(lane.mRun);
  if (!lane.LastError().isEmpty() && mRun.AnyFailed()) mLife.RecordEntryError(lane.LastError());
}

void claFtpSocket::TakeLaneRecord(claSftpLane& lane) {
  for (const QString& entry : lane.TakeFailed()) mRun.EntryFailed(entry);
  if (!lane.LastError().isEmpty() && mRun.AnyFailed()) mLife.RecordEntryError(lane.LastError());
}
