#include "claFtpSocket.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSslSocket>
#include <QUrl>
#include <utility>

#include "claFtpDataSocket.h"
#include "claFtpTransport.h"
#include "claPublishLane.h"
#include "claServerFileNames.h"
#include "claSftpTransport.h"
#include "claSolvantoInfoFile.h"

namespace {
const QString kManifestName{claServerFileNames::kManifest};

// A test setting in milliseconds, or 0 when unset or unusable.
int MsFromEnvironment(const char* name) {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue(name, &ok);
  return ok && ms > 0 ? ms : 0;
}
}  // namespace

bool claFtpSocket::HasLineBreakOrNul(QStringView text) {
  for (const QChar c : text)
    if (c == u'\r' || c == u'\n' || c == u'\0') return true;
  return false;
}

QString claFtpSocket::SocketErrorWords(QAbstractSocket::SocketError error, const QString& fallback) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("the server refused the connection");
    case QAbstractSocket::RemoteHostClosedError: return QStringLiteral("the server closed the connection");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("the server's name was not found");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("the server did not answer in time");
    case QAbstractSocket::NetworkError: return QStringLiteral("the network cannot reach the server");
    case QAbstractSocket::SocketAccessError: return QStringLiteral("this computer does not allow the connection");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyNotFoundError: return QStringLiteral("the proxy server did not pass the connection on");
    case QAbstractSocket::SslHandshakeFailedError: return QStringLiteral("the encrypted connection could not be set up");
    default: return fallback.isEmpty() ? QStringLiteral("the connection failed") : fallback;
  }
}

claFtpSocket::claFtpSocket()
    : mLife([this](const QString& line) {
        CallProtocolMessage(LogTag() + line);
      }),
      mConnectionTimeout(kReplyTimeoutMs, [this] { CallConnectionTimeout(); }),
      mSendPing(kKeepAliveMs, [this] { CallSendPing(); }),
      mRetryPause(kRetryPauseMs, [this] {
        if (Quitting()) return;
        if (IsConnected()) SendNextFile(false);
        else DoNext();
      }),
      mOwn(std::make_unique<claSftpTransport>(static_cast<claPublishTransport::Owner&>(*this))) {
  if (const int ms = MsFromEnvironment("SOLVANTO_FTP_REPLY_TIMEOUT_MS")) SetReplyTimeout(ms);
  if (const int ms = MsFromEnvironment("SOLVANTO_FTP_KEEPALIVE_MS")) SetKeepAlive(ms);
  Initalize();
}

void claFtpSocket::SetReplyTimeout(int ms) {
  mReplyTimeoutMs = ms;
  mConnectionTimeout.SetPeriod(ms);
  mRetryPause.SetPeriod(int(qint64(kRetryPauseMs) * ms / kReplyTimeoutMs));
}

claFtpSocket::~claFtpSocket() {
  OwnDrop(claSftpTransport::kCloseGraceMs);
  if (mSocket) {
    mSocket->disconnect(this);
    mSocket->abort();
  }
}

QString claFtpSocket::SafeRemotePath(const QString& urlFormPath) {
  QString path = urlFormPath;
  if (path.endsWith(u'/')) path.chop(1);
  if (path.isEmpty()) return {};
  const QString decoded = QUrl::fromPercentEncoding(path.toUtf8());
  for (const QString* text : {static_cast<const QString*>(&path), &decoded}) {
    // Absolute in any server's reading: "/x", "C:/x", "C:x" (a drive letter's own folder), and
    // "~/x" or "~user/x", which servers and shells read from a home folder.
    if (text->startsWith(u'/') || text->startsWith(u'~')) return {};
    if (text->size() >= 2 && (*text)[0].isLetter() && (*text)[0].unicode() < 0x80 && (*text)[1] == u':') return {};
    for (const QChar c : *text)
      if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'\\') return {};
    for (const QStringView segment : QStringView(*text).split(u'/'))
      if (segment.isEmpty() || segment == u"." || segment == u".." ||
          segment.toUtf8().size() > kMaxRemoteNameBytes)
        return {};
  }
  if (decoded.toUtf8().size() > kMaxRemotePathBytes) return {};
  return decoded;
}

QString claFtpSocket::JoinRemotePath(std::initializer_list<QStringView> parts) {
  QString path;
  bool first = true;
  for (QStringView part : parts) {
    if (part.isEmpty()) continue;
    if (first) {
      path = part.toString();
      first = false;
      continue;
    }
    const bool closes = path.endsWith(u'/');
    const bool opens = part.startsWith(u'/');
    if (closes && opens) path += part.mid(1);
    else if (closes || opens) path += part;
    else path += u'/' + part;
  }
  return path;
}

QString claFtpSocket::RemoteFolder(QStringView folder) {
  QString normal = QStringLiteral("/");
  for (QStringView segment : folder.split(u'/', Qt::SkipEmptyParts)) normal += segment + u'/';
  return normal;
}

