#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "claPublishEvents.h"
#include "claPublishHostingLogin.h"
#include "claPublishPrompts.h"
#include "claPublishWindowServer.h"

class QWidget;
class claCreateWebsite;
class claPasswordManager;
class claPreferences;
class claSolvantoInfoFile;
class claSystemActivity;

// The quick re-publish as a run of its own: uploads the build to the project's remembered target
// without a question, unless the folder holds another website. It checks that the remembered
// folder was reached, and every failure (a refused login, a lost connection, a refused file, a
// folder not found, an unfinished run) is told through the host and ends the run Cancelled; only
// a finished upload ends it Published. A target without a server is the hosting service: the run
// logs in there with the remembered account first and goes on with the FTP credentials it hands
// out. A target that remembers SFTP (or a server text "sftp://") goes over SFTP, its host key
// checked against the known hosts. A new password chosen for an account's initial one replaces
// the keychain's entry when the keychain held the old one; nothing else of the account is stored.
//
// The run owns no widget: whoever shows it (the quick re-publish window, or the command line's
// console that prints it) is its View. Main thread only, as its FTP client.
class claPublishUpdateRun : public claPublishWindowServerParent, public claPublishHostingLoginParent {
 public:
  // Unchanged, Changed: of a run that only compares (UnchangedManifest).
  enum class Result { Cancelled, Published, Unchanged, Changed };

  // What the run shows and asks of whoever shows it.
  class View {
   public:
    virtual ~View() = default;
    virtual void ShowStatus(const QString& line) = 0;
    virtual void ShowProgress(qint64 value, qint64 maximum) = 0;
    // The remote folder as the user knows it (a hosting folder by its alias domain).
    virtual void ShowPath(const QString& path) = 0;
    virtual void ShowSslStatus(int /*state*/) {}
    virtual void ShowProtocolLine(const QString& /*line*/) {}
    // SFTP: the passphrase of `keyFile`; an answer without one ends the login with its reason.
    virtual claFtpSocket::PassphraseAnswer AskPassphrase(const QString& keyFile, bool wrongBefore) = 0;
    // Once, when the run has ended, after every message of its end is told.
    virtual void RunEnded(Result result) = 0;
  };

  // `dialogParent` carries the hosting service's new-password dialog; without one nobody can
  // choose a password and an account that asks for a new one ends the run, said so.
  claPublishUpdateRun(claPreferences& preferences, claPasswordManager* passwords, View& view,
                      QWidget* dialogParent);
  ~claPublishUpdateRun() override;
  claPublishUpdateRun(const claPublishUpdateRun&) = delete;
  claPublishUpdateRun& operator=(const claPublishUpdateRun&) = delete;

  // The target and the build, set before Start. The password is wiped when the run goes.
  claCreateWebsite* CreateWebsite = nullptr;     // not owned
  claSolvantoInfoFile* SolvantoInfoFile = nullptr;  // the local manifest; not owned
  QString LoginServer;                           // empty: the hosting service
  QString LoginUser;
  QString LoginPassword;
  QString LoginPath;
  QString LoginProtocol;  // "sftp", or empty for FTP and FTPS
  // Whether a remembered folder the server lacks may be made on the user's yes (a run with
  // nobody to ask fails instead).
  bool OfferFolderCreation = true;
  // The digest of the final manifest the last whole publish of this build's inputs sent
  // (claPublishRecord): set, the run only compares. When the remembered folder's manifest has
  // exactly these bytes and its listing shows nothing of a run cut off (the server probe, a
  // manifest aside, a listing cut short), the server holds what the build would make and the run
  // ends Unchanged, nothing sent; else it ends Changed, for the owner to build and publish. Either
  // way its connection says goodbye first, and no other connection is made.
  QByteArray UnchangedManifest;
  // With UnchangedManifest: the digest of the sizes of the files that publish left
  // (claPublishRecord::SizesDigest). The site's folders are walked, and the server holds the build
  // only when it shows every file its manifest names at that size, and no trace of a cut run; an
  // empty digest proves nothing (Changed).
  QByteArray UnchangedSizes;
  // The two pauses of a run shown in a window (500 ms each, for it to paint): tests shorten them.
  // A run without a window has no pauses: each step follows the event it needs.
  QTimer timStart;
  QTimer timPublish;

