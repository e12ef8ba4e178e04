// The publishing work of the FTP client after the login: folders, listings, the remote manifest,
// the deletion walk, the upload in list order, permissions and the pause after the server probe.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <algorithm>
#include <utility>

#include "claFtpDataSocket.h"
#include "claFtpSocket.h"
#include "claFtpTransport.h"
#include "claPublishUploadList.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

namespace {
using Transfer = claFtpDataSocket::Transfer;
const QString kProbeName{claServerFileNames::kServerCheck};
const QString kManifestName{claServerFileNames::kManifest};
}  // namespace

bool claFtpSocket::IsProbe() const {
  return Uploads.Has(FileListPos) && Uploads.Remote(FileListPos) == kProbeName;
}

bool claFtpSocket::IsFinalManifest(qsizetype pos) const {
  return mRun.IsFinalManifest(pos);
}

QString claFtpSocket::ProbePath() const { return JoinRemotePath({mPathPrefix, WorkingDirectoryPath, kProbeName}); }

QString claFtpSocket::FolderName() const { return WorkingDirectoryPath.section(u'/', -2, -2); }

void claFtpSocket::WorkingDirectoryChange(const QString& name) {
  // Names come from the server's listings: one that would leave the tree is not entered.
  QString target;
  if (name.startsWith(u'/')) {
    const QString inner = name.mid(1);
    if (!inner.isEmpty() && SafeRemotePath(inner).isNull()) return;
    target = inner.isEmpty() ? QStringLiteral("/") : u'/' + inner + u'/';
    if (target.endsWith(QStringLiteral("//"))) target.chop(1);
  } else {
    if (SafeRemotePath(name).isNull() || name.contains(u'%')) return;
    target = WorkingDirectoryPath + name + u'/';
  }
  OwnEnter(target);
}

bool claFtpSocket::CreateWorkingFolder(const QString& folder) {
  const QString normal = RemoteFolder(folder);
  if (normal == u"/" || SafeRemotePath(normal.mid(1)).isNull() || mPublishing || !IsConnected()) return false;
  if (!mOwn->Active() || mOwn->Ending()) return false;
  OwnMakeFolder(normal);
  return true;
}

void claFtpSocket::WorkingDirectoryUp() {
  const QStringList fields = WorkingDirectoryPath.split(u'/');
  QString up;
  for (qsizetype i = 0; i + 2 < fields.size(); ++i) up += fields[i] + u'/';
  OwnEnter(up.isEmpty() ? QStringLiteral("/") : up);
}

void claFtpSocket::AfterCurrentDir() {
  // A stored folder may lack its closing "/"; every path of the run is built on this form.
  WorkingDirectoryPath = RemoteFolder(WorkingDirectoryPath);
  mPathPrefix = claFtpReplyReader::QuotedFolder(mLastServerMessage);
  if (WorkingDirectoryPath == u"/") {
    if (HasCommandAfterLogin()) return;
    mData->Mode = Transfer::Manifest;
    mCommand = Cmd::PrepareData;
    DoNext();
    return;
  }
  mWorkingDirectoryPathTemp = WorkingDirectoryPath;
  WorkingDirectoryPath = QStringLiteral("/");
  mEnteringRemembered = true;
  mData->Mode = Transfer::Manifest;
  mCommand = Cmd::Cwd;
  DoNext();
}

