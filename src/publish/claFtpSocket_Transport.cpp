// The publishing work of the run's own connection over its transport (claPublishTransport): the
// upload list, manifests and the confirmations added to the updating one, unchanged-file marks,
// the removals after the upload, size checks, permissions, the pause after the server probe; the
// conversation with the server is the transport's. The run's extra sessions store files as
// the FTP lanes do, each a transport of its own driven by a claPublishLane
// (claFtpSocket_Lanes.cpp). Each step hands the transport one call and goes on when its result
// arrives in an event of its own, the way the FTP transport goes on at a socket's signal; a
// result of a connection that has ended, or of a step that the end of the run overtook, never
// arrives.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "claFtpDataSocket.h"
#include "claFtpSocket.h"
#include "claPublishRecord.h"
#include "claPublishEvents.h"
#include "claFtpTransport.h"
#include "claSftpTransport.h"
#include "claPublishUploadList.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kProbeName{claServerFileNames::kServerCheck};
const QString kManifestName{claServerFileNames::kManifest};
const QString kManifestAside{claServerFileNames::kManifestAside};
}  // namespace

// Over SFTP folders are named from the server's root; over FTP from the login folder, which the
// transport enters first. Either way WorkingDirectoryPath is the name the transport takes.
QString claFtpSocket::OwnPath(const QString& relative) const { return JoinRemotePath({WorkingDirectoryPath, relative}); }

void claFtpSocket::SetSftpTransport(const TransportMaker& make) {
  OwnDrop();
  mMakeTransport = make;
  mOwnRetired = std::exchange(mOwn, make(*this));
  mOwnFtp = nullptr;
  mOwnStale = false;
}

void claFtpSocket::MakeOwnTransport() {
  if (!std::exchange(mOwnStale, false) && (mOwnFtp != nullptr) == !OverSsh()) return;
  if (mOwn) mOwn->Drop();
  if (OverSsh()) {
    if (mOwnFtp == nullptr && mOwn) return;  // the SFTP transport, or a test's, made already
    std::unique_ptr<claPublishTransport> sftp;
    if (mMakeTransport) sftp = mMakeTransport(*this);
    else sftp = std::make_unique<claSftpTransport>(static_cast<claPublishTransport::Owner&>(*this));
    mOwnRetired = std::exchange(mOwn, std::move(sftp));
    mOwnFtp = nullptr;
    return;
  }
  std::unique_ptr<claPublishTransport> ftp = MakeFtpTransport(*this, true);
  mOwnFtp = static_cast<claFtpTransport*>(ftp.get());
  mOwnRetired = std::exchange(mOwn, std::move(ftp));
}

void claFtpSocket::TransportCertificateQuestion(const claPublishTransport::CertificateQuestion& question,
                                                std::function<void(claPublishTransport::KeyAnswer)> answer) {
  if (Quitting()) {
    answer(claPublishTransport::KeyAnswer::Refuse);
    return;
  }
  mCertificateAsking = true;
  const std::weak_ptr<AnswerToken> alive = mAliveForAnswers;
  Event_CertificateAsked(question.Host, question.Port, question.Sha256, question.Errors,
                         [this, alive, question, answer = std::move(answer)](CertificateAnswer told) {
                           if (alive.expired()) return;
                           CertificateAnswered(question, told, answer);
                         });
}

void claFtpSocket::CertificateAnswered(const claPublishTransport::CertificateQuestion& question, CertificateAnswer told,
                                       const std::function<void(claPublishTransport::KeyAnswer)>& answer) {
  if (!std::exchange(mCertificateAsking, false)) return;
  claPublishTransport::KeyAnswer given = claPublishTransport::KeyAnswer::Refuse;
  switch (told) {
    case CertificateAnswer::Refuse:
      mCertificateRefused = true;
      RecordError(claPublishEvents::Reason("PublishReasonCertificateOfNotAccepted", {question.Host}));
      break;
    case CertificateAnswer::AcceptAlways:
      Event_TrustCertificate(question.Host, question.Port, question.Sha256);
      given = claPublishTransport::KeyAnswer::AcceptAlways;
      mAcceptedFingerprint = question.Sha256;
      break;
    case CertificateAnswer::AcceptOnce:
      given = claPublishTransport::KeyAnswer::AcceptOnce;
      mAcceptedFingerprint = question.Sha256;
      break;
  }
  const std::optional<claPublishTransport::LoginResult> lost = std::exchange(mLostWhileAsked, std::nullopt);
  if (!lost) {
    // A socket held in its handshake may hear of the server's close only once it goes on.
    mAcceptedThisLogin = given != claPublishTransport::KeyAnswer::Refuse;
    answer(given);
    return;
  }
  if (Quitting()) return;
  if (given == claPublishTransport::KeyAnswer::Refuse) {
    // The refusal is the reason, not the close the server made meanwhile.
    SetPhase(Phase::Quitting, QStringLiteral("certificate refused"));
    Event_Error();
    return;
  }
  // The server ended the connection (its idle limit) while the user read the certificate: it is
  // made again, and the certificate accepted now goes on without a question.
  CallProtocolMessage(LogTag() + QStringLiteral("the server ended the connection while its certificate was asked; it is "
                                                "made again"));
  mOwnStale = true;
  Connect();
}

void claFtpSocket::TransportPlainTextQuestion(const QString& refusal, std::function<void(bool goOn)> answer) {
  if (Quitting()) {
    answer(false);
    return;
  }
  const std::weak_ptr<AnswerToken> alive = mAliveForAnswers;
  Event_SslNotSupportedAsked([this, alive, refusal, answer = std::move(answer)](bool stop) {
    if (alive.expired()) return;
    if (stop) RecordError(claPublishEvents::Reason("PublishReasonTlsRefusedWords", {claPublishTransport::Told(refusal)}));
    else mSslSupported = false;
    answer(!stop);
  });
}

