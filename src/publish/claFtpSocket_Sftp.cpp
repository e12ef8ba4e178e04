// The publishing work of the client over SFTP: the same run as over FTP (upload list, manifests
// and the confirmations added to the updating one, unchanged-file marks, the removals after the
// upload, size checks, permissions, the pause after the server probe), its transfers through
// libssh.
// libssh waits for the server in every call, so the session lives on a worker thread
// (claSftpWorker): each step hands it one call and goes on when the result arrives as a queued
// event, the way the FTP transport goes on at a socket's signal. The window's thread never waits
// for the server; a result that arrives for a connection that has ended, or for a step that the
// end of the run overtook, does nothing.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "claFtpDataSocket.h"
#include "claFtpSocket.h"
#include "claServerFileNames.h"
#include "claSftpWorker.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kProbeName{claServerFileNames::kServerCheck};
const QString kManifestName{claServerFileNames::kManifest};

// What every call tells besides its own result; read on the worker thread, where the client is.
struct Status {
  bool Ok = false;
  bool Connected = false;
  bool Denied = false;
  QString Error;
  void Take(claSftpClient& ssh, bool ok) {
    Ok = ok;
    Connected = ssh.Connected();
    Denied = ssh.Denied();
    Error = ssh.LastError();
  }
};

struct ConnectResult : Status {
  claSftpClient::HostKey Key = claSftpClient::HostKey::Failed;
  QString Fingerprint;
};

struct LoginResult : Status {
  bool KeyAccepted = true;
  // A key the server would take needs its passphrase (again, when the last one was wrong).
  bool Locked = false;
  bool WrongPassphrase = false;
  QString LockedKey;
  QString Home;
};

// What a key login came to; the password is tried when the server took none of the keys.
void AfterKeyLogin(claSftpClient& ssh, claSftpClient::KeyLogin login, const QString& password, LoginResult& result) {
  if (login == claSftpClient::KeyLogin::Locked) {
    result.Locked = true;
    result.LockedKey = ssh.LockedKey();
    result.WrongPassphrase = ssh.WrongPassphrase();
    result.Take(ssh, false);
    return;
  }
  bool in = login == claSftpClient::KeyLogin::LoggedIn;
  if (!in && !password.isEmpty()) in = ssh.LoginPassword(password);
  result.Take(ssh, in);
  if (in) result.Home = ssh.HomeFolder();
  result.Connected = ssh.Connected();
}

struct FolderResult : Status {
  bool Exists = false;
  QString Entered;  // the folder listed when it exists
  QList<claSftpClient::Entry> Entries;
  bool HasManifest = false;
  bool ManifestTooLarge = false;
  QByteArray Manifest;
};

struct StoreResult : Status {
  qint64 Held = -1;
  QString PermissionsError;
};

struct RemovalResult : Status {
  QList<std::pair<QString, QString>> Refusals;  // the name as the removal list has it, and why
  QStringList Removed;  // as the removal list names them
};
}  // namespace

template <typename Step>
void claFtpSocket::SftpLater(Step step) {
  QTimer::singleShot(0, this, [this, generation = mSftpGeneration, step] {
    if (generation == mSftpGeneration && mSftp) step();
  });
}

template <typename Work, typename Done>
void claFtpSocket::SftpCall(Work work, Done done) {
  mSftp->Call(std::move(work), [this, generation = mSftpGeneration, done = std::move(done)](auto result) mutable {
    if (generation != mSftpGeneration || !mSftp) return;
    mSftpConnected = result.Connected;
    done(std::move(result));
  });
}

QString claFtpSocket::SftpPath(const QString& relative) const {
  return JoinRemotePath({mPathPrefix, WorkingDirectoryPath, relative});
}

void claFtpSocket::SftpDrop(int waitMs) {
  ++mSftpGeneration;
  mSftpConnected = false;
  mSftpEnding = false;
  mSftpAborted = false;
  mSftpProbeInFlight = false;
  mSftpGrace.Cancel();
  if (claSftpWorker* worker = std::exchange(mSftp, nullptr)) {
    // An owner that goes does not wait for a call nobody needs any more.
    if (waitMs > 0 && worker->Busy()) worker->Abort();
    worker->Release(waitMs);
  }
}