bool claFtpSocket::HasCommandAfterLogin() {
  mResuming = false;  // the reconnection is back where the run was
  if (mCancelAtLogin) {
    // A Cancel came while reconnecting: back in the run's folder, the probe goes, then the
    // connection; nothing of the run is resumed.
    CallProtocolMessage(QStringLiteral("FTP: reconnected after a Cancel"));
    mCancelAtLogin = false;
    SetPhase(Phase::Quitting, QStringLiteral("cancelled while reconnecting"));
    mCommandAfterLogin = Cmd::None;
    mCommand = mProbeOnServer ? Cmd::DeleteFile : Cmd::Quit;
    mFileToDelete = kProbeName;
    DoNext();
    return true;
  }
  if ((FileListPos > 0 || mCommandAfterLogin != Cmd::None))
    CallProtocolMessage(QStringLiteral("FTP: reconnected"));
  if (FileListPos > 0) {
    mCommand = Cmd::None;
    mCommandAfterLogin = Cmd::None;
    WorkingDirectoryPath = mWorkingDirectoryPathAfterLogin.isEmpty() ? WorkingDirectoryPath : mWorkingDirectoryPathAfterLogin;
    mWorkingDirectoryPathTemp = mWorkingDirectoryPathTempAfterLogin;
    mWorkingDirectoryPathAfterLogin.clear();
    mWorkingDirectoryPathTempAfterLogin.clear();
    if (mFinished) {
      // Only the probe's deletion and QUIT were left.
      mCommand = Cmd::DeleteFile;
      mFileToDelete = kProbeName;
      DoNext();
      return true;
    }
    if (mDeleting) {
      mCommand = Cmd::DeleteInfoEntry;
      DoNext();
      return true;
    }
    SendNextFile(std::exchange(mResumeNext, false));
    return true;
  }
  if (mCommandAfterLogin != Cmd::None) {
    mCommand = mCommandAfterLogin;
    mCommandAfterLogin = Cmd::None;
    if (!mWorkingDirectoryPathAfterLogin.isEmpty()) WorkingDirectoryPath = mWorkingDirectoryPathAfterLogin;
    mWorkingDirectoryPathTemp = mWorkingDirectoryPathTempAfterLogin;
    mWorkingDirectoryPathAfterLogin.clear();
    mWorkingDirectoryPathTempAfterLogin.clear();
    DoNext();
    return true;
  }
  return false;
}

void claFtpSocket::PrepareDataFor(Transfer mode) {
  mData->Mode = mode;
  mCommand = Cmd::PrepareData;
  DoNext();
}

void claFtpSocket::ActivateDataSocket() {
  mData->ResumeSessionOf(*mSocket, Address, mSessionTicket, mIssuesTickets);
  mData->Connect();
}

void claFtpSocket::DataConnectionEnded() {
  if (Quitting() || !IsConnected()) return;
  if (mData->Overflowed()) {
    FailRun(mData->Mode == Transfer::Manifest ? QStringLiteral("The server sent more than %1 MB for the manifest")
                                   .arg(claFtpDataSocket::kMaxDownloadBytes / (1024 * 1024))
                             : QStringLiteral("The server sent more than %1 MB for one listing")
                                   .arg(claFtpDataSocket::kMaxListingBytes / (1024 * 1024)));
    return;
  }
  if (mStatus != Reply::FileError) mStatus = Reply::TransferComplete;
  Controller();
}

void claFtpSocket::TransferComplete() {
  // The reply 226 and the end of the data connection come in either order: the second goes on.
  if (mLastServerCode != 226) return;
  if (mData->IsOpen()) {
    // An upload's connection is closing already when the server confirms it.
    if (mData->Mode != Transfer::Upload) return;
    mData->Disconnect();
  }
  switch (mData->Mode) {
    case Transfer::Manifest:
      if (!mData->SolvantoInfoFileBuffer.isEmpty()) {
        RemoteSolvantoInfoFile = std::make_unique<claSolvantoInfoFile>();
        RemoteSolvantoInfoFile->SetData(QString::fromUtf8(mData->SolvantoInfoFileBuffer));
        mData->SolvantoInfoFileBuffer.clear();
      }
      mLastServerCode = 0;
      PrepareDataFor(Transfer::NameListing);
      return;
    case Transfer::NameListing:
      mLastServerCode = 0;
      PrepareDataFor(Transfer::DetailedListing);
      return;
    case Transfer::DetailedListing: {
      mLastServerCode = 0;
      const QString names = QString::fromUtf8(mData->FileListBuffer);
      const QString details = QString::fromUtf8(mData->FileInfoListBuffer);
      mData->FileListBuffer.clear();
      mData->FileInfoListBuffer.clear();
      mListingCut = mData->ListingCut;
      mData->ListingCut = false;
      Event_FileListReceived(FolderName(), names, details);
      Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
      mCommand = Cmd::None;
      DoNext();
      return;
    }
    case Transfer::Upload:
      mLastServerCode = 0;
      mResumes = 0;
      if (mRun.AdditionUnderWay()) {
        mRun.AdditionUp();
        mFileRetries = 0;
        ConfirmationSent();
        SendNextFile(false);
        return;
      }
      if (mSizeSupported && mExpectedSize >= 0) {
        mCommand = Cmd::VerifySize;
        DoNext();
        return;
      }
      CheckPermissions();
      return;
  }
}

void claFtpSocket::SetRunPhase(Phase phase, const QString& why) {
  if (CurrentPhase() >= Phase::Browsing) SetPhase(phase, why);
}

