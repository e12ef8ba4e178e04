#include "claPublishUpdateRun.h"

#include "IdnDomain.h"
#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claException.h"
#include "claHost.h"
#include "claPasswordManager.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claDynamicVariables.h"
#include "claPublishDialogRules.h"
#include "claPublishRecord.h"
#include "claPublishUploadList.h"
#include "claServerRepair.h"
#include "claResources.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"
#include "claSystemServices.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <utility>

namespace rules = claPublishDialogRules;

namespace {

QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}

}  // namespace

claPublishUpdateRun::claPublishUpdateRun(claPreferences& preferences, claPasswordManager* passwords, View& view,
                                         QWidget* dialogParent)
    : mPreferences(preferences), mPasswords(passwords), mView(view), mAttended(dialogParent != nullptr),
      mServer(std::make_unique<claPublishWindowServer>()),
      mHosting(std::make_unique<claPublishHostingLogin>(dialogParent, this)) {
  mServer->Parent = this;
  mServer->LeftProbes = &mPreferences.FtpLeftProbes;
  mServer->TakenConnections = &mPreferences.FtpConnectionsTaken;
  mServer->Initalize();
  // The run publishes as soon as the remembered folder's listing is read: its extra connections
  // log in meanwhile, not after it.
  mServer->OpenLanesAtLogin = true;
  timStart.setSingleShot(true);
  timStart.setInterval(500);
  timPublish.setSingleShot(true);
  timPublish.setInterval(500);
  QObject::connect(&timStart, &QTimer::timeout, &timStart, [this] { timStart_Action(); });
  QObject::connect(&timPublish, &QTimer::timeout, &timPublish, [this] { timPublish_Action(); });
  mCloseWait.setSingleShot(true);
  QObject::connect(&mCloseWait, &QTimer::timeout, &mCloseWait, [this] { FinishCancelled(true); });
}

claPublishUpdateRun::~claPublishUpdateRun() {
  mEnded = true;
  LoginPassword.fill(QChar(0));
  mServer->Password.fill(QChar(0));
  mServer->Password.clear();
  mServer->Parent = nullptr;
  mHosting->Disconnect();
  mHosting->ClearPasswords();
}

bool claPublishUpdateRun::SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) {
  mReady = false;
  try {
    mProbeFolder = claPublishUploadList::MakeRunFolder(QStringLiteral("probe"));
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(*mServer, mProbeFolder->path());
    claPublishUploadList::SetPublishFolder(*mServer, folder, website, root, probe);
    mReady = true;
  } catch (const claException& e) {
    Host().Error(e.Message());
  }
  return mReady;
}

void claPublishUpdateRun::BuildFinished(claCreateWebsite* website) {
  if (!BuildUnderWay) return;
  BuildUnderWay = false;
  const bool listed = std::exchange(mListedForBuild, false);
  if (!website) {
    // The build's own end says why; the run only goes, and no file of it was sent.
    if (listed) mServer->QuestionAnswered(false);
    EndCancelled(QString());
    return;
  }
  CreateWebsite = website;
  mServer->SolvantoInfoFile = SolvantoInfoFile;
  mEarlyBacklog.clear();
  if (mEnded) return;
  mServer->UploadListSet();
  if (!listed) return;  // the listing, when it comes, begins the upload
  // What went early is settled against the final build first: the walk then sends only what the
  // server does not hold in its final bytes.
  mServer->SettleEarly(true, [this](const QStringList& notRemoved) {
    if (!notRemoved.isEmpty()) mView.ShowProtocolLine(Text("PublishEarlyFilesNotRemoved", notRemoved.join(QStringLiteral(", "))));
    if (mEnded) return;
    mServer->QuestionAnswered(true, [this] {
      if (!mEnded) timPublish_Action();
    });
  });
}

std::function<void(const QString&, qint64)> claPublishUpdateRun::EarlySink() {
  // The build tells on its own threads; the run hears it on the main thread, unless it is gone.
  return [context = QPointer<QTimer>(&mCloseWait), this](const QString& relative, qint64) {
    if (QTimer* alive = context.data())
      QMetaObject::invokeMethod(alive, [this, relative] { EarlyFileWritten(relative); }, Qt::QueuedConnection);
  };
}

void claPublishUpdateRun::EarlyFileWritten(const QString& relative) {
  if (mEnded || !BuildUnderWay) return;
  if (mServer->EarlySending()) mServer->EarlyFileWritten(relative);
  else if (!mListedForBuild && !EarlyRoot.isEmpty()) mEarlyBacklog.append(relative);
}