void claFtpSocket::TransportLost(const QString& reason) {
  if (Quitting() || !mOwn->Active()) return;
  // A publish goes on over a connection made again for its next step (OwnReopenFor), and so does
  // a run that publishes as soon as its listing is read; a session the server ended with its 421
  // is not made again behind its back.
  const bool runGoesOn = (mPublishing || OpenLanesAtLogin) && !SessionEndedByServer();
  if (Holding() || IdleInRun() || QuestionOpen() || runGoesOn) {
    // Nothing was asked of the server: the connection is made again when the run goes on.
    CallProtocolMessage(LogTag() + QStringLiteral("the server closed the idle connection (%1); it is made again when the run "
                                                  "goes on")
                                       .arg(reason));
    mIdleGone = true;
    if (auto next = std::exchange(mAfterLoss, nullptr)) next();
    return;
  }
  if (mPublishing) {
    FailRun(reason);
    return;
  }
  // Browsing: the user is told the connection ended; the next step connects again.
  if (mOwnFtp && mOwnFtp->LastEnding() == claPublishTransport::EndKind::ConnectionClosed) {
    // A server that ends the session it let in (an idle limit, a restart) has refused nothing.
    // The transport's reason says so already, with the server's words.
    const QString said = QStringLiteral("The server ended the connection: ");
    RecordError(reason.startsWith(said) ? reason : said + claPublishTransport::Told(reason));
    SetPhase(Phase::Quitting, QStringLiteral("connection ended"));
    Event_FtpError(FtpError::ConnectionClosed);
    if (mOwn->Active() && !mOwn->Ending()) OwnEnd(QString());
    return;
  }
  mLastErrorCode = ConnectionError::Closed;
  mLastErrorText = reason;
  // A publish from the idle window makes the connection again (SendNextFile).
  mIdleGone = true;
  Event_Disconnected();
  Event_Error();
}

void claFtpSocket::QuestionAnswered(bool goesOn, std::function<void()> next) {
  if (mQuestionsOpen > 0) --mQuestionsOpen;
  if (goesOn) {
    if (mQuestionsOpen > 0 || Quitting()) return;
    if (!mIdleGone && mInitialConnected && !mOwn->Active()) mIdleGone = true;
    // A connection whose end the transport has yet to tell: the answer waits for it, or the
    // publish would take a server's goodbye for a refusal of the run.
    if (!mIdleGone && mOwn->Active() && !mOwn->Connected()) {
      mAfterLoss = std::move(next);
      return;
    }
    if (next) next();
    return;
  }
  if (QuestionOpen() || !mIdleGone || Quitting() || mPublishing) return;
  // Nothing follows the answer that would make the connection again: its end is told now.
  mIdleGone = false;
  RecordError(claPublishEvents::Reason("PublishReasonEndedWhileAsking"));
  SetPhase(Phase::Quitting, QStringLiteral("connection ended"));
  Event_FtpError(FtpError::ConnectionClosed);
  if (mOwn->Active() && !mOwn->Ending()) OwnEnd(QString());
}

void claFtpSocket::TransportPhase(Phase phase, const QString& why) {
  if (phase == Phase::Connecting || phase == Phase::Securing || phase == Phase::LoggingIn) {
    if (!mPhaseBeforeReconnection && CurrentPhase() >= Phase::Browsing && !Quitting())
      mPhaseBeforeReconnection = CurrentPhase();
    SetPhase(phase, why);
    return;
  }
  // The transport's login is through, or it is on its way out: the run tells its own end.
  const std::optional<Phase> back = std::exchange(mPhaseBeforeReconnection, std::nullopt);
  if (back && phase < Phase::Quitting) SetPhase(*back, why);
}

bool claFtpSocket::SessionEndedByServer() const {
  return mOwn && mInitialConnected && !mOwn->Connected() &&
         mOwn->LastEnding() == claPublishTransport::EndKind::ConnectionClosed;
}

// While the lanes store in the run's folder every file they finish joins a later addition.
bool claFtpSocket::TransportAdditionFollows() {
  return !Quitting() && mRun.LanesActive() && !mRun.LanesDone() && mRun.TakesConfirmations();
}

bool claFtpSocket::TransportTimedOut() {
  if (ProtocolRules().Ssh) mRun.ServerWentSilent();
  return mRun.ConnectionTimedOut();
}

// Only a run's logins are counted: while the user browses, the transport's own resumptions bound
// its reconnections.
QString claFtpSocket::TransportReconnects(const QString& where) {
  return Quitting() || !mPublishing ? QString() : mRun.LoginAgain(0, where);
}

void claFtpSocket::TransportProgress(qint64 percent) { UpdateFileSendStatus(percent); }

void claFtpSocket::TransportReconnecting() {
  Event_StatusChanged(ConnectionStatus::Reconnecting, 0, 0, QString(), 0);
}

int claFtpSocket::OwnSslState() const {
  if (!IsConnected()) return 0;
  if (ProtocolRules().Ssh || IsSecure()) return 3;
  return UseSsl ? 2 : 1;
}

void claFtpSocket::OwnLoginFailed(const claPublishTransport::LoginResult& result) {
  if (mCertificateAsking) {
    // Told, or made again, with the answer to the certificate's question.
    CallProtocolMessage(LogTag() + QStringLiteral("the connection ended while its certificate is asked"));
    mLostWhileAsked = result;
    return;
  }
  const claPublishTransport::EndKind ended = mOwn->LastEnding();
  if (std::exchange(mAcceptedThisLogin, false) && !Quitting() && ended != claPublishTransport::EndKind::LoginRefused &&
      ended != claPublishTransport::EndKind::TlsRequired) {
    // The server ended the connection while the user read its certificate (its 421 may come as
    // the answer to the first command after it): made again once, the certificate accepted now
    // goes on without a question.
    CallProtocolMessage(LogTag() + QStringLiteral("the server ended the connection while its certificate was asked; it is "
                                                  "made again"));
    mOwnStale = true;
    Connect();
    return;
  }
  if (result.Link != claPublishTransport::LinkFailure::None) {
    mLastErrorCode = result.Link;
    mLastErrorText = result.LinkWords;
  } else if (!result.Reached) {
    mLastErrorCode = ConnectionError::Other;
  }
  const claPublishTransport::EndKind ending = mOwn->LastEnding();
  if (ending == claPublishTransport::EndKind::LoginRefused ||
      (result.Refused && ending == claPublishTransport::EndKind::None)) {
    RecordError(claPublishEvents::Reason("PublishReasonLoginOfRefused", {User, claPublishTransport::Told(result.Error)}));
    CallProtocolMessage(LogTag() + QStringLiteral("login refused"));
    // Quitting before the window hears of it: what it does then (Disconnect) ends the client.
    SetPhase(Phase::Quitting, QStringLiteral("login refused"));
    Event_FtpError(FtpError::LoginRefused);
    if (mOwn->Active() && !mOwn->Ending()) OwnEnd(QString());
    return;
  }
  RecordError(result.Error);
  SetPhase(Phase::Quitting, QStringLiteral("no login"));
  switch (ending) {
    case claPublishTransport::EndKind::ConnectionRefused: Event_FtpError(FtpError::ConnectionRefused); break;
    case claPublishTransport::EndKind::ConnectionClosed: Event_FtpError(FtpError::ConnectionClosed); break;
    case claPublishTransport::EndKind::TlsRequired: Event_FtpError(FtpError::TlsRequired); break;
    default:
      if (ProtocolRules().ErrorEventTellsEnd) Event_Error();
      break;
  }
  if (mOwn->Active() && !mOwn->Ending()) OwnEnd(result.Error);
}