void claFtpSocket::Initalize() {
  if (mSocket) CloseSocket();
  else NewSocket();
  Port = 21;
  WorkingDirectoryPath = QStringLiteral("/");
  mConnectionTimeout.Cancel();
  mSendPing.Cancel();
  mSendPingNow = mSendPingDone = mSendAfterPing = mCancelAfterReply = false;
  mInitialConnected = false;
  mLife.Reset();
  mRetryPause.Cancel();
  mSizeSupported = true;
  mSizeAsked.clear();
  mDeleting = mRemovalsDone = false;
  mFileRetries = 0;
  mSslSupported = PassiveMode = true;
  mSslEstablished = false;
  mFileListCommand = QStringLiteral("MLSD");
  mCommandAfterLogin = Cmd::None;
  mStatus = Reply::None;
  mCommand = Cmd::None;
  FileListPos = 0;
  mData = std::make_unique<claFtpDataSocket>(static_cast<claFtpDataSocket::Owner&>(*this));
  mReader.Clear();
  mAwaitingReply = mPublishing = mProbeOnServer = false;
  mResumes = 0;
  mRun.Begin();
  mLastErrorText.clear();
  mResuming = false;
  mIdleGone = false;
  mReopenedForProbe = false;
  mRefusals.clear();
  mHeldStep.reset();
  mResumeNext = false;
  mLanesAfterAnswer.clear();
  mEnteringRemembered = false;
  mFolderMissing.clear();
  mCancelAtLogin = false;
  mAcceptedFingerprint.clear();
  mSessionTicket.clear();
  mIssuesTickets = false;
  OwnDrop();
  mOwnStale = true;
  PrepareLanes();
}

void claFtpSocket::Connect() {
  SetPhase(Phase::Connecting, QStringLiteral("%1 port %2").arg(Address).arg(Port));
  MakeOwnTransport();
  OwnConnect();
}

bool claFtpSocket::IsConnected() const {
  return mOwn && mOwn->Active() && mOwn->Connected();
}

bool claFtpSocket::Closed() const {
  return (!mSocket || mSocket->state() == QAbstractSocket::UnconnectedState) && !mOwn->Active();
}

bool claFtpSocket::IsSecure() const { return ProtocolRules().Ssh ? IsConnected() : mOwnFtp && mOwnFtp->Secure(); }

void claFtpSocket::CallProtocolMessage(const QString& line) { Event_ProtocolMessage(line); }

void claFtpSocket::StartReplyTimeout() {
  mConnectionTimeout.SetPeriod(mReplyTimeoutMs);
  mConnectionTimeout.Start();
}

void claFtpSocket::StartStoreReplyTimeout(int extraMs) {
  mConnectionTimeout.SetPeriod(mReplyTimeoutMs * kStoreReplyFactor + extraMs);
  mConnectionTimeout.Start();
}

// Every connection gets a socket of its own: nothing of the last one's TLS or buffer carries over.
void claFtpSocket::NewSocket() {
  mSocket = std::make_unique<QSslSocket>();
  connect(mSocket.get(), &QSslSocket::connected, this, &claFtpSocket::SocketConnected);
  connect(mSocket.get(), &QSslSocket::encrypted, this, &claFtpSocket::SocketEncrypted);
  connect(mSocket.get(), &QSslSocket::readyRead, this, &claFtpSocket::DataAvailable);
  connect(mSocket.get(), &QSslSocket::errorOccurred, this, [this] { SocketError(); });
  connect(mSocket.get(), &QSslSocket::sslErrors, this, &claFtpSocket::SslErrors);
  connect(mSocket.get(), &QSslSocket::newSessionTicketReceived, this, [this] {
    mSessionTicket = mSocket->sslConfiguration().sessionTicket();
    mIssuesTickets = true;
  });
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
  mSocket->setSslConfiguration(tls);
  // A certificate that needs the user's answer holds the handshake until it comes (AskCertificate).
  mSocket->setPauseMode(QAbstractSocket::PauseOnSslErrors);
  mReader.Clear();
  mSendAfterAhead = false;
  mFoldersAhead.clear();
  mDrainFolders = false;
}

void claFtpSocket::CloseSocket() {
  mSocket->disconnect(this);
  mSocket->abort();
  mSocket.release()->deleteLater();
  NewSocket();
}

void claFtpSocket::Disconnect() {
  OwnDrop();
  mIdleGone = false;
  Event_Disconnected();
  if (Quitting()) {
    mInitialConnected = false;
    Event_SslStatusChanged(0);
    Event_StatusChanged(ConnectionStatus::NotConnected, 0, 1, QString(), 0);
  }
}

void claFtpSocket::Cancel() {
  EndLanes();
  if (!Quitting() && mIdleGone && (mPublishing || mProbeOnServer)) {
    // The server closed the connection while it waited: made again, it removes the probe.
    mLife.RecordCancel();
    mCancelAtLogin = true;
    ReopenIdle();
    return;
  }
  if (!mOwn->Active()) return;
  // A connection already ending (the run's end, a failure) removes the probe itself.
  if (mOwn->Ending()) {
    if (!mFinished) mLife.RecordCancel();
    return;
  }
  mLife.RecordCancel();
  OwnEnd(QString());
}

bool claFtpSocket::SendRawCommand(const QString& line) {
  if (!ProtocolRules().RawCommands || line.isEmpty() || HasLineBreakOrNul(line) || !IsConnected()) return false;
  return mOwn->SendRaw(line);
}

void claFtpSocket::FailRun(const QString& reason) { FailRunAt(reason, FailMoment::InItsStep); }

void claFtpSocket::FailRunAt(const QString& reason, FailMoment /*moment*/) {
  RecordError(reason);
  EndLanes();
  if (Uploads.Has(FileListPos)) {
    const QString entry = Uploads.Remote(FileListPos);
    mRun.EntryFailed(entry);
  }
  if (mIdleGone && !Quitting()) {
    // Made again only to remove the probe and say goodbye.
    CallProtocolMessage(LogTag() + reason);
    mCancelAtLogin = true;
    ReopenIdle();
    return;
  }
  if (!mOwn->Active()) {
    CallProtocolMessage(LogTag() + reason);
    SetPhase(Phase::Quitting, QStringLiteral("the run failed"));
    Disconnect();
    Finish();
    return;
  }
  // The transport cuts what is under way and awaits the reply due before the probe's DELE.
  OwnEnd(reason);
}