void claPublishUpdateRun::Start() {
  mServer->SolvantoInfoFile = SolvantoInfoFile;
  if (!mActivity) mActivity = Host().BeginActivity(Text("PublishTitle"));
  if (mAttended) timStart.start();
  else Step([this] { timStart_Action(); });
}

void claPublishUpdateRun::Step(std::function<void()> step) {
  // The pauses give a window the time to paint before its run goes on; a run that nobody
  // watches goes on as soon as the event that asked for the step has returned.
  QTimer::singleShot(0, &mCloseWait, [this, step = std::move(step)] {
    if (!mEnded) step();
  });
}

void claPublishUpdateRun::End(Result result) {
  mEnded = true;
  mOver = true;
  mCloseWait.stop();
  mResult = result;
  mActivity.reset();
  mView.RunEnded(result);
}

void claPublishUpdateRun::EndCancelled(const QString& message) {
  if (mEnded) return;
  mEnded = true;
  timStart.stop();
  timPublish.stop();
  mHosting->Disconnect();
  mEndMessage = message;
  // Waiting here could run inside the client's own read handler: the reply that ends the wait
  // would never be read, and the socket could be replaced under its own signal.
  QTimer::singleShot(0, &mCloseWait, [this] { StopServer(); });
}

void claPublishUpdateRun::StopServer() {
  if (mOver) return;
  if (mServer->EarlySending()) {
    // Whatever went early goes again first: they were new names, so the server is then as it was.
    mServer->SettleEarly(false, [this](const QStringList& notRemoved) {
      if (!notRemoved.isEmpty()) {
        const QString left = Text("PublishEarlyFilesNotRemoved", notRemoved.join(QStringLiteral(", ")));
        mEndMessage = mEndMessage.isEmpty() ? left : mEndMessage + u'\n' + left;
      }
      StopServer();
    });
    return;
  }
  mServer->Cancel();
  mCloseWait.start(claFtpSocket::kProbeRemovalMs);
  FinishCancelled(false);
}

void claPublishUpdateRun::QueueCloseCheck() {
  if (mOver || !mEnded) return;
  QTimer::singleShot(0, &mCloseWait, [this] {
    if (mCloseWait.isActive()) FinishCancelled(false);
  });
}

claPublishEvents::Facts claPublishUpdateRun::Facts() const {
  claPublishEvents::Facts f = claPublishEvents::Read(*mServer, claPublishEvents::Owner::Quick, LoginServer.isEmpty(), mAttended);
  f.uploading = mUploading;
  f.stoppedAtRefusal = mEndTellsStop;
  return f;
}

void claPublishUpdateRun::FinishCancelled(bool waitOver) {
  if (mOver || mEndQueued || (!waitOver && !mServer->Closed())) return;
  QString shown = mEndMessage;
  claPublishEvents::Facts f = Facts();
  // An upload that ended, or the user's stop at a refused file: why, what is not on the server,
  // and that the next publish sends it.
  if (mEndTellsRun || mEndTellsStop) {
    f.uploading = true;
    const QString end = claPublishEvents::NotFinished(f);
    shown = shown.isEmpty() ? end : end.isEmpty() ? shown : shown + u'\n' + end;
  }
  // One message says all: the reason the run ended and the probe it could not take along.
  shown = claPublishEvents::WithProbeLeft(shown, f);
  // After any question still open; the end is told once its message is.
  mEndQueued = true;
  mCloseWait.stop();
  mPrompts.Tell(shown);
  mPrompts.Later([this] { End(Result::Cancelled); });
}

void claPublishUpdateRun::timStart_Action() {
  if (mEnded) return;
  if (LoginServer.isEmpty()) {
    mHosting->User = LoginUser;
    mHosting->Password = LoginPassword;
    mHosting->NewPassword.clear();
    mHosting->Login();
    return;
  }
  const rules::ServerText server = rules::ParseServerText(LoginServer);
  if (!server.Error.isEmpty()) {
    EndCancelled(server.Error);
    return;
  }
  mServer->SelectProtocol(server.Sftp || rules::IsSftp(LoginProtocol), server.Port,
                          quint16(std::clamp<qint64>(mPreferences.FtpPort, 1, 65535)));
  mServer->Address = IdnDomain::EncodeIdnDomain(server.Host);
  mServer->User = LoginUser;
  mServer->Password = LoginPassword;
  mServer->WorkingDirectoryPath = LoginPath.isEmpty() ? QStringLiteral("/") : LoginPath;
  mServer->PassiveMode = true;
  mServer->Connections = int(mPreferences.PublishConnections(mServer->OverSsh()));
  mServer->UseSsl = rules::WantsTls(LoginProtocol, mPreferences.FtpSsl);
  ConnectServer();
}

