// The publishing work of the client over SFTP: the same run as over FTP (upload list, manifests,
// unchanged-file marks, the removals after the upload, size checks, permissions, the pause after
// the server probe), its transfers through libssh.
// Every step is a queued call of its own, so the window stays alive between two files and a
// Cancel between them ends the run; a step queued for a connection that has ended does nothing.
#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

#include "claFtpDataSocket.h"
#include "claFtpSocket.h"
#include "claSftpClient.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kProbeName = QStringLiteral("solvantoServerCheck.php");
const QString kManifestName = QStringLiteral("solvanto_info.txt");
}  // namespace

template <typename Step>
void claFtpSocket::SftpLater(Step step) {
  QTimer::singleShot(0, this, [this, generation = mSftpGeneration, step] {
    if (generation == mSftpGeneration && mSftp) step();
  });
}

QString claFtpSocket::SftpPath(const QString& relative) const { return mPathPrefix + WorkingDirectoryPath + relative; }

void claFtpSocket::SftpConnect() {
  ++mSftpGeneration;
  mSftp = std::make_unique<claSftpClient>();
  SftpLater([this] {
    claSftpClient& ssh = *mSftp;
    ssh.Host = Address;
    ssh.Port = Port;
    ssh.User = User;
    ssh.KnownHostsFile = KnownHostsFile;
    ssh.KeyFolder = KeyFolder;
    const claSftpClient::HostKey key = ssh.Connect();
    if (key == claSftpClient::HostKey::Failed) {
      mLastErrorCode = 104;
      SftpEnd(ssh.LastError());
      return;
    }
    Event_StatusChanged(mInitialConnected ? 6 : 1, 0, 0, QString(), 0);
    mInitialConnected = true;
    CallProtocolMessage(QStringLiteral("SFTP: connected, host key %1").arg(ssh.HostKeyFingerprint()));
    if (key == claSftpClient::HostKey::Changed) {
      SftpEnd(ssh.LastError());
      return;
    }
    if (key == claSftpClient::HostKey::FirstSeen) {
      const CertificateAnswer answer = Event_HostKeyQuestion(Address, Port, ssh.HostKeyFingerprint());
      if (!mSftp || mQuitConnection) return;  // the window went while it asked
      if (answer == CertificateAnswer::Refuse) {
        SftpEnd(QStringLiteral("The host key of %1:%2 (%3) was not accepted; nothing was sent.")
                    .arg(Address)
                    .arg(Port)
                    .arg(mSftp->HostKeyFingerprint()));
        return;
      }
      if (!mSftp->AcceptHostKey(answer == CertificateAnswer::AcceptAlways)) {
        SftpEnd(mSftp->LastError());
        return;
      }
    }
    // The user's keys first, as ssh does; the password only when the server takes none of them.
    bool in = PrivateKeyFile.isEmpty() ? mSftp->LoginKey() : mSftp->LoginKey(PrivateKeyFile);
    if (!in && !Password.isEmpty()) in = mSftp->LoginPassword(Password);
    if (!in) {
      if (!mSftp->Connected()) {
        SftpEnd(mSftp->LastError());
        return;
      }
      mLastError = QStringLiteral("The server refused the login of %1: %2").arg(User, mSftp->LastError());
      CallProtocolMessage(QStringLiteral("SFTP: login refused"));
      Event_FtpError(1);
      if (mSftp && !mQuitConnection) SftpEnd(QString());
      return;
    }
    CallProtocolMessage(QStringLiteral("SFTP: logged in"));
    const QString home = mSftp->HomeFolder();
    mPathPrefix = home == u"/" ? QString() : home;
    while (mPathPrefix.endsWith(u'/')) mPathPrefix.chop(1);
    Event_SslStatusChanged(3);
    Event_StatusChanged(2, 0, 1, WorkingDirectoryPath, 0);
    Event_LoggedIn();
    if (!mSftp || mQuitConnection) return;
    // As after an FTP login: the listing is of the remembered folder, or of the login folder
    // when that one is not there (the window tells the difference by the folder's name).
    const QString target = WorkingDirectoryPath.isEmpty() ? QStringLiteral("/") : WorkingDirectoryPath;
    WorkingDirectoryPath = QStringLiteral("/");
    SftpEnter(target);
  });
}