void claFtpSocket::Finish() {
  if (!mLife.End(mFinished && !mRun.AnyFailed(), QStringLiteral("the run is over"))) return;
  EndLanes();
  // What the server holds now is this run's doing: its listing is read anew before another run.
  if (mPublishing) RemoteSolvantoInfoFile.reset();
  Event_PublishFinished(mLife.Result() == Outcome::Published);
}

// ---------------------------------------------------------------------------------------------
// Connection events

void claFtpSocket::SocketConnected() {
  Event_StatusChanged(mInitialConnected ? ConnectionStatus::Reconnecting : ConnectionStatus::Connecting, 0, 0, QString(),
                      0);
  mInitialConnected = true;
  CallProtocolMessage(QStringLiteral("FTP: connected"));
  UpdateSslStatus();
}

void claFtpSocket::SocketEncrypted() {
  mConnectionTimeout.Cancel();
  CallProtocolMessage(QStringLiteral("FTP: connected"));
  mSessionTicket = mSocket->sslConfiguration().sessionTicket();
  mSslEstablished = true;
  SetPhase(Phase::LoggingIn, QStringLiteral("TLS is up"));
  mCommand = Cmd::User;
  DoNext();
  UpdateSslStatus();
}

void claFtpSocket::SslErrors(const QList<QSslError>& errors) {
  const QSslCertificate certificate = mSocket->peerCertificate();
  const QByteArray fingerprint = certificate.digest(QCryptographicHash::Sha256);
  if (!fingerprint.isEmpty() && fingerprint == mAcceptedFingerprint) {
    mSocket->ignoreSslErrors(errors);
    return;
  }
  if (!fingerprint.isEmpty() && Event_CertificateTrusted(Address, Port, fingerprint)) {
    mAcceptedFingerprint = fingerprint;
    mSocket->ignoreSslErrors(errors);
    return;
  }
  // The question is the user's: asked once this signal has returned, the handshake paused.
  mConnectionTimeout.Cancel();
  mCertificateErrors = errors;
  mCertificateSocket = mSocket.get();
  mAskCertificate.Start();
}

void claFtpSocket::AskCertificate() {
  const QList<QSslError> errors = std::exchange(mCertificateErrors, {});
  // The connection that asked ended meanwhile.
  if (!mSocket || mSocket.get() != std::exchange(mCertificateSocket, nullptr) ||
      mSocket->state() == QAbstractSocket::UnconnectedState)
    return;
  const QByteArray fingerprint = mSocket->peerCertificate().digest(QCryptographicHash::Sha256);
  QStringList texts;
  for (const QSslError& e : errors) texts.append(e.errorString());
  const QSslSocket* asking = mSocket.get();
  const CertificateAnswer answer =
      fingerprint.isEmpty() || Quitting() ? CertificateAnswer::Refuse
                                          : Event_CertificateQuestion(Address, Port, fingerprint, texts);
  if (mSocket.get() != asking || mSocket->state() == QAbstractSocket::UnconnectedState) return;
  if (answer == CertificateAnswer::Refuse) {
    if (!Quitting()) {
      RecordError(QStringLiteral("The server's certificate was refused: %1").arg(texts.join(QStringLiteral("; "))));
      SetPhase(Phase::Quitting, QStringLiteral("certificate refused"));
    }
    mSocket->resume();  // the handshake fails; SocketError ends the connection
    return;
  }
  if (answer == CertificateAnswer::AcceptAlways) Event_TrustCertificate(Address, Port, fingerprint);
  mAcceptedFingerprint = fingerprint;
  mSocket->ignoreSslErrors(errors);
  StartReplyTimeout();
  mSocket->resume();
}

bool claFtpSocket::AcceptsDataCertificate(const QSslCertificate& certificate) const {
  return !mAcceptedFingerprint.isEmpty() && certificate.digest(QCryptographicHash::Sha256) == mAcceptedFingerprint;
}

claFtpSocket::ConnectionError claFtpSocket::ConnectionErrorOf(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::RemoteHostClosedError: return ConnectionError::Closed;
    case QAbstractSocket::HostNotFoundError: return ConnectionError::HostNotFound;
    default: return ConnectionError::Other;
  }
}

int claFtpSocket::LogNumber(QAbstractSocket::SocketError error) {
  switch (ConnectionErrorOf(error)) {
    case ConnectionError::Closed: return 102;
    case ConnectionError::HostNotFound: return 103;
    default: return 104 + int(error);
  }
}

