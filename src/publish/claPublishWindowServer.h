#pragma once

#include <QHash>
#include <QMap>
#include <functional>
#include <QString>
#include <memory>

#include "claFtpSocket.h"
#include "claServerRepair.h"

class claCreateWebsite;
class claPublishWindowServer;
class claServerCheck;

// What a publish window answers and shows for its FTP client. The windows implement it; every
// question is refused by default (no plain text after a refused TLS, no unverified certificate,
// the run stops on a refused upload), and the rest is shown nowhere.
class claPublishWindowServerParent {
 public:
  virtual ~claPublishWindowServerParent() = default;
  virtual claCreateWebsite* PublishBuild() { return nullptr; }
  // Hosting folder name (as in the remote path) -> its alias domain, from the hosting login.
  virtual QHash<QString, QString> PublishAliasNames() const { return {}; }

  virtual bool tcpServer_SslNotSupportedStop() { return true; }
  // The same question as a request: `answered` (true: end the connection) now or after the
  // client's event has returned; by default the question above answers at once.
  virtual void tcpServer_SslNotSupportedAsked(std::function<void(bool stop)> answered) {
    answered(tcpServer_SslNotSupportedStop());
  }
  virtual claFtpSocket::CertificateAnswer tcpServer_CertificateQuestion(const QString& /*host*/, quint16 /*port*/,
                                                                        const QByteArray& /*sha256*/,
                                                                        const QStringList& /*errors*/) {
    return claFtpSocket::CertificateAnswer::Refuse;
  }
  // The certificate's question as a request: `answered` takes the answer now or later (after the
  // client's event has returned); the handshake is held meanwhile. By default the question above
  // answers at once.
  virtual void tcpServer_CertificateAsked(const QString& host, quint16 port, const QByteArray& sha256,
                                          const QStringList& errors,
                                          std::function<void(claFtpSocket::CertificateAnswer)> answered) {
    answered(tcpServer_CertificateQuestion(host, port, sha256, errors));
  }
  virtual bool tcpServer_CertificateTrusted(const QString& /*host*/, quint16 /*port*/, const QByteArray& /*sha256*/) {
    return false;
  }
  virtual void tcpServer_TrustCertificate(const QString& /*host*/, quint16 /*port*/, const QByteArray& /*sha256*/) {}
  // SFTP: an SSH host key the known hosts do not hold ("SHA256:..."), refused by default.
  virtual claFtpSocket::CertificateAnswer tcpServer_HostKeyQuestion(const QString& /*host*/, quint16 /*port*/,
                                                                    const QString& /*fingerprint*/) {
    return claFtpSocket::CertificateAnswer::Refuse;
  }
  // SFTP: the key `keyFile` needs its passphrase (`wrongBefore`: the last one did not open it).
  // None is given by default: the login ends.
  virtual claFtpSocket::PassphraseAnswer tcpServer_KeyPassphrase(const QString& /*keyFile*/, bool /*wrongBefore*/) {
    return {};
  }
  // The same two questions as requests: `answered` now or after the client's event has returned,
  // the session held open meanwhile. By default the questions above answer at once.
  virtual void tcpServer_HostKeyAsked(const QString& host, quint16 port, const QString& fingerprint,
                                      std::function<void(claFtpSocket::CertificateAnswer)> answered) {
    answered(tcpServer_HostKeyQuestion(host, port, fingerprint));
  }
  virtual void tcpServer_KeyPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                            std::function<void(claFtpSocket::PassphraseAnswer)> answered) {
    answered(tcpServer_KeyPassphrase(keyFile, wrongBefore));
  }
  virtual void tcpServer_Disconnected() {}
  virtual void tcpServer_LoggedIn() {}
  virtual void tcpServer_SslStatusChanged(int /*state*/) {}
  virtual void tcpServer_Error() {}
  virtual void tcpServer_PublishFinished(bool /*finished*/) {}
  virtual void tcpServer_ProtocolMessage(const QString& /*line*/) {}
  virtual void tcpServer_StatusChanged(claFtpSocket::ConnectionStatus /*status*/, qint64 /*progress*/, qint64 /*maximum*/,
                                       const QString& /*text*/, qint64 /*percent*/) {}
  virtual void tcpServer_FileListReceived(const QString& /*folder*/, const QString& /*names*/,
                                          const QString& /*details*/) {}
  virtual bool tcpServer_FtpError(claFtpSocket::FtpError /*code*/) { return true; }
  // The server refused a file for want of permission (the client's RefusedFile): true when the
  // window asks, after this event has returned, and answers through the client's AnswerRefusal;
  // the run holds meanwhile. By default nobody asks and the run stops.
  virtual bool tcpServer_FileRefused(claPublishWindowServer& /*client*/) { return false; }
  virtual void tcpServer_CheckServer() {}
  // The server check's questions and messages (the site's address could not be confirmed, the
  // server runs no PHP or an old one): `ask` shows them. It comes once the network reply that
  // raised them has returned; a window runs it in turn with its other boxes. The run holds
  // meanwhile (nothing new goes out, a connection the server ends is made again after the
  // answer), and what the answer says decides. By default at once.
  virtual void tcpServer_ServerCheckAsks(std::function<void()> ask) { ask(); }
  // "Check the server" ended: what it found, or why it failed (Error). Only for findings with
  // damaged entries does the answer count: true sends them again in a publish run, which ends in
  // tcpServer_PublishFinished. Refused by default.
  virtual bool tcpServer_ServerChecked(const claServerRepair::Findings& /*findings*/) { return false; }
};

