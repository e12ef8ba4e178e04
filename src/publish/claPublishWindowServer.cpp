#include "claPublishWindowServer.h"

#include "claCreateWebsite.h"
#include "claPublishDialogRules.h"
#include "claServerCheck.h"

claPublishWindowServer::claPublishWindowServer() = default;
claPublishWindowServer::~claPublishWindowServer() { KeepLeftProbe(); }

void claPublishWindowServer::Event_CheckServer() {
  if (Parent) Parent->tcpServer_CheckServer();
  if (mServerCheck) mEndedCheck = std::move(mServerCheck);
  mServerCheck = std::make_unique<claServerCheck>(*this);
  mServerCheck->Start();
}

void claPublishWindowServer::ContinuePublish() {
  if (claCreateWebsite* build = Parent ? Parent->PublishBuild() : nullptr) {
    const QStringList failed = build->PageUrlPlaceHolderReplace();
    if (!failed.isEmpty()) {
      FailRun(QStringLiteral("The page address cannot be filled into %1").arg(failed.join(QStringLiteral(", "))));
      return;
    }
  }
  SendNextFile(true);
}

void claPublishWindowServer::ConnectAccount() {
  LeftProbe = LeftProbes ? claPublishDialogRules::LeftProbe(*LeftProbes, Address, Port, User) : QString();
  mLeftProbeAsked = LeftProbe;
  Connect();
}

// Whoever ends the client (a failed cancel, a lost connection, a closed window) leaves the probe
// to the next login of the account.
void claPublishWindowServer::KeepLeftProbe() {
  if (LeftProbes && ProbeOnServer()) claPublishDialogRules::AddLeftProbe(*LeftProbes, Address, Port, User, ProbePath());
}

void claPublishWindowServer::Event_ProbeRemoved() {
  if (!LeftProbes) return;
  if (!mLeftProbeAsked.isEmpty() && LeftProbe.isEmpty()) {
    claPublishDialogRules::ForgetLeftProbe(*LeftProbes, Address, Port, User, mLeftProbeAsked);
    mLeftProbeAsked.clear();
    return;
  }
  claPublishDialogRules::ForgetLeftProbe(*LeftProbes, Address, Port, User, ProbePath());
}

bool claPublishWindowServer::Event_SslNotSupportedStop() { return Parent ? Parent->tcpServer_SslNotSupportedStop() : true; }

claFtpSocket::CertificateAnswer claPublishWindowServer::Event_CertificateQuestion(const QString& host, quint16 port,
                                                                                  const QByteArray& sha256,
                                                                                  const QStringList& errors) {
  return Parent ? Parent->tcpServer_CertificateQuestion(host, port, sha256, errors) : CertificateAnswer::Refuse;
}

bool claPublishWindowServer::Event_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) {
  return Parent && Parent->tcpServer_CertificateTrusted(host, port, sha256);
}

void claPublishWindowServer::Event_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) {
  if (Parent) Parent->tcpServer_TrustCertificate(host, port, sha256);
}

claFtpSocket::CertificateAnswer claPublishWindowServer::Event_HostKeyQuestion(const QString& host, quint16 port,
                                                                              const QString& fingerprint) {
  return Parent ? Parent->tcpServer_HostKeyQuestion(host, port, fingerprint) : CertificateAnswer::Refuse;
}

claFtpSocket::PassphraseAnswer claPublishWindowServer::Event_KeyPassphrase(const QString& keyFile, bool wrongBefore) {
  return Parent ? Parent->tcpServer_KeyPassphrase(keyFile, wrongBefore) : PassphraseAnswer{};
}

void claPublishWindowServer::Event_Disconnected() {
  KeepLeftProbe();
  if (Parent) Parent->tcpServer_Disconnected();
}

void claPublishWindowServer::Event_LoggedIn() {
  if (Parent) Parent->tcpServer_LoggedIn();
}

void claPublishWindowServer::Event_SslStatusChanged(int state) {
  if (Parent) Parent->tcpServer_SslStatusChanged(state);
}

void claPublishWindowServer::Event_Error() {
  if (Parent) Parent->tcpServer_Error();
}

void claPublishWindowServer::Event_PublishFinished(bool finished) {
  if (Parent) Parent->tcpServer_PublishFinished(finished);
}

void claPublishWindowServer::Event_ProtocolMessage(const QString& line) {
  if (Parent) Parent->tcpServer_ProtocolMessage(line);
}

void claPublishWindowServer::Event_StatusChanged(int status, qint64 progress, qint64 maximum, const QString& text,
                                                 qint64 percent) {
  if (Parent) Parent->tcpServer_StatusChanged(status, progress, maximum, text, percent);
}

void claPublishWindowServer::Event_FileListReceived(const QString& folder, const QString& names, const QString& details) {
  if (Parent) Parent->tcpServer_FileListReceived(folder, names, details);
}

bool claPublishWindowServer::Event_FtpError(int code) { return Parent ? Parent->tcpServer_FtpError(code) : true; }