void claFtpSocket::OwnRemoveLeftProbe(std::function<void()> then) {
  if (LeftProbe.isEmpty() || mLeftProbeTried) {
    then();
    return;
  }
  if (OwnReopenFor([this, then] { OwnRemoveLeftProbe(then); })) return;
  mLeftProbeTried = true;
  // LeftProbe names the probe from the server's root (ProbePath); the transport's paths start at
  // the login folder.
  QString path = LeftProbe;
  if (!ProtocolRules().FoldersFromRoot && !mPathPrefix.isEmpty() && mPathPrefix != u"/") {
    const QString home = RemoteFolder(mPathPrefix);
    path = path.startsWith(home) ? path.mid(home.size() - 1) : QString();
  }
  if (path.isEmpty()) {
    CallProtocolMessage(LogTag() + QStringLiteral("the probe an earlier run left could not be removed"));
    then();
    return;
  }
  mOwn->Remove({{LeftProbe, path, false}}, [this, then = std::move(then)](claPublishTransport::Removals result) {
    if (!result.Connected) {
      OwnEnd(result.Error);
      return;
    }
    // A refusal that says the file is not there means the probe is gone too; one that refuses keeps it.
    bool gone = !result.Removed.isEmpty();
    for (const auto& [name, refusal] : std::as_const(result.Refusals))
      gone = gone || (refusal.startsWith(QStringLiteral("550")) &&
                      (refusal.contains(QStringLiteral("exist"), Qt::CaseInsensitive) ||
                       refusal.contains(QStringLiteral("not found"), Qt::CaseInsensitive) ||
                       refusal.contains(QStringLiteral("no such"), Qt::CaseInsensitive)));
    if (gone) {
      CallProtocolMessage(LogTag() + QStringLiteral("the probe an earlier run left is removed"));
      LeftProbe.clear();
      Event_ProbeRemoved();
    } else {
      CallProtocolMessage(LogTag() + QStringLiteral("the probe an earlier run left could not be removed"));
    }
    if (!mOwn->Active() || Quitting()) return;
    then();
  });
}

void claFtpSocket::ForgetPassphrase() {
  mPassphrase.fill(QChar(0));
  mPassphrase.clear();
  mPassphraseKey.clear();
}

// Only a store that went may have left the probe: one never sent (refused its data connection, cut
// before its STOR) left nothing, and the check file is not named as perhaps there.
void claFtpSocket::ProbeUploadBegins() { mProbeUnderWay = true; }

void claFtpSocket::ProbeUploadEnded(const claPublishTransport::Stored& result) {
  mProbeUnderWay = false;
  // Only a server that answered, and refused the file before it took any of it, says the probe
  // is not there; a cut, a time-out or an abort may have left it whole or in part.
  if (!result.Ok && result.Connected && result.Denied && !result.Aborted) mProbeOnServer = false;
}

void claFtpSocket::OwnDrop(int waitMs) {
  mOwnAheadDue.clear();
  mOwnAheadTold.clear();
  mOwnAwaitingAhead = false;
  mOwnAdditionsOut = 0;
  mOwn->Drop(waitMs);
}

void claFtpSocket::TransportMessage(const QString& line) { CallProtocolMessage(line); }

void claFtpSocket::TransportConnected(const QString& hostKey) {
  Event_StatusChanged(mInitialConnected ? ConnectionStatus::Reconnecting : ConnectionStatus::Connecting, 0, 0, QString(), 0);
  mInitialConnected = true;
  CallProtocolMessage(LogTag() + QStringLiteral("connected, host key %1").arg(hostKey));
}

void claFtpSocket::TransportLoggingIn() { SetPhase(Phase::LoggingIn, QStringLiteral("the host key is known")); }

claPublishTransport::KeyAnswer claFtpSocket::TransportHostKeyQuestion(const QString& fingerprint) {
  const CertificateAnswer answer = Event_HostKeyQuestion(Address, Port, fingerprint);
  if (answer != CertificateAnswer::Refuse) mAcceptedHostKey = fingerprint;
  switch (answer) {
    case CertificateAnswer::Refuse: return claPublishTransport::KeyAnswer::Refuse;
    case CertificateAnswer::AcceptOnce: return claPublishTransport::KeyAnswer::AcceptOnce;
    case CertificateAnswer::AcceptAlways: return claPublishTransport::KeyAnswer::AcceptAlways;
  }
  return claPublishTransport::KeyAnswer::Refuse;
}

claFtpSocket::PassphraseAnswer claFtpSocket::TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) {
  PassphraseAnswer answer = Event_KeyPassphrase(keyFile, wrongBefore);
  KeepPassphrase(keyFile, answer);
  return answer;
}

void claFtpSocket::KeepPassphrase(const QString& keyFile, const PassphraseAnswer& answer) {
  // The extra sessions log in with the same key once the probe check is through: what opened it
  // (the last one given, as a wrong one asks again) is what they get.
  ForgetPassphrase();
  if (answer.Given && ConnectionsAsked() > 1) {
    mPassphraseKey = keyFile;
    mPassphrase = answer.Passphrase;
  }
}

void claFtpSocket::TransportHostKeyAsked(const QString& fingerprint, std::function<void(claPublishTransport::KeyAnswer)> answer) {
  const std::weak_ptr<AnswerToken> alive = mAliveForAnswers;
  Event_HostKeyAsked(Address, Port, fingerprint, [this, alive, fingerprint, answer = std::move(answer)](CertificateAnswer told) {
    if (alive.expired()) return;
    if (told != CertificateAnswer::Refuse) mAcceptedHostKey = fingerprint;
    answer(told == CertificateAnswer::AcceptAlways ? claPublishTransport::KeyAnswer::AcceptAlways
           : told == CertificateAnswer::AcceptOnce ? claPublishTransport::KeyAnswer::AcceptOnce
                                                   : claPublishTransport::KeyAnswer::Refuse);
  });
}

void claFtpSocket::TransportPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                            std::function<void(claPublishTransport::PassphraseAnswer)> answer) {
  const std::weak_ptr<AnswerToken> alive = mAliveForAnswers;
  Event_KeyPassphraseAsked(keyFile, wrongBefore, [this, alive, keyFile, answer = std::move(answer)](PassphraseAnswer given) {
    if (alive.expired()) return;
    KeepPassphrase(keyFile, given);
    answer(std::move(given));
  });
}

claPublishTransport::Account claFtpSocket::OwnAccount() const {
  claPublishTransport::Account account;
  account.Host = Address;
  account.Port = Port;
  account.User = User;
  account.Password = Password;
  account.KnownHostsFile = KnownHostsFile;
  account.KeyFolder = KeyFolder;
  account.PrivateKeyFile = PrivateKeyFile;
  account.ReplyTimeoutMs = mReplyTimeoutMs;
  return account;
}

