#include "winPublishUpdate.h"

#include "IdnDomain.h"
#include "Multilingual.h"
#include "canSslStatus.h"
#include "claCreateWebsite.h"
#include "claException.h"
#include "claHost.h"
#include "claPasswordManager.h"
#include "claPreferences.h"
#include "claPublishDialogRules.h"
#include "claPublishHostingLogin.h"
#include "claPublishUploadList.h"
#include "claResources.h"
#include "claSolvantoInfoFile.h"
#include "claSystemServices.h"
#include "claUserInterface.h"
#include "winDocument.h"
#include "winKeyPassphrase.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace rules = claPublishDialogRules;

namespace {

QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}


}  // namespace

winPublishUpdate::winPublishUpdate(claPreferences& preferences, claPasswordManager* passwords, QWidget* parent)
    : QDialog(parent), mPreferences(preferences), mPasswords(passwords),
      mServer(std::make_unique<claPublishWindowServer>()), mHosting(std::make_unique<claPublishHostingLogin>(this, this)) {
  setWindowModality(Qt::WindowModal);
  setWindowTitle(Text("PublishTitle"));
  auto* grid = new QGridLayout(this);
  mStaServer = new QLabel(this);
  mStaPath = new QLabel(this);
  mStaStatus = new QLabel(Text("PublishStatusNotConnected"), this);
  mCanSsl = new canSslStatus(this);
  mCanSsl->setObjectName(QStringLiteral("canSsl"));
  mProStatus = new QProgressBar(this);
  mProStatus->setTextVisible(false);
  mPusCancel = new QPushButton(Text("ButtonStop"), this);
  mTxtProtocol = new QPlainTextEdit(this);
  mTxtProtocol->setReadOnly(true);
  mTxtProtocol->setVisible(mPreferences.DebugMode);
  grid->addWidget(new QLabel(Text("PublishServer")), 0, 0);
  grid->addWidget(mStaServer, 0, 1);
  grid->addWidget(mStaPath, 1, 1);
  grid->addWidget(mStaStatus, 2, 0, 1, 2);
  grid->addWidget(mCanSsl, 2, 1, Qt::AlignRight);
  grid->addWidget(mProStatus, 3, 0, 1, 2);
  grid->addWidget(mTxtProtocol, 4, 0, 1, 2);
  grid->addWidget(mPusCancel, 5, 1, Qt::AlignRight);
  connect(mPusCancel, &QPushButton::clicked, this, &winPublishUpdate::pusCancel_Action);
  mServer->Parent = this;
  mServer->LeftProbes = &mPreferences.FtpLeftProbes;
  mServer->Initalize();
  timStart.setSingleShot(true);
  timStart.setInterval(500);
  timPublish.setSingleShot(true);
  timPublish.setInterval(500);
  connect(&timStart, &QTimer::timeout, this, &winPublishUpdate::timStart_Action);
  connect(&timPublish, &QTimer::timeout, this, &winPublishUpdate::timPublish_Action);
  mActivity = Host().BeginActivity(Text("PublishTitle"));
}

winPublishUpdate::~winPublishUpdate() {
  mEnded = true;
  mServer->Password.fill(QChar(0));
  mServer->Password.clear();
  mServer->Parent = nullptr;
  mHosting->Disconnect();
  mHosting->ClearPasswords();
}

void winPublishUpdate::SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) {
  mReady = false;
  try {
    mProbeFolder = std::make_unique<QTemporaryDir>();
    if (!mProbeFolder->isValid())
      throw claIOException(QStringLiteral("Cannot make a temporary folder: %1").arg(mProbeFolder->errorString()));
    const QString probe = claPublishUploadList::CreateSolvantoServerCheck(*mServer, mProbeFolder->path());
    claPublishUploadList::SetPublishFolder(*mServer, folder, website, root, probe);
    mReady = true;
  } catch (const claException& e) {
    Host().Error(e.Message());
  }
}

void winPublishUpdate::Start() {
  mStaServer->setText(ServerText);
  // The hosting target names no server: its folder is the path to show.
  mStaPath->setText(PathText.isEmpty() && LoginServer.isEmpty() ? LoginPath : PathText);
  mServer->SolvantoInfoFile = SolvantoInfoFile;
  timStart.start();
}

bool winPublishUpdate::ShowModal() {
  if (!mReady) return false;
  if (Document && !parentWidget()) setParent(Document, windowFlags() | Qt::Dialog);
  Start();
  exec();
  // Out of every event of the client: its QUIT is answered before the process may end.
  if (WaitForQuitOnStop) mServer->WaitForClose(claFtpSocket::kProbeRemovalMs);
  mEnded = true;
  mActivity.reset();
  return mResult == Result::Published;
}