void claPublishUpdateRun::ConnectServer() {
  // The server check and the pages' links need the site's address (a hosting folder's alias may
  // give it). It is asked before anything goes to the server; nobody can be asked without a
  // window, and such a run fails there.
  if (!claPublishEvents::SiteAddressMissing(CreateWebsite, mAliasNames, mServer->WorkingDirectoryPath)) {
    mServer->ConnectAccount();
    return;
  }
  if (!mAttended) {
    EndCancelled(Text("PublishErrorNoPageUrlBefore"));
    return;
  }
  AskSiteAddressAndConnect();
}

void claPublishUpdateRun::AskSiteAddressAndConnect() {
  // The build's own question, in turn with the run's other boxes.
  mPrompts.Later([this] {
    if (mEnded) return;
    if (!claPublishEvents::AskSiteAddress(CreateWebsite)) {
      EndCancelled(Text("PublishErrorNoPageUrlBefore"));
      return;
    }
    mServer->ConnectAccount();
  });
}

void claPublishUpdateRun::tcpServer_FileListReceived(const QString&, const QString&, const QString&) {
  if (mEnded || mUploading || mComparing || timPublish.isActive() || mPublishQueued) return;
  // The client lists the login folder when the stored one is not there: nothing may go up then,
  // or the site lands beside where it belongs.
  const QString expected = claFtpSocket::RemoteFolder(LoginPath);
  if (!mServer->EnteredStoredFolder(expected)) {
    if (!OfferFolderCreation || mFolderOffered) {
      EndCancelled(Text("PublishErrorFolderNotFound", expected));
      return;
    }
    // Asked once, after the client's event has returned: the user may make the folder here.
    mFolderOffered = true;
    const QString made = mServer->FolderToMake(LoginPath);
    mPrompts.Ask(Text("PublishErrorFolderNotFound", expected), Text("PublishCreateFolderQuestion"), Text("ButtonPublish"),
                 QString(), [this, made](bool yes) {
                   if (mEnded) return;
                   if (yes && mServer->CreateWorkingFolder(made)) return;
                   EndCancelled(QString());
                 });
    return;
  }
  if (!UnchangedManifest.isEmpty()) {
    CompareWithServer();
    return;
  }
  if (BuildUnderWay) {
    // Nothing new goes to the server until the build is there; a connection it closes meanwhile
    // is made again for the upload.
    if (!std::exchange(mListedForBuild, true)) {
      mServer->HoldForQuestion();
      if (!EarlyRoot.isEmpty() && mServer->BeginEarlySending(EarlyRoot, EarlyAddress, EarlyWebsiteId))
        for (const QString& relative : std::exchange(mEarlyBacklog, {})) mServer->EarlyFileWritten(relative);
    }
    return;
  }
  if (mAttended) {
    timPublish.start();
    return;
  }
  mPublishQueued = true;
  Step([this] {
    mPublishQueued = false;
    timPublish_Action();
  });
}

void claPublishUpdateRun::CompareWithServer() {
  const claSolvantoInfoFile* remote = mServer->RemoteSolvantoInfoFile.get();
  if (!remote || remote->Updating || remote->Interrupted || mServer->ListingCut() ||
      mServer->RemoteManifestDigest != UnchangedManifest || UnchangedSizes.isEmpty()) {
    EndCompared(false);
    return;
  }
  // The manifest is the one the last publish sent: what it names must be there, each file at its
  // size, in every folder it names.
  QStringList folders;
  QStringList files;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it) {
    if (it.key() == QLatin1String(claServerFileNames::kManifest)) continue;
    (it->IsFolder ? folders : files).append(it.key());
  }
  mComparing = true;
  if (!mServer->LookAtServer(folders, files, [this](const claServerRepair& walk) {
        mComparing = false;
        if (!mEnded) EndCompared(HoldsTheRecordedSite(walk));
      })) {
    mComparing = false;
    EndCompared(false);
  }
}