claFtpSocket::Phase claFtpSocket::RunPhase() const {
  if (mDeleting) return Phase::Removing;
  if (Uploads.Has(FileListPos) && IsFinalManifest(FileListPos)) return Phase::Confirming;
  return Phase::Uploading;
}

bool claFtpSocket::IsTransferCommand() const {
  return mCommand == Cmd::LoadInfoFile || mCommand == Cmd::FileList || mCommand == Cmd::FileInfoList ||
         mCommand == Cmd::SendFile;
}

void claFtpSocket::PublishWebsite() {
  if (!mFolderMissing.isEmpty()) {
    // Whoever asks: the site never goes into the login folder instead of the one named.
    mPublishing = true;
    mFinished = false;
    mLife.BeginRun();
    FailRun(QStringLiteral("The folder %1 is not on the server: nothing was sent").arg(mFolderMissing));
    return;
  }
  mPublishing = true;
  mFinished = false;
  mStoredAny = false;
  mLife.BeginRun();
  SetRunPhase(Phase::Uploading, QStringLiteral("publish"));
  mRun.Begin();
  mRun.KnowRemoteFolders(RemoteSolvantoInfoFile.get());
  mDeleting = false;
  mRemovalsDone = false;
  mFileRetries = 0;
  claPublishRun::DropStaleMarks(SolvantoInfoFile, RemoteSolvantoInfoFile.get());
  MergeIntoTwin();
  mRun.PlanConfirmations(SolvantoInfoFile);
  PrepareLanes();
  SendNextFile(true);
}

void claFtpSocket::MergeIntoTwin(bool mayAppend) {
  mRun.MergeIntoTwin(SolvantoInfoFile, RemoteSolvantoInfoFile.get(), mayAppend);
}

void claFtpSocket::WarnUnsendableRemovals() {
  for (const QString& warning : mRun.WarnUnsendableRemovals(RemoteSolvantoInfoFile.get(), SolvantoInfoFile))
    CallProtocolMessage(QStringLiteral("FTP: ") + warning);
}

void claFtpSocket::RemovalRefused(const QString& key, const QString& reason) {
  if (const QString warning = mRun.RemovalRefused(key, reason); !warning.isEmpty())
    CallProtocolMessage(QStringLiteral("FTP: ") + warning);
}

void claFtpSocket::DeleteNextFile() {
  Event_StatusChanged(ConnectionStatus::ClearingUp, 0, 0, QString(), 0);
  if (!mDeleting) WarnUnsendableRemovals();
  mDeleting = true;
  SetRunPhase(Phase::Removing, QStringLiteral("every file is up"));
  if (mRun.NextRemoval(RemoteSolvantoInfoFile.get(), SolvantoInfoFile).isNull()) {
    RemoteSolvantoInfoFile.reset();  // the remote folder's state is the upload's now
    mDeleting = false;
    mRemovalsDone = true;
    SendNextFile(false);
    return;
  }
  mCommand = Cmd::DeleteInfoEntry;
  DoNext();
}

void claFtpSocket::SizeReplied(int code) {
  const QString entry = Uploads.Remote(FileListPos);
  if (code == 213) {
    const std::optional<qint64> size = claFtpReplyReader::SizeOf(mLastServerMessage);
    const QString short_ = claPublishTransport::SizeCheck(size.value_or(-1), mExpectedSize, entry);
    if (short_.isEmpty()) {
      CheckPermissions();
      return;
    }
    EntryFailed(short_);
    return;
  }
  if (claFtpReplyReader::TellsNoSizes(code)) {
    // The server cannot tell a file's size: its 226 is all there is.
    CallProtocolMessage(QStringLiteral("FTP: the server does not tell file sizes, uploads are not checked"));
    mSizeSupported = false;
    CheckPermissions();
    return;
  }
  EntryFailed(QStringLiteral("The server does not confirm %1: %2").arg(entry, mLastServerMessage));
}

bool claFtpSocket::AskFileSize(const QString& key) {
  if (!TellsSizes() || !IsConnected() || Quitting() || key.endsWith(u'/') || SafeRemotePath(key).isNull()) return false;
  return mOwn->AskSize(OwnPath(SafeRemotePath(key)), [this, key](qint64 size) {
    if (size == kSizeNotTold && mOwnFtp && !mOwnFtp->TellsSizes() && std::exchange(mSizeSupported, false))
      CallProtocolMessage(LogTag() + QStringLiteral("the server does not tell file sizes"));
    Event_FileSizeAnswered(key, size);
  });
}