void winPublishUpdate::EndCancelled(const QString& message) {
  if (mEnded) return;
  mEnded = true;
  timStart.stop();
  timPublish.stop();
  mHosting->Disconnect();
  QString shown = message;
  if (!mServer->ProbeOnServer()) {
    mServer->Cancel();
  } else if (!mServer->CancelAndWait(claFtpSocket::kProbeRemovalMs)) {
    // One box says all: the reason the run ended and the probe it could not take along.
    shown += (shown.isEmpty() ? QString() : QStringLiteral("\n\n")) + Text("PublishErrorProbeLeft");
  }
  if (!shown.isEmpty()) Host().Error(shown);
  mResult = Result::Cancelled;
  done(QDialog::Rejected);
}

void winPublishUpdate::timStart_Action() {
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
  mServer->UseSftp = server.Sftp || rules::IsSftp(LoginProtocol);
  mServer->Port = server.Port ? server.Port
                  : mServer->UseSftp ? rules::kSftpPort
                                     : quint16(std::clamp<qint64>(mPreferences.FtpPort, 1, 65535));
  mServer->Address = IdnDomain::EncodeIdnDomain(server.Host);
  mServer->User = LoginUser;
  mServer->Password = LoginPassword;
  mServer->WorkingDirectoryPath = LoginPath.isEmpty() ? QStringLiteral("/") : LoginPath;
  mServer->PassiveMode = true;
  mServer->Connections = int(mPreferences.FtpConnections);
  mServer->UseSsl = rules::WantsTls(LoginProtocol, mPreferences.FtpSsl);
  mServer->ConnectAccount();
}

void winPublishUpdate::tcpServer_FileListReceived(const QString&, const QString&, const QString&) {
  if (mEnded || mUploading || timPublish.isActive()) return;
  // The client lists the login folder when the stored one is not there: nothing may go up then,
  // or the site lands beside where it belongs.
  const QString expected = claFtpSocket::RemoteFolder(LoginPath);
  const QString& entered = mServer->WorkingDirectoryPath;
  // Over SFTP an empty folder is the login folder itself, and a stored one may lie below the
  // login folder, where earlier versions named every folder from.
  const bool inPlace = entered == expected || (mServer->UseSftp && (expected == u"/" || entered.endsWith(expected)));
  if (!inPlace) {
    if (!OfferFolderCreation || mFolderOffered) {
      EndCancelled(Text("PublishErrorFolderNotFound", expected));
      return;
    }
    // Asked once, after the client's event has returned: the user may make the folder here. Over
    // SFTP a folder stored without its leading "/" belongs below the login folder, listed now.
    mFolderOffered = true;
    const QString made = mServer->UseSftp && !LoginPath.startsWith(u'/') ? claFtpSocket::RemoteFolder(QString(entered + LoginPath))
                                                                          : expected;
    QTimer::singleShot(0, this, [this, expected, made] {
      if (mEnded) return;
      if (Host().Question(Text("PublishErrorFolderNotFound", expected), Text("PublishCreateFolderQuestion"),
                          Text("ButtonPublish")) &&
          mServer->CreateWorkingFolder(made))
        return;
      EndCancelled(QString());
    });
    return;
  }
  timPublish.start();
}

void winPublishUpdate::timPublish_Action() {
  if (mEnded) return;
  claSolvantoInfoFile* remote = mServer->RemoteSolvantoInfoFile.get();
  claSolvantoInfoFile* local = mServer->SolvantoInfoFile;
  if (remote && local) {
    if (rules::SameWebsite(remote, local)) {
      const QString media = CreateWebsite ? CreateWebsite->GetMediaFolder() : QString();
      claPublishUploadList::SyncWebsite(*local, *remote, media, false, false, Host().LongVersion());
    } else if (!Host().Question(Text("PublishWebsiteOverwriteMessage"),
                                Text("PublishWebsiteOverwriteExplanation", remote->WebsiteName), QString())) {
      EndCancelled(QString());
      return;
    }
  }
  mUploading = true;
  mServer->PublishWebsite();
}

void winPublishUpdate::pusCancel_Action() { EndCancelled(QString()); }
void winPublishUpdate::reject() { EndCancelled(QString()); }

void winPublishUpdate::closeEvent(QCloseEvent* event) {
  // The close box is a Stop: nothing counts as published but a finished run.
  if (mResult != Result::Published) EndCancelled(QString());
  QDialog::closeEvent(event);
}