bool claPublishUpdateRun::HoldsTheRecordedSite(const claServerRepair& walk) const {
  // The walk ends in the site's folder again, its manifest read afresh: still the recorded one.
  const claSolvantoInfoFile* remote = mServer->RemoteSolvantoInfoFile.get();
  if (!remote || walk.Failed() || !walk.Error().isEmpty() || remote->Updating || remote->Interrupted ||
      mServer->RemoteManifestDigest != UnchangedManifest)
    return false;
  const claServerRepair::Tree& tree = walk.RemoteTree();
  // A cut run leaves its traces by these very names in the site's folder.
  for (const QLatin1StringView trace : {claServerFileNames::kServerCheck, claServerFileNames::kManifestAside})
    if (tree.contains(QString(trace))) return false;
  // Each file is known by its size and its date: one written after the manifest (the last thing
  // the publish wrote) is another writer's, and a server that dates nothing cannot show that.
  const claServerRepair::RemoteItem manifest = tree.value(QString(claServerFileNames::kManifest));
  if (!claServerRepair::Dated(manifest.Modified).Known()) return false;
  QMap<QString, qint64> sizes;
  for (auto it = remote->Entries().cbegin(); it != remote->Entries().cend(); ++it) {
    if (it->IsFolder || it.key() == QLatin1String(claServerFileNames::kManifest)) continue;
    const QString path = claFtpSocket::SafeRemotePath(it.key());
    if (path.isNull()) continue;
    const auto there = tree.constFind(path);
    if (there == tree.cend() || there->Folder || there->Size < 0) return false;
    if (!claServerRepair::Dated(there->Modified).Known() || claServerRepair::WrittenAfter(*there, manifest)) return false;
    sizes.insert(path, there->Size);
  }
  return claPublishRecord::SizesDigest(sizes) == UnchangedSizes;
}

void claPublishUpdateRun::EndCompared(bool same) {
  mEnded = true;
  mView.ShowProtocolLine(same ? QStringLiteral("The server holds this build: nothing to send")
                              : QStringLiteral("The server does not hold what the last publish sent: the site is built"));
  // Not inside the client's own event: the goodbye replaces its conversation.
  QTimer::singleShot(0, &mCloseWait, [this, same] {
    if (mOver) return;
    mServer->Cancel();
    End(same ? Result::Unchanged : Result::Changed);
  });
}

void claPublishUpdateRun::timPublish_Action() {
  if (mEnded) return;
  claSolvantoInfoFile* remote = mServer->RemoteSolvantoInfoFile.get();
  claSolvantoInfoFile* local = mServer->SolvantoInfoFile;
  if (remote && local) {
    if (rules::SameWebsite(remote, local)) {
      const QString media = CreateWebsite ? CreateWebsite->GetMediaFolder() : QString();
      claPublishUploadList::SyncWebsite(*local, *remote, media, false, false, Host().LongVersion());
    } else {
      // Asked after this step, the connection held meanwhile: one the server closes while the
      // box is open is made again by the publish that follows a yes.
      mServer->HoldForQuestion();
      mPrompts.Ask(Text("PublishWebsiteOverwriteMessage"),
                   Text("PublishWebsiteOverwriteExplanation", claPublishTransport::Told(remote->WebsiteName)), QString(), QString(),
                   [this](bool yes) {
                     if (!yes) EndCancelled(QString());
                     if (!mEnded) mUploading = true;
                     mServer->QuestionAnswered(!mEnded, [this] {
                       if (!mEnded) mServer->PublishWebsite();
                     });
                   });
      return;
    }
  }
  mUploading = true;
  mServer->PublishWhatTheServerLacks();
}

void claPublishUpdateRun::tcpServer_Error() {
  if (mEnded) return;
  if (mLoginAgain) {
    LoginAgainLater();
    return;
  }
  EndCancelled(claPublishEvents::ConnectionFailed(Facts()));
}