void claFtpSocket::SftpConnect() {
  SftpDrop();
  mSftp = new claSftpWorker;
  SftpCall(
      [host = Address, port = Port, user = User, known = KnownHostsFile, keys = KeyFolder](claSftpClient& ssh) {
        ssh.Host = host;
        ssh.Port = port;
        ssh.User = user;
        ssh.KnownHostsFile = known;
        ssh.KeyFolder = keys;
        ConnectResult result;
        result.Key = ssh.Connect();
        result.Fingerprint = ssh.HostKeyFingerprint();
        result.Take(ssh, result.Key != claSftpClient::HostKey::Failed);
        return result;
      },
      [this](ConnectResult result) {
        if (result.Key == claSftpClient::HostKey::Failed) {
          mLastErrorCode = ConnectionError::Other;
          SftpEnd(result.Error);
          return;
        }
        const int generation = mSftpGeneration;
        Event_StatusChanged(mInitialConnected ? ConnectionStatus::Reconnecting : ConnectionStatus::Connecting, 0, 0, QString(),
                            0);
        mInitialConnected = true;
        CallProtocolMessage(QStringLiteral("SFTP: connected, host key %1").arg(result.Fingerprint));
        if (generation != mSftpGeneration || Quitting()) return;
        if (result.Key == claSftpClient::HostKey::Changed) {
          SftpEnd(result.Error);
          return;
        }
        CertificateAnswer answer = CertificateAnswer::AcceptOnce;
        if (result.Key == claSftpClient::HostKey::FirstSeen) {
          // The worker waits, its session open, while the user looks at the fingerprint.
          answer = Event_HostKeyQuestion(Address, Port, result.Fingerprint);
          if (generation != mSftpGeneration || !mSftp || Quitting()) return;  // the window went while it asked
          if (answer == CertificateAnswer::Refuse) {
            SftpEnd(QStringLiteral("The host key of %1:%2 (%3) was not accepted; nothing was sent.")
                        .arg(Address)
                        .arg(Port)
                        .arg(result.Fingerprint));
            return;
          }
        }
        SftpLogin(result.Key == claSftpClient::HostKey::FirstSeen, answer == CertificateAnswer::AcceptAlways);
      });
}

void claFtpSocket::SftpLogin(bool acceptKey, bool always) {
  SetPhase(Phase::LoggingIn, QStringLiteral("the host key is known"));
  mSftpWrongPassphrases = 0;
  SftpCall(
      [acceptKey, always, key = PrivateKeyFile, password = Password](claSftpClient& ssh) {
        LoginResult result;
        if (acceptKey && !ssh.AcceptHostKey(always)) {
          result.KeyAccepted = false;
          result.Take(ssh, false);
          return result;
        }
        // The user's keys first, as ssh does; the password only when the server takes none of them.
        AfterKeyLogin(ssh, ssh.LoginKey(key), password, result);
        return result;
      },
      [this](LoginResult result) { SftpLoginAnswered(std::move(result)); });
}

void claFtpSocket::SftpUnlock(QString passphrase) {
  SftpCall(
      [passphrase = std::move(passphrase), password = Password](claSftpClient& ssh) mutable {
        LoginResult result;
        const claSftpClient::KeyLogin login = ssh.Unlock(passphrase);
        passphrase.fill(QChar(0));
        AfterKeyLogin(ssh, login, password, result);
        return result;
      },
      [this](LoginResult result) { SftpLoginAnswered(std::move(result)); });
}