void claFtpSocket::SocketError() {
  const QAbstractSocket::SocketError error = mSocket->error();
  mLastErrorCode = ConnectionErrorOf(error);
  mLastErrorText = SocketErrorWords(error, mSocket->errorString());
  CallProtocolMessage(QStringLiteral("FTP: error %1 (%2)").arg(LogNumber(error)).arg(mLastErrorText));
  mData->Disconnect();
  const bool awaited = mAwaitingReply || mConnectionTimeout.Running();
  const QString reason = mLastErrorText;
  if (CurrentPhase() == Phase::Connecting && mResuming) {
    // A reconnection of a run: tried again a few times, as a connection lost later is.
    CloseSocket();
    mConnectionTimeout.Cancel();
    CallProtocolMessage(QStringLiteral("FTP: no connection again (%1)").arg(reason));
    Reconnect();
    return;
  }
  if (CurrentPhase() == Phase::Connecting) {
    NoGreeting(mInitialConnected || error == QAbstractSocket::RemoteHostClosedError
                   ? QStringLiteral("The server %1 ended the connection before it greeted: %2").arg(Address, reason)
                   : QStringLiteral("Cannot connect to %1: %2").arg(Address, reason));
    return;
  }
  if (Quitting()) {
    CloseSocket();
    mInitialConnected = false;
    mSslSupported = true;
    mConnectionTimeout.Cancel();
    mSendPing.Cancel();
    Event_StatusChanged(ConnectionStatus::NotConnected, 0, 1, QString(), 0);
    UpdateSslStatus();
    if (LastError().isEmpty() && !mFinished && !Canceled() && mCommand != Cmd::Quit)
      RecordError(QStringLiteral("The connection ended: %1").arg(reason));
    if (!Canceled() || mLife.RunFailed()) Finish();
    mCommand = Cmd::None;
    Event_Disconnected();
    return;
  }
  CloseSocket();
  mSslEstablished = false;
  Event_Disconnected();
  mConnectionTimeout.Cancel();
  if (!mInitialConnected) {
    // Never connected: nothing to resume.
    Event_Error();
    RecordError(QStringLiteral("Cannot connect to %1: %2").arg(Address, reason));
    SetPhase(Phase::Quitting, QStringLiteral("no connection"));
    Finish();
    return;
  }
  if (!awaited && IdleInRun()) {
    IdleConnectionGone(reason);
    return;
  }
  if (awaited || mPublishing) {
    // Resumed on a new connection: no error for the user unless the resumption gives up, and
    // then the end of the run says why.
    CallProtocolMessage(QStringLiteral("FTP: connection lost (%1), reconnecting").arg(reason));
    Reconnect();
    return;
  }
  Event_Error();
}

bool claFtpSocket::CancelAndWait(int ms) {
  Cancel();
  return WaitForClose(ms);
}