void claFtpSocket::SftpEnter(const QString& folder) {
  SftpLater([this, folder] {
    if (mSftp->IsFolder(mPathPrefix + folder)) WorkingDirectoryPath = folder;
    else CallProtocolMessage(QStringLiteral("SFTP: the folder %1 is not there").arg(folder));
    mLoginProcessFinished = true;
    SftpLoadFolder();
  });
}

void claFtpSocket::SftpLoadFolder() {
  QList<claSftpClient::Entry> entries;
  if (!mSftp->List(mPathPrefix + WorkingDirectoryPath, &entries)) {
    SftpEnd(mSftp->LastError());
    return;
  }
  RemoteSolvantoInfoFile.reset();
  // The listing in the facts form of MLSD, which the folder list reads for both transports.
  QString names;
  for (const claSftpClient::Entry& entry : std::as_const(entries)) {
    names += QStringLiteral("type=%1;size=%2;").arg(entry.Folder ? QStringLiteral("dir") : QStringLiteral("file")).arg(entry.Size);
    if (entry.Modified.isValid()) names += QStringLiteral("modify=") + entry.Modified.toString(QStringLiteral("yyyyMMddHHmmss")) + u';';
    names += u' ' + entry.Name + QStringLiteral("\r\n");
    if (entry.Folder || entry.Name != kManifestName) continue;
    QByteArray bytes;
    if (mSftp->Download(SftpPath(kManifestName), &bytes, claFtpDataSocket::kMaxDownloadBytes)) {
      RemoteSolvantoInfoFile = std::make_unique<claSolvantoInfoFile>();
      RemoteSolvantoInfoFile->SetData(QString::fromUtf8(bytes));
    } else if (entry.Size > claFtpDataSocket::kMaxDownloadBytes) {
      SftpEnd(QStringLiteral("The server sent more than %1 MB for one listing or manifest")
                  .arg(claFtpDataSocket::kMaxDownloadBytes / (1024 * 1024)));
      return;
    }
  }
  Event_FileListReceived(FolderName(), names, QString());
  if (!mSftp || mQuitConnection) return;
  Event_StatusChanged(2, 0, 1, WorkingDirectoryPath, 0);
}

void claFtpSocket::SftpSendNext(bool next) {
  switch (AdvanceRun(next)) {
    case RunStep::Removals: SftpLater([this] { SftpRemovals(); }); return;
    case RunStep::End:
      SftpLater([this] {
        mFinished = true;
        Event_StatusChanged(5, 1, 1, QString(), 0);
        SftpEnd(QString());
      });
      return;
    case RunStep::Confirm:  // never collected over SFTP; the run goes on as without
      mConfirming = false;
      mConfirmation.clear();
      SftpLater([this] { SftpSendNext(false); });
      return;
    case RunStep::Send: SftpLater([this] { SftpSendEntry(); }); return;
  }
}

