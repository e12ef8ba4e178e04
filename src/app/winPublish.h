#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "claPublishWindow.h"
#include "claPublishHostingLogin.h"
#include "claPublishDialogRules.h"
#include "claPublishEvents.h"
#include "claPublishPrompts.h"
#include "claPublishWindowServer.h"

class QCheckBox;
class QComboBox;
class claComboBox;
class QLabel;
class canSslStatus;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class claPasswordManager;
class claPreferences;
class claSystemActivity;

// The publish dialog: logs in by FTP/FTPS, SFTP or through the hosting service, browses the remote
// folders, and uploads the build into the folder shown. Its FTP client reports through the
// claPublishWindowServerParent handlers on the main thread; the questions it asks (TLS refused,
// a certificate that does not verify, a first-seen SSH host key, a refused file) go through the
// host's message boxes, so tests answer them. SFTP is chosen in the FTP tab (or by a server text
// "sftp://"); its password may stay empty for a login with the user's keys.
//
// The hosting login asks the service for the account's FTP credentials and folder aliases, then
// connects the FTP client with them (always with TLS, passive); its failures are told and bring
// the dialog back to its login state. The hosting password goes to the keychain only with its box
// ticked, after a successful login, and a new password chosen for an initial one replaces it.
//
// The run ends Published only when the client reported PublishFinished(true); every other end
// (Cancel, the close box, a failure) is Cancelled. The FTP password lives in the field and the
// client only for the window's life and goes to the keychain only with its box ticked.
class winPublish : public QDialog, public claPublishWindow, public claPublishWindowServerParent,
                  public claPublishHostingLoginParent {
 public:
  enum class Result { Cancelled, Published };

  winPublish(claPreferences& preferences, claPasswordManager* passwords, QWidget* parent = nullptr);
  ~winPublish() override;

  // claPublishWindow
  void SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) override;
  bool ShowModal() override;
  bool HostingProtocol() const override { return PublishProtocol == 0; }
  QString ServerFtp() const override;
  QString UserFtp() const override;
  QString ProtocolFtp() const override;
  QString UserHosting() const override;
  QString WorkingDirectoryPath() const override;
  QHash<QString, QString> AliasNames() const override { return mAliasNames; }

  // The dialog's state, for the commands and the tests.
  int PublishProtocol = 0;
  Result RunResult() const { return mResult; }
  claPublishWindowServer& Server() { return *mServer; }
  // The hosting login request (its service address and key are settings tests point elsewhere).
  claPublishHostingLogin& Hosting() { return *mHosting; }
  // Whether the upload list could be made (the probe written); the window does not open otherwise.
  bool Ready() const { return mReady; }

  // The commands of the two buttons and of the folder browser.
  void pusOK_Action();
  void pusCancel_Action();
  // Cancels the client; once the probe is up, waits a few seconds for its removal and says so
  // when it may still be on the server.
  void CancelServer();
  // A Stop in the middle of the upload: what the server holds now and what the next publish sends,
  // told once the window has gone.
  void TellStopped();
  void canBack_Action();
  void PublishWebsite(bool force, bool withMedia);
  // "Check the server" of the tools menu, on the website row of this project.
  void CheckServer();
  // The folder shown holds entries of its own (the publish asks before it goes into it).
  bool FolderHoldsFiles() const;
  // Asks before the publish; its yes starts it.
  void AskBeforePublishing(const QString& message, const QString& explanation, const QString& actionCaption);
  void EnablePublishButton();
  void SaveForRecents();
  void SaveForPublishUpdate();
  void comServerFtp_Change(int index);
  // The server text changed, typed or set: a text other than the entry's that filled the form
  // empties what that entry filled.
  void ServerTyped(const QString& text);
  void tabLogin_Change(int index);

  QTabWidget* tabLogin() const { return mTabLogin; }
  claComboBox* comServerFtp() const { return mComServerFtp; }
  QLineEdit* txtUserFtp() const { return mTxtUserFtp; }
  QLineEdit* txtPasswordFtp() const { return mTxtPasswordFtp; }
  QCheckBox* chePasswordFtp() const { return mChePasswordFtp; }
  QCheckBox* cheSSL() const { return mCheSsl; }
  // FTP / FTPS (0) or SFTP (1).
  QComboBox* comProtocolFtp() const { return mComProtocolFtp; }
  QLineEdit* txtUserTrevalux() const { return mTxtUserTrevalux; }
  QLineEdit* txtPasswordTrevalux() const { return mTxtPasswordTrevalux; }
  QCheckBox* chePasswordTrevalux() const { return mChePasswordTrevalux; }
  QPushButton* pusOK() const { return mPusOK; }
  QPushButton* pusCancel() const { return mPusCancel; }
  QListWidget* lstFolder() const { return mLstFolder; }
  QToolButton* canBack() const { return mCanBack; }
  QToolButton* canTools() const { return mCanTools; }
  QLabel* staPath() const { return mStaPath; }
  QLineEdit* txtFolderPath() const { return mTxtFolderPath; }
  QLabel* staStatus() const { return mStaStatus; }
  canSslStatus* canSsl() const { return mCanSsl; }
  QProgressBar* proStatus() const { return mProStatus; }
  QPlainTextEdit* txtProtocol() const { return mTxtProtocol; }
  QLineEdit* txtShell() const { return mTxtShell; }
  int SslStatus() const { return mSslStatus; }

  // claPublishWindowServerParent
  claCreateWebsite* PublishBuild() override { return CreateWebsite; }
  QHash<QString, QString> PublishAliasNames() const override { return mAliasNames; }
  void tcpServer_SslNotSupportedAsked(std::function<void(bool stop)> answered) override;
  void tcpServer_CertificateAsked(const QString& host, quint16 port, const QByteArray& sha256, const QStringList& errors,
                                  std::function<void(claFtpSocket::CertificateAnswer)> answered) override;
  void tcpServer_HostKeyAsked(const QString& host, quint16 port, const QString& fingerprint,
                              std::function<void(claFtpSocket::CertificateAnswer)> answered) override;
  void tcpServer_KeyPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                    std::function<void(claFtpSocket::PassphraseAnswer)> answered) override;
  bool tcpServer_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) override;
  void tcpServer_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) override;
  void tcpServer_Disconnected() override;
  void tcpServer_LoggedIn() override;
  void tcpServer_SslStatusChanged(int state) override;
  void tcpServer_Error() override;
  void tcpServer_PublishFinished(bool finished) override;
  void tcpServer_ProtocolMessage(const QString& line) override;
  void tcpServer_StatusChanged(claFtpSocket::ConnectionStatus status, qint64 progress, qint64 maximum,
                               const QString& text, qint64 percent) override;
  void tcpServer_FileListReceived(const QString& folder, const QString& names, const QString& details) override;
  bool tcpServer_FtpError(claFtpSocket::FtpError code) override;
  bool tcpServer_FileRefused(claPublishWindowServer& client) override;
  void tcpServer_CheckServer() override;
  void tcpServer_ServerCheckAsks(std::function<void()> ask) override;
  bool tcpServer_ServerChecked(const claServerRepair::Findings& findings) override;

  // The hosting login request's events.
  void tcpTrevaluxHosting_LoginFailed() override;
  void tcpTrevaluxHosting_LoginSuccessful(const QHash<QString, QString>& reply,
                                          const QHash<QString, QString>& aliases) override;
  void tcpTrevaluxHosting_StatusChanged(int status, qint64 value, qint64 maximum) override;
  void tcpTrevaluxHosting_ProtocolMessage(const QString& line) override;
  void tcpTrevaluxHosting_Error(int code, const QString& message) override;

 protected:
  void closeEvent(class QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void CreateControls();
  void Open();
  void Close();
  void Connect();
  void StartLogin();
  void ResetToLogin();
  void ResetHostingLogin();
  void RestoreUploadLayout();
  void ShowUploading();
  // Opens the folder typed into the folder field.
  void OpenTypedFolder();
  QString SelectedKind() const;
  // What the client tells of the end under way.
  claPublishEvents::Facts Facts() const;
  // The damaged entries "Check the server" found, sent on the user's yes.
  void AskToSendRepairs(const claServerRepair::Findings& findings);
  // What the login form holds, for the rules of its button.
  claPublishDialogRules::ButtonInputs LoginInputs() const;

  claPreferences& mPreferences;
  claPasswordManager* mPasswords;
  std::unique_ptr<claPublishWindowServer> mServer;
  std::unique_ptr<claPublishHostingLogin> mHosting;
  // Every message and question of the client's and the login's events, shown after the event.
  claPublishPrompts mPrompts;
  // The questions and the ends the window shares with the quick re-publish.
  claPublishEvents mEvents{mPrompts, [this] { return mClosed; }};
  bool mPasswordKept = false;  // this Connect's password went to the keychain
  std::unique_ptr<claSystemActivity> mActivity;
  std::unique_ptr<QTemporaryDir> mProbeFolder;
  QHash<QString, QString> mAliasNames;
  QString mShownServer;  // the server text as the FTP login used it, without the scheme
  Result mResult = Result::Cancelled;
  bool mReady = false;
  bool mSkipSslNotSupported = false;
  bool mClosed = false;
  bool mUploading = false;
  bool mStoppedAtRefusal = false;  // the user stopped the run at a refused file
  int mSslStatus = 0;
  QString mConnectedPath;
  // The recent entry that filled the FTP form, and the user and password it filled in; empty when
  // the form holds no entry's fields.
  QString mFilledBy;
  QString mFilledUser;
  QString mFilledPassword;
  // Set while the server text is being left (focus gone, Return): a row the box makes current then
  // is the typed text's, not a choice.
  bool mLeavingServerText = false;

  QTabWidget* mTabLogin = nullptr;
  QWidget* mCanTrevaluxCloud = nullptr;
  claComboBox* mComServerFtp = nullptr;
  QLineEdit* mTxtUserFtp = nullptr;
  QLineEdit* mTxtPasswordFtp = nullptr;
  QCheckBox* mChePasswordFtp = nullptr;
  QCheckBox* mCheSsl = nullptr;
  QComboBox* mComProtocolFtp = nullptr;
  QLineEdit* mTxtUserTrevalux = nullptr;
  QLineEdit* mTxtPasswordTrevalux = nullptr;
  QCheckBox* mChePasswordTrevalux = nullptr;
  QPushButton* mPusOK = nullptr;
  QPushButton* mPusCancel = nullptr;
  QListWidget* mLstFolder = nullptr;
  QToolButton* mCanBack = nullptr;
  QToolButton* mCanTools = nullptr;
  QLabel* mStaPath = nullptr;
  QLineEdit* mTxtFolderPath = nullptr;
  QLabel* mStaStatus = nullptr;
  canSslStatus* mCanSsl = nullptr;
  QProgressBar* mProStatus = nullptr;
  QProgressBar* mProLoadFolder = nullptr;
  QPlainTextEdit* mTxtProtocol = nullptr;
  QLineEdit* mTxtShell = nullptr;
};