bool claFtpSocket::WaitForClose(int ms) {
  QDeadlineTimer deadline(ms);
  while (!Closed() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  return !mProbeOnServer;
}

bool claFtpSocket::IdleInRun() const {
  return mPublishing && !Quitting() && !mResuming && (mRun.Parked() || mHeldStep.has_value()) &&
         (!mAwaitingReply || mSendPingDone) && !mRetryPause.Running();
}

bool claFtpSocket::RefuseFile(const QString& local, const QString& reason) {
  mRefusals.append({local, reason});
  // The first one is being asked: this one is asked after it.
  if (mRefusals.size() > 1) return true;
  if (Event_FileRefused()) {
    CallProtocolMessage(LogTag() + QStringLiteral("the run waits for the answer to the refused file"));
    return true;
  }
  mRefusals.clear();
  return false;
}

void claFtpSocket::AnswerRefusal(bool carryOn) {
  if (mRefusals.isEmpty()) return;
  const Refusal answered = mRefusals.takeFirst();
  if (Quitting()) {
    // The run ended meanwhile (a Cancel, another failure): nothing waits for the answer.
    mRefusals.clear();
    mHeldStep.reset();
    mLanesAfterAnswer.clear();
    return;
  }
  if (!carryOn) {
    mRefusals.clear();
    mHeldStep.reset();
    mLanesAfterAnswer.clear();
    FailRunAt(answered.Reason, FailMoment::BetweenReplies);
    return;
  }
  if (!mRefusals.isEmpty()) {
    // The next connection's refusal is asked now; nobody to ask stops the run.
    if (!Event_FileRefused()) AnswerRefusal(false);
    return;
  }
  ReleaseHold();
}

void claFtpSocket::ReleaseHold() {
  CallProtocolMessage(LogTag() + QStringLiteral("the run goes on without the refused file"));
  for (const int number : std::exchange(mLanesAfterAnswer, {}))
    if (number >= 1 && size_t(number) <= mLanes.size() && !mRun.LaneBook(number).Ended) mLanes[size_t(number - 1)]->Connect();
  if (const std::optional<bool> step = std::exchange(mHeldStep, std::nullopt)) {
    if (mIdleGone) {
      // Closed by the server while the question was open: made again, it goes on past the entry.
      mResumeNext = *step;
      ReopenIdle();
    } else {
      SendNextFile(*step);
    }
  }
  if (Quitting()) return;
  if (mRun.LanesOpen()) HandOut();
  ResumeParked();
}

void claFtpSocket::IdleConnectionGone(const QString& reason) {
  CallProtocolMessage(
      QStringLiteral("FTP: the server closed the idle connection (%1); it is made again when the run goes on").arg(reason));
  mConnectionTimeout.Cancel();
  mSendPing.Cancel();
  mSendPingNow = mSendPingDone = mSendAfterPing = false;
  mAwaitingReply = false;
  mCommand = Cmd::None;
  mData->Disconnect();
  if (mSocket->state() != QAbstractSocket::UnconnectedState) CloseSocket();
  mSslEstablished = false;
  mIdleGone = true;
}

void claFtpSocket::NoGreeting(const QString& reason) {
  CallProtocolMessage(QStringLiteral("FTP: ") + reason);
  CloseSocket();
  mData->Disconnect();
  mConnectionTimeout.Cancel();
  mSendPing.Cancel();
  mAwaitingReply = false;
  mSslEstablished = false;
  mInitialConnected = false;
  // The first cause stays the reason (a connection lost, then none to be had again).
  RecordError(reason);
  SetPhase(Phase::Quitting, QStringLiteral("no greeting"));
  if (mPublishing && Uploads.Has(FileListPos) && !mFinished)
    mRun.EntryFailed(Uploads.Remote(FileListPos));
  Event_Disconnected();
  UpdateSslStatus();
  Event_StatusChanged(ConnectionStatus::NotConnected, 0, 1, QString(), 0);
  Event_Error();
  Finish();
}

void claFtpSocket::Reconnect() {
  if (++mResumes > kMaxResumes) {
    RecordError(QStringLiteral("The server closed the connection %1 times; the last reply was: %2")
                    .arg(kMaxResumes)
                    .arg(mLastServerMessage));
    SetPhase(Phase::Quitting, QStringLiteral("no more reconnections"));
    if (Uploads.Has(FileListPos) && !mFinished)
      mRun.EntryFailed(Uploads.Remote(FileListPos));
    mConnectionTimeout.Cancel();
    mSendPing.Cancel();
    Event_StatusChanged(ConnectionStatus::NotConnected, 0, 1, QString(), 0);
    Finish();
    return;
  }
  DoNext();
}

void claFtpSocket::CallConnectionTimeout() {
  if (!UseSftp && CurrentPhase() == Phase::Connecting && mResuming) {
    CloseSocket();
    CallProtocolMessage(QStringLiteral("FTP: no greeting within %1 ms, reconnecting").arg(mConnectionTimeout.Period()));
    Reconnect();
    return;
  }
  if (!UseSftp && CurrentPhase() == Phase::Connecting) {
    const QString seconds = QString::number(mConnectionTimeout.Period() / 1000.0, 'g', 3);
    NoGreeting(IsConnected()
                   ? QStringLiteral("The server %1 took the connection but sent no greeting within %2 s").arg(Address, seconds)
                   : QStringLiteral("Cannot connect to %1: no answer within %2 s").arg(Address, seconds));
    return;
  }
  if (Quitting()) {
    // A server that does not answer QUIT: the run is over either way.
    if (IsConnected()) {
      Disconnect();
      Finish();
    }
    return;
  }
  if (mStatus == Reply::AuthTlsAccepted && IsConnected() && !mSocket->isEncrypted()) {
    mSendPing.Cancel();
    if (Event_SslNotSupportedStop()) {
      RecordError(QStringLiteral("The server accepted TLS but the handshake did not complete"));
      SetPhase(Phase::Quitting, QStringLiteral("no TLS"));
      Disconnect();
      Finish();
      return;
    }
    CloseSocket();
    Event_Disconnected();
    mSslSupported = false;
    mInitialConnected = false;
    mStatus = Reply::None;
    mCommand = Cmd::None;
    Connect();
    return;
  }
  if (IsConnected()) {
    // A connected server gone silent: resume on a new connection a few times, then give up.
    CallProtocolMessage(QStringLiteral("FTP: no reply within %1 ms").arg(mConnectionTimeout.Period()));
    if (!mRun.ConnectionTimedOut() || mResumes >= kMaxResumes) {
      FailRun(QStringLiteral("The server stopped answering; its last reply was: %1").arg(mLastServerMessage));
      if (IsConnected()) {
        Disconnect();
        Finish();
      }
      return;
    }
    CloseSocket();
    Event_Disconnected();
    mData->Disconnect();
    mSslEstablished = false;
    Reconnect();
    return;
  }
  if (mCommand != Cmd::None || FileListPos >= 1) Reconnect();
}

void claFtpSocket::CallSendPing() {
  if (Quitting() || !mInitialConnected || !IsConnected()) return;
  if (mAwaitingReply || mData->IsOpen() || mSendPingDone || mRetryPause.Running()) {
    mSendPing.Start();  // busy: the keep-alive waits for an idle moment
    return;
  }
  mSendPingNow = true;
  DoNext();
}

void claFtpSocket::UpdateSslStatus() {
  int state;
  if (!IsConnected()) state = 0;
  else if (!UseSsl || (!mSslEstablished && mSslSupported)) state = 1;
  else state = mSocket->isEncrypted() ? 3 : 2;
  Event_SslStatusChanged(state);
}

// ---------------------------------------------------------------------------------------------
// Lines

void claFtpSocket::DataAvailable() {
  mReader.Append(mSocket->readAll());
  while (const std::optional<QString> line = mReader.TakeLine()) {
    ParseData(*line);
    if (!mSocket || mSocket->state() == QAbstractSocket::UnconnectedState) return;
  }
  if (mReader.Overlong()) {
    mReader.Clear();
    FailRun(QStringLiteral("The server sent a reply line longer than %1 KB").arg(kMaxLineBytes / 1024));
  }
}

claFtpSocket::Reply claFtpSocket::ReplyOf(int code) {
  switch (code) {
    case 200: return Reply::CommandSuccessful;
    case 220: return Reply::ServerReady;
    case 221: return Reply::Goodbye;
    case 226: return Reply::TransferComplete;
    case 227: return Reply::EnteringPassiveMode;
    case 230: return Reply::LoggedIn;
    case 234: return Reply::AuthTlsAccepted;
    case 250: return Reply::FileOperationOk;
    case 257: return Reply::PathnameCreated;
    case 331: return Reply::PasswordRequired;
    case 421: return Reply::ConnectionRefused;
    case 450: return Reply::NoFilesFound;
    case 451: return Reply::TransferAborted;
    case 500:
    case 502: return Reply::BadCommand;
    case 213: return Reply::FileStatus;
    case 530: return Reply::LoginIncorrect;
    case 550:
    case 553: return Reply::FileError;
    default: return Reply::None;
  }
}

void claFtpSocket::ParseData(const QString& line) {
  CallProtocolMessage(QStringLiteral("<- ") + line);
  // A reply opened by "ddd-" ends only at a line of the same code and a space (RFC 959): a line
  // inside it that looks like another reply ("230 ...") is text, whichever chunk it came in.
  const int code = mReader.Final(line);
  if (code != 0) {
    const bool transfer = IsTransferCommand() && !mSendPingDone;
    // A 421 may come at any moment: the server is closing.
    const bool stray = code != 421 && (!mAwaitingReply || (!transfer && (code < 200 || code == 226)));
    if (stray) {
      CallProtocolMessage(QStringLiteral("FTP: a reply no command awaits, skipped"));
      return;
    }
    if (code == 421 && IdleInRun()) {
      IdleConnectionGone(line);
      return;
    }
    mLastServerCode = code;
    mLastServerMessage = line;
    mConnectionTimeout.Cancel();
    if (code >= 100 && code < 200) {  // preliminary: the final reply decides
      if (mCommand == Cmd::SendFile && !mCancelAfterReply) mData->BeginUpload();
      return;
    }
    if (mDrainFolders && !mFoldersAhead.isEmpty()) {
      mFoldersAhead.removeFirst();
      CallProtocolMessage(QStringLiteral("FTP: the reply to a folder asked for ahead, passed over"));
      if (!mFoldersAhead.isEmpty()) {
        StartReplyTimeout();
        return;
      }
      mDrainFolders = false;
      mAwaitingReply = false;
      if (std::exchange(mSendAfterAhead, false)) DoNext();
      return;
    }
    mAwaitingReply = false;
    if (!mFoldersAhead.isEmpty()) {
      // A reply to a command sent ahead is still due.
      mAwaitingReply = true;
      StartReplyTimeout();
    }
    if (mSendPingDone) {
      mSendPingDone = false;
      if (code != 421 && !mCancelAfterReply) {
        if (mSendAfterPing) {
          mSendAfterPing = false;
          DoNext();
        } else {
          ResumeParked();
        }
        return;
      }
      mSendAfterPing = false;
    }
    if (mCancelAfterReply) {
      mCancelAfterReply = false;
      mCommand = mProbeOnServer ? Cmd::DeleteFile : Cmd::Quit;
      DoNext();
      return;
    }
    if (mCommand == Cmd::VerifySize && code != 421) {
      SizeReplied(code);
      return;
    }
    if (mCommand == Cmd::DeleteLeftProbe && code != 421) {
      LeftProbeReplied(code);
      return;
    }
    if (mCommand == Cmd::AskSize && code != 421) {
      AskedSizeReplied(code);
      return;
    }
    if ((mCommand == Cmd::User || mCommand == Cmd::Password) && code >= 400 && code != 421) {
      // Whatever the code, a refused USER or PASS is a refused login: nothing of the work may
      // follow it (a PASV after "550 SSL/TLS required" would), and a server that wants TLS first
      // is told apart from a wrong password.
      if (claFtpReplyReader::DemandsTls(code, line)) {
        mCommand = Cmd::Quit;
        RecordError(QStringLiteral("The server accepts only encrypted connections (TLS): %1").arg(line));
        SetPhase(Phase::Quitting, QStringLiteral("the server wants TLS"));
        Event_FtpError(FtpError::TlsRequired);
        if (IsConnected()) DoNext();
        return;
      }
      mStatus = Reply::LoginIncorrect;
      Controller();
      return;
    }
    if (RetryTransient(code)) return;
    const Reply reply = ReplyOf(code);
    if (reply != Reply::None) {
      mStatus = reply;
      Controller();
      return;
    }
    if (code >= 400) {
      FailRun(QStringLiteral("The server refused: %1").arg(line));
      return;
    }
    mCommand = Cmd::None;
    DoNext();
    return;
  }
  if (mReader.TooLong()) {
    FailRun(QStringLiteral("The server sent a reply of more than %1 lines").arg(kMaxContinuationLines));
    return;
  }
  const QString c = line.section(u'-', 0, 0);
  bool numeric = false;
  c.toInt(&numeric);
  if (numeric && c == mLastServerAdditionalMessage.section(u'-', 0, 0) &&
      mLastServerAdditionalMessage.size() < kMaxLineBytes * 4)
    mLastServerAdditionalMessage += line + u'\n';
  else
    mLastServerAdditionalMessage = line;
}

QString claFtpSocket::CurrentPath() const {
  return Uploads.Has(FileListPos) ? SafeRemotePath(Uploads.Remote(FileListPos)) : QString();
}

QString claFtpSocket::LineOf(Cmd command) const {
  switch (command) {
    case Cmd::AuthTls: return QStringLiteral("AUTH TLS");
    case Cmd::Pbsz: return QStringLiteral("PBSZ 0");
    case Cmd::Prot: return QStringLiteral("PROT P");
    case Cmd::User: return QStringLiteral("USER ") + User;
    case Cmd::Password: return QStringLiteral("PASS ") + Password;
    case Cmd::Quit: return QStringLiteral("QUIT");
    case Cmd::TransferType: return QStringLiteral("TYPE I");
    case Cmd::CurrentDir: return QStringLiteral("PWD");
    case Cmd::PrepareData: return QStringLiteral("PASV");
    case Cmd::LoadInfoFile: return QStringLiteral("RETR ") + kManifestName;
    case Cmd::FileList: return mFileListCommand;
    case Cmd::FileInfoList: return QStringLiteral("LIST");
    case Cmd::Cwd: return QStringLiteral("CWD ") + JoinRemotePath({mPathPrefix, mWorkingDirectoryPathTemp});
    case Cmd::Cdup: return QStringLiteral("CDUP");
    case Cmd::CreateFolder: return QStringLiteral("MKD ") + CurrentPath();
    case Cmd::DeleteInfoEntry: {
      const QString key = mRun.CurrentRemoval(RemoteSolvantoInfoFile.get());
      const bool folder = RemoteSolvantoInfoFile->Entries().value(key).IsFolder;
      return (folder ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + SafeRemotePath(key);
    }
    case Cmd::DeleteFile: return QStringLiteral("DELE ") + mFileToDelete;
    case Cmd::DeleteLeftProbe: return QStringLiteral("DELE ") + LeftProbe;
    case Cmd::SendFile:
      if (mRun.AdditionUnderWay() || (FileListPos == 1 && mRun.AppendsTwin())) return QStringLiteral("APPE ") + kManifestName;
      return QStringLiteral("STOR ") + CurrentPath();
    case Cmd::Chmod: return QStringLiteral("SITE chmod ") + QString::number(mPermissions, 8) + u' ' + CurrentPath();
    case Cmd::VerifySize: return QStringLiteral("SIZE ") + CurrentPath();
    case Cmd::AskSize: return QStringLiteral("SIZE ") + SafeRemotePath(mSizeAsked);
    case Cmd::MakeWorkingFolder: return QStringLiteral("MKD ") + JoinRemotePath({mPathPrefix, mFolderToMake.chopped(1)});
    case Cmd::None: break;
  }
  return {};
}

void claFtpSocket::DoNext() {
  if (!Quitting() && !IsConnected() && mSocket->state() == QAbstractSocket::UnconnectedState &&
      (mCommand != Cmd::None || FileListPos >= 1 || mCommandAfterLogin != Cmd::None || mPublishing)) {
    // A command that needs a data connection starts again from its PASV. A failed reconnection
    // keeps what the first one saved.
    if (mCommand != Cmd::None) {
      Cmd resume = mCommand;
      if (resume == Cmd::LoadInfoFile || resume == Cmd::FileList || resume == Cmd::FileInfoList ||
          resume == Cmd::SendFile)
        resume = Cmd::PrepareData;
      mCommandAfterLogin = resume;
      mWorkingDirectoryPathAfterLogin = WorkingDirectoryPath;
      mWorkingDirectoryPathTempAfterLogin = mWorkingDirectoryPathTemp;
    } else if (mCommandAfterLogin == Cmd::None) {
      mWorkingDirectoryPathAfterLogin = WorkingDirectoryPath;
      mWorkingDirectoryPathTempAfterLogin = mWorkingDirectoryPathTemp;
    }
    mCommand = Cmd::None;
    mSendPingNow = mSendPingDone = mSendAfterPing = false;
    CallProtocolMessage(QStringLiteral("FTP: reconnecting"));
    Connect();
    mResuming = true;
    return;
  }
  if (!mFoldersAhead.isEmpty() && !mSendPingNow) {
    if (mCommand == Cmd::CreateFolder && mFoldersAhead.first() == FileListPos) {
      mFoldersAhead.removeFirst();  // its MKD went ahead: its reply comes next
      mAwaitingReply = true;
      return;
    }
    if (mCommand != Cmd::None) {
      mDrainFolders = true;
      mSendAfterAhead = true;
    }
    return;
  }
  QString line;
  if (mSendPingNow) {
    mSendPingNow = false;
    if (mAwaitingReply || mData->IsOpen()) return;
    line = QStringLiteral("NOOP");
    mSendPingDone = true;
  } else {
    if (mSendPingDone && mAwaitingReply) {
      // The NOOP's reply is due: this command goes when it has come.
      if (mCommand != Cmd::None) mSendAfterPing = true;
      return;
    }
    line = LineOf(mCommand);
    if (mCommand == Cmd::Quit) SetPhase(Phase::Quitting, QStringLiteral("QUIT"));
  }
  if (line.isEmpty()) return;
  if (HasLineBreakOrNul(line)) {
    FailRun(QStringLiteral("A command argument holds a line end: not sent"));
    return;
  }
  if (!IsConnected()) return;
  if (!Quitting() || mCommand == Cmd::Quit || mCommand == Cmd::DeleteFile) {
    mSendPing.Start();
    StartReplyTimeout();
  }
  mAwaitingReply = true;
  Write(line + mReader.LineEnd());
}

void claFtpSocket::Write(const QString& line) {
  if (line.startsWith(QStringLiteral("PASS ")))
    CallProtocolMessage(QStringLiteral("-> PASS ****"));
  else
    CallProtocolMessage(QStringLiteral("-> ") + QString(line).remove(mReader.LineEnd()));
  mSocket->write(line.toUtf8());
}

// ---------------------------------------------------------------------------------------------
// The login part of the controller

void claFtpSocket::Controller() {
  switch (mStatus) {
    case Reply::ServerReady:
    case Reply::AuthTlsAccepted:
    case Reply::PasswordRequired:
    case Reply::LoginIncorrect:
    case Reply::LoggedIn:
    case Reply::ConnectionRefused:
    case Reply::Goodbye: ControllerLogin(); return;
    case Reply::CommandSuccessful:
      if (mCommand == Cmd::Pbsz || mCommand == Cmd::Prot || mCommand == Cmd::TransferType) {
        ControllerLogin();
        return;
      }
      break;
    case Reply::BadCommand:
      if (mCommand == Cmd::AuthTls) {
        ControllerLogin();
        return;
      }
      break;
    default: break;
  }
  if (!ControllerWork()) DoNext();
}

void claFtpSocket::LoginComplete() {
  if (mReader.HoldsFinal(230)) {
    // More lines came with this one: the last of them goes on.
    mCommand = Cmd::None;
    mAwaitingReply = true;
    return;
  }
  // Before anything else: the left probe tells anyone the server's PHP version.
  if (!LeftProbe.isEmpty() && !mLeftProbeTried) {
    mLeftProbeTried = true;
    mCommand = Cmd::DeleteLeftProbe;
    DoNext();
    return;
  }
  mCommand = Cmd::TransferType;
  SetPhase(mPublishing ? RunPhase() : Phase::Browsing, QStringLiteral("logged in"));
  Event_StatusChanged(ConnectionStatus::Connected, 0, 1, WorkingDirectoryPath, 0);
  Event_LoggedIn();
  RunLoggedIn();
  DoNext();
}

void claFtpSocket::AskPlainText() {
  if (Quitting() || !IsConnected()) return;
  const bool stop = Event_SslNotSupportedStop();
  // The connection ended while the question was open: its end was told, nothing goes out.
  if (Quitting() || !IsConnected()) return;
  if (stop) {
    RecordError(QStringLiteral("The server refused TLS: %1").arg(mLastServerMessage));
    SetPhase(Phase::Quitting, QStringLiteral("TLS refused"));
    mCommand = Cmd::Quit;
  } else {
    mSslEstablished = true;
    UpdateSslStatus();
    SetPhase(Phase::LoggingIn, QStringLiteral("in plain text, as chosen"));
    mCommand = Cmd::User;
  }
  DoNext();
}

void claFtpSocket::LeftProbeReplied(int code) {
  // A 550 that says the file is not there means the probe is gone too; one that refuses keeps it.
  const bool gone = code == 550 && (mLastServerMessage.contains(QStringLiteral("exist"), Qt::CaseInsensitive) ||
                                    mLastServerMessage.contains(QStringLiteral("not found"), Qt::CaseInsensitive) ||
                                    mLastServerMessage.contains(QStringLiteral("no such"), Qt::CaseInsensitive));
  if (code == 250 || gone) {
    CallProtocolMessage(QStringLiteral("FTP: the probe an earlier run left is removed"));
    LeftProbe.clear();
    Event_ProbeRemoved();
  } else {
    CallProtocolMessage(QStringLiteral("FTP: the probe an earlier run left could not be removed"));
  }
  LoginComplete();
}

void claFtpSocket::ControllerLogin() {
  switch (mStatus) {
    case Reply::ServerReady:
      if (mCommand != Cmd::None && mCommand != Cmd::AuthTls && mCommand != Cmd::User) {
        // A 220 in the middle of the conversation is no greeting.
        DoNext();
        return;
      }
      if (mReader.HoldsFinal(220)) {
        // A greeting of several final lines: the login starts after the last.
        mCommand = Cmd::None;
        mAwaitingReply = true;
        StartReplyTimeout();
        return;
      }
      SetPhase(UseSsl && mSslSupported ? Phase::Securing : Phase::LoggingIn, QStringLiteral("greeted"));
      mSendPing.Start();
      if (UseSsl && mSslSupported) {
        mCommand = Cmd::AuthTls;
      } else if (UseSsl && !mSslSupported) {
        // Only after the user chose plain text for this server.
        mCommand = Cmd::User;
      } else {
        mCommand = Cmd::User;
      }
      DoNext();
      return;
    case Reply::AuthTlsAccepted:
      StartReplyTimeout();
      mCommand = Cmd::None;
      mSocket->setPeerVerifyName(Address);
      mSocket->startClientEncryption();
      return;
    case Reply::PasswordRequired:
      if (UseSsl && mSslSupported && !mSocket->isEncrypted() && !mSslEstablished) {
        FailRun(QStringLiteral("The password is not sent before TLS is up"));
        return;
      }
      mCommand = Cmd::Password;
      DoNext();
      return;
    case Reply::LoginIncorrect:
      mCommand = Cmd::Quit;
      RecordError(QStringLiteral("The server refused the login: %1").arg(mLastServerMessage));
      SetPhase(Phase::Quitting, QStringLiteral("login refused"));
      Event_FtpError(FtpError::LoginRefused);
      DoNext();
      return;
    case Reply::LoggedIn:
      if (mSocket->isEncrypted()) {
        mCommand = Cmd::Pbsz;
        DoNext();
        return;
      }
      LoginComplete();
      return;
    case Reply::CommandSuccessful:
      if (mCommand == Cmd::Pbsz) {
        mCommand = Cmd::Prot;
        DoNext();
      } else if (mCommand == Cmd::Prot) {
        LoginComplete();
      } else {
        mCommand = Cmd::CurrentDir;
        DoNext();
      }
      return;
    case Reply::BadCommand:
      // Whether to go on in plain text is the user's question: asked once this reply's handler
      // has returned, the connection waiting meanwhile (keep-alives aside).
      mCommand = Cmd::None;
      mAskPlainText.Start();
      return;
    case Reply::ConnectionRefused: {
      // A server that let the session in and now ends it (an idle limit, a restart) has not
      // refused anything: the windows say the connection was lost.
      const bool inSession = mInitialConnected && CurrentPhase() >= Phase::Browsing;
      mCommand = Cmd::Quit;
      RecordError(inSession ? QStringLiteral("The server ended the connection: %1").arg(mLastServerMessage)
                            : QStringLiteral("The server refused the connection: %1").arg(mLastServerMessage));
      SetPhase(Phase::Quitting, inSession ? QStringLiteral("connection ended") : QStringLiteral("connection refused"));
      Event_FtpError(inSession ? FtpError::ConnectionClosed : FtpError::ConnectionRefused);
      if (IsConnected()) DoNext();
      return;
    }
    case Reply::Goodbye:
      if (mReader.Empty()) {
        SetPhase(Phase::Quitting, QStringLiteral("goodbye"));
        Disconnect();
        if (!Canceled() || mLife.RunFailed()) Finish();
      }
      mCommand = Cmd::None;
      return;
    default: return;
  }
}