void winPublishUpdate::tcpServer_Error() {
  if (mEnded) return;
  // The client's own account of a connection that never came up says most.
  const int code = mServer->LastErrorCode();
  EndCancelled(!mServer->LastError().isEmpty() ? mServer->LastError()
               : code == 102                   ? Text("PublishErrorDropConnectionUpdate")
               : code == 103                   ? Text("PublishErrorServerNotFound")
                                               : Text("PublishInternetConnectionError", mServer->LastErrorText()));
}

bool winPublishUpdate::tcpServer_FtpError(int code) {
  if (mEnded) return true;
  switch (code) {
    case 1: EndCancelled(Text("PublishErrorUserPasswordIncorrect")); return true;
    case 2: {
      // Continue leaves the file out and goes on; the end of the run names what was left out.
      Host().Beep();
      const QString file = QFileInfo(mServer->RefusedFile()).fileName();
      if (Host().Question(Text("AppErrorMessage"), Text("PublishNoFilePermission", file), Text("ButtonContinue"),
                          Text("ButtonStop")))
        return false;
      // The client ends the run itself (removing the probe first); the window goes after.
      QTimer::singleShot(0, this, [this] { EndCancelled(QString()); });
      return true;
    }
    case 3: EndCancelled(Text("PublishErrorTransferAborted")); return true;
    case 4: EndCancelled(Text("PublishErrorConnectionRefuse")); return true;
    case claFtpSocket::kFtpErrorTlsRequired:
      EndCancelled(Text("PublishErrorTlsRequired") + QStringLiteral("\n") + Text("PublishErrorTlsRequiredUpdate"));
      return true;
    default: return false;
  }
}

bool winPublishUpdate::tcpServer_SslNotSupportedStop() {
  if (mEnded) return true;
  // Asked once a run: a reconnection of the same run goes on as the user chose.
  if (mSkipSslNotSupported) return false;
  if (Host().Question(Text("PublishErrorSslNotSupported"), Text("PublishErrorSslNotSupportedExplanation"), QString())) {
    mSkipSslNotSupported = true;
    return false;
  }
  EndCancelled(QString());
  return true;
}

claFtpSocket::CertificateAnswer winPublishUpdate::tcpServer_CertificateQuestion(const QString& host, quint16 port,
                                                                                const QByteArray& sha256,
                                                                                const QStringList& errors) {
  if (mEnded) return claFtpSocket::CertificateAnswer::Refuse;
  return rules::AskCertificate(host, port, sha256, errors);
}

claFtpSocket::CertificateAnswer winPublishUpdate::tcpServer_HostKeyQuestion(const QString& host, quint16 port,
                                                                            const QString& fingerprint) {
  if (mEnded) return claFtpSocket::CertificateAnswer::Refuse;
  return rules::AskHostKey(host, port, fingerprint);
}

claFtpSocket::PassphraseAnswer winPublishUpdate::tcpServer_KeyPassphrase(const QString& keyFile, bool wrongBefore) {
  if (mEnded) return {};
  std::optional<QString> typed = winKeyPassphrase::AskRemembered(this, mPasswords, keyFile, wrongBefore);
  if (!typed) return {false, {}, Text("PublishKeyPassphraseCancelled", QDir::toNativeSeparators(keyFile))};
  return {true, std::move(*typed), {}};
}

bool winPublishUpdate::tcpServer_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) {
  return rules::CertificateTrusted(mPreferences.FtpTrustedCertificates, host, port, sha256);
}

void winPublishUpdate::tcpServer_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) {
  rules::TrustCertificate(mPreferences.FtpTrustedCertificates, host, port, sha256);
}

void winPublishUpdate::tcpServer_Disconnected() {
  // A quit the window did not ask for (refused TLS, a refused service) ends the run.
  if (mEnded || !mServer->QuitConnection() || mServer->Canceled() || mUploading) return;
  const QString reason = mServer->LastError();
  EndCancelled(reason.isEmpty() ? Text("PublishErrorDropConnectionUpdate") : reason);
}

void winPublishUpdate::tcpServer_PublishFinished(bool finished) {
  if (mEnded) return;
  if (!finished) {
    QString reason = mServer->LastError();
    if (!mServer->FailedEntries().isEmpty())
      reason += (reason.isEmpty() ? QString() : QStringLiteral("\n")) + mServer->FailedEntries().join(QStringLiteral(", "));
    EndCancelled(reason.isEmpty() ? Text("PublishErrorPublishStopped") : Text("PublishErrorPublishFailed", reason));
    return;
  }
  mEnded = true;
  mResult = Result::Published;
  Host().PlaySound(sndComplete());
  done(QDialog::Accepted);
}