void claFtpSocket::AskedSizeReplied(int code) {
  const QString key = std::exchange(mSizeAsked, QString());
  mCommand = Cmd::None;
  qint64 size = kSizeNotTold;
  if (code == 213) {
    if (const std::optional<qint64> told = claFtpReplyReader::SizeOf(mLastServerMessage); told && *told >= 0) size = *told;
  } else if (code == 550) {
    size = kNoSuchFile;
  } else if (claFtpReplyReader::TellsNoSizes(code)) {
    CallProtocolMessage(QStringLiteral("FTP: the server does not tell file sizes"));
    mSizeSupported = false;
  }
  Event_FileSizeAnswered(key, size);
}

bool claFtpSocket::RetryTransient(int code) {
  if (!mPublishing || Quitting() || mData->Mode != Transfer::Upload) return false;
  if (mCommand != Cmd::SendFile && mCommand != Cmd::PrepareData && mCommand != Cmd::VerifySize) return false;
  if (code != 421 && code != 425 && code != 426 && code != 450 && code != 451) return false;
  if (++mFileRetries > kMaxFileRetries) return false;
  CallProtocolMessage(QStringLiteral("FTP: %1 refused for now (%2), try %3 of %4")
                          .arg(Uploads.Remote(FileListPos), mLastServerMessage)
                          .arg(mFileRetries)
                          .arg(kMaxFileRetries));
  if (mData->IsOpen()) mData->Disconnect();
  if (code == 421) {
    // The server closes this connection: the file goes again on the next one.
    CloseSocket();
    Event_Disconnected();
    mSslEstablished = false;
    Reconnect();
    return true;
  }
  mRetryPause.Start();
  return true;
}

claFtpSocket::RunStep claFtpSocket::AdvanceRun(bool next) {
  const claPublishRun::Walk walk = mRun.WalkOn(FileListPos, next, SolvantoInfoFile);
  if (walk.ConfirmAgain) return RunStep::Confirm;
  FileListPos = walk.Pos;
  if (walk.MovedOn) mFileRetries = 0;
  if (walk.OpenLanes) OpenLanes();
  if (walk.HandOut) {
    mAdvancing = true;
    HandOut();
    mAdvancing = false;
  }
  const bool removalsDue = !mRemovalsDone && RemoteSolvantoInfoFile;
  const claPublishRun::Decision step = mRun.StepAt(FileListPos, SolvantoInfoFile, removalsDue);
  if (step.EndLanes) EndLanes();
  for (const QString& reason : step.EntryErrors) mLife.RecordEntryError(reason);
  if (step.FinalWithheld)
    CallProtocolMessage(QStringLiteral("FTP: final manifest not sent, %1 entries missing").arg(mRun.FailedEntries().size()));
  FileListPos = step.Pos;
  // The confirmations gathered so far go up as the next addition to the updating manifest.
  if (step.Kind == RunStep::Confirm) mFileRetries = 0;
  return step.Kind;
}

QString claFtpSocket::UploadSource() const {
  return mRun.UploadSource(FileListPos);
}

int claFtpSocket::PermissionsToSet(qsizetype pos) const {
  const QString path = Uploads.Remote(pos);
  int v = 0;
  if (const claSolvantoInfoFile::Entry* e = SolvantoInfoFile ? SolvantoInfoFile->GetFileInfo(path) : nullptr) {
    v = e->Permissions;
  } else {
    const QFileDevice::Permissions p = Uploads.LocalPermissions(pos);
    v = ((p & QFileDevice::ReadOwner) ? 0400 : 0) | ((p & QFileDevice::WriteOwner) ? 0200 : 0) |
        ((p & QFileDevice::ExeOwner) ? 0100 : 0) | ((p & QFileDevice::ReadGroup) ? 040 : 0) |
        ((p & QFileDevice::WriteGroup) ? 020 : 0) | ((p & QFileDevice::ExeGroup) ? 010 : 0) |
        ((p & QFileDevice::ReadOther) ? 04 : 0) | ((p & QFileDevice::WriteOther) ? 02 : 0) |
        ((p & QFileDevice::ExeOther) ? 01 : 0);
  }
  // Only the two modes a build asks for are set; everything else keeps the server's default.
  return v == 0700 || v == 0777 ? v : 0;
}