  // The upload list of the built folder and this run's server probe; false (told) when the probe
  // cannot be made, and the run cannot start.
  bool SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root);
  // The run connects while its site is still being built: it logs in and reads the folder's
  // listing and manifest meanwhile, then holds its connection (keep-alives only, one the server
  // closes is made again) until BuildFinished. Nothing goes to the server before the build is
  // there, whole and without errors: the upload order and the manifest are those of the whole
  // build, as for a run started after it. Set before Start, and only for a run that asks nobody
  // before it connects (a server of its own, the site's address known).
  bool BuildUnderWay = false;
  // The build is over: with `website` (its folder set by SetPublishFolder, its manifest in
  // SolvantoInfoFile) the upload begins as soon as the listing has been read; without it (a
  // build that failed or was stopped) the run ends cancelled, nothing sent, and tells nothing.
  void BuildFinished(claCreateWebsite* website);
  // The build's output root of a run set BuildUnderWay: once the folder is listed, the files the
  // build tells (EarlySink) go up while the rest is made, those whose names the live folder does
  // not hold (claPublishEarlySend). At the build's end each is kept only where the final build
  // holds it, and sent again unless its final bytes are those that went; a build that fails, a
  // stop and any cancelled end remove every one, so the server is as it was. Empty: none go.
  QString EarlyRoot;
  // The site's address the files are guessed to be filled with (the project's, as the build
  // began).
  QString EarlyAddress;
  qint64 EarlyWebsiteId = 0;  // the project's, which the folder's manifest must name
  // The build's notice (claSiteBuild::Request::fileWritten) for this run, from any thread.
  std::function<void(const QString& relative, qint64 size)> EarlySink();
  bool Ready() const { return mReady; }
  void Start();
  // The user's Stop: the probe removed, the connection closed, nothing counts as published. One
  // during the upload tells, as the run's end, what it left: nothing sent, or what is not published.
  void Stop() {
    if (!mEnded && mUploading) mEndTellsRun = true;
    EndCancelled(QString());
  }
  // RunEnded was told: the server answered the probe's removal and the QUIT, or the wait for
  // them is over.
  bool Ended() const { return mOver; }
  // A cancelled end waits for the server's close (kProbeRemovalMs at most) before it tells its
  // message; the end is told once, when the close came or the wait is over.
  bool WaitsForClose() const { return mCloseWait.isActive(); }
  Result RunResult() const { return mResult; }

  // The server showed a certificate that no authority signed and that was not trusted before:
  // the question went to whoever shows the run.
  bool CertificateAsked() const { return mCertificateAsked; }
  claPublishWindowServer& Server() { return *mServer; }
  claPublishHostingLogin& Hosting() { return *mHosting; }
  QHash<QString, QString> AliasNames() const { return mAliasNames; }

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
  void tcpServer_Disconnected() override;
  void tcpServer_SslStatusChanged(int state) override;

  // claPublishHostingLoginParent
  void tcpTrevaluxHosting_LoginSuccessful(const QHash<QString, QString>& reply,
                                          const QHash<QString, QString>& aliases) override;
  void tcpTrevaluxHosting_LoginFailed() override;
  void tcpTrevaluxHosting_StatusChanged(int status, qint64 value, qint64 maximum) override;
  void tcpTrevaluxHosting_Error(int code, const QString& message) override;

 private:
  void timStart_Action();
  void timPublish_Action();
  // Runs `step` once the event that asks for it has returned, unless the run has ended by then.
  void Step(std::function<void()> step);
  // Connects to the server the run settled, unless the run can already tell it must fail.
  void ConnectServer();
  // Ends the run as cancelled with `message` (empty: nothing to tell). It may be asked from
  // inside one of the client's own events (a refusal the client reports): the client is told to
  // stop only once that event has returned, and the run ends once the connection is gone.
  void EndCancelled(const QString& message);
  void StopServer();
  // The end goes on once the client's connection is gone or `waitOver`.
  void FinishCancelled(bool waitOver);
  void QueueCloseCheck();
  // The refused SFTP login's session has ended: the password is asked and the login goes again.
  void LoginAgainLater();
  void End(Result result);
  // The comparison of UnchangedManifest and UnchangedSizes with what the server holds: its
  // manifest, then the walk of its folders (CompareWalked).
  void CompareWithServer();
  bool HoldsTheRecordedSite(const claServerRepair& walk) const;
  void EndCompared(bool same);
  // What the client tells of the end under way.
  claPublishEvents::Facts Facts() const;
  // Asks for the site's missing address before anything goes to the server, then connects.
  void AskSiteAddressAndConnect();

  claPreferences& mPreferences;
  claPasswordManager* mPasswords;
  View& mView;
  bool mAttended;
  std::unique_ptr<claPublishWindowServer> mServer;
  std::unique_ptr<claPublishHostingLogin> mHosting;
  // The run's messages and questions, shown after the client's event that asked for them.
  claPublishPrompts mPrompts;
  // The questions and the ends the run shares with the publish window.
  claPublishEvents mEvents{mPrompts, [this] { return mEnded; }};
  QHash<QString, QString> mAliasNames;
  std::unique_ptr<claSystemActivity> mActivity;
  std::unique_ptr<QTemporaryDir> mProbeFolder;
  Result mResult = Result::Cancelled;
  bool mReady = false;
  bool mEnded = false;  // the end began: the client's news is no longer the run's
  bool mOver = false;   // RunEnded was told
  bool mEndQueued = false;  // the cancelled end's message is on its way, RunEnded after it
  QString mEndMessage;
  bool mEndTellsRun = false;  // the end's message says why the upload ended and what is left
  bool mEndTellsStop = false;  // the user stopped at a refused file: the end names what is left
  // How long a cancelled run waits for the server's answers to the probe's DELE and the QUIT.
  QTimer mCloseWait;
  bool mUploading = false;
  bool mPublishQueued = false;  // the upload's step is on its way (a run without pauses)
  bool mComparing = false;      // the walk of UnchangedManifest's comparison is under way
  bool mListedForBuild = false;
  QStringList mEarlyBacklog;  // told before the listing came
  void EarlyFileWritten(const QString& relative);  // the listing came while the build was under way: the connection is held
  bool mCertificateAsked = false;
  bool mSkipSslNotSupported = false;  // the user chose plain text for this run
  bool mFolderOffered = false;        // the missing folder was offered to be made
  bool mPasswordAsked = false;        // the SFTP keys did not open the account: its password was asked
  bool mLoginAgain = false;           // the login goes again with it once the session has ended
};