void winPublishUpdate::tcpServer_ProtocolMessage(const QString& line) {
  if (!mEnded && mTxtProtocol->isVisible()) mTxtProtocol->appendPlainText(line);
}

void winPublishUpdate::tcpServer_StatusChanged(int status, qint64 progress, qint64 maximum, const QString& text,
                                               qint64 percent) {
  if (mEnded) return;
  const bool same = rules::SameWebsite(mServer->RemoteSolvantoInfoFile.get(), mServer->SolvantoInfoFile);
  const QString connected =
      status == 2 ? rules::ConnectedStatus(false, text, {}, same) : QString();
  const QString line = rules::StatusText(status, text, percent, connected);
  if (!line.isNull()) mStaStatus->setText(line);
  const qint64 scale = std::max<qint64>(1, maximum / 1000000000 + 1);
  mProStatus->setRange(0, int(maximum / scale));
  mProStatus->setValue(int(std::clamp<qint64>(progress, 0, maximum) / scale));
}

void winPublishUpdate::tcpServer_CheckServer() {
  if (!mEnded) mStaStatus->setText(Text("PublishStatusCheckingServer"));
}

void winPublishUpdate::tcpServer_SslStatusChanged(int state) {
  if (mCanSsl) mCanSsl->SetStatus(state);
}

// ---------------------------------------------------------------------------------------------
// The hosting login's events

void winPublishUpdate::tcpTrevaluxHosting_LoginSuccessful(const QHash<QString, QString>& reply,
                                                          const QHash<QString, QString>& aliases) {
  if (mEnded) return;
  mAliasNames = aliases;
  const QString first = LoginPath.section(QLatin1Char('/'), 1, 1);
  const QString alias = first.isEmpty() ? QString() : rules::AliasOf(aliases, first);
  if (!alias.isNull()) {
    QString shown = LoginPath;
    shown.replace(shown.indexOf(first, 0, Qt::CaseInsensitive), first.size(), alias);
    mStaPath->setText(shown);
  }
  // A new password for an initial one: the keychain's entry is replaced where it held the old
  // one, or every later quick publish would log in with a password that no longer works.
  if (!mHosting->NewPassword.isEmpty() && mPasswords &&
      mPasswords->GetPassword(LoginUser, false) == LoginPassword && !LoginPassword.isEmpty())
    mPasswords->SetPassword(LoginUser, mHosting->NewPassword);
  mHosting->ClearPasswords();
  mServer->Port = quint16(std::clamp<qint64>(mPreferences.FtpPort, 1, 65535));
  mServer->Address = IdnDomain::EncodeIdnDomain(reply.value(QStringLiteral("ftpserver")).trimmed());
  mServer->User = reply.value(QStringLiteral("ftpuser"));
  mServer->Password = reply.value(QStringLiteral("ftppassword"));
  mServer->WorkingDirectoryPath = LoginPath.isEmpty() ? QStringLiteral("/") : LoginPath;
  mServer->PassiveMode = true;
  mServer->Connections = int(mPreferences.FtpConnections);
  mServer->UseSsl = true;
  mServer->ConnectAccount();
  mPreferences.trevaluxCloudRegistered = true;
}

void winPublishUpdate::tcpTrevaluxHosting_LoginFailed() {
  if (mEnded) return;
  EndCancelled(Text("PublishErrorUserPasswordIncorrect"));
}

void winPublishUpdate::tcpTrevaluxHosting_StatusChanged(int status, qint64 value, qint64 maximum) {
  if (mEnded) return;
  if (status == 0) mStaStatus->setText(Text("PublishStatusNotConnected"));
  else if (status == 1) mStaStatus->setText(Text("PublishStatusConnecting"));
  mProStatus->setRange(0, int(std::clamp<qint64>(maximum, 0, INT_MAX)));
  mProStatus->setValue(int(std::clamp<qint64>(value, 0, INT_MAX)));
}

void winPublishUpdate::tcpTrevaluxHosting_Error(int code, const QString& message) {
  if (mEnded) return;
  switch (code) {
    // The new password was not given: the window stays, not connected, until the user stops it.
    case 0: return;
    case -1: EndCancelled(Text("TrevaluxCloudErrorConnection", message)); return;
    case 2: EndCancelled(Text("TrevaluxCloudErrorBlocked")); return;
    default: EndCancelled(Text("TrevaluxCloudErrorServiceUnavailable", message.left(500))); return;
  }
}