template <typename Result>
void claFtpSocket::SftpLoginAnswered(Result result) {
  if (!result.KeyAccepted) {
    SftpEnd(result.Error);
    return;
  }
  if (result.Locked) {
    if (!result.Connected) {
      SftpEnd(result.Error);
      return;
    }
    const QString key = result.LockedKey;
    if (result.WrongPassphrase && ++mSftpWrongPassphrases >= kPassphraseTries) {
      SftpEnd(QStringLiteral("The passphrase given for the key %1 did not open it %2 times; the login ends.")
                  .arg(key)
                  .arg(mSftpWrongPassphrases));
      return;
    }
    CallProtocolMessage(result.WrongPassphrase ? QStringLiteral("SFTP: the passphrase does not open the key %1").arg(key)
                                               : QStringLiteral("SFTP: the key %1 needs its passphrase").arg(key));
    const int generation = mSftpGeneration;
    // The worker waits, its session open, while the user types.
    PassphraseAnswer answer = Event_KeyPassphrase(key, result.WrongPassphrase);
    if (generation != mSftpGeneration || !mSftp || Quitting()) return;  // the window went while it asked
    if (!answer.Given) {
      SftpEnd(answer.Refusal.isEmpty()
                  ? QStringLiteral("The key %1 needs its passphrase, and none was given: the login was cancelled.").arg(key)
                  : answer.Refusal);
      return;
    }
    SftpUnlock(std::move(answer.Passphrase));
    return;
  }
  if (!result.Ok) {
    if (!result.Connected) {
      SftpEnd(result.Error);
      return;
    }
    RecordError(QStringLiteral("The server refused the login of %1: %2").arg(User, result.Error));
    CallProtocolMessage(QStringLiteral("SFTP: login refused"));
    Event_FtpError(FtpError::LoginRefused);
    if (mSftp && !Quitting()) SftpEnd(QString());
    return;
  }
  CallProtocolMessage(QStringLiteral("SFTP: logged in"));
  SetPhase(Phase::Browsing, QStringLiteral("logged in"));
  // SFTP names every folder from the server's root, so that the browser can go above the login
  // folder (a web root in /var/www) and the status line names the folder as the server does.
  QString home = result.Home.isEmpty() ? QStringLiteral("/") : result.Home;
  if (!home.endsWith(u'/')) home += u'/';
  mPathPrefix.clear();
  const QString remembered = WorkingDirectoryPath;
  WorkingDirectoryPath = home;
  Event_SslStatusChanged(3);
  Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
  Event_LoggedIn();
  if (!mSftp || Quitting()) return;
  // As after an FTP login: the listing is of the remembered folder, or of the login folder when
  // that one is not there (the window tells the difference by the folder's name). A folder
  // without a leading "/" is below the login folder; one with it is the server's, else, as
  // earlier versions kept it, below the login folder.
  if (remembered.isEmpty() || remembered == u"/") {
    SftpEnter(home);
    return;
  }
  if (!remembered.startsWith(u'/')) {
    SftpEnter(home + remembered);
    return;
  }
  SftpEnter(remembered, home + remembered.mid(1));
}

void claFtpSocket::SftpEnter(const QString& wanted, const QString& alternative) {
  if (!mSftp || mSftpEnding) return;
  // Folders are named from the server's root; `alternative` is where the folder may lie instead
  // (below the login folder, as earlier versions stored every folder).
  const QString folder = RemoteFolder(wanted);
  const QString other = alternative.isEmpty() ? QString() : RemoteFolder(alternative);
  SftpCall(
      [prefix = mPathPrefix, folder, other, current = WorkingDirectoryPath](claSftpClient& ssh) {
        FolderResult result;
        result.Exists = ssh.IsFolder(JoinRemotePath({prefix, folder}));
        result.Entered = folder;
        if (!result.Exists && !other.isEmpty() && ssh.IsFolder(JoinRemotePath({prefix, other}))) {
          result.Exists = true;
          result.Entered = other;
        }
        const QString listed = JoinRemotePath({prefix, result.Exists ? result.Entered : current});
        const bool ok = ssh.List(listed, &result.Entries);
        result.Take(ssh, ok);
        if (!ok) return result;
        for (const claSftpClient::Entry& entry : std::as_const(result.Entries)) {
          if (entry.Folder || entry.Name != kManifestName) continue;
          result.HasManifest = ssh.Download(JoinRemotePath({listed, kManifestName}), &result.Manifest,
                                            claFtpDataSocket::kMaxDownloadBytes);
          result.ManifestTooLarge = !result.HasManifest && entry.Size > claFtpDataSocket::kMaxDownloadBytes;
        }
        result.Connected = ssh.Connected();
        return result;
      },
      [this, folder](FolderResult result) {
        if (result.Exists) WorkingDirectoryPath = RemoteFolder(result.Entered);
        else CallProtocolMessage(QStringLiteral("SFTP: the folder %1 is not there").arg(folder));
        if (!result.Ok) {
          SftpEnd(result.Error);
          return;
        }
        RemoteSolvantoInfoFile.reset();
        if (result.ManifestTooLarge) {
          SftpEnd(QStringLiteral("The server sent more than %1 MB for one listing or manifest")
                      .arg(claFtpDataSocket::kMaxDownloadBytes / (1024 * 1024)));
          return;
        }
        if (result.HasManifest) {
          RemoteSolvantoInfoFile = std::make_unique<claSolvantoInfoFile>();
          RemoteSolvantoInfoFile->SetData(QString::fromUtf8(result.Manifest));
        }
        // The listing in the facts form of MLSD, which the folder list reads for both transports.
        QString names;
        for (const claSftpClient::Entry& entry : std::as_const(result.Entries)) {
          names += QStringLiteral("type=%1;size=%2;")
                       .arg(entry.Folder ? QStringLiteral("dir") : QStringLiteral("file"))
                       .arg(entry.Size);
          if (entry.Modified.isValid())
            names += QStringLiteral("modify=") + entry.Modified.toString(QStringLiteral("yyyyMMddHHmmss")) + u';';
          names += u' ' + entry.Name + QStringLiteral("\r\n");
        }
        Event_FileListReceived(FolderName(), names, QString());
        if (!mSftp || Quitting()) return;
        Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
      });
}

