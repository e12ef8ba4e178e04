// The publishing work of the FTP client after the login: folders, listings, the remote manifest,
// the deletion walk, the upload in list order, permissions and the pause after the server probe.
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "claFtpSocket.h"
#include "claServerRepair.h"
#include "claPublishEvents.h"
#include "claFtpTransport.h"
#include "claPublishUploadList.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kProbeName{claServerFileNames::kServerCheck};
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

void claFtpSocket::SetRunPhase(Phase phase, const QString& why) {
  if (CurrentPhase() >= Phase::Browsing) SetPhase(phase, why);
}

claFtpSocket::Phase claFtpSocket::RunPhase() const {
  if (Uploads.Has(FileListPos) && IsFinalManifest(FileListPos)) return Phase::Confirming;
  return Phase::Uploading;
}

void claFtpSocket::PublishWebsite() {
  if (!mFolderMissing.isEmpty()) {
    // Whoever asks: the site never goes into the login folder instead of the one named.
    mPublishing = true;
    mFinished = false;
    mLife.BeginRun();
    FailRun(claPublishEvents::FolderMissing(mFolderMissing));
    return;
  }
  mPublishing = true;
  mFinished = false;
  mStoredAny = false;
  mWriteSent = false;
  mManifestInPlace = false;
  mLife.BeginRun();
  SetRunPhase(Phase::Uploading, QStringLiteral("publish"));
  mRun.BeginWalk();
  // What the server showed: a walk's folders, and those of the run's folder in the listing read
  // with its manifest.
  QSet<QString> shown = std::exchange(mFoldersShown, {});
  if (QString names, details; HeldListing(&names, &details))
    shown.unite(claServerRepair::FoldersIn(claServerRepair::ParseListing(names, details)));
  mRun.KnowRemoteFolders(RemoteSolvantoInfoFile.get(), shown);
  mRemovalsDone = false;
  claPublishRun::DropStaleMarks(SolvantoInfoFile, RemoteSolvantoInfoFile.get());
  KeepEarlyMarks();
  MergeIntoTwin();
  mRun.PlanConfirmations(SolvantoInfoFile);
  PrepareLanes();
  SendNextFile(true);
}

void claFtpSocket::InputsChanged() {
  claPublishRun::DropStaleMarks(SolvantoInfoFile, RemoteSolvantoInfoFile.get());
  KeepEarlyMarks();
  mRun.PlanConfirmations(SolvantoInfoFile);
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

bool claFtpSocket::AskFileSize(const QString& key) {
  if (!TellsSizes() || !IsConnected() || Quitting() || key.endsWith(u'/') || SafeRemotePath(key).isNull()) return false;
  return mOwn->AskSize(OwnPath(SafeRemotePath(key)), [this, key](qint64 size) {
    if (size == kSizeNotTold && mOwnFtp && !mOwnFtp->TellsSizes() && std::exchange(mSizeSupported, false))
      CallProtocolMessage(LogTag() + QStringLiteral("the server does not tell file sizes"));
    Event_FileSizeAnswered(key, size);
  });
}

claFtpSocket::RunStep claFtpSocket::AdvanceRun(bool next) {
  const claPublishRun::Walk walk = mRun.WalkOn(FileListPos, next, SolvantoInfoFile);
  if (walk.ConfirmAgain) return RunStep::Confirm;
  FileListPos = walk.Pos;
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
  return claPublishUploadList::SetsMode(v) ? v : 0;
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
      FailRun(claPublishEvents::Reason("PublishReasonServerEndedConnection"));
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

void claFtpSocket::EntryFailed(const QString& reason) {
  mLife.RecordEntryError(reason);
  if (Uploads.Has(FileListPos))
    mRun.EntryFailed(Uploads.Remote(FileListPos));
  CallProtocolMessage(LogTag() + reason);
  SendNextFile(true);
}

void claFtpSocket::AfterEntry() {
  if (IsProbe()) {
    Event_CheckServer();
    return;
  }
  mRun.Stored(FileListPos, SolvantoInfoFile);
  SendNextFile(true);
}

void claFtpSocket::UpdateFileSendStatus(qint64 percent) {
  const qint64 last = Uploads.Count();
  Event_StatusChanged(ConnectionStatus::Uploading, (FileListPos - 1) * 100 + percent, last * 100,
                      FileListPos <= Uploads.Count() ? QFileInfo(Uploads.Local(FileListPos)).fileName() : QString(), percent);
}