void claFtpSocket::OwnConnect() {
  OwnDrop();
  mAcceptedHostKey.clear();
  ForgetPassphrase();
  mOwn->Connect(OwnAccount(), [this](claPublishTransport::LoginResult result) {
    if (result.Ok) {
      OwnLoggedIn(result);
      return;
    }
    OwnLoginFailed(result);
  });
}

void claFtpSocket::OwnLoggedIn(const claPublishTransport::LoginResult& result) {
  mAcceptedThisLogin = false;
  CallProtocolMessage(LogTag() + QStringLiteral("logged in"));
  if (!mInitialConnected) {
    // The SFTP transport tells its connection as it comes (TransportConnected); FTP's with the login.
    Event_StatusChanged(ConnectionStatus::Connecting, 0, 0, QString(), 0);
    mInitialConnected = true;
  }
  if (mOwnFtp) {
    mAcceptedFingerprint = mOwnFtp->AcceptedFingerprint();
    mSslSupported = !mOwnFtp->PlainTextChosen();
  }
  if (mResuming) {
    OwnResume();
    return;
  }
  mResumeStep = nullptr;
  mBrowseReopens = 0;
  SetPhase(Phase::Browsing, QStringLiteral("logged in"));
  QString home = result.Home.isEmpty() ? QStringLiteral("/") : result.Home;
  if (!home.endsWith(u'/')) home += u'/';
  const QString remembered = WorkingDirectoryPath;
  if (!ProtocolRules().FoldersFromRoot) {
    // Folders are named below the login folder, which is where the connection starts.
    mPathPrefix = result.Home;
    WorkingDirectoryPath = QStringLiteral("/");
    Event_SslStatusChanged(OwnSslState());
    Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
    Event_LoggedIn();
    if (!mOwn->Active() || Quitting()) return;
    RunLoggedIn();
    OwnRemoveLeftProbe([this, remembered] {
      const QString folder = RemoteFolder(remembered);
      if (folder != u"/") mEnteringRemembered = true;
      OwnEnter(folder);
    });
    return;
  }
  // SFTP names every folder from the server's root, so that the browser can go above the login
  // folder (a web root in /var/www) and the status line names the folder as the server does.
  mPathPrefix.clear();
  WorkingDirectoryPath = home;
  Event_SslStatusChanged(3);
  Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
  Event_LoggedIn();
  if (!mOwn->Active() || Quitting()) return;
  RunLoggedIn();
  // As after an FTP login: the listing is of the remembered folder, or of the login folder when
  // that one is not there (the window tells the difference by the folder's name). A folder
  // without a leading "/" is below the login folder; one with it is the server's, else, as
  // earlier versions kept it, below the login folder.
  if (remembered.isEmpty() || remembered == u"/") {
    OwnEnter(home);
    return;
  }
  mEnteringRemembered = true;
  if (!remembered.startsWith(u'/')) {
    OwnEnter(home + remembered);
    return;
  }
  OwnEnter(remembered, home + remembered.mid(1));
}

void claFtpSocket::OwnResume() {
  if (!mPublishing && mResumeStep) {
    // Browsing: the step the connection was made again for enters the folder it wants itself.
    mResuming = false;
    CallProtocolMessage(LogTag() + QStringLiteral("reconnected"));
    if (std::exchange(mCancelAtLogin, false) || Quitting()) {
      mResumeStep = nullptr;
      OwnEnd(QString());
      return;
    }
    std::exchange(mResumeStep, nullptr)();
    return;
  }
  // Back in the run's folder the run goes on where it was, or only ends (a Cancel or a failure
  // meanwhile): its listing and manifest are the run's own by now and stay as they are.
  const QString folder = WorkingDirectoryPath;
  mOwn->EnterFolder(folder, QString(), QString(), [this, folder](claPublishTransport::Listing result) {
    mResuming = false;
    if (!result.Ok || !result.Exists) {
      OwnEnd(result.Ok ? claPublishEvents::Reason("PublishReasonFolderGone", {folder}) : result.Error);
      return;
    }
    CallProtocolMessage(LogTag() + QStringLiteral("reconnected"));
    if (std::exchange(mCancelAtLogin, false) || Quitting()) {
      mResumeStep = nullptr;
      OwnEnd(QString());
      return;
    }
    SetRunPhase(RunPhase(), QStringLiteral("reconnected"));
    Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
    if (!mOwn->Active() || Quitting()) return;
    if (auto step = std::exchange(mResumeStep, nullptr)) {
      step();
      return;
    }
    SendNextFile(std::exchange(mResumeNext, false));
  });
}

bool claFtpSocket::OwnLostBetweenSteps() const {
  return !Quitting() && !mResuming && mInitialConnected && mOwn->Active() && !mOwn->Ending() && !mOwn->Connected() &&
         !SessionEndedByServer();
}

bool claFtpSocket::OwnReopenFor(std::function<void()> step) {
  if (Quitting() || mResuming || (!mIdleGone && !OwnLostBetweenSteps())) return false;
  if (!mPublishing && ++mBrowseReopens > kMaxResumes) {
    // A server that closes every connection before its listing: the step meets the end as it is.
    mIdleGone = false;
    return false;
  }
  mIdleGone = true;
  CallProtocolMessage(LogTag() + QStringLiteral("the connection ended between two commands; it is made again"));
  mResumeStep = std::move(step);
  ReopenIdle(claPublishEvents::Reason("PublishWhereBetweenCommands"));
  return true;
}

bool claFtpSocket::ReopenIdle(const QString& where) {
  if (!std::exchange(mIdleGone, false)) return false;
  // A connection the server closed costs a login like any other end; the one that only removes
  // the probe and says goodbye is the run's last.
  if (!Quitting() && mPublishing) {
    if (const QString spent = mRun.LoginAgain(0, where); !spent.isEmpty()) {
      FailRun(spent);
      return true;
    }
  }
  mResuming = true;
  OwnConnect();
  return true;
}