void claFtpSocket::SftpMakeFolder(const QString& folder) {
  SftpCall(
      [path = JoinRemotePath({mPathPrefix, folder.chopped(1)})](claSftpClient& ssh) {
        Status result;
        result.Take(ssh, ssh.MakeFolder(path));
        return result;
      },
      [this, folder](Status result) {
        if (!result.Ok) {
          SftpEnd(QStringLiteral("The server did not make the folder %1: %2").arg(folder, result.Error));
          return;
        }
        CallProtocolMessage(QStringLiteral("SFTP: made the folder %1").arg(folder));
        SftpEnter(folder);
      });
}

void claFtpSocket::SftpSendNext(bool next) {
  if (!mSftp || mSftpEnding) return;
  switch (AdvanceRun(next)) {
    case RunStep::Removals: SftpLater([this] { SftpRemovals(); }); return;
    case RunStep::End:
      SftpLater([this] {
        mFinished = true;
        Event_StatusChanged(ConnectionStatus::Finishing, 1, 1, QString(), 0);
        SftpEnd(QString());
      });
      return;
    case RunStep::Confirm: SftpLater([this] { SftpConfirm(); }); return;
    case RunStep::Send:
      if (IsFinalManifest(FileListPos)) SetRunPhase(Phase::Confirming, QStringLiteral("the final manifest"));
      SftpLater([this] { SftpSendEntry(); });
      return;
  }
}

// The confirmations go at the end of this run's updating manifest, as APPE adds them over FTP.
void claFtpSocket::SftpConfirm() {
  SftpCall(
      [target = SftpPath(kManifestName), bytes = mConfirmation](claSftpClient& ssh) {
        StoreResult result;
        result.Take(ssh, ssh.Append(bytes, target));
        return result;
      },
      [this](StoreResult result) {
        if (!result.Ok && !result.Connected) {
          SftpEnd(result.Error);
          return;
        }
        if (!result.Ok) {
          // Without confirmations the run publishes as before; only a cut would cost more.
          CallProtocolMessage(QStringLiteral("SFTP: the server's manifest takes no confirmations (%1); a broken run "
                                             "sends everything again")
                                  .arg(result.Error));
          mConfirmSupported = false;
          mPendingConfirmations.clear();
          mPendingBytes = 0;
        } else {
          CallProtocolMessage(QStringLiteral("SFTP: appended %1 bytes to %2").arg(mConfirmation.size()).arg(kManifestName));
        }
        mConfirming = false;
        mConfirmation.clear();
        if (!mSftp || Quitting()) return;
        SftpSendNext(false);
      });
}