// The FTP client as the publish windows hold it: every event goes to Parent, and after the
// server probe's upload the run pauses for the server probe check, which ends in ContinuePublish
// (the page addresses are filled into the output files, then the upload goes on) or in Cancel.
class claPublishWindowServer : public claFtpSocket {
 public:
  claPublishWindowServer();
  ~claPublishWindowServer() override;

  claPublishWindowServerParent* Parent = nullptr;  // not owned; set by the window before Initalize
  QString ServerTestId;                            // the six digits inside this run's probe
  // The hosting service's own domain: a page address on it is replaced by the folder's alias.
  QString HostingDomain;
  // The preferences' probes left on servers (not owned; see claPublishDialogRules::LeftProbe):
  // Connect deletes this account's first, and a probe this client leaves is added.
  QStringList* LeftProbes = nullptr;
  // The probe check waits this long for the probe's reply before the upload goes on.
  int ServerCheckGiveUpMs = 10000;

  claServerCheck* ServerCheck() const { return mServerCheck.get(); }
  // Ends the check: fills the page addresses into the output files and resumes the upload; a file
  // that cannot be rewritten ends the run, named, since its pages would go online with tokens.
  void ContinuePublish();
  // The final manifest written again from the run's manifest (its entries changed by the fill);
  // false, and the run failed with the reason, when it cannot be written.
  bool RewriteFinalManifest();
  // The check's route to end the run as failed (no page address was given), the probe removed.
  void FailFromCheck(const QString& reason) { FailRun(reason); }
  // Connect after naming the account's left probe, if any, to the client.
  void ConnectAccount();

  // --- The target's protocol, so that the windows never ask which one it is.
  // Picks the protocol before Connect: SSH when `sftp`, else FTP (its TLS form with UseSsl). The
  // port is `port`, or when 0 the protocol's own: SSH's, or `ftpPort` for FTP.
  void SelectProtocol(bool sftp, quint16 port, quint16 ftpPort);
  // The protocol's name as the saved targets write it ("sftp", "ftps", "ftp").
  QString ProtocolName() const;
  // `shown` as a recent server names it, with the protocol and TLS choice of this login
  // (claPublishDialogRules::RecentServerEntry), so that choosing it again logs in the same way.
  QString RecentServerEntry(const QString& shown) const;
  // Why the connection ended by a reason of its own (an SSH host key refused or not the one on
  // record), to be told when it ends before an upload; empty when the end says nothing.
  QString OwnEndReason() const;
  // Whether the login entered the stored folder `expected` (as RemoteFolder writes it): over SFTP
  // an empty folder is the login folder itself, and a stored one may lie below it.
  bool EnteredStoredFolder(const QString& expected) const;
  // The folder to make when the stored `stored` was not found: over SFTP one stored without its
  // leading "/" belongs below the login folder, which is the one entered then.
  QString FolderToMake(const QString& stored) const;
  // The login offers the user's keys, as an SSH login without a password does: a refusal may
  // then be answered by asking for the password.
  bool LoginUsesKeys() const;
  // "Check the server" for the site shown (connected, its manifest loaded and of this website, no
  // run under way): walks the remote folders, compares, and tells Parent's tcpServer_ServerChecked;
  // on its yes the damaged entries go up in a publish run (the rest marked as the publish marks
  // it, with `mediaFolder` and `programVersion`). False when it cannot start.
  bool CheckServerFiles(const QString& mediaFolder, const QString& programVersion);
  // The damaged entries of a check go up in a publish run: the owner's yes to its findings, now
  // or after the question its tcpServer_ServerChecked asked. A session that ended meanwhile ends
  // the run at once (tcpServer_PublishFinished(false)).
  void SendRepairs(const claServerRepair::Findings& found);
  // The damaged entries the protocol view names one by one.
  static constexpr qsizetype kRepairLinesLogged = 100;
  bool CheckingServerFiles() const { return mRepair != nullptr; }