void claFtpSocket::OwnEnter(const QString& wanted, const QString& alternative) {
  if (!mOwn->Active() || mOwn->Ending()) return;
  if (OwnReopenFor([this, wanted, alternative] { OwnEnter(wanted, alternative); })) return;
  // Folders are named from the server's root; `alternative` is where the folder may lie instead
  // (below the login folder, as earlier versions stored every folder).
  const QString folder = RemoteFolder(wanted);
  const QString other = alternative.isEmpty() ? QString() : RemoteFolder(alternative);
  mOwn->EnterFolder(
      folder, other, WorkingDirectoryPath, [this, folder, other, wanted, alternative](claPublishTransport::Listing result) {
        const bool remembered = std::exchange(mEnteringRemembered, false);
        // A session gone under the listing tells nothing of the folder. SFTP makes it again here
        // (FTP's transport has done so under the step already): the new one enters the folder
        // asked for, never the login folder the session stood in until then.
        const bool lost = !result.Ok && !result.Connected;
        if (lost && ProtocolRules().Ssh && !result.TimedOut &&
            OwnReopenFor([this, wanted, alternative, remembered] {
              mEnteringRemembered = remembered;
              OwnEnter(wanted, alternative);
            }))
          return;
        if (result.Exists) WorkingDirectoryPath = RemoteFolder(result.Alternative ? other : folder);
        else if (!lost) CallProtocolMessage(LogTag() + QStringLiteral("the folder %1 is not there").arg(folder));
        // The folder the session was made for is missing: nothing may go up where it is instead.
        if (result.Exists) mFolderMissing.clear();
        else if (remembered && !lost) mFolderMissing = folder;
        if (!result.Ok) {
          OwnEnd(result.Error);
          return;
        }
        mBrowseReopens = 0;
        RemoteSolvantoInfoFile.reset();
        RemoteManifestDigest.clear();
        if (result.ManifestTooLarge) {
          OwnEnd(claPublishEvents::Reason("PublishReasonListingOrManifestTooLarge",
                                          {QString::number(claFtpDataSocket::kMaxDownloadBytes / (1024 * 1024))}));
          return;
        }
        if (result.HasManifest) {
          RemoteSolvantoInfoFile = std::make_unique<claSolvantoInfoFile>();
          RemoteSolvantoInfoFile->SetData(QString::fromUtf8(result.Manifest));
          RemoteManifestDigest = claPublishRecord::ManifestDigest(result.Manifest);
        }
        // The listing in the facts form of MLSD, which the folder list reads for both transports,
        // or as the server sent it where the protocol has a listing of its own.
        QString names = result.Names;
        const QString details = result.Details;
        if (names.isEmpty() && details.isEmpty()) {
          for (const claPublishTransport::Entry& entry : std::as_const(result.Entries)) {
            names += QStringLiteral("type=%1;size=%2;")
                         .arg(entry.Folder ? QStringLiteral("dir") : QStringLiteral("file"))
                         .arg(entry.Size);
            if (entry.Modified.isValid())
              names += QStringLiteral("modify=") + entry.Modified.toString(QStringLiteral("yyyyMMddHHmmss")) + u';';
            names += u' ' + entry.Name + QStringLiteral("\r\n");
          }
        }
        mListingCut = result.Cut;
        mHeldFolder = WorkingDirectoryPath;
        mHeldNames = names;
        mHeldDetails = details;
        Event_FileListReceived(FolderName(), names, details);
        if (!mOwn->Active() || Quitting()) return;
        Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
      });
}

bool claFtpSocket::HeldListing(QString* names, QString* details) const {
  if (mListingCut || mHeldFolder.isEmpty() || mHeldFolder != WorkingDirectoryPath) return false;
  *names = mHeldNames;
  *details = mHeldDetails;
  return true;
}

bool claFtpSocket::ListFolder(const QString& folder, std::function<void(const claPublishTransport::Listing&)> done) {
  if (!IsConnected() || Quitting() || !mOwn->Active() || mOwn->Ending()) return false;
  if (OwnReopenFor([this, folder, done] {
        if (!ListFolder(folder, done)) done(claPublishTransport::Listing{});
      }))
    return true;
  mOwn->ListFolder(RemoteFolder(folder), [this, done](claPublishTransport::Listing result) {
    if (!result.Ok && !result.Connected) {
      // The connection went under the listing: the client ends as for any step, and the walk
      // with it.
      OwnEnd(result.Error);
      return;
    }
    done(result);
  });
  return true;
}

void claFtpSocket::OwnMakeFolder(const QString& folder) {
  mOwn->MakeFolder(folder.chopped(1), [this, folder](claPublishTransport::Status result) {
    if (!result.Ok) {
      OwnEnd(claPublishEvents::Reason("PublishReasonFolderNotMade", {folder, result.Error}));
      return;
    }
    CallProtocolMessage(LogTag() + QStringLiteral("made the folder %1").arg(folder));
    OwnEnter(folder);
  });
}

void claFtpSocket::OwnSendNext(bool next) {
  if (!mOwn->Active() || mOwn->Ending()) return;
  switch (AdvanceRun(next)) {
    // The extra sessions store the span's files: the run goes on when one of them tells it.
    case RunStep::Wait: return;
    case RunStep::Removals: mOwn->Later([this] { OwnRemovals(); }); return;
    case RunStep::End: {
      const std::function<void()> finish = [this] {
        mFinished = true;
        Event_StatusChanged(ConnectionStatus::Finishing, 1, 1, QString(), 0);
        OwnEnd(QString());
      };
      // The probe's removal and the goodbye go over a connection that is there.
      mOwn->Later([this, finish] {
        if (!OwnReopenFor(finish)) finish();
      });
      return;
    }
    case RunStep::Confirm: mOwn->Later([this] { OwnConfirm(); }); return;
    case RunStep::Send:
      if (IsFinalManifest(FileListPos)) SetRunPhase(Phase::Confirming, QStringLiteral("the final manifest"));
      mOwn->Later([this] { OwnSendEntry(); });
      return;
  }
}

// The confirmations go at the end of this run's updating manifest, as APPE adds them over FTP.
// While the lanes store, several may be on their way (OwnConfirmMore): each is told in the
// order it went, and the walk goes on once the last of them is up.
void claFtpSocket::OwnConfirm() {
  if (OwnReopenFor([this] { OwnConfirm(); })) return;
  const qsizetype bytes = mRun.Addition().size();
  ++mOwnAdditionsOut;
  mOwn->Confirm(OwnPath(kManifestName), mRun.Addition(), [this, bytes](claPublishTransport::Status result) {
    --mOwnAdditionsOut;
    if (!result.Ok && !result.Connected) {
      // Handed back by the journal's connection after this one had ended idle (its port asked
      // ahead refused, then closed): nothing of it went over this one, and it goes again, whole,
      // over the connection made again.
      if (mIdleGone && OwnReopenFor([this] { OwnConfirm(); })) return;
      OwnEnd(result.Error);
      return;
    }
    if (!mRun.TakesConfirmations()) {
      // Refused before: what was on its way with it changes nothing.
    } else if (!result.Ok) {
      // Without confirmations the run publishes as before; only a cut would cost more.
      CallProtocolMessage(LogTag() + QStringLiteral("the server's manifest takes no confirmations (%1); a broken run "
                                         "sends everything again")
                              .arg(result.Error));
      mRun.ConfirmationsRefused();
    } else {
      CallProtocolMessage(LogTag() + QStringLiteral("appended %1 bytes to %2").arg(bytes).arg(kManifestName));
      mRun.AdditionUp();
    }
    ConfirmationSent();
    if (!mOwn->Active() || Quitting()) return;
    if (mOwnAdditionsOut > 0) {
      OwnConfirmMore();
      return;
    }
    // A question asked meanwhile holds the walk: its answer takes the step.
    SendNextFile(false);
  });
}