void claFtpSocket::SftpSendEntry() {
  const QString remote = CurrentPath();
  if (remote.isNull()) {
    EntryFailed(QStringLiteral("The path %1 cannot be sent").arg(FileListPath[FileListPos]));
    return;
  }
  UpdateFileSendStatus(0);
  const QString target = SftpPath(remote);
  const QString source = UploadSource();
  const bool folder = FileListPath[FileListPos].endsWith(u'/') || QFileInfo(FileList[FileListPos]).isDir();
  if (!(folder ? mSftp->MakeFolder(target) : mSftp->Upload(source, target))) {
    const QString reason = mSftp->LastError();
    if (!mSftp->Connected()) {
      SftpEnd(reason);
      return;
    }
    if (mSftp->Denied() && Event_FtpError(2)) {
      if (!mSftp || mQuitConnection) return;
      FailRun(QStringLiteral("The server refused %1: %2").arg(FileListPath.value(FileListPos), reason));
      return;
    }
    if (!mSftp || mQuitConnection) return;
    EntryFailed(QStringLiteral("The server refused %1: %2").arg(FileListPath.value(FileListPos), reason));
    return;
  }
  // As SIZE over FTP: only a file of the size sent counts as stored.
  if (!folder) {
    const qint64 sent = QFileInfo(source).size();
    const qint64 held = mSftp->FileSize(target);
    if (held != sent) {
      EntryFailed(QStringLiteral("The server holds %1 of the %2 bytes of %3")
                      .arg(held < 0 ? QStringLiteral("an unknown number") : QString::number(held))
                      .arg(sent)
                      .arg(FileListPath[FileListPos]));
      return;
    }
  }
  if (IsProbe()) mProbeOnServer = true;
  // As SITE chmod over FTP: a server that does not take the mode keeps its own.
  if (const int v = PermissionsToSet(); v && !mSftp->SetPermissions(target, v))
    CallProtocolMessage(QStringLiteral("SFTP: ") + mSftp->LastError());
  UpdateFileSendStatus(100);
  if (!mSftp || mQuitConnection) return;
  if (IsProbe()) {
    Event_CheckServer();
    return;
  }
  SftpSendNext(true);
}

void claFtpSocket::SftpRemovals() {
  // Once every file is up, before the final manifest: what the remote manifest lists and the
  // build no longer has, files first, then folders from the deepest. A removal the server
  // refuses (a folder that holds somebody else's files) leaves the entry.
  Event_StatusChanged(3, 0, 0, QString(), 0);
  const QStringList removed = RemovedEntries(RemoteSolvantoInfoFile.get(), SolvantoInfoFile);
  QStringList folders;
  for (const QString& key : removed) {
    if (RemoteSolvantoInfoFile->Entries().value(key).IsFolder) {
      folders.prepend(key);
      continue;
    }
    if (!mSftp->Remove(SftpPath(SafeRemotePath(key)))) CallProtocolMessage(QStringLiteral("SFTP: ") + mSftp->LastError());
  }
  for (const QString& key : std::as_const(folders))
    if (!mSftp->RemoveFolder(SftpPath(SafeRemotePath(key)))) CallProtocolMessage(QStringLiteral("SFTP: ") + mSftp->LastError());
  if (!mSftp->Connected()) {
    SftpEnd(mSftp->LastError());
    return;
  }
  mRemovalsDone = true;
  RemoteSolvantoInfoFile.reset();  // the remote folder's state is the upload's now
  SftpSendNext(false);
}

void claFtpSocket::SftpEnd(const QString& reason) {
  if (!reason.isEmpty()) {
    if (mLastError.isEmpty()) mLastError = reason;
    CallProtocolMessage(QStringLiteral("SFTP: ") + reason);
    mRunFailed = true;
    // The entry in flight is in doubt: it counts as failed.
    if (mPublishing && FileListPos > 0 && FileListPos < FileListPath.size() &&
        !mFailedEntries.contains(FileListPath[FileListPos]))
      mFailedEntries.append(FileListPath[FileListPos]);
  }
  // The probe tells anyone the server's PHP version: it goes before the connection does.
  if (mSftp && mProbeOnServer && mSftp->Connected() && mSftp->Remove(SftpPath(kProbeName))) mProbeOnServer = false;
  mQuitConnection = true;
  mSftp.reset();
  ++mSftpGeneration;
  mInitialConnected = false;
  mLoginProcessFinished = false;
  Event_SslStatusChanged(0);
  Event_StatusChanged(0, 0, 1, QString(), 0);
  if (!mCanceled || mRunFailed) Finish();
  Event_Disconnected();
}