void claFtpSocket::SendNextFile(bool next) {
  if (Holding()) {
    // The user is asked about a refused file: the walk takes this step with the answer.
    mHeldStep = next;
    return;
  }
  // A connection lost between two steps, whether or not the transport could tell it. One the
  // server ended (its 421) is not made again behind its back: the run ends.
  if (!mIdleGone && !Quitting() && !mResuming && mInitialConnected && mOwn->Active() && !mOwn->Ending() &&
      !mOwn->Connected()) {
    if (SessionEndedByServer()) {
      FailRun(QStringLiteral("The server ended the connection"));
      return;
    }
    mIdleGone = true;
  }
  if (mIdleGone && !Quitting()) {
    // The connection went while nothing was asked of it: made again, the walk takes this step.
    mResumeNext = next;
    ReopenIdle();
    return;
  }
  OwnSendNext(next);
}

void claFtpSocket::CreateFoldersAhead() {
  QList<qsizetype> ahead;
  if (PermissionsToSet() == 0 && IsConnected() && !Quitting() && !mCancelAfterReply && !mSendPingDone) {
    // The walk AdvanceRun takes: what it passes over is passed over here, and the first entry it
    // would stop at that is not a plain folder ends the look ahead.
    for (qsizetype pos = FileListPos + 1; pos <= Uploads.Count() && ahead.size() < kFoldersAhead; ++pos) {
      if (IsFinalManifest(pos) || (mRun.LanesActive() && pos >= mRun.SpanEnd())) break;
      if (mRun.PassesOver(pos, SolvantoInfoFile)) continue;
      const bool folder = Uploads.IsFolder(pos);
      if (!folder || mRun.FolderMade(Uploads.Remote(pos)) || SafeRemotePath(Uploads.Remote(pos)).isNull() ||
          PermissionsToSet(pos) != 0)
        break;
      ahead.append(pos);
    }
  }
  if (ahead.isEmpty()) {
    DoNext();
    return;
  }
  const QString separator = mReader.LineEnd();
  mSendPing.Start();
  StartReplyTimeout();
  mAwaitingReply = true;
  mFoldersAhead = ahead;
  mDrainFolders = false;
  // Every path is a SafeRemotePath: no line end can be in one.
  Write(LineOf(Cmd::CreateFolder) + separator);
  for (const qsizetype pos : std::as_const(ahead)) Write(QStringLiteral("MKD ") + SafeRemotePath(Uploads.Remote(pos)) + separator);
}

void claFtpSocket::EntryFailed(const QString& reason) {
  mLife.RecordEntryError(reason);
  if (Uploads.Has(FileListPos))
    mRun.EntryFailed(Uploads.Remote(FileListPos));
  CallProtocolMessage(LogTag() + reason);
  SendNextFile(true);
}

void claFtpSocket::CheckPermissions() {
  const QString path = Uploads.Remote(FileListPos);
  // Something stored inside a folder shows that it exists.
  mRun.StoredInside(path);
  mStoredAny = true;
  if (IsProbe()) mProbeOnServer = true;
  if (const int v = PermissionsToSet()) {
    mPermissions = v;
    mCommand = Cmd::Chmod;
    DoNext();
    return;
  }
  AfterEntry();
}

void claFtpSocket::AfterEntry() {
  if (IsProbe()) {
    mCommand = Cmd::None;
    Event_CheckServer();
    return;
  }
  mRun.Stored(FileListPos, SolvantoInfoFile);
  SendNextFile(true);
}

void claFtpSocket::StartConfirmation() {
  // From memory: a file rewritten for every addition costs a flush of its blocks each time it is
  // emptied (ext4 writes a file truncated to nothing out at once), milliseconds every 1 % of a run.
  auto stream = std::make_unique<QBuffer>();
  stream->setData(mRun.Addition());
  stream->open(QIODevice::ReadOnly);
  mExpectedSize = -1;
  mData->Mode = Transfer::Upload;
  mData->UploadStream = std::move(stream);
  mCommand = Cmd::PrepareData;
  DoNext();
}

// Without confirmations the run publishes as before; only a cut would cost more next time.
void claFtpSocket::ConfirmationRefused() {
  CallProtocolMessage(QStringLiteral("FTP: the server's manifest takes no confirmations (%1); a broken run "
                                     "sends everything again")
                          .arg(mLastServerMessage));
  if (mData->IsOpen()) mData->Disconnect();
  mRun.ConfirmationsRefused();
  ConfirmationSent();
  SendNextFile(false);
}

