#pragma once

#include <QDialog>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "claPublishWindow.h"
#include "claPublishHostingLogin.h"
#include "claPublishWindowServer.h"

class QLabel;
class canSslStatus;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class claPasswordManager;
class claPreferences;
class claSystemActivity;

// The quick re-publish window: uploads the build to the project's remembered FTP target without
// a question, unless the folder holds another website. It checks that the remembered folder was
// reached, and every failure (a refused login, a lost connection, a refused file, a folder not
// found, an unfinished run) is told and ends the window Cancelled; only PublishFinished(true)
// ends it Published. A target without a server is the hosting service: the window logs in there
// with the remembered account first and goes on with the FTP credentials it hands out, into the
// remembered folder. A project that remembers SFTP (or a server text "sftp://") publishes over
// SFTP, its host key checked against the known hosts. A new password chosen for an account's initial one replaces the keychain's
// entry when the keychain held the old one; nothing else of the account is stored.
class winPublishUpdate : public QDialog, public claPublishWindow, public claPublishWindowServerParent,
                  public claPublishHostingLoginParent {
 public:
  enum class Result { Cancelled, Published };

  explicit winPublishUpdate(claPreferences& preferences, claPasswordManager* passwords = nullptr,
                            QWidget* parent = nullptr);
  ~winPublishUpdate() override;

  void SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) override;
  bool ShowModal() override;
  bool HostingProtocol() const override { return LoginServer.isEmpty(); }
  QString ServerFtp() const override { return LoginServer; }
  QString UserFtp() const override { return LoginUser; }
  QString UserHosting() const override { return LoginServer.isEmpty() ? LoginUser : QString(); }
  QString WorkingDirectoryPath() const override { return mServer->WorkingDirectoryPath; }
  QHash<QString, QString> AliasNames() const override { return mAliasNames; }

  Result RunResult() const { return mResult; }
  bool Ready() const { return mReady; }
  claPublishWindowServer& Server() { return *mServer; }
  claPublishHostingLogin& Hosting() { return *mHosting; }
  // An owner that ends the process right after the window (the command line) sets it: ShowModal
  // then waits, bounded, for the server's answer to QUIT before it returns.
  bool WaitForQuitOnStop = false;
  // Whether a remembered folder the server lacks may be made on the user's yes (the command line
  // has nobody to ask and fails).
  bool OfferFolderCreation = true;
  // The two pauses of the run (500 ms each): tests shorten them.
  QTimer timStart;
  QTimer timPublish;
  // Starts the run without the modal loop (ShowModal does it, tests call it after show()).
  void Start();
  void pusCancel_Action();
  QLabel* staStatus() const { return mStaStatus; }
  canSslStatus* canSsl() const { return mCanSsl; }
  QLabel* staPath() const { return mStaPath; }

  // claPublishWindowServerParent
  claCreateWebsite* PublishBuild() override { return CreateWebsite; }
  QHash<QString, QString> PublishAliasNames() const override { return mAliasNames; }
  bool tcpServer_SslNotSupportedStop() override;
  claFtpSocket::CertificateAnswer tcpServer_CertificateQuestion(const QString& host, quint16 port,
                                                                const QByteArray& sha256,
                                                                const QStringList& errors) override;
  claFtpSocket::CertificateAnswer tcpServer_HostKeyQuestion(const QString& host, quint16 port,
                                                            const QString& fingerprint) override;
  // The sheet over this window, or the passphrase typed for the key earlier in this run.
  claFtpSocket::PassphraseAnswer tcpServer_KeyPassphrase(const QString& keyFile, bool wrongBefore) override;
  bool tcpServer_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) override;
  void tcpServer_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) override;
  void tcpServer_Error() override;
  void tcpServer_PublishFinished(bool finished) override;
  void tcpServer_ProtocolMessage(const QString& line) override;
  void tcpServer_StatusChanged(int status, qint64 progress, qint64 maximum, const QString& text,
                               qint64 percent) override;
  void tcpServer_FileListReceived(const QString& folder, const QString& names, const QString& details) override;
  bool tcpServer_FtpError(int code) override;
  void tcpServer_CheckServer() override;
  void tcpServer_Disconnected() override;
  void tcpServer_SslStatusChanged(int state) override;

  // The hosting login request's events.
  void tcpTrevaluxHosting_LoginSuccessful(const QHash<QString, QString>& reply,
                                          const QHash<QString, QString>& aliases) override;
  void tcpTrevaluxHosting_LoginFailed() override;
  void tcpTrevaluxHosting_StatusChanged(int status, qint64 value, qint64 maximum) override;
  void tcpTrevaluxHosting_Error(int code, const QString& message) override;

 protected:
  void reject() override;
  void closeEvent(class QCloseEvent* event) override;

 private:
  void timStart_Action();
  void timPublish_Action();
  void EndCancelled(const QString& message);

  claPreferences& mPreferences;
  claPasswordManager* mPasswords;
  std::unique_ptr<claPublishWindowServer> mServer;
  std::unique_ptr<claPublishHostingLogin> mHosting;
  QHash<QString, QString> mAliasNames;
  std::unique_ptr<claSystemActivity> mActivity;
  std::unique_ptr<QTemporaryDir> mProbeFolder;
  Result mResult = Result::Cancelled;
  bool mReady = false;
  bool mEnded = false;
  bool mUploading = false;
  bool mSkipSslNotSupported = false;  // the user chose plain text for this run
  bool mFolderOffered = false;        // the missing folder was offered to be made
  QLabel* mStaServer = nullptr;
  QLabel* mStaPath = nullptr;
  QLabel* mStaStatus = nullptr;
  canSslStatus* mCanSsl = nullptr;
  QProgressBar* mProStatus = nullptr;
  QPushButton* mPusCancel = nullptr;
  QPlainTextEdit* mTxtProtocol = nullptr;
};