  // --- What a run leaves alone is what the server holds: its listing against the manifest.
  // A publish run that leaves files alone (the marks claPublishUploadList::SyncWebsite set from
  // the server's manifest) first walks the site's folders as CheckServerFiles does; every file
  // it leaves alone that the server lacks, or holds at another size than the build's (a file of
  // address tokens at the size the fill gives it), is unmarked and goes in the run; then
  // PublishWebsite. A walk that fails leaves nothing alone: every file goes. A run that leaves no
  // file alone publishes at once.
  void PublishWhatTheServerLacks();
  // The walk alone, for a comparison without a build: the site's folder and the manifest folders
  // `folders` below it, the files `files` (manifest keys) the listings do not show asked with
  // SIZE where the server answers it; `looked` is called (from a timer, never inside the client's
  // handler) with the tree, or with a failed walk. Nothing of it is the window's: the listings go
  // to no Parent. False when it cannot start (not connected, a check or walk under way).
  bool LookAtServer(const QStringList& folders, const QStringList& files, std::function<void(const claServerRepair&)> looked);
  // The sizes, by path on the server, that the run's files have there once the upload list is up:
  // every file of the local manifest at the size of its file (one of address tokens as filled).
  QMap<QString, qint64> SiteSizes() const;
  // This run's probe went up and the server has removed it again.
  bool ProbeRemoved() const { return mProbeRemoved; }

 protected:
  void Event_CheckServer() override;
  bool Event_SslNotSupportedStop() override;
  void Event_SslNotSupportedAsked(std::function<void(bool stop)> answered) override;
  void Event_CertificateAsked(const QString& host, quint16 port, const QByteArray& sha256, const QStringList& errors,
                              std::function<void(CertificateAnswer)> answered) override;
  CertificateAnswer Event_CertificateQuestion(const QString& host, quint16 port, const QByteArray& sha256,
                                              const QStringList& errors) override;
  bool Event_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) override;
  void Event_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) override;
  CertificateAnswer Event_HostKeyQuestion(const QString& host, quint16 port, const QString& fingerprint) override;
  PassphraseAnswer Event_KeyPassphrase(const QString& keyFile, bool wrongBefore) override;
  void Event_HostKeyAsked(const QString& host, quint16 port, const QString& fingerprint,
                          std::function<void(CertificateAnswer)> answered) override;
  void Event_KeyPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                std::function<void(PassphraseAnswer)> answered) override;
  void Event_Disconnected() override;
  void Event_LoggedIn() override;
  void Event_SslStatusChanged(int state) override;
  void Event_Error() override;
  void Event_PublishFinished(bool finished) override;
  void Event_ProtocolMessage(const QString& line) override;
  void Event_StatusChanged(ConnectionStatus status, qint64 progress, qint64 maximum, const QString& text,
                           qint64 percent) override;
  void Event_FileListReceived(const QString& folder, const QString& names, const QString& details) override;
  bool Event_FtpError(FtpError code) override;
  bool Event_FileRefused() override;
  void Event_ProbeRemoved() override;
  void Event_FileSizeAnswered(const QString& key, qint64 size) override;

 private:
  void KeepLeftProbe();
  void StartCheck();
  void RepairWalked();
  void EndRepair(claServerRepair::Findings found);
  void DropRepair(const QString& reason);

  std::unique_ptr<claServerCheck> mServerCheck;
  std::unique_ptr<claServerCheck> mEndedCheck;  // kept until its own handler has returned
  QString mLeftProbeAsked;                       // the LeftProbe of ConnectAccount, until its removal is forgotten
  bool mProbeRemoved = false;
  // The sizes the files of address tokens have once filled, by local path.
  QHash<QString, qint64> FilledSizes() const;
  void EndLook();
  // How much of the walk the listing connections took, for the protocol view.
  void TellListers(const claServerRepair& walk, const QString& tag);

  std::unique_ptr<claServerRepair> mRepair;      // the check of the server under way
  // Set while mRepair walks for LookAtServer (not for the window's check).
  std::function<void(const claServerRepair&)> mLooked;
  QStringList mLookFiles;
  // The check enters the site's folder afresh (its listing and manifest of one moment) before it
  // walks the folders below.
  QStringList mCheckFolders;
  bool mCheckEntering = false;
  QString mRepairMedia;
  QString mRepairVersion;
  // The comparison runs once the handler of the walk's last listing, or of the last SIZE that
  // confirms what the listings do not show, has returned to the client.
  claFtpTimer mRepairWalked{0, [this] { RepairWalked(); }};
  claFtpTimer mStartCheck{0, [this] { StartCheck(); }};
};