void claFtpSocket::RestartPublishProcess() {
  FileListPos = 0;
  mRun.RestartRemovals();
  mPublishing = false;
  Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
  mData->Mode = Transfer::Manifest;
}

void claFtpSocket::UpdateFileSendStatus(qint64 percent) {
  const qint64 last = Uploads.Count();
  Event_StatusChanged(ConnectionStatus::Uploading, (FileListPos - 1) * 100 + percent, last * 100,
                      FileListPos <= Uploads.Count() ? QFileInfo(Uploads.Local(FileListPos)).fileName() : QString(), percent);
}

bool claFtpSocket::ControllerWork() {
  const Transfer mode = mData->Mode;
  if (mRun.AdditionUnderWay() && (mStatus == Reply::FileError || mStatus == Reply::BadCommand)) {
    ConfirmationRefused();
    return true;
  }
  if (mRun.AppendsTwin() && FileListPos == 1 && mode == Transfer::Upload && mCommand == Cmd::SendFile &&
      (mStatus == Reply::FileError || mStatus == Reply::BadCommand)) {
    // A server that takes no additions gets the whole manifest, as before resumption was known.
    CallProtocolMessage(QStringLiteral("FTP: the server's manifest takes no additions (%1)").arg(mLastServerMessage));
    if (mData->IsOpen()) mData->Disconnect();
    MergeIntoTwin(false);
    SendNextFile(false);
    return true;
  }
  switch (mStatus) {
    case Reply::CommandSuccessful:
      if (mCommand == Cmd::PrepareData) {  // 200 to PORT is not ours: always passive
        DoNext();
        return true;
      }
      if (mCommand == Cmd::Cdup) {
        WorkingDirectoryPath = mWorkingDirectoryPathTemp;
        PrepareDataFor(Transfer::Manifest);
        return true;
      }
      if (mCommand == Cmd::Chmod && mode == Transfer::Upload) {
        AfterEntry();
        return true;
      }
      if (mode == Transfer::Upload && mCommand != Cmd::None) {
        SendNextFile(true);
        return true;
      }
      return false;
    case Reply::EnteringPassiveMode: {
      // The data connection goes to the control connection's peer: a 227 may name any host.
      const QString reply = mLastServerMessage;
      QString named;
      const std::optional<quint16> port = claFtpReplyReader::PassivePort(reply, &named);
      if (!port) {
        FailRun(QStringLiteral("The server's passive-mode reply cannot be read: %1").arg(reply));
        return true;
      }
      if (named != mSocket->peerAddress().toString())
        CallProtocolMessage(QStringLiteral("FTP: passive address ignored, data goes to the server's own"));
      mData->Address = mSocket->peerAddress();
      mData->Port = *port;
      switch (mode) {
        case Transfer::Manifest: mCommand = Cmd::LoadInfoFile; break;
        case Transfer::NameListing: mCommand = Cmd::FileList; break;
        case Transfer::Upload: mCommand = Cmd::SendFile; break;
        case Transfer::DetailedListing: mCommand = Cmd::FileInfoList; break;
      }
      ActivateDataSocket();
      DoNext();
      return true;
    }
    case Reply::PathnameCreated:
      if (mCommand == Cmd::CurrentDir) {
        AfterCurrentDir();
        return true;
      }
      if (mCommand == Cmd::MakeWorkingFolder) {
        WorkingDirectoryChange(mFolderToMake);
        return true;
      }
      CheckPermissions();
      return true;
    case Reply::FileOperationOk:
      switch (mCommand) {
        case Cmd::Cdup:
          WorkingDirectoryPath = mWorkingDirectoryPathTemp;
          mFolderMissing.clear();
          PrepareDataFor(Transfer::Manifest);
          return true;
        case Cmd::Cwd:
          WorkingDirectoryPath = mWorkingDirectoryPathTemp;
          mEnteringRemembered = false;
          mFolderMissing.clear();
          if (HasCommandAfterLogin()) return true;
          PrepareDataFor(Transfer::Manifest);
          return true;
        case Cmd::DeleteInfoEntry: DeleteNextFile(); return true;
        case Cmd::DeleteFile:
          if (mFileToDelete == kProbeName && mProbeOnServer) {
            mProbeOnServer = false;
            Event_ProbeRemoved();
          }
          mCommand = Cmd::Quit;
          DoNext();
          return true;
        case Cmd::Chmod:
          if (mode == Transfer::Upload) AfterEntry();
          else DoNext();
          return true;
        default: return false;
      }
    case Reply::TransferComplete: TransferComplete(); return true;
    case Reply::TransferAborted:
      if (mode == Transfer::Upload) {
        const QString line = mLastServerMessage;
        const QString entry = Uploads.Remote(FileListPos);
        if (!entry.isEmpty()) mRun.EntryFailed(entry);
        Event_FtpError(FtpError::UploadAborted);
        RestartPublishProcess();
        FailRun(QStringLiteral("The server aborted the upload: %1").arg(line));
        return true;
      }
      FailRun(QStringLiteral("The server aborted the transfer: %1").arg(mLastServerMessage));
      return true;
    case Reply::NoFilesFound:
      RemoteSolvantoInfoFile.reset();
      Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
      Event_FileListReceived(FolderName(), QString(), QString());
      mCommand = Cmd::None;
      DoNext();
      return true;
    case Reply::FileError:
      switch (mCommand) {
        case Cmd::DeleteInfoEntry:
          RemovalRefused(mRun.CurrentRemoval(RemoteSolvantoInfoFile.get()), mLastServerMessage);
          DeleteNextFile();
          return true;
        case Cmd::DeleteFile:
          mCommand = Cmd::Quit;
          DoNext();
          return true;
        case Cmd::MakeWorkingFolder:
          FailRun(QStringLiteral("The server did not make the folder %1: %2").arg(mFolderToMake, mLastServerMessage));
          return true;
        case Cmd::Cwd:
          if (mPublishing || FileListPos > 0) {
            // Back in after a lost connection, the run's folder is gone: nothing more may go up,
            // least of all into the login folder.
            FailRun(QStringLiteral("The folder %1 is no longer on the server: %2")
                        .arg(mWorkingDirectoryPathTemp, mLastServerMessage));
            return true;
          }
          // Browsing: the listing stays that of the current folder, which the owner tells apart.
          // The folder the connection was made for is missing: nothing may go up here.
          if (std::exchange(mEnteringRemembered, false)) mFolderMissing = mWorkingDirectoryPathTemp;
          PrepareDataFor(Transfer::Manifest);
          return true;
        case Cmd::CreateFolder:
          mRun.FolderRefused(Uploads.Remote(FileListPos), mLastServerMessage);
          SendNextFile(true);
          return true;
        case Cmd::Chmod:
          if (mode == Transfer::Upload) AfterEntry();
          else DoNext();
          return true;
        default: break;
      }
      if (mode == Transfer::Manifest) {
        if (mData->IsOpen()) {
          mData->Disconnect();
          return true;
        }
        RemoteSolvantoInfoFile.reset();
        mStatus = Reply::None;
        PrepareDataFor(Transfer::NameListing);
        return true;
      }
      if (mode == Transfer::Upload) {
        const QString text = mLastServerMessage + u'\n' + mLastServerAdditionalMessage;
        const QString line = mLastServerMessage;
        if (mData->IsOpen()) mData->Disconnect();
        const QString entry = Uploads.Remote(FileListPos);
        const QString reason = QStringLiteral("The server refused %1: %2").arg(entry, line);
        if (text.contains(QStringLiteral("permission"), Qt::CaseInsensitive) &&
            !RefuseFile(Uploads.Local(FileListPos), reason)) {
          mRun.EntryFailed(entry);
          RestartPublishProcess();
          FailRun(reason);
          return true;
        }
        // Asked about, the walk holds at its next step until the answer.
        EntryFailed(reason);
        return true;
      }
      DoNext();
      return true;
    case Reply::BadCommand:
      if (mCommand == Cmd::DeleteInfoEntry) {
        // A server that takes no such command line for this row will never take it.
        RemovalRefused(mRun.CurrentRemoval(RemoteSolvantoInfoFile.get()), mLastServerMessage);
        DeleteNextFile();
        return true;
      }
      if (mCommand == Cmd::Chmod) {
        if (mode == Transfer::Upload) AfterEntry();
        else DoNext();
        return true;
      }
      if (mCommand == Cmd::FileList && mFileListCommand != u"NLST") {
        mFileListCommand = QStringLiteral("NLST");
        DoNext();
        return true;
      }
      FailRun(QStringLiteral("The server refused a command: %1").arg(mLastServerMessage));
      return true;
    default: return false;
  }
}