void claFtpSocket::OwnConfirmMore() {
  // A connection being made again is not back in the run's folder yet: its resumption sends
  // what is due.
  if (Quitting() || mAdvancing || mResuming || !mRun.AnotherAdditionDue(mOwn->AdditionsAtOnce())) return;
  mRun.BeginAddition();
  OwnConfirm();
}

void claFtpSocket::OwnSendEntry() {
  if (OwnReopenFor([this] { OwnSendEntry(); })) return;
  const QString remote = CurrentPath();
  if (remote.isNull()) {
    EntryFailed(claPublishEvents::Reason("PublishReasonPathUnsendable", {Uploads.Remote(FileListPos)}));
    return;
  }
  // An entry of a batch on its way: its result is here already, or the batch tells it.
  if (const auto told = mOwnAheadTold.constFind(FileListPos); told != mOwnAheadTold.cend()) {
    const claPublishTransport::Stored result = *told;
    mOwnAheadTold.erase(told);
    OwnEntryEnded(remote, Uploads.IsFolder(FileListPos), false, result);
    return;
  }
  if (mOwnAheadDue.contains(FileListPos)) {
    mOwnAwaitingAhead = true;
    return;
  }
  if (Uploads.IsFolder(FileListPos) && ProtocolRules().RefusedFolderMayExist && mRun.FolderMade(Uploads.Remote(FileListPos)) &&
      PermissionsToSet() == 0) {
    // The server's final manifest shows the folder made: no MKD to be refused as existing.
    mRun.StoredInside(Uploads.Remote(FileListPos));
    mStoredAny = true;
    AfterEntry();
    return;
  }
  UpdateFileSendStatus(0);
  if (!mOwn->Active() || Quitting()) return;
  claPublishTransport::Send entry;
  entry.Target = OwnPath(remote);
  entry.Source = UploadSource();
  entry.Folder = Uploads.IsFolder(FileListPos);
  entry.Size = entry.Folder ? -1 : QFileInfo(entry.Source).size();
  entry.Permissions = PermissionsToSet();
  // After a broken run the rows the server's updating manifest lacks are added to it: a store
  // would empty it, and a cut then would cost every confirmation it holds.
  entry.Append = FileListPos == 1 && mRun.AppendsTwin();
  if (ManifestGoesAside(entry.Folder, entry.Append)) entry.Target = OwnPath(kManifestAside);
  if (entry.Append) {
    QFile in(entry.Source);
    if (!in.open(QIODevice::ReadOnly)) {
      EntryFailed(claPublishEvents::Reason("PublishReasonCannotRead", {entry.Source, in.errorString()}));
      return;
    }
    entry.Rows = in.readAll();
  }
  if (const QList<qsizetype> ahead = OwnEntriesAhead(); !ahead.isEmpty()) {
    OwnSendAhead(entry, ahead);
    return;
  }
  if (IsProbe()) ProbeUploadBegins();
  mOwn->SendEntry(entry, [this, remote, folder = entry.Folder, append = entry.Append](claPublishTransport::Stored result) {
    if (IsProbe()) ProbeUploadEnded(result);
    OwnEntryEnded(remote, folder, append, result);
  });
}

QList<qsizetype> claFtpSocket::OwnEntriesAhead() const {
  QList<qsizetype> ahead;
  const auto probe = [this](qsizetype pos) { return Uploads.Remote(pos) == kProbeName; };
  const auto plain = [this, &probe](qsizetype pos) {
    return (pos > 1 || !mRun.AppendsTwin()) && !IsFinalManifest(pos) && !probe(pos) &&
           !SafeRemotePath(Uploads.Remote(pos)).isNull();
  };
  if (!plain(FileListPos)) return ahead;
  const auto madeBefore = [this](qsizetype pos) {
    return ProtocolRules().RefusedFolderMayExist && mRun.FolderMade(Uploads.Remote(pos));
  };
  if (Uploads.IsFolder(FileListPos) && PermissionsToSet() == 0 && mOwn->FoldersAtOnce() > mOwn->EntriesAtOnce()) {
    // Folders one after another, nothing between them, go together where the transport gains by
    // it (FTP: their MKD lines at once); the walk passes over what it passes over.
    for (qsizetype pos = FileListPos + 1; pos <= Uploads.Count() && ahead.size() + 1 < mOwn->FoldersAtOnce(); ++pos) {
      if (mRun.LanesActive() && pos >= mRun.SpanEnd()) break;
      if (!IsFinalManifest(pos) && mRun.PassesOver(pos, SolvantoInfoFile)) continue;
      if (!plain(pos) || !Uploads.IsFolder(pos) || PermissionsToSet(pos) != 0 || madeBefore(pos)) break;
      ahead.append(pos);
    }
    return ahead;
  }
  // The walk's next entries as StepAt would go on to them: passed over what it passes over, and
  // up to the next step that is no store (the lanes' end of the span, the final manifest, the
  // probe), to a later tier, or to the file that brings the journal to its budget, after which
  // an addition is due. A cut then costs what is in flight and the budget, as with lanes. The
  // share of the span's files this connection took as a lane goes whole, as a lane's batch does.
  const auto bytesOf = [this](qsizetype pos) -> qint64 {
    return Uploads.IsFolder(pos) || !mRun.Confirms(pos) ? 0 : Uploads.LocalSize(pos);
  };
  const bool budgeted = mRun.TakesConfirmations();
  qint64 pending = mRun.PendingBytes() + bytesOf(FileListPos);
  int tier = Uploads.IsFolder(FileListPos) ? -1 : mRun.TierOf(FileListPos);
  const qsizetype most = mOwn->EntriesAtOnce();
  for (qsizetype pos = FileListPos + 1; pos <= Uploads.Count() && ahead.size() + 1 < most; ++pos) {
    if (mRun.LanesActive() && pos >= mRun.SpanEnd()) break;
    if (!IsFinalManifest(pos) && mRun.PassesOver(pos, SolvantoInfoFile)) continue;
    // The probe goes with the twin before it, and nothing after it before its check.
    if (FileListPos == 1 && probe(pos) && !SafeRemotePath(Uploads.Remote(pos)).isNull()) {
      ahead.append(pos);
      break;
    }
    if (!plain(pos)) break;
    if (!Uploads.IsFolder(pos)) {
      // A transport that confirms beside its batch goes on past the budget: the walk sends the
      // addition as the files are told through, while the files after them stream, and a cut
      // costs what is in flight (the batch's window) and the budget. A file that alone reaches
      // the budget begins a batch of its own, so that what went before it is confirmed while it
      // goes, and a cut in it costs it alone.
      const bool beside = mOwn->ConfirmsBesideEntries();
      if (budgeted && (beside ? bytesOf(pos) >= mRun.Budget() : pending >= mRun.Budget()) &&
          !(mRun.ClaimedByRun(FileListPos) && mRun.ClaimedByRun(pos)))
        break;
      if (tier >= 0 && mRun.TierOf(pos) != tier) break;
      tier = mRun.TierOf(pos);
      pending += bytesOf(pos);
    }
    ahead.append(pos);
  }
  return ahead;
}