bool claPublishUpdateRun::tcpServer_FtpError(claFtpSocket::FtpError code) {
  if (mEnded) return true;
  using Error = claFtpSocket::FtpError;
  switch (code) {
    case Error::LoginRefused:
      // A target that logs in with the user's keys where it can, and nothing was asked for it:
      // the keys did not open the account, so its password is asked, once, after the session
      // has ended, and the login goes again.
      if (mServer->LoginUsesKeys() && LoginPassword.isEmpty() && mPasswords && mAttended && !mPasswordAsked &&
          !LoginServer.isEmpty()) {
        mPasswordAsked = true;
        mLoginAgain = true;
        return true;
      }
      EndCancelled(claPublishEvents::FtpError(code, Facts()));
      return true;
    case Error::UploadAborted:
      // The client names the file and the server's reply once it has ended the run.
      mEndTellsRun = true;
      EndCancelled(QString());
      return true;
    case Error::ConnectionRefused:
    case Error::ConnectionClosed:
      // During the upload the end says what is left; before it, the server's own words (its 421).
      if (mUploading) {
        mEndTellsRun = true;
        EndCancelled(QString());
        return true;
      }
      EndCancelled(claPublishEvents::FtpError(code, Facts()));
      return true;
    case Error::TlsRequired:
      EndCancelled(claPublishEvents::FtpError(code, Facts()));
      return true;
  }
  return false;
}

bool claPublishUpdateRun::tcpServer_FileRefused(claPublishWindowServer& client) {
  if (mEnded) return false;
  // Continue leaves the file out and goes on; the end of the run names what was left out.
  mEvents.FileRefused(client, [this](bool carryOn) {
    // Stopped, the client ends the run itself (removing the probe first); the run's end waits
    // for it and then names what is not published.
    if (!carryOn) {
      mEndTellsStop = true;
      EndCancelled(QString());
    }
  });
  return true;
}

void claPublishUpdateRun::tcpServer_SslNotSupportedAsked(std::function<void(bool stop)> answered) {
  mEvents.SslNotSupported(mSkipSslNotSupported, std::move(answered), [this] { EndCancelled(QString()); });
}

void claPublishUpdateRun::tcpServer_CertificateAsked(const QString& host, quint16 port, const QByteArray& sha256,
                                                     const QStringList& errors,
                                                     std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  if (!mEnded) mCertificateAsked = true;
  mEvents.Certificate(host, port, sha256, errors, std::move(answered));
}

void claPublishUpdateRun::tcpServer_HostKeyAsked(const QString& host, quint16 port, const QString& fingerprint,
                                                 std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  mEvents.HostKey(host, port, fingerprint, std::move(answered));
}

void claPublishUpdateRun::tcpServer_KeyPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                                       std::function<void(claFtpSocket::PassphraseAnswer)> answered) {
  mEvents.Passphrase([this, keyFile, wrongBefore] { return mView.AskPassphrase(keyFile, wrongBefore); }, std::move(answered));
}

bool claPublishUpdateRun::tcpServer_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) {
  return rules::CertificateTrusted(mPreferences.FtpTrustedCertificates, host, port, sha256);
}

void claPublishUpdateRun::tcpServer_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) {
  mPreferences.TrustCertificate(host, port, sha256);
}

void claPublishUpdateRun::LoginAgainLater() {
  QTimer::singleShot(0, &timStart, [this] {
    // Another of the session's end events comes once it is closed.
    if (!mLoginAgain || mEnded || !mServer->Closed()) return;
    mLoginAgain = false;
    mPrompts.Later([this] {
      if (mEnded) return;
      const QString typed = mPasswords->GetPassword(LoginServer, LoginUser, true);
      if (typed.isEmpty()) {
        EndCancelled(Text("PublishErrorUserPasswordIncorrect"));
        return;
      }
      LoginPassword = typed;
      mServer->Initalize();
      timStart_Action();
    });
  });
}

void claPublishUpdateRun::tcpServer_Disconnected() {
  QueueCloseCheck();
  if (mLoginAgain) {
    LoginAgainLater();
    return;
  }
  // A quit the run did not ask for (refused TLS, a refused service) ends it.
  if (mEnded || !mServer->QuitConnection() || mServer->Canceled() || mUploading) return;
  const QString reason = mServer->LastError();
  EndCancelled(reason.isEmpty() ? Text("PublishErrorDropConnectionUpdate") : reason);
}

void claPublishUpdateRun::tcpServer_PublishFinished(bool finished) {
  QueueCloseCheck();
  if (mLoginAgain) {
    LoginAgainLater();
    return;
  }
  if (mEnded) return;
  if (!finished) {
    mEndTellsRun = true;
    EndCancelled(QString());
    return;
  }
  Host().PlaySound(sndComplete());
  End(Result::Published);
}

void claPublishUpdateRun::tcpServer_ProtocolMessage(const QString& line) {
  if (!mEnded) mView.ShowProtocolLine(line);
}