void claFtpSocket::SftpSendEntry() {
  const QString remote = CurrentPath();
  if (remote.isNull()) {
    EntryFailed(QStringLiteral("The path %1 cannot be sent").arg(Uploads.Remote(FileListPos)));
    return;
  }
  UpdateFileSendStatus(0);
  if (!mSftp || Quitting()) return;
  const QString target = SftpPath(remote);
  const QString source = UploadSource();
  const bool folder = Uploads.Remote(FileListPos).endsWith(u'/') || QFileInfo(Uploads.Local(FileListPos)).isDir();
  const qint64 size = folder ? -1 : QFileInfo(source).size();
  const int permissions = PermissionsToSet();
  // After a broken run the rows the server's updating manifest lacks are added to it: a store
  // would empty it, and a cut then would cost every confirmation it holds.
  const bool append = FileListPos == 1 && mAppendTwin;
  QByteArray rows;
  if (append) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
      EntryFailed(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
      return;
    }
    rows = in.readAll();
  }
  // Once its upload began the probe may be on the server, whatever becomes of the run.
  mSftpProbeInFlight = IsProbe();
  SftpCall(
      [target, source, folder, size, permissions, append, rows](claSftpClient& ssh) {
        StoreResult result;
        const bool ok = folder ? ssh.MakeFolder(target) : append ? ssh.Append(rows, target) : ssh.Upload(source, target);
        result.Take(ssh, ok);
        if (!ok) return result;
        // As SIZE over FTP: only a file of the size sent counts as stored (an addition checks
        // its own). The server confirmed each write and the close, which is that size without
        // asking once more.
        if (!folder) result.Held = append ? size : ssh.StoredBytes();
        // As SITE chmod over FTP: a server that does not take the mode keeps its own.
        if ((folder || result.Held == size) && permissions && !ssh.SetPermissions(target, permissions))
          result.PermissionsError = ssh.LastError();
        result.Connected = ssh.Connected();
        return result;
      },
      [this, remote, folder, size, append](StoreResult result) {
        mSftpProbeInFlight = false;
        if (!result.Ok) {
          if (!result.Connected) {
            SftpEnd(result.Error);
            return;
          }
          if (append) {
            // A server that takes no additions gets the whole manifest, as before resumption was known.
            CallProtocolMessage(QStringLiteral("SFTP: the server's manifest takes no additions (%1)").arg(result.Error));
            MergeIntoTwin(false);
            if (!mSftp || Quitting()) return;
            SftpSendEntry();
            return;
          }
          if (result.Denied) mRefusedFile = Uploads.Local(FileListPos);
          if (result.Denied && Event_FtpError(FtpError::FileRefused)) {
            if (!mSftp || Quitting()) return;
            FailRun(QStringLiteral("The server refused %1: %2").arg(Uploads.Remote(FileListPos), result.Error));
            return;
          }
          if (!mSftp || Quitting()) return;
          EntryFailed(QStringLiteral("The server refused %1: %2").arg(Uploads.Remote(FileListPos), result.Error));
          return;
        }
        if (!folder && result.Held != size) {
          EntryFailed(QStringLiteral("The server holds %1 of the %2 bytes of %3")
                          .arg(result.Held < 0 ? QStringLiteral("an unknown number") : QString::number(result.Held))
                          .arg(size)
                          .arg(Uploads.Remote(FileListPos)));
          return;
        }
        // The protocol names every entry that reached the server, as FTP's STOR and MKD lines do.
        CallProtocolMessage(folder   ? QStringLiteral("SFTP: made folder %1").arg(remote)
                            : append ? QStringLiteral("SFTP: appended to %1").arg(remote)
                                     : QStringLiteral("SFTP: stored %1").arg(remote));
        if (IsProbe()) mProbeOnServer = true;
        if (!result.PermissionsError.isEmpty()) CallProtocolMessage(QStringLiteral("SFTP: ") + result.PermissionsError);
        UpdateFileSendStatus(100);
        if (!mSftp || Quitting()) return;
        // The probe's pause, or the file's confirmation collected, then the next entry.
        AfterEntry();
      });
}