void claFtpSocket::OwnSendAhead(const claPublishTransport::Send& first, const QList<qsizetype>& ahead) {
  QList<claPublishTransport::Send> entries{first};
  for (const qsizetype pos : ahead) {
    claPublishTransport::Send entry;
    entry.Target = OwnPath(SafeRemotePath(Uploads.Remote(pos)));
    entry.Source = mRun.UploadSource(pos);
    entry.Folder = Uploads.IsFolder(pos);
    entry.Size = entry.Folder ? -1 : Uploads.LocalSize(pos);
    entry.Permissions = PermissionsToSet(pos);
    entries.append(entry);
  }
  const QList<qsizetype> batch = QList<qsizetype>{FileListPos} + ahead;
  // The window hears of each file's start before the session has it, as of a file sent alone.
  for (const qsizetype pos : ahead) {
    Event_StatusChanged(ConnectionStatus::Uploading, (FileListPos - 1) * 100, Uploads.Count() * 100,
                        QFileInfo(Uploads.Local(pos)).fileName(), 0);
    if (!mOwn->Active() || Quitting()) return;
  }
  mOwnAheadDue = batch;
  mOwnAheadTold.clear();
  mOwnAwaitingAhead = true;
  if (Uploads.Remote(batch.last()) == kProbeName) ProbeUploadBegins();
  mOwn->SendEntries(entries, [this, batch](qsizetype i, claPublishTransport::Stored result) {
    const qsizetype pos = batch.at(i);
    mOwnAheadDue.removeOne(pos);
    if (Uploads.Remote(pos) == kProbeName) ProbeUploadEnded(result);
    if (!mOwnAwaitingAhead || pos != FileListPos) {
      mOwnAheadTold.insert(pos, result);
      return;
    }
    mOwnAwaitingAhead = false;
    OwnEntryEnded(CurrentPath(), Uploads.IsFolder(pos), false, result);
  });
}

void claFtpSocket::OwnEntryEnded(const QString& remote, bool folder, bool append, const claPublishTransport::Stored& result) {
  if (!result.Ok) {
    // A manifest that failed in its place goes aside first again when it goes again.
    mManifestInPlace = false;
    if (!result.Connected) {
      if (result.Aborted) Event_FtpError(FtpError::UploadAborted);
      if (!mOwn->Active() || mOwn->Ending()) return;
      OwnEnd(result.Error);
      return;
    }
    if (result.Aborted) {
      // The server gives up on the file and the run with it; the connection is still there for
      // the probe's removal and the goodbye.
      Event_FtpError(FtpError::UploadAborted);
      if (!mOwn->Active() || Quitting()) return;
      FailRun(result.Error);
      return;
    }
    if (folder && result.Failed.isEmpty() && ProtocolRules().RefusedFolderMayExist) {
      // Perhaps there already: what is stored inside it shows whether it is.
      if (!result.PermissionsError.isEmpty()) {
        CallProtocolMessage(LogTag() + result.PermissionsError);
        mRun.Warn(result.PermissionsError);
      }
      mRun.FolderRefused(Uploads.Remote(FileListPos), result.Error);
      SendNextFile(true);
      return;
    }
    if (append) {
      // A server that takes no additions gets the whole manifest, as before resumption was known.
      CallProtocolMessage(LogTag() + QStringLiteral("the server's manifest takes no additions (%1)").arg(result.Error));
      MergeIntoTwin(false);
      if (!mOwn->Active() || Quitting()) return;
      OwnSendEntry();
      return;
    }
    if (!result.Failed.isEmpty()) {
      EntryFailed(result.Failed);
      return;
    }
    const QString refused = claPublishEvents::Reason("PublishReasonRefusedEntry", {Uploads.Remote(FileListPos), result.Error});
    if (result.Denied && !RefuseFile(Uploads.Local(FileListPos), refused)) {
      if (!mOwn->Active() || Quitting()) return;
      FailRun(refused);
      return;
    }
    if (!mOwn->Active() || Quitting()) return;
    // Asked about, the walk holds at its next step until the answer.
    EntryFailed(refused);
    return;
  }
  const bool toldBySteps = ProtocolRules().TellsItsSteps;
  if (!folder && !append && !toldBySteps) {
    if (const QString short_ = claPublishTransport::SizeCheck(result.Held, result.Sent, Uploads.Remote(FileListPos));
        !short_.isEmpty()) {
      EntryFailed(short_);
      return;
    }
  }
  if (ManifestGoesAside(folder, append)) {
    OwnPlaceManifest([this, remote, folder, append, result] { OwnEntryStored(remote, folder, append, result); });
    return;
  }
  if (!folder && !append && Uploads.Remote(FileListPos) == kManifestName && std::exchange(mManifestInPlace, false)) {
    // The manifest is whole in its place: its copy aside goes.
    const QString aside = OwnPath(kManifestAside);
    mOwn->Remove({{kManifestAside, aside, false}}, [this, remote, folder, append, result](claPublishTransport::Removals removed) {
      if (!removed.Connected) {
        OwnEnd(removed.Error);
        return;
      }
      if (removed.Removed.isEmpty())
        CallProtocolMessage(LogTag() + QStringLiteral("the copy of %1 written aside stays on the server").arg(kManifestName));
      OwnEntryStored(remote, folder, append, result);
    });
    return;
  }
  OwnEntryStored(remote, folder, append, result);
}

bool claFtpSocket::ManifestGoesAside(bool folder, bool append) const {
  return !folder && !append && !mManifestInPlace && Uploads.Has(FileListPos) && Uploads.Remote(FileListPos) == kManifestName;
}