void claPublishUpdateRun::tcpServer_StatusChanged(claFtpSocket::ConnectionStatus status, qint64 progress, qint64 maximum,
                                                  const QString& text, qint64 percent) {
  if (mEnded) return;
  const bool same = rules::SameWebsite(mServer->RemoteSolvantoInfoFile.get(), mServer->SolvantoInfoFile);
  const bool isConnected = status == claFtpSocket::ConnectionStatus::Connected;
  // The run goes into its remembered folder at once: the login folder it is connected to before
  // that is not where the site goes, and a line naming it would say so.
  const bool inFolder = !isConnected || mServer->EnteredStoredFolder(claFtpSocket::RemoteFolder(LoginPath));
  const QString connected = isConnected ? rules::ConnectedStatus(false, text, {}, same) : QString();
  const QString line = rules::StatusText(status, text, percent, connected);
  if (!line.isNull() && inFolder) mView.ShowStatus(line);
  mView.ShowProgress(std::clamp<qint64>(progress, 0, maximum), maximum);
}

void claPublishUpdateRun::tcpServer_ServerCheckAsks(std::function<void()> ask) { mEvents.ServerCheckAsks(std::move(ask)); }

void claPublishUpdateRun::tcpServer_CheckServer() {
  if (!mEnded) mView.ShowStatus(Text("PublishStatusCheckingServer"));
}

void claPublishUpdateRun::tcpServer_SslStatusChanged(int state) { mView.ShowSslStatus(state); }

void claPublishUpdateRun::tcpTrevaluxHosting_LoginSuccessful(const QHash<QString, QString>& reply,
                                                             const QHash<QString, QString>& aliases) {
  if (mEnded) return;
  mAliasNames = aliases;
  const QString first = LoginPath.section(QLatin1Char('/'), 1, 1);
  const QString alias = first.isEmpty() ? QString() : rules::AliasOf(aliases, first);
  if (!alias.isNull()) {
    QString shown = LoginPath;
    shown.replace(shown.indexOf(first, 0, Qt::CaseInsensitive), first.size(), alias);
    mView.ShowPath(shown);
  }
  // A new password for an initial one: the keychain's entry is replaced where it held the old
  // one, or every later quick publish would log in with a password that no longer works. The
  // keychain may wait or tell a failure of its own: after the login's event.
  if (!mHosting->NewPassword.isEmpty() && mPasswords && !LoginPassword.isEmpty())
    mPrompts.Later([this, user = LoginUser, old = LoginPassword, chosen = mHosting->NewPassword] {
      if (mPasswords && mPasswords->GetPassword(user, false) == old) mPasswords->SetPassword(user, chosen);
    });
  mHosting->ClearPasswords();
  mServer->Port = quint16(std::clamp<qint64>(mPreferences.FtpPort, 1, 65535));
  mServer->Address = IdnDomain::EncodeIdnDomain(reply.value(QStringLiteral("ftpserver")).trimmed());
  mServer->User = reply.value(QStringLiteral("ftpuser"));
  mServer->Password = reply.value(QStringLiteral("ftppassword"));
  mServer->WorkingDirectoryPath = LoginPath.isEmpty() ? QStringLiteral("/") : LoginPath;
  mServer->PassiveMode = true;
  mServer->Connections = int(mPreferences.PublishConnections(mServer->OverSsh()));
  mServer->UseSsl = true;
  ConnectServer();
  mPreferences.trevaluxCloudRegistered = true;
}

void claPublishUpdateRun::tcpTrevaluxHosting_LoginFailed() {
  if (mEnded) return;
  EndCancelled(Text("PublishErrorUserPasswordIncorrect"));
}

void claPublishUpdateRun::tcpTrevaluxHosting_StatusChanged(int status, qint64 value, qint64 maximum) {
  if (mEnded) return;
  if (status == 0) mView.ShowStatus(Text("PublishStatusNotConnected"));
  else if (status == 1) mView.ShowStatus(Text("PublishStatusConnecting"));
  mView.ShowProgress(std::clamp<qint64>(value, 0, INT_MAX), std::clamp<qint64>(maximum, 0, INT_MAX));
}

void claPublishUpdateRun::tcpTrevaluxHosting_Error(int code, const QString& message) {
  if (mEnded) return;
  // The new password not given: a window stays, not connected, until the user stops it.
  const QString told = claPublishEvents::HostingError(code, message, Facts());
  if (!told.isEmpty()) EndCancelled(told);
}