void claFtpSocket::SftpRemovals() {
  // Once every file is up, before the final manifest: what the remote manifest lists and the
  // build no longer has, files first, then folders from the deepest. A removal the server
  // refuses (a folder that holds somebody else's files) leaves the entry.
  Event_StatusChanged(ConnectionStatus::ClearingUp, 0, 0, QString(), 0);
  if (!mSftp || Quitting()) return;
  SetRunPhase(Phase::Removing, QStringLiteral("every file is up"));
  WarnUnsendableRemovals();
  const QStringList removed = RemovedEntries(RemoteSolvantoInfoFile.get(), SolvantoInfoFile);
  // Paths relative to the current folder, folders with their closing "/".
  QStringList files;
  QStringList folders;
  for (const QString& key : removed) {
    if (RemoteSolvantoInfoFile->Entries().value(key).IsFolder) folders.prepend(SafeRemotePath(key) + u'/');
    else files.append(SafeRemotePath(key));
  }
  SftpCall(
      [base = SftpPath(QString()), files, folders](claSftpClient& ssh) {
        RemovalResult result;
        for (const QString& file : files) {
          if (ssh.Remove(JoinRemotePath({base, file}))) result.Removed.append(file);
          else result.Refusals.append({file, ssh.LastError()});
        }
        for (const QString& folder : folders) {
          if (ssh.RemoveFolder(JoinRemotePath({base, folder.chopped(1)}))) result.Removed.append(folder);
          else result.Refusals.append({folder, ssh.LastError()});
        }
        result.Take(ssh, true);
        return result;
      },
      [this](RemovalResult result) {
        for (const QString& name : std::as_const(result.Removed))
          CallProtocolMessage(name.endsWith(u'/') ? QStringLiteral("SFTP: removed folder %1").arg(name.chopped(1))
                                                  : QStringLiteral("SFTP: removed %1").arg(name));
        for (const auto& [name, refusal] : std::as_const(result.Refusals)) {
          CallProtocolMessage(QStringLiteral("SFTP: ") + refusal);
          if (result.Connected) RemovalRefused(name, refusal);
        }
        if (!result.Connected) {
          SftpEnd(result.Error);
          return;
        }
        mRemovalsDone = true;
        RemoteSolvantoInfoFile.reset();  // the remote folder's state is the upload's now
        SftpSendNext(false);
      });
}

void claFtpSocket::SftpEnd(const QString& reason) {
  if (!mSftp || mSftpEnding) return;
  if (!reason.isEmpty()) {
    RecordError(reason);
    CallProtocolMessage(QStringLiteral("SFTP: ") + reason);
    // The entry in flight is in doubt: it counts as failed.
    if (mPublishing && Uploads.Has(FileListPos) &&
        !mFailedEntries.contains(Uploads.Remote(FileListPos)))
      mFailedEntries.append(Uploads.Remote(FileListPos));
  }
  SetPhase(Phase::Quitting, reason.isEmpty() ? QStringLiteral("the session ends") : QStringLiteral("the run failed"));
  mSftpEnding = true;
  // What the worker still does or was asked belongs to the run that ends here.
  ++mSftpGeneration;
  mSftp->Stop();
  // The probe tells anyone the server's PHP version: it goes before the connection does. A call
  // under way ends first (a transfer at its next chunk); one held up by a server that stopped
  // answering has its connection cut after the reply time-out, and the end does not wait longer.
  if ((mProbeOnServer || mSftpProbeInFlight) && mSftpConnected) {
    mSftpGrace.SetPeriod(mReplyTimeoutMs);
    mSftpGrace.Start();
    SftpCall(
        [path = SftpPath(kProbeName)](claSftpClient& ssh) {
          Status result;
          result.Take(ssh, ssh.Connected() && ssh.Remove(path));
          return result;
        },
        [this](Status result) {
          if (result.Ok) {
            mProbeOnServer = false;
            CallProtocolMessage(QStringLiteral("SFTP: removed %1").arg(kProbeName));
          }
          SftpClosed();
        });
    return;
  }
  SftpClosed();
}

void claFtpSocket::SftpGraceOver() {
  if (!mSftp || !mSftpEnding) return;
  if (!mSftpAborted) {
    mSftpAborted = true;
    mSftp->Abort();
    mSftpGrace.Start();
    return;
  }
  SftpClosed();
}

void claFtpSocket::SftpClosed() {
  SftpDrop();
  mInitialConnected = false;
  Event_SslStatusChanged(0);
  Event_StatusChanged(ConnectionStatus::NotConnected, 0, 1, QString(), 0);
  if (!Canceled() || mLife.RunFailed()) Finish();
  Event_Disconnected();
}