void claFtpSocket::OwnPlaceManifest(std::function<void()> then) {
  const QString aside = OwnPath(kManifestAside);
  const QString live = OwnPath(kManifestName);
  mOwn->Rename(aside, live, [this, then = std::move(then)](claPublishTransport::Status result) {
    if (result.Ok) {
      CallProtocolMessage(LogTag() + QStringLiteral("renamed %1 to %2").arg(kManifestAside, kManifestName));
      then();
      return;
    }
    if (!result.Connected) {
      OwnEnd(result.Error);
      return;
    }
    // The copy aside is whole and stays while the manifest goes over the live one: a cut then
    // leaves it for the next run to read.
    CallProtocolMessage(LogTag() + QStringLiteral("the server did not rename %1 (%2); %3 is written in its place")
                                       .arg(kManifestAside, claPublishTransport::Told(result.Error), kManifestName));
    mManifestInPlace = true;
    claPublishTransport::Send entry;
    entry.Target = OwnPath(kManifestName);
    entry.Source = UploadSource();
    entry.Size = QFileInfo(entry.Source).size();
    entry.Permissions = PermissionsToSet();
    mOwn->SendEntry(entry, [this](claPublishTransport::Stored stored) { OwnEntryEnded(CurrentPath(), false, false, stored); });
  });
}

void claFtpSocket::OwnEntryStored(const QString& remote, bool folder, bool append, const claPublishTransport::Stored& result) {
  const bool toldBySteps = ProtocolRules().TellsItsSteps;
  // The protocol names every entry that reached the server, as FTP's STOR and MKD lines do.
  if (!toldBySteps)
    CallProtocolMessage(folder   ? LogTag() + QStringLiteral("made folder %1").arg(remote)
                      : append ? LogTag() + QStringLiteral("appended to %1").arg(remote)
                               : LogTag() + QStringLiteral("stored %1").arg(remote));
  if (IsProbe()) mProbeOnServer = true;
  mStoredAny = true;
  mRun.StoredInside(Uploads.Remote(FileListPos));
  // A mode the server kept is no failure of the upload, and no success to keep quiet about either:
  // the scripts of a folder left at the server's mode may store nothing.
  if (!result.PermissionsError.isEmpty()) {
    CallProtocolMessage(LogTag() + result.PermissionsError);
    mRun.Warn(result.PermissionsError);
  }
  UpdateFileSendStatus(100);
  if (!mOwn->Active() || Quitting()) return;
  // The probe's pause, or the file's confirmation collected, then the next entry.
  AfterEntry();
}

void claFtpSocket::OwnRemovals() {
  // Once every file is up, before the final manifest: what the remote manifest lists and the
  // build no longer has, in the order the FTP run takes too: pages first (a visitor may still open
  // an old page, and it must find what it names until it is gone itself), then the other files,
  // then folders from the deepest. A removal the server refuses (a folder that holds somebody
  // else's files) leaves the entry.
  if (OwnReopenFor([this] { OwnRemovals(); })) return;
  const QStringList removed = claPublishRun::RemovedEntries(RemoteSolvantoInfoFile.get(), SolvantoInfoFile);
  // The windows say that files are removed only when some are.
  if (!removed.isEmpty()) {
    Event_StatusChanged(ConnectionStatus::ClearingUp, 0, 0, QString(), 0);
    if (!mOwn->Active() || Quitting()) return;
  }
  SetRunPhase(Phase::Removing, QStringLiteral("every file is up"));
  WarnUnsendableRemovals();
  // Named relative to the current folder, folders with their closing "/".
  const QString base = OwnPath(QString());
  QList<claPublishTransport::Removal> pages;
  QList<claPublishTransport::Removal> files;
  QList<claPublishTransport::Removal> folders;
  for (const QString& key : removed) {
    if (RemoteSolvantoInfoFile->Entries().value(key).IsFolder) {
      const QString folder = SafeRemotePath(key);
      folders.prepend({folder + u'/', JoinRemotePath({base, folder}), true});
    } else {
      const QString file = SafeRemotePath(key);
      (claPublishUploadList::IsPage(key) ? pages : files).append({file, JoinRemotePath({base, file}), false});
    }
  }
  mOwn->Remove(pages + files + folders, [this](claPublishTransport::Removals result) {
    for (const QString& name : std::as_const(result.Removed))
      CallProtocolMessage(name.endsWith(u'/') ? LogTag() + QStringLiteral("removed folder %1").arg(name.chopped(1))
                                              : LogTag() + QStringLiteral("removed %1").arg(name));
    for (const auto& [name, refusal] : std::as_const(result.Refusals)) {
      CallProtocolMessage(LogTag() + refusal);
      if (result.Connected) RemovalRefused(name, refusal);
    }
    if (!result.Connected) {
      OwnEnd(result.Error);
      return;
    }
    mRemovalsDone = true;
    RemoteSolvantoInfoFile.reset();  // the remote folder's state is the upload's now
    RemoteManifestDigest.clear();
    SendNextFile(false);
  });
}

void claFtpSocket::OwnEnd(const QString& reason) {
  if (!mOwn->Active() || mOwn->Ending()) return;
  // Parked at the span's end the run's connection sends nothing: no entry is in flight.
  const bool parked = mRun.LanesActive() && mRun.Parked();
  EndLanes();
  if (!reason.isEmpty()) {
    RecordError(reason);
    CallProtocolMessage(LogTag() + reason);
    // The entry in flight is in doubt: it counts as failed.
    if (mPublishing && Uploads.Has(FileListPos) && !parked)
      mRun.EntryFailed(Uploads.Remote(FileListPos));
  }
  if (mOwnFtp && !mOwn->Connected() && mProbeOnServer && !mRun.ServerStoppedAnswering() &&
      !std::exchange(mReopenedForProbe, true)) {
    // The connection went with the failure (the transport gave up on a step): made again once,
    // only to remove the probe and say goodbye: the run is on its way out meanwhile.
    SetPhase(Phase::Quitting, QStringLiteral("the run failed"));
    mIdleGone = true;
    mCancelAtLogin = true;
    ReopenIdle();
    return;
  }
  SetPhase(Phase::Quitting, reason.isEmpty() ? QStringLiteral("the session ends") : QStringLiteral("the run failed"));
  // The probe tells anyone the server's PHP version: it goes before the connection does,
  // unless the server has stopped answering, when asking again would only wait once more: it is
  // left, said so, for the next connection to remove.
  const bool probe = mProbeOnServer && !mRun.ServerStoppedAnswering();
  mOwn->End(probe ? OwnPath(kProbeName) : QString(), mReplyTimeoutMs, [this](bool probeRemoved) {
    if (probeRemoved) {
      mProbeOnServer = false;
      CallProtocolMessage(LogTag() + QStringLiteral("removed %1").arg(kProbeName));
      Event_ProbeRemoved();
    }
    OwnClosed();
  });
}

void claFtpSocket::OwnClosed() {
  mResumeStep = nullptr;
  OwnDrop();
  ForgetPassphrase();
  mInitialConnected = false;
  Event_SslStatusChanged(0);
  Event_StatusChanged(ConnectionStatus::NotConnected, 0, 1, QString(), 0);
  if (!Canceled() || mLife.RunFailed()) Finish();
  Event_Disconnected();
}
