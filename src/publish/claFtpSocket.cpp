#include "claFtpSocket.h"
#include "claPublishEvents.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSslSocket>
#include <QUrl>
#include <utility>

#include "claFtpDataSocket.h"
#include "claFtpTransport.h"
#include "claPublishEarlySend.h"
#include "claPublishLane.h"
#include "claPublishListingQueue.h"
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

bool claFtpSocket::WritesToServer(QStringView line) {
  static const QStringList kWriting = {QStringLiteral("STOR"), QStringLiteral("STOU"), QStringLiteral("APPE"),
                                       QStringLiteral("MKD"),  QStringLiteral("XMKD"), QStringLiteral("RMD"),
                                       QStringLiteral("XRMD"), QStringLiteral("DELE"), QStringLiteral("RNFR"),
                                       QStringLiteral("RNTO"), QStringLiteral("SITE"), QStringLiteral("MFMT")};
  const qsizetype space = line.indexOf(u' ');
  const QStringView verb = line.left(space < 0 ? line.size() : space).trimmed();
  for (const QString& writing : kWriting)
    if (verb.compare(writing, Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString claFtpSocket::SocketErrorWords(QAbstractSocket::SocketError error, const QString& fallback) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return claPublishEvents::Reason("PublishLinkRefused");
    case QAbstractSocket::RemoteHostClosedError: return claPublishEvents::Reason("PublishLinkClosed");
    case QAbstractSocket::HostNotFoundError: return claPublishEvents::Reason("PublishLinkNameNotFound");
    case QAbstractSocket::SocketTimeoutError: return claPublishEvents::Reason("PublishLinkTimedOut");
    case QAbstractSocket::NetworkError: return claPublishEvents::Reason("PublishLinkNetwork");
    case QAbstractSocket::SocketAccessError: return claPublishEvents::Reason("PublishLinkNotAllowed");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyNotFoundError: return claPublishEvents::Reason("PublishLinkProxy");
    case QAbstractSocket::SslHandshakeFailedError: return claPublishEvents::Reason("PublishLinkTlsFailed");
    default: return fallback.isEmpty() ? claPublishEvents::Reason("PublishLinkFailed") : fallback;
  }
}

claFtpSocket::claFtpSocket()
    : mLife([this](const QString& line) {
        CallProtocolMessage(LogTag() + line);
      }),
      mOwn(std::make_unique<claSftpTransport>(static_cast<claPublishTransport::Owner&>(*this))) {
  if (const int ms = MsFromEnvironment("SOLVANTO_FTP_REPLY_TIMEOUT_MS")) SetReplyTimeout(ms);
  if (const int ms = MsFromEnvironment("SOLVANTO_FTP_KEEPALIVE_MS")) SetKeepAlive(ms);
  Initalize();
}

void claFtpSocket::SetReplyTimeout(int ms) {
  mReplyTimeoutMs = ms;
}

claFtpSocket::~claFtpSocket() {
  OwnDrop(claSftpTransport::kCloseGraceMs);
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
  Port = 21;
  WorkingDirectoryPath = QStringLiteral("/");
  mInitialConnected = false;
  mLife.Reset();
  mSizeSupported = true;
  mRemovalsDone = false;
  mSslSupported = PassiveMode = true;
  FileListPos = 0;
  mPublishing = mProbeOnServer = mProbeUnderWay = false;
  mRun.Begin();
  mLastErrorText.clear();
  mResuming = false;
  mIdleGone = false;
  mReopenedForProbe = false;
  mRefusals.clear();
  mQuestionsOpen = 0;
  mRunLoggedIn = false;
  mCheckHolds = false;
  mAfterLoss = nullptr;
  mHeldStep.reset();
  mResumeNext = false;
  mLanesAfterAnswer.clear();
  mEnteringRemembered = false;
  mFolderMissing.clear();
  mCancelAtLogin = false;
  mAcceptedFingerprint.clear();
  mCertificateRefused = false;
  OwnDrop();
  mOwnStale = true;
  PrepareLanes();
}

void claFtpSocket::Connect() {
  mCertificateRefused = false;
  mCertificateAsking = false;
  mLostWhileAsked.reset();
  SetPhase(Phase::Connecting, QStringLiteral("%1 port %2").arg(Address).arg(Port));
  MakeOwnTransport();
  OwnConnect();
}

bool claFtpSocket::IsConnected() const {
  return mOwn && mOwn->Active() && mOwn->Connected();
}

bool claFtpSocket::Closed() const {
  return !mOwn->Active();
}

bool claFtpSocket::IsSecure() const { return ProtocolRules().Ssh ? IsConnected() : mOwnFtp && mOwnFtp->Secure(); }

void claFtpSocket::CallProtocolMessage(const QString& line) { Event_ProtocolMessage(line); }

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
  // Parked at the span's end the run's connection sends nothing: no entry is in flight.
  const bool parked = mRun.LanesActive() && mRun.Parked();
  EndLanes();
  if (Uploads.Has(FileListPos) && !parked) {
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
  if (mPublishing) {
    RemoteSolvantoInfoFile.reset();
    RemoteManifestDigest.clear();
  }
  Event_PublishFinished(mLife.Result() == Outcome::Published);
}

// ---------------------------------------------------------------------------------------------
// Connection events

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
  return mPublishing && !Quitting() && !mResuming && (mRun.Parked() || mHeldStep.has_value());
}

bool claFtpSocket::RefuseFile(const QString& local, const QString& reason) {
  // Found once a refusal, which is rare: several files of a site may share a name.
  QString path = QFileInfo(local).fileName();
  for (qsizetype pos = 1; pos <= Uploads.Count(); ++pos)
    if (Uploads.Local(pos) == local) {
      path = Uploads.Remote(pos);
      break;
    }
  mRefusals.append({local, reason, path});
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

void claFtpSocket::ReconnectHeldLanes() {
  for (const int number : std::exchange(mLanesAfterAnswer, {}))
    if (number >= 1 && size_t(number) <= mLanes.size() && !mRun.LaneBook(number).Ended) mLanes[size_t(number - 1)]->Connect();
}

void claFtpSocket::EndCheckHold(bool goesOn, std::function<void()> next) {
  if (!std::exchange(mCheckHolds, false) || !goesOn || Quitting()) return;
  // A refused file still asked about holds on: its answer takes the walk up, `next`'s step with it.
  if (!Holding()) ReconnectHeldLanes();
  if (!mIdleGone && mInitialConnected && !mOwn->Active()) mIdleGone = true;
  // A connection whose end the transport has yet to tell: the walk waits for it, or it would take
  // the server's goodbye for a refusal of the run.
  if (!mIdleGone && mOwn->Active() && !mOwn->Connected()) {
    mAfterLoss = std::move(next);
    return;
  }
  if (next) next();
}

void claFtpSocket::ReleaseHold() {
  CallProtocolMessage(LogTag() + QStringLiteral("the run goes on without the refused file"));
  ReconnectHeldLanes();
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

// ---------------------------------------------------------------------------------------------
// Lines

QString claFtpSocket::CurrentPath() const {
  return Uploads.Has(FileListPos) ? SafeRemotePath(Uploads.Remote(FileListPos)) : QString();
}

// ---------------------------------------------------------------------------------------------
// The login part of the controller
