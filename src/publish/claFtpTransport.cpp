#include "claFtpTransport.h"
#include "claPublishEvents.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

#include "claFtpDataSocket.h"
#include "claFtpReplyReader.h"
#include "claFtpSocket.h"
#include "claFtpTimer.h"
#include "claPublishLife.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"
#include "claServerRepair.h"

namespace {
using Phase = claPublishLife::Phase;
using Transfer = claFtpDataSocket::Transfer;

bool Transient(int code) { return code == 421 || code == 425 || code == 426 || code == 450 || code == 451; }

// What an answer means at each step, the first row that holds the code deciding. A 421 says the
// server closes the connection, a 425 that the host has no data connection for it: at any step
// one connection too many. A PASV has nothing of the file in it, so no refusal of it is the
// file's: vsftpd answers one it cannot bind a port for "500 OOPS: vsf_sysutil_bind" and closes.
// A 5xx to the store is the file's refusal only where the connection stays.
struct AnswerRow {
  claFtpTransport::Step Step;
  int From;
  int To;
  claFtpTransport::Meaning Meaning;
};
using Step = claFtpTransport::Step;
using Meaning = claFtpTransport::Meaning;
constexpr AnswerRow kAnswers[] = {
    {Step::Greeting, 220, 220, Meaning::Through},
    {Step::Greeting, 421, 421, Meaning::EndsConnection},
    {Step::DataWay, 200, 200, Meaning::Through},
    {Step::DataWay, 227, 229, Meaning::Through},
    {Step::DataWay, 421, 421, Meaning::EndsConnection},
    {Step::DataWay, 425, 425, Meaning::EndsConnection},
    {Step::DataWay, 400, 499, Meaning::TryAgain},
    {Step::DataWay, 500, 599, Meaning::EndsConnection},
    {Step::Store, 226, 226, Meaning::Through},
    {Step::Store, 250, 250, Meaning::Through},
    {Step::Store, 421, 421, Meaning::EndsConnection},
    {Step::Store, 425, 425, Meaning::EndsConnection},
    {Step::Store, 400, 499, Meaning::TryAgain},
    {Step::Store, 500, 599, Meaning::RefusedIfKept},
    {Step::Check, 213, 213, Meaning::Through},
    {Step::Check, 421, 421, Meaning::EndsConnection},
    {Step::Check, 400, 499, Meaning::TryAgain},
    {Step::Listing, 226, 226, Meaning::Through},
    {Step::Listing, 250, 250, Meaning::Through},
    {Step::Listing, 421, 421, Meaning::EndsConnection},
    {Step::Listing, 425, 426, Meaning::RefusedIfKept},
};

// MLSD's "modify" fact, YYYYMMDDHHMMSS in UTC (RFC 3659), fractions left out; invalid unless
// whole. Read by hand: a folder may list hundreds of thousands of entries, and a format string
// is parsed again for each.
QDateTime ModifyFact(QStringView fact) {
  if (fact.size() < 14) return {};
  int part[6] = {};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  qsizetype at = 0;
  for (int i = 0; i < 6; ++i)
    for (int d = 0; d < widths[i]; ++d, ++at) {
      const QChar c = fact[at];
      if (c < u'0' || c > u'9') return {};
      part[i] = part[i] * 10 + (c.unicode() - u'0');
    }
  const QDate date(part[0], part[1], part[2]);
  const QTime time(part[3], part[4], part[5]);
  if (!date.isValid() || !time.isValid()) return {};
  return QDateTime(date, time, Qt::UTC);
}
}  // namespace

// The control connection and its data connections, one operation at a time. Each command sent
// waits for its final reply in order (a SIZE and the PASV sent ahead with it are two); what the
// operation wants to send while a keep-alive's or a sent-ahead PASV's reply is due goes once
// that reply has come. An operation under way when the connection is lost, or the server goes
// silent, is resumed on a new connection (the login again, back into the folder, then the
// operation from its start); an idle connection lost ends and the transport tells so.
claFtpTransport::Meaning claFtpTransport::AnswerMeans(Step step, int code) {
  for (const AnswerRow& row : kAnswers)
    if (row.Step == step && code >= row.From && code <= row.To) return row.Meaning;
  return Meaning::Other;
}

class claFtpTransport::Conversation final : public QObject, private claFtpDataSocket::Owner {
 public:
  // One entry to store: a folder to make, a file, or rows to add at the end of a file.
  struct Item {
    QString Key;  // relative to the folder entered, in URL form ("%" as "%25"), as messages name it
    QString Local;
    bool Folder = false;
    int Permissions = 0;
    bool Append = false;
    QByteArray Rows;
  };

  Conversation(claFtpTransport& transport, const Account& account)
      : mTransport(transport),
        mSettings(transport.mSettings),
        mAccount(account),
        mLife([this](const QString& line) {
          if (!mTransport.mOwner.TransportFollowsPhases()) Message(QStringLiteral("FTP: ") + line);
        }),
        mReplyTimer(mSettings.ReplyTimeoutMs, [this] { ReplyTimedOut(); }),
        mKeepAlive(mSettings.KeepAliveMs, [this] { KeepAlive(); }),
        mRetryPause(int(qint64(claFtpSocket::kRetryPauseMs) * mSettings.ReplyTimeoutMs / claFtpSocket::kReplyTimeoutMs),
                    [this] { RetryNow(); }),
        mLoginPause(0, [this] { DialNow(); }),
        mData(std::make_unique<claFtpDataSocket>(static_cast<claFtpDataSocket::Owner&>(*this))),
        mAcceptedFingerprint(transport.mAccepted) {
    mReader.SetReplyTimeLimit(mSettings.ReplyTimeoutMs);
  }

  ~Conversation() override {
    mAlive->Yes = false;
    if (mSocket) {
      mSocket->disconnect(this);
      mSocket->abort();
    }
  }

  void Open() {
    mOp = Op::Login;
    Dial();
  }

  void Enter(const QString& folder) {
    mFolder = folder;
    mOp = Op::Enter;
    mTries.clear();
    SendCwd();
  }

  // Enters the first of `tries` the server has (the folder, its alternative, the one the run was
  // in: `existing` of them count as there) and lists it; its manifest is read when listed.
  void EnterAndList(const QStringList& tries, int existing) {
    mTries = tries;
    mExisting = existing;
    mTry = 0;
    mListing = Listing{};
    mFolder = mTries.value(0);
    mOp = Op::Enter;
    SendCwd();
  }

  // Lists the folder at `path` (from the login folder, "/" first and last) by its path, the
  // folder entered staying the connection's: MLSD's argument, one command. A server without MLSD
  // enters it for NLST and LIST and goes back. The listing says whether it is there; no manifest
  // is read.
  void ListPath(const QString& path) {
    mListPath = path;
    mListEntered = false;
    mOp = Op::List;
    mListing = Listing{};
    mListing.Exists = true;
    mNames.clear();
    ListNames();
  }

  void Store(Item item) {
    mItem = std::move(item);
    mOp = Op::Store;
    mFileRetries = 0;
    mFoldersMended = false;
    mNextAsked = false;
    StartEntry();
  }

  // The MKD of each of `paths` (paths that may be sent, from the folder entered) at once, on an
  // idle connection, their replies taken in order; one at a time after a reply still due.
  void MakeFolders(const QStringList& paths) {
    mFolderPaths = paths;
    mFoldersTold = 0;
    mOp = Op::Folders;
    SendFolders();
  }
  // The MKD lines of the folders not told yet (again on a new connection).
  void SendFolders() {
    if (!mAwaiting.empty() || !IsConnected()) {
      Send(QStringLiteral("MKD ") + mFolderPaths.at(mFoldersTold), &Conversation::FolderReplied);
      return;
    }
    mKeepAlive.Start();
    StartReplyTimeout();
    for (qsizetype i = mFoldersTold; i < mFolderPaths.size(); ++i) {
      mAwaiting.push_back({&Conversation::FolderReplied});
      Write(QStringLiteral("MKD ") + mFolderPaths.at(i));
    }
  }
  // How many of MakeFolders' folders were told.
  qsizetype FoldersTold() const { return mFoldersTold; }

  // SIZE of `path` (a path that may be sent, from the folder entered).
  void AskSize(const QString& path) {
    mSizePath = path;
    mOp = Op::Size;
    Send(QStringLiteral("SIZE ") + mSizePath, &Conversation::SizeAnswered);
  }

  // A line as the user typed it. Its reply is awaited in turn, and only logged: the next
  // command's reply is never taken for it.
  bool Raw(const QString& line) {
    if (!IsConnected() || mLife.Quitting() || claFtpSocket::HasLineBreakOrNul(line)) return false;
    Send(line, &Conversation::RawReplied);
    return true;
  }

  bool Idle() const { return mOp == Op::None && IsConnected() && !mLife.Quitting() && !mEnded; }
  bool TellsSizes() const { return mSizeSupported; }

  void RemoveAll(const QList<Removal>& removals) {
    mRemovals = removals;
    mRemoved = Removals{};
    mOp = Op::Remove;
    RemoveNext();
  }

  // RNFR `from` and RNTO `to` (paths that may be sent, from the folder entered). A server that
  // renames over no file that is there (a 550 to RNTO) has `to` removed and the rename again.
  void Rename(const QString& from, const QString& to) {
    mRenameFrom = from;
    mRenameTo = to;
    mRenameRemoved = false;
    mOp = Op::Rename;
    SendRename();
  }

  // The transport ends the connection: what is under way is cut and the replies due awaited,
  // then the DELE of `probe` (a path that may be sent, or none), then QUIT. `failed`: its owner
  // failed the run, and the end is told as a failure's.
  void Quit(bool failed, const QString& probe = {}) {
    mEnded = true;
    if (mLife.Quitting()) return;  // on its way out already: its end is awaited
    mProbe = probe;
    // A login under way goes on: the probe goes once it is back in the folder.
    if (!mProbe.isEmpty() && mResuming) mOp = Op::Quit;
    else mOp = Op::None;
    if (failed) mLife.RecordError(QStringLiteral("the run failed"));
    else mLife.RecordCancel();
    SetPhase(Phase::Quitting, failed ? QStringLiteral("the run failed") : QStringLiteral("cancelled"));
    mRetryPause.Cancel();
    mQueued.clear();
    if (mOp == Op::Quit) return;
    if (!mAwaiting.empty() || mAhead == Ahead::Sent) {
      mQuitAfterReplies = true;
      mData->Disconnect();
      return;
    }
    SendProbeOrQuit();
  }

  // Lets go without waiting for the server.
  void LetGo() {
    mEnded = true;
    SetPhase(Phase::Quitting, QStringLiteral("the run needs it no longer"));
    StopTimers();
    mData->Disconnect();
    CloseSocket();
  }

  // In the run's folder from the start: a login from now on is a reconnection's.
  void InRun() { mInRun = true; }
  // An idle connection asks for the data connection of an addition to come, as it does after
  // an addition's 226 (when the owner has one coming).
  void WayForAddition() {
    if (mOp == Op::None) AdditionWayAhead();
  }

  bool Gone() const { return !mSocket || mSocket->state() == QAbstractSocket::UnconnectedState; }
  bool Secure() const { return IsConnected() && mSocket->isEncrypted(); }
  bool IsConnected() const { return mSocket && mSocket->state() == QAbstractSocket::ConnectedState; }
  bool Quitting() const { return mLife.Quitting(); }
  // Every change of phase goes through here: an owner that follows the phases learns of it.
  bool SetPhase(Phase phase, const QString& why) {
    const Phase before = mLife.Current();
    if (!mLife.SetPhase(phase, why)) return false;
    if (mLife.Current() != before && mTransport.mOwner.TransportFollowsPhases()) mTransport.mOwner.TransportPhase(phase, why);
    return true;
  }
  bool Ended() const { return mEnded; }
  bool Reached() const { return mReached; }
  bool RefusedLogin() const { return mRefusedLogin; }
  bool RefusedTransfer() const { return mRefusedTransfer; }
  bool OneTooMany() const { return mOneTooMany; }
  // The server answered the end's DELE of the probe with 2xx.
  bool ProbeRemoved() const { return mProbeRemoved; }
  QString LastError() const { return mLife.Reason(); }
  EndKind HowEnded() const { return mHowEnded; }
  LinkFailure Link() const { return mLink; }
  QString LinkWords() const { return mLinkWords; }

 private:
  enum class Op { None, Login, Enter, List, Store, Folders, Remove, Size, Rename, Quit };
  // What a data connection of a listing brings.
  enum class Download { None, Names, Details, Manifest };
  using Handler = void (Conversation::*)(int code, const QString& line);
  struct Awaited {
    Handler Then = nullptr;
    bool Transfer = false;  // a 1xx and a 226 belong to it
  };
  // A PASV sent ahead with a SIZE: Sent until its reply comes, Ready when that came before the
  // store asked for it.
  enum class Ahead { None, Sent, Ready };

  // claFtpDataSocket::Owner
  void CallProtocolMessage(const QString& line) override { Message(line); }
  void UpdateFileSendStatus(qint64 percent) override {
    if (mOp == Op::Store && !mItem.Append && !mItem.Folder) mTransport.mOwner.TransportProgress(percent);
  }
  int ReplyTimeout() const override { return mSettings.ReplyTimeoutMs; }
  void StartStoreReplyTimeout(int extraMs) override {
    mDataDue = false;
    mReplyTimer.SetPeriod(mSettings.ReplyTimeoutMs * claFtpSocket::kStoreReplyFactor + extraMs);
    mReplyTimer.Start();
  }
  // A transfer's preliminary reply came before its data connection was open: the connection is
  // due within a reply's time, as an answer would be (a server that never takes it, or leaves its
  // TLS handshake unanswered). Open, the transfer's own bounds take over.
  void DataConnectionOpened() override {
    if (std::exchange(mDataDue, false)) mReplyTimer.Cancel();
  }
  // However a transfer's connection ended (the server closed or reset it, a read failed), its
  // final reply is due: a server that drops the connection and never answers is silent as any
  // other. The longer time-out of an upload whose bytes all went is kept.
  void TransferConnectionEnded() override {
    if (mLife.Quitting() || mAwaiting.empty() || !mAwaiting.front().Transfer) return;
    if (mReplyTimer.Running() && !mDataDue) return;
    StartReplyTimeout();
  }
  void DataConnectionEnded() override {
    mDataEnded = true;
    if (mDownload == Download::None || (mOp != Op::Enter && mOp != Op::List) || mLife.Quitting()) return;
    // A server that goes on sending past the cap may never send its final reply: the download
    // ends here.
    if (mDownloadReplied || mData->Overflowed()) Downloaded();
    else StartReplyTimeout();  // the bytes are in: the final reply is due within a reply's time
  }
  bool AcceptsDataCertificate(const QSslCertificate& certificate) const override {
    return !mAcceptedFingerprint.isEmpty() && certificate.digest(QCryptographicHash::Sha256) == mAcceptedFingerprint;
  }

  void Message(const QString& line) { mTransport.mOwner.TransportMessage(line); }
  bool TlsWished() const { return mSettings.Tls && mSettings.TlsSupported && !mTransport.mPlainChosen; }

  void StartReplyTimeout() {
    mDataDue = false;
    mReplyTimer.SetPeriod(mSettings.ReplyTimeoutMs);
    mReplyTimer.Start();
  }
  void StopTimers() {
    mLoginPause.Cancel();
    mReplyTimer.Cancel();
    mKeepAlive.Cancel();
    mRetryPause.Cancel();
  }

  // ---- the control connection

  // Every login waits its turn (TransportLoginWaitMs): a server that ends one connection after
  // another meets logins at a pace, not a burst.
  void Dial() {
    CloseSocket();
    mLoginPause.Cancel();
    if (const int wait = mTransport.mOwner.TransportLoginWaitMs(); wait > 0) {
      mLoginPause.SetPeriod(wait);
      mLoginPause.Start();
      return;
    }
    DialNow();
  }

  // Every connection gets a socket of its own: nothing of the last one's TLS or bytes carries over.
  void DialNow() {
    CloseSocket();
    mSocket = std::make_unique<QSslSocket>();
    QSslSocket* s = mSocket.get();
    connect(s, &QSslSocket::connected, this, &Conversation::SocketConnected);
    connect(s, &QSslSocket::encrypted, this, &Conversation::SocketEncrypted);
    connect(s, &QSslSocket::readyRead, this, &Conversation::DataAvailable);
    connect(s, &QSslSocket::errorOccurred, this, [this] { SocketError(); });
    connect(s, &QSslSocket::sslErrors, this, &Conversation::SslErrors);
    connect(s, &QSslSocket::newSessionTicketReceived, this, [this] {
      mSessionTicket = mSocket->sslConfiguration().sessionTicket();
      mIssuesTickets = true;
    });
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    s->setSslConfiguration(tls);
    // A certificate that needs the owner's answer holds the handshake until it comes.
    s->setPauseMode(QAbstractSocket::PauseOnSslErrors);
    mReader.Clear();
    mAwaiting.clear();
    mQueued.clear();
    mAhead = Ahead::None;
    mStoreTakesAhead = false;
    mHandshaking = false;
    SetPhase(Phase::Connecting, QStringLiteral("%1 port %2").arg(mAccount.Host).arg(mAccount.Port));
    // Neither a host that never takes the connection nor a server that takes it and never greets
    // holds the operation longer than a reply would.
    mAwaiting.push_back({&Conversation::Greeted});
    StartReplyTimeout();
    s->connectToHost(mAccount.Host, mAccount.Port);
  }

  void CloseSocket() {
    if (!mSocket) return;
    mSocket->disconnect(this);
    mSocket->abort();
    mSocket.release()->deleteLater();
  }

  void SocketConnected() {
    if (!mInitialConnected) mReached = true;
    mInitialConnected = true;
    Message(QStringLiteral("FTP: connected"));
  }

  void SocketEncrypted() {
    mReplyTimer.Cancel();
    mHandshaking = false;
    Message(QStringLiteral("FTP: connected"));
    mSessionTicket = mSocket->sslConfiguration().sessionTicket();
    SetPhase(Phase::LoggingIn, QStringLiteral("TLS is up"));
    Send(QStringLiteral("USER ") + mAccount.User, &Conversation::UserReplied);
  }

  // The certificate the run settled on, or one the owner trusts for good, goes on at once; any
  // other is the owner's question, asked once this signal has returned, the handshake paused.
  void SslErrors(const QList<QSslError>& errors) {
    const QByteArray fingerprint = mSocket->peerCertificate().digest(QCryptographicHash::Sha256);
    if (!fingerprint.isEmpty() && fingerprint == mAcceptedFingerprint) {
      mSocket->ignoreSslErrors(errors);
      return;
    }
    if (!fingerprint.isEmpty() && mSettings.Trusted && mSettings.Trusted(mAccount.Host, mAccount.Port, fingerprint)) {
      Accept(fingerprint);
      mSocket->ignoreSslErrors(errors);
      return;
    }
    mReplyTimer.Cancel();
    CertificateQuestion question{mAccount.Host, mAccount.Port, fingerprint, {}};
    for (const QSslError& e : errors) question.Errors.append(e.errorString());
    Ask([this, question, errors, asking = mSocket.get()] {
      if (mSocket.get() != asking || Gone()) return;
      const std::shared_ptr<Alive> alive = mAlive;
      const auto answered = [this, alive, question, errors, asking](KeyAnswer answer) {
        if (!alive->Yes || mSocket.get() != asking || Gone()) return;
        CertificateAnswered(question, errors, answer);
      };
      if (question.Sha256.isEmpty() || mLife.Quitting()) answered(KeyAnswer::Refuse);
      else mTransport.mOwner.TransportCertificateQuestion(question, answered);
    });
  }

  void CertificateAnswered(const CertificateQuestion& question, const QList<QSslError>& errors, KeyAnswer answer) {
    if (answer == KeyAnswer::Refuse) {
      if (!mLife.Quitting()) {
        mLife.RecordError(claPublishEvents::Reason("PublishReasonCertificateRefusedErrors", {question.Errors.join(QStringLiteral("; "))}));
        SetPhase(Phase::Quitting, QStringLiteral("certificate refused"));
      }
      mSocket->resume();  // the handshake fails; SocketError ends the connection
      return;
    }
    Accept(question.Sha256);
    mSocket->ignoreSslErrors(errors);
    StartReplyTimeout();
    mSocket->resume();
  }

  void Accept(const QByteArray& fingerprint) {
    mAcceptedFingerprint = fingerprint;
    mTransport.mAccepted = fingerprint;
  }

  // Runs `question` in an event of its own, unless the conversation went meanwhile.
  void Ask(std::function<void()> question) {
    QTimer::singleShot(0, this, [alive = std::weak_ptr<Alive>(mAlive), question = std::move(question)] {
      if (const std::shared_ptr<Alive> still = alive.lock(); still && still->Yes) question();
    });
  }

  // The server would not have TLS (`refusal`): whether to go on in plain text is the owner's
  // question; nothing is sent until the answer.
  void AskPlainText(const QString& refusal, bool handshakeFailed) {
    mReplyTimer.Cancel();
    Ask([this, refusal, handshakeFailed, asking = mSocket.get()] {
      if (mSocket.get() != asking || mLife.Quitting()) return;
      const std::shared_ptr<Alive> alive = mAlive;
      mTransport.mOwner.TransportPlainTextQuestion(refusal, [this, alive, refusal, handshakeFailed, asking](bool goOn) {
        if (!alive->Yes || mSocket.get() != asking || mLife.Quitting()) return;
        PlainTextAnswered(refusal, handshakeFailed, goOn);
      });
    });
  }

  void PlainTextAnswered(const QString& refusal, bool handshakeFailed, bool goOn) {
    if (!goOn) {
      mLife.RecordError(handshakeFailed ? refusal : claPublishEvents::Reason("PublishReasonTlsRefusedWords", {refusal}));
      SetPhase(Phase::Quitting, handshakeFailed ? QStringLiteral("no TLS") : QStringLiteral("TLS refused"));
      if (handshakeFailed) {
        CloseSocket();
        StopTimers();
        Finish();
        return;
      }
      SendQuit();
      return;
    }
    mTransport.mPlainChosen = true;
    if (handshakeFailed) {
      // The connection is in the middle of a handshake: a new one logs in without it.
      Message(QStringLiteral("FTP: in plain text, as chosen"));
      Dial();
      return;
    }
    SetPhase(Phase::LoggingIn, QStringLiteral("in plain text, as chosen"));
    Send(QStringLiteral("USER ") + mAccount.User, &Conversation::UserReplied);
  }

  void SocketError() {
    const QAbstractSocket::SocketError error = mSocket->error();
    const QString words = claFtpSocket::SocketErrorWords(error, mSocket->errorString());
    // A connection ended after a refusal (a 421, a QUIT) failed above the socket.
    if (!mLife.Quitting()) {
      mLink = claFtpSocket::ConnectionErrorOf(error);
      mLinkWords = words;
    }
    Message(QStringLiteral("FTP: error %1 (%2)").arg(claFtpSocket::LogNumber(error)).arg(words));
    mData->Disconnect();
    CloseSocket();
    mReplyTimer.Cancel();
    if (mLife.Quitting()) {
      if (!mProbeSent.isEmpty() && mResumes < claFtpSocket::kMaxResumes) {
        // The probe's DELE went unanswered: it may still be there, and tells anyone the server's
        // PHP version. A new connection removes it, then says goodbye.
        Message(QStringLiteral("FTP: connection lost (%1), reconnecting to remove the probe").arg(words));
        mProbe = std::exchange(mProbeSent, QString());
        mOp = Op::Quit;
        Resume();
        return;
      }
      StopTimers();
      if (mLife.Reason().isEmpty() && !mLife.Canceled() && !mQuitSent)
        mLife.RecordError(claPublishEvents::Reason("PublishReasonConnectionEndedWords", {words}));
      Closed();
      return;
    }
    if (mLife.Current() == Phase::Connecting) {
      if (mResuming) {
        Message(QStringLiteral("FTP: no connection again (%1)").arg(words));
        Resume();
        return;
      }
      NoGreeting(mInitialConnected || error == QAbstractSocket::RemoteHostClosedError
                     ? claPublishEvents::Reason("PublishReasonEndedBeforeGreeting", {mAccount.Host, words})
                     : claPublishEvents::Reason("PublishReasonCannotConnect", {mAccount.Host, words}));
      return;
    }
    if (mOp == Op::None) {
      // A lane whose last answer made it one too many (a PASV sent ahead refused) is not just gone.
      if (mEndedByAnswer && !mSettings.Lists) mOneTooMany = true;
      Lost(claPublishEvents::Reason("PublishReasonConnectionEndedWords", {words}), QStringLiteral("FTP: connection lost (%1)").arg(words));
      return;
    }
    if (mEndedByAnswer) {
      ClosedAfterAnswer();
      return;
    }
    Message(QStringLiteral("FTP: connection lost (%1), reconnecting").arg(words));
    Resume();
  }

  // Where the conversation was when its connection ended, in words, for the reasons it and its
  // owner give: by the reply it awaited, else by the operation under way.
  QString Where() const {
    const QString item = mItem.Key.endsWith(u'/') ? mItem.Key.chopped(1) : mItem.Key;
    const Handler awaited = mAwaiting.empty() ? nullptr : mAwaiting.front().Then;
    if (awaited == &Conversation::Greeted) return claPublishEvents::Reason("PublishWhereBeforeGreeting");
    if (awaited == &Conversation::AuthReplied || awaited == &Conversation::UserReplied) return claPublishEvents::Reason("PublishWhereDuringLogin");
    if (awaited == &Conversation::PbszReplied || awaited == &Conversation::ProtReplied || awaited == &Conversation::TypeReplied ||
        awaited == &Conversation::PwdReplied)
      return claPublishEvents::Reason("PublishWhereAfterLogin");
    if (awaited == &Conversation::BackIn || awaited == &Conversation::CwdReplied)
      return claPublishEvents::Reason("PublishWhereEnteringFolder", {mFolder});
    if (awaited == &Conversation::FetchWayReplied || awaited == &Conversation::FetchReplied)
      return claPublishEvents::Reason("PublishWhereListingFolder", {mOp == Op::List ? mListPath : mFolder});
    if (awaited == &Conversation::MkdReplied) return claPublishEvents::Reason("PublishWhereMakingFolder", {item});
    if (awaited == &Conversation::FolderReplied && mFoldersTold < mFolderPaths.size()) {
      QString folder = mFolderPaths.at(mFoldersTold);
      if (folder.endsWith(u'/')) folder.chop(1);
      return claPublishEvents::Reason("PublishWhereMakingFolder", {folder});
    }
    if (awaited == &Conversation::StoreWayReplied || awaited == &Conversation::AheadReplied)
      return claPublishEvents::Reason("PublishWhereDataConnection", {item});
    if (awaited == &Conversation::StoreReplied) return claPublishEvents::Reason("PublishWhereBeingStored", {item});
    if (awaited == &Conversation::SizeReplied) return claPublishEvents::Reason("PublishWhereBeforeCheck", {item});
    if (awaited == &Conversation::ChmodReplied) return claPublishEvents::Reason("PublishWhereSettingMode", {item});
    if (awaited == &Conversation::RemovalReplied && !mRemovals.isEmpty())
      return claPublishEvents::Reason("PublishWhereRemoving", {mRemovals.first().Name});
    if (mOp == Op::Rename) return claPublishEvents::Reason("PublishWhereRenaming", {mRenameFrom, mRenameTo});
    if (mOp == Op::Store) return claPublishEvents::Reason("PublishWhereStoring", {item});
    if (mOp == Op::Login) return claPublishEvents::Reason("PublishWhereDuringLogin");
    return claPublishEvents::Reason("PublishWhereBetweenCommands");
  }

  // The first connection ended before the server greeted.
  void NoGreeting(const QString& reason) {
    Message(QStringLiteral("FTP: ") + reason);
    CloseSocket();
    mData->Disconnect();
    StopTimers();
    mLife.RecordError(reason);
    SetPhase(Phase::Quitting, QStringLiteral("no greeting"));
    Finish();
  }

  // An idle connection is gone: told once, never reconnected here.
  void Lost(const QString& reason, const QString& line) {
    Message(line);
    CloseSocket();
    mData->Disconnect();
    StopTimers();
    mLife.RecordError(reason);
    SetPhase(Phase::Quitting, QStringLiteral("connection lost"));
    Finish();
  }

  // The operation under way ends with the connection, none made again.
  void GiveUp(const QString& reason) {
    Message(QStringLiteral("FTP: ") + reason);
    CloseSocket();
    mData->Disconnect();
    StopTimers();
    mLife.RecordError(reason);
    SetPhase(Phase::Quitting, QStringLiteral("the server stopped answering"));
    Finish();
  }

  // A new connection for the operation under way, a few times per stored file (a file counts as
  // stored once checked: a connection that ends after its 226 cuts it as any other), and only
  // while the owner lets another login go.
  void Resume() {
    const QString where = Where();
    CloseSocket();
    // One made again after the server's answer that it takes no more is no loss of the file's:
    // the owner's count of logins bounds those, and a wide bound here any server besides.
    const bool answered = std::exchange(mEndedByAnswer, false);
    mHeldRefusal = {};
    if (answered ? ++mAnswerResumes > kMaxAnswerResumes : ++mResumes > claFtpSocket::kMaxResumes) {
      mLife.RecordError(
          claPublishEvents::Reason("PublishReasonClosedTimes", {QString::number(claFtpSocket::kMaxResumes), where, mLastReply}));
      SetPhase(Phase::Quitting, QStringLiteral("no more reconnections"));
      StopTimers();
      Finish();
      return;
    }
    if (!mLife.Quitting()) {
      if (const QString refusal = mTransport.mOwner.TransportReconnects(where); !refusal.isEmpty()) {
        Message(QStringLiteral("FTP: ") + refusal);
        mLife.RecordError(refusal);
        SetPhase(Phase::Quitting, QStringLiteral("no more logins"));
        StopTimers();
        mData->Disconnect();
        Finish();
        return;
      }
    }
    Message(QStringLiteral("FTP: reconnecting"));
    mResuming = true;
    mRetryPause.Cancel();
    Dial();
    // Told in an event of its own: the owner may end the transport when it hears it.
    Ask([this] { mTransport.mOwner.TransportReconnecting(); });
  }

  void ReplyTimedOut() {
    if (mLife.Current() == Phase::Connecting) {
      if (mResuming) {
        if (!mTransport.mOwner.TransportTimedOut()) {
          GiveUp(claPublishEvents::Reason("PublishReasonNoGreetingMs", {mAccount.Host, QString::number(mReplyTimer.Period())}));
          return;
        }
        Message(QStringLiteral("FTP: no greeting within %1 ms, reconnecting").arg(mReplyTimer.Period()));
        Resume();
        return;
      }
      const QString seconds = QString::number(mReplyTimer.Period() / 1000.0, 'g', 3);
      NoGreeting(claPublishEvents::Reason(IsConnected() ? "PublishReasonNoGreetingS" : "PublishReasonNoAnswerS", {mAccount.Host, seconds}));
      return;
    }
    if (mLife.Quitting()) {
      // A server that does not answer QUIT: the connection is over either way.
      CloseSocket();
      Closed();
      return;
    }
    if (mHandshaking) {
      mHandshaking = false;
      mKeepAlive.Cancel();
      AskPlainText(claPublishEvents::Reason("PublishReasonTlsHandshakeIncomplete"), true);
      return;
    }
    Message(QStringLiteral("FTP: no reply within %1 ms").arg(mReplyTimer.Period()));
    mData->Disconnect();
    const QString reason = claPublishEvents::Reason("PublishReasonStoppedAnswering", {mLastReply});
    // Told whatever follows: an idle connection that times out is one the server failed too.
    const bool again = mTransport.mOwner.TransportTimedOut();
    if (mOp == Op::None) {
      Lost(reason, QStringLiteral("FTP: ") + reason);
      return;
    }
    if (mResumes >= claFtpSocket::kMaxResumes || !again) {
      Fail(reason);
      CloseSocket();
      Closed();
      return;
    }
    Resume();
  }

  void KeepAlive() {
    if (mLife.Quitting() || !IsConnected()) return;
    // A handshake (one paused for the certificate question among them) takes no line.
    if (mHandshaking && !std::exchange(mKeepAliveHeldTold, true))
      Message(QStringLiteral("FTP: the keep-alive waits for the TLS handshake"));
    if (!mAwaiting.empty() || mAhead == Ahead::Sent || mData->IsOpen() || mRetryPause.Running() || mHandshaking) {
      mKeepAlive.Start();  // busy: the keep-alive waits for an idle moment
      return;
    }
    Send(QStringLiteral("NOOP"), &Conversation::NoopReplied);
  }

  // ---- lines

  void Send(const QString& line, Handler then, bool transfer = false) {
    if (!mAwaiting.empty()) {
      // A reply sent for ahead is still due: this goes after it.
      mQueued.push_back({line, {then, transfer}});
      return;
    }
    if (claFtpSocket::HasLineBreakOrNul(line)) {
      Fail(QStringLiteral("A command argument holds a line end: not sent"));
      return;
    }
    if (!IsConnected()) return;
    mKeepAlive.Start();
    StartReplyTimeout();
    mAwaiting.push_back({then, transfer});
    Write(line);
  }

  void Write(const QString& line) {
    Message(line.startsWith(QStringLiteral("PASS ")) ? QStringLiteral("-> PASS ****") : QStringLiteral("-> ") + line);
    if (claFtpSocket::WritesToServer(line)) mTransport.mOwner.TransportWrites();
    mSocket->write((line + mReader.LineEnd()).toUtf8());
  }

  // Two commands in one write, their replies taken in order, where nothing else is due: false, and
  // nothing sent, when a reply is still due, the connection is gone or a line holds a line end.
  bool SendTogether(const QString& first, Handler firstThen, const QString& second, Handler secondThen) {
    if (!mAwaiting.empty() || !IsConnected() || claFtpSocket::HasLineBreakOrNul(first) || claFtpSocket::HasLineBreakOrNul(second))
      return false;
    mKeepAlive.Start();
    StartReplyTimeout();
    mAwaiting.push_back({firstThen});
    mAwaiting.push_back({secondThen});
    Write(first);
    Write(second);
    return true;
  }

  void SendQuit() {
    mQuitSent = true;
    if (!IsConnected()) {
      CloseSocket();
      Closed();
      return;
    }
    mAwaiting.clear();
    mQueued.clear();
    StartReplyTimeout();
    mAwaiting.push_back({&Conversation::QuitReplied});
    Write(QStringLiteral("QUIT"));
  }

  void DataAvailable() {
    mReader.Append(mSocket->readAll());
    const std::shared_ptr<Alive> alive = mAlive;
    while (std::optional<QString> line = mReader.TakeLine()) {
      Line(*line);
      if (!alive->Yes || !mSocket || mSocket->state() == QAbstractSocket::UnconnectedState) return;
    }
    if (mReader.Overlong())
      Broken(claPublishEvents::Reason("PublishReasonReplyLineTooLong", {QString::number(claFtpReplyReader::kMaxLineBytes / 1024)}));
  }

  // What the server sends can no longer be read as replies (a line or a reply past its bound):
  // the conversation is over. Nothing more is sent, a QUIT included, whose answer would wait
  // behind the same endless reply: the connection is cut.
  void Broken(const QString& reason) {
    mReader.Clear();
    mLife.RecordError(reason);
    Message(QStringLiteral("FTP: ") + reason);
    SetPhase(Phase::Quitting, QStringLiteral("the server's reply cannot be read on"));
    mOp = Op::None;
    mRetryPause.Cancel();
    mData->Disconnect();
    CloseSocket();
    Closed();
  }

  void Line(const QString& line) {
    Message(QStringLiteral("<- ") + line);
    const int code = mReader.Final(line);
    if (code == 0) {
      if (mReader.TooLong()) {
        Broken(mReader.TooSlow() ? claPublishEvents::Reason("PublishReasonReplyTooSlow", {QString::number(mSettings.ReplyTimeoutMs)})
                                 : claPublishEvents::Reason("PublishReasonReplyTooManyLines",
                                                            {QString::number(claFtpReplyReader::kMaxContinuationLines)}));
        return;
      }
      if (mContinuation.size() < claFtpReplyReader::kMaxLineBytes * 4) mContinuation += line + u'\n';
      return;
    }
    const std::shared_ptr<Alive> alive = mAlive;
    Reply(code, line);
    if (alive->Yes) mContinuation.clear();
  }

  void Reply(int code, const QString& line) {
    const bool transfer = !mAwaiting.empty() && mAwaiting.front().Transfer;
    // A 421 may come at any moment: the server is closing.
    if (code != 421 && (mAwaiting.empty() || (!transfer && (code < 200 || code == 226)))) {
      Message(QStringLiteral("FTP: a reply no command awaits, skipped"));
      return;
    }
    mLastReply = claPublishTransport::Told(line);
    mReplyTimer.Cancel();
    mDataDue = false;
    if (code < 200) {  // preliminary: the final reply decides
      if (transfer && !mQuitAfterReplies) {
        mData->BeginUpload();
        if (mData->IsOpen() && !mData->Connected()) {
          StartReplyTimeout();
          mDataDue = true;
        } else if (!mData->IsOpen()) {
          // The data connection ended before this reply came (its end started the time-out this
          // reply stopped): nothing more moves, and only the final reply is due.
          StartReplyTimeout();
        }
      }
      return;
    }
    if (mAwaiting.empty()) {  // a 421 of a server closing an idle connection
      ServerCloses(line);
      return;
    }
    const Awaited awaited = mAwaiting.front();
    mAwaiting.pop_front();
    if (!mAwaiting.empty()) StartReplyTimeout();
    // A close after this answer follows whatever the answer says, not the one before.
    mEndedByAnswer = mFewerTold = false;
    if (mQuitAfterReplies) {
      if (!mAwaiting.empty()) return;
      mQuitAfterReplies = false;
      SendProbeOrQuit();
      return;
    }
    const std::shared_ptr<Alive> alive = mAlive;
    (this->*awaited.Then)(code, line);
    if (!alive->Yes) return;
    if (mAwaiting.empty() && !mQueued.empty() && IsConnected() && !mLife.Quitting()) {
      auto [queued, then] = mQueued.front();
      mQueued.pop_front();
      Send(queued, then.Then, then.Transfer);
    }
  }

  // ---- the login

  void Greeted(int code, const QString& line) {
    if (AnswerMeans(Step::Greeting, code) == Meaning::EndsConnection) {
      ServerCloses(line);
      return;
    }
    if (code != 220) {
      if (code >= 400) Fail(claPublishEvents::Reason("PublishReasonServerRefused", {claPublishTransport::Told(line)}));
      else Expect(&Conversation::Greeted);
      return;
    }
    if (mReader.HoldsFinal(220)) {
      // A greeting of several final lines: the login starts after the last.
      Expect(&Conversation::Greeted);
      return;
    }
    SetPhase(TlsWished() ? Phase::Securing : Phase::LoggingIn, QStringLiteral("greeted"));
    mKeepAlive.Start();
    if (TlsWished()) Send(QStringLiteral("AUTH TLS"), &Conversation::AuthReplied);
    else Send(QStringLiteral("USER ") + mAccount.User, &Conversation::UserReplied);
  }

  // Waits for another final reply of the same command.
  void Expect(Handler then) {
    mAwaiting.push_front({then});
    StartReplyTimeout();
  }

  void AuthReplied(int code, const QString& line) {
    if (code == 234) {
      StartReplyTimeout();
      mHandshaking = true;
      mKeepAliveHeldTold = false;
      mSocket->setPeerVerifyName(mAccount.Host);
      mSocket->startClientEncryption();
      return;
    }
    if (code == 500 || code == 502) {
      AskPlainText(claPublishTransport::Told(line), false);
      return;
    }
    Refused(code, line);
  }

  void UserReplied(int code, const QString& line) {
    if (code == 331) {
      if (TlsWished() && !mSocket->isEncrypted()) {
        Fail(claPublishEvents::Reason("PublishReasonPasswordBeforeTls"));
        return;
      }
      Send(QStringLiteral("PASS ") + mAccount.Password, &Conversation::UserReplied);
      return;
    }
    if (code == 230) {
      if (mReader.HoldsFinal(230)) {
        Expect(&Conversation::UserReplied);
        return;
      }
      if (mSocket->isEncrypted()) Send(QStringLiteral("PBSZ 0"), &Conversation::PbszReplied);
      else LoginComplete();
      return;
    }
    if (code >= 400 && code != 421) {
      // Whatever the code, a refused USER or PASS is a refused login, and a server that wants
      // TLS first is told apart from a wrong password.
      if (claFtpReplyReader::DemandsTls(code, line)) {
        mLife.RecordError(claPublishEvents::Reason("PublishReasonTlsOnly", {claPublishTransport::Told(line)}));
        SetPhase(Phase::Quitting, QStringLiteral("the server wants TLS"));
        mHowEnded = EndKind::TlsRequired;
      } else {
        mLife.RecordError(claPublishEvents::Reason("PublishReasonLoginRefused", {claPublishTransport::Told(line)}));
        SetPhase(Phase::Quitting, QStringLiteral("login refused"));
        mRefusedLogin = !mInRun;
        mHowEnded = EndKind::LoginRefused;
      }
      SendQuit();
      return;
    }
    Refused(code, line);
  }

  void PbszReplied(int code, const QString& line) {
    if (code == 200) Send(QStringLiteral("PROT P"), &Conversation::ProtReplied);
    else Refused(code, line);
  }

  void ProtReplied(int code, const QString& line) {
    if (code == 200) LoginComplete();
    else Refused(code, line);
  }

  void LoginComplete() {
    SetPhase(Phase::Uploading, QStringLiteral("logged in"));
    Send(QStringLiteral("TYPE I"), &Conversation::TypeReplied);
  }

  void TypeReplied(int code, const QString& line) {
    if (code == 200) Send(QStringLiteral("PWD"), &Conversation::PwdReplied);
    else Refused(code, line);
  }

  void PwdReplied(int code, const QString& line) {
    if (code != 257) {
      Refused(code, line);
      return;
    }
    mHome = claFtpReplyReader::QuotedFolder(line);
    mLoggedIn = true;
    if (mOp == Op::Login) {
      mOp = Op::None;
      mResuming = false;
      mTransport.LoggedIn(mHome);
      return;
    }
    if (mFolder != u"/" && mOp != Op::Enter) {
      // Back into the run's folder before the operation goes on.
      Send(QStringLiteral("CWD ") + claFtpSocket::JoinRemotePath({mHome, mFolder}), &Conversation::BackIn);
      return;
    }
    BackIn(250, QString());
  }

  void BackIn(int code, const QString& line) {
    if (code != 250) {
      FolderRefused(code, line);
      return;
    }
    mResuming = false;
    if (mInRun) Message(QStringLiteral("FTP: reconnected"));
    switch (mOp) {
      case Op::Enter:
        mTry = 0;
        mListing = Listing{};
        mFolder = mTries.isEmpty() ? mFolder : mTries.first();
        SendCwd();
        return;
      case Op::List: ListPath(mListPath); return;
      case Op::Quit: SendProbeOrQuit(); return;
      case Op::Store: StartEntry(); return;
      case Op::Remove: RemoveNext(); return;
      case Op::Size: AskSize(mSizePath); return;
      case Op::Folders: SendFolders(); return;
      case Op::Rename: SendRename(); return;
      case Op::Login:
      case Op::None: return;
    }
  }

  void SendCwd() { Send(QStringLiteral("CWD ") + claFtpSocket::JoinRemotePath({mHome, mFolder}), &Conversation::CwdReplied); }

  void CwdReplied(int code, const QString& line) {
    if (code < 200 || code >= 300) {
      if (code != 421 && code >= 400 && mTry + 1 < mTries.size()) {
        mFolder = mTries[++mTry];
        SendCwd();
        return;
      }
      FolderRefused(code, line);
      return;
    }
    mInRun = true;
    if (mTries.isEmpty()) {
      mOp = Op::None;
      mTransport.Entered();
      return;
    }
    mListing.Exists = mTry < mExisting;
    mListing.Alternative = mListing.Exists && mTry == 1;
    mNames.clear();
    ListNames();
  }

  // ---- listings

  // MLSD, else (a server that knows none) NLST and LIST, for good. A folder listed by its path
  // is MLSD's argument, or entered first for NLST.
  void ListNames() {
    if (mOp == Op::List && !mNamesByNlst) {
      Fetch(Download::Names, QStringLiteral("MLSD ") + claFtpSocket::JoinRemotePath({mHome, mListPath}));
      return;
    }
    if (mOp == Op::List && !mListEntered) {
      Send(QStringLiteral("CWD ") + claFtpSocket::JoinRemotePath({mHome, mListPath}), &Conversation::ListCwdReplied);
      return;
    }
    Fetch(Download::Names, mNamesByNlst ? QStringLiteral("NLST") : QStringLiteral("MLSD"));
  }

  void ListCwdReplied(int code, const QString& line) {
    if (code >= 200 && code < 300) {
      mListEntered = true;
      ListNames();
      return;
    }
    if (code == 421 || code < 400) {
      Refused(code, line);
      return;
    }
    mListing.Exists = false;
    PathListed();
  }

  // The listing by path is whole: back into the folder entered when NLST needed the path's.
  void PathListed() {
    if (!std::exchange(mListEntered, false)) {
      ListingDone();
      return;
    }
    Send(QStringLiteral("CWD ") + claFtpSocket::JoinRemotePath({mHome, mFolder}), &Conversation::ListBackIn);
  }

  void ListBackIn(int code, const QString& line) {
    if (code < 200 || code >= 300) {
      FolderRefused(code, line);
      return;
    }
    ListingDone();
  }

  void Fetch(Download what, const QString& command) {
    mDownload = what;
    mFetchCommand = command;
    mDataEnded = mDownloadReplied = false;
    // A download begins empty: one cut by a lost connection or a refusal left its first lines,
    // and it goes again from its start. The listing's cut mark is the names' and the details'.
    switch (FetchMode()) {
      case Transfer::Manifest: mData->SolvantoInfoFileBuffer.clear(); break;
      case Transfer::NameListing:
        mData->FileListBuffer.clear();
        mData->ListingCut = false;
        break;
      case Transfer::DetailedListing: mData->FileInfoListBuffer.clear(); break;
      case Transfer::Upload: break;
    }
    AskData(FetchMode(), &Conversation::FetchWayReplied);
  }

  Transfer FetchMode() const {
    return mDownload == Download::Manifest  ? Transfer::Manifest
           : mDownload == Download::Details ? Transfer::DetailedListing
                                            : Transfer::NameListing;
  }

  void FetchWayReplied(int code, const QString& line) {
    // A passive reply kept for a store is stale now: the server offers one passive port at a time.
    if (mAhead == Ahead::Ready) mAhead = Ahead::None;
    if (!DataWayOffered(code)) {
      mDownload = Download::None;
      mData->Disconnect();
      if (ListingRefusalEndsConnection(Step::DataWay, code, line)) return;
      Refused(code, line);
      return;
    }
    if (mSettings.Passive && !OpenData(line, FetchMode())) return;
    Send(mFetchCommand, &Conversation::FetchReplied, true);
  }

  // A host whose passive ports or data connections the lanes hold answers the run's own listing
  // as it answers a store (vsftpd's "500 OOPS: vsf_sysutil_bind" to the PASV, a 425 or 426 to the
  // MLSD, each with a close; a 421): one connection too many, not a refusal of the listing. The
  // count goes lower and the listing goes again on a new connection. Whether a close follows
  // tells, as for a store: a connection kept is the server's word on the listing. True when it
  // took the conversation on.
  bool ListingRefusalEndsConnection(Step step, int code, const QString& line) {
    const Meaning meaning = AnswerMeans(step, code);
    if (!mSettings.Lists || (meaning != Meaning::EndsConnection && meaning != Meaning::RefusedIfKept)) return false;
    mEndedByAnswer = true;
    TellFewer();
    if (code == 421 || !IsConnected()) {
      ClosedAfterAnswer();
      return true;
    }
    mHeldRefusal = {code, line};
    Send(QStringLiteral("NOOP"), &Conversation::KeptAfterFetchRefusal);
    return true;
  }

  void FetchReplied(int code, const QString& line) {
    if (code == 226 || code == 250) {
      // A download past the cap ended on its data connection already, and the conversation went
      // on: the final reply that comes after that closes nothing more.
      if (mDownload == Download::None) return;
      mDownloadReplied = true;
      if (mDataEnded || !mData->IsOpen()) Downloaded();
      return;
    }
    const Download what = std::exchange(mDownload, Download::None);
    if (mData->IsOpen()) mData->Disconnect();
    if (ListingRefusalEndsConnection(Step::Listing, code, line)) return;
    if (what == Download::Names && !mNamesByNlst && (code == 500 || code == 502)) {
      mNamesByNlst = true;
      ListNames();
      return;
    }
    if (mOp == Op::List && !mListEntered && what == Download::Names && (code == 501 || code == 550)) {
      // MLSD of a path that is no folder there (RFC 3659: 501 for one that is not a folder).
      mListing.Exists = false;
      PathListed();
      return;
    }
    if (code == 450 || (code == 550 && what != Download::Manifest)) {
      // An empty folder, as some servers tell it.
      Listed(QString(), QString());
      return;
    }
    if (what == Download::Manifest && code == 550) {
      ManifestRead();
      return;
    }
    Refused(code, line);
  }

  // The data connection and the final reply of a download are both in, in either order.
  void Downloaded() {
    const Download what = std::exchange(mDownload, Download::None);
    if (what == Download::Manifest) {
      if (mData->Overflowed()) {
        mListing.ManifestTooLarge = true;
      } else {
        mListing.HasManifest = true;
        mListing.Manifest = std::exchange(mData->SolvantoInfoFileBuffer, {});
      }
      mData->SolvantoInfoFileBuffer.clear();
      ManifestRead();
      return;
    }
    if (mData->Overflowed()) {
      Fail(claPublishEvents::Reason("PublishReasonListingTooLarge", {QString::number(claFtpDataSocket::kMaxListingBytes / (1024 * 1024))}));
      return;
    }
    if (what == Download::Names) {
      mNames = QString::fromUtf8(std::exchange(mData->FileListBuffer, {}));
      if (mNamesByNlst) {
        Fetch(Download::Details, QStringLiteral("LIST"));
        return;
      }
      Listed(mNames, QString());
      return;
    }
    Listed(mNames, QString::fromUtf8(std::exchange(mData->FileInfoListBuffer, {})));
  }

  void Listed(const QString& names, const QString& details) {
    mListing.Names = names;
    mListing.Details = details;
    mListing.Cut = std::exchange(mData->ListingCut, false);
    const QString manifest{claServerFileNames::kManifest};
    bool manifestListed = false;
    mAsideListed = mReadingAside = false;
    mLiveManifest = {};
    const claServerRepair::Tree tree = claServerRepair::ParseListing(names, details);
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
      Entry entry;
      entry.Name = it.key();
      entry.Folder = it->Folder;
      entry.Size = it->Size;
      // MLSD's "modify" fact is UTC (RFC 3659); LIST gives no date the listing keeps.
      entry.Modified = ModifyFact(it->Modified);
      mListing.Entries.append(entry);
      manifestListed = manifestListed || (!entry.Folder && entry.Name == manifest);
      mAsideListed = mAsideListed || (!entry.Folder && entry.Name == claServerFileNames::kManifestAside);
    }
    if (mOp == Op::List) {
      PathListed();
      return;
    }
    if (manifestListed) {
      mData->SolvantoInfoFileBuffer.clear();
      Fetch(Download::Manifest, QStringLiteral("RETR ") + manifest);
      return;
    }
    ManifestRead();
  }

  // The live manifest is read (or missing). When it is missing or cut in its heading, a publish
  // was cut off while it put the one written aside in its place: that one counts when it is
  // whole, or when it is all there is (a first publish cut off: an interrupted one then).
  void ManifestRead() {
    if (!std::exchange(mReadingAside, true)) {
      if (mAsideListed && !mListing.ManifestTooLarge && !claSolvantoInfoFile::HasWholeHeading(mListing.Manifest)) {
        mLiveManifest = {mListing.HasManifest, std::exchange(mListing.Manifest, {})};
        mListing.HasManifest = false;
        mData->SolvantoInfoFileBuffer.clear();
        Fetch(Download::Manifest, QStringLiteral("RETR ") + claServerFileNames::kManifestAside);
        return;
      }
      ListingDone();
      return;
    }
    const auto live = std::exchange(mLiveManifest, {});
    if (live.first && (!mListing.HasManifest || !claSolvantoInfoFile::HasWholeHeading(mListing.Manifest))) {
      mListing.HasManifest = true;
      mListing.Manifest = live.second;
      mListing.ManifestTooLarge = false;
    }
    ListingDone();
  }

  void ListingDone() {
    mOp = Op::None;
    Listing listing = std::exchange(mListing, Listing{});
    listing.Ok = listing.Connected = true;
    mTransport.Listed(mFolder, listing);
  }

  void FolderRefused(int code, const QString& line) {
    if (code == 421 || code < 400) {
      Refused(code, line);
      return;
    }
    // Nothing may go up into another folder, least of all the login folder.
    Fail(claPublishEvents::Reason("PublishReasonFolderGoneWords", {mFolder, claPublishTransport::Told(line)}));
  }

  // A reply that ends the connection: a 421 (the server closes it), or a refusal nothing follows.
  void Refused(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    if (code >= 400) {
      Fail(claPublishEvents::Reason("PublishReasonServerRefused", {claPublishTransport::Told(line)}));
      return;
    }
    Fail(claPublishEvents::Reason("PublishReasonAnsweredUnasked", {claPublishTransport::Told(line)}));
  }

  // A server that let the session in and now ends it has refused nothing: the connection ended.
  void ServerCloses(const QString& line) {
    mHowEnded = mLoggedIn ? EndKind::ConnectionClosed : EndKind::ConnectionRefused;
    mLife.RecordError((mLoggedIn ? QStringLiteral("The server ended the connection: %1")
                                 : QStringLiteral("The server refused the connection: %1"))
                          .arg(claPublishTransport::Told(line)));
    SetPhase(Phase::Quitting, mLoggedIn ? QStringLiteral("connection ended") : QStringLiteral("connection refused"));
    mRefusedLogin = !mInRun;
    mOp = Op::None;
    SendQuit();
  }

  // The connection fails with `reason`: QUIT when connected, the end once it is gone.
  void Fail(const QString& reason) {
    mLife.RecordError(reason);
    Message(QStringLiteral("FTP: ") + reason);
    SetPhase(Phase::Quitting, QStringLiteral("the run failed"));
    mOp = Op::None;
    mRetryPause.Cancel();
    if (mData->IsOpen()) mData->Disconnect();
    if (IsConnected()) {
      SendQuit();
      return;
    }
    CloseSocket();
    Closed();
  }

  // The probe's DELE and the QUIT go together: a server takes commands in the order they come,
  // and the goodbye changes nothing the DELE's answer could still decide.
  void SendProbeOrQuit() {
    if (mProbe.isEmpty() || !IsConnected()) {
      SendQuit();
      return;
    }
    mProbeSent = std::exchange(mProbe, QString());
    mQueued.clear();
    mQuitWithProbe = SendTogether(QStringLiteral("DELE ") + mProbeSent, &Conversation::ProbeReplied, QStringLiteral("QUIT"),
                                  &Conversation::QuitReplied);
    if (!mQuitWithProbe) {
      Send(QStringLiteral("DELE ") + mProbeSent, &Conversation::ProbeReplied);
      return;
    }
    mQuitSent = true;
  }

  void ProbeReplied(int code, const QString&) {
    mProbeSent.clear();
    mProbeRemoved = code >= 200 && code < 300;
    if (std::exchange(mQuitWithProbe, false)) return;  // its QUIT is on its way
    SendQuit();
  }

  void QuitReplied(int code, const QString&) {
    if (code != 221) {
      Expect(&Conversation::QuitReplied);
      return;
    }
    if (!mReader.Empty()) return;
    CloseSocket();
    Closed();
  }

  // The connection is gone after its QUIT, a failure or a cut.
  void Closed() {
    StopTimers();
    mData->Disconnect();
    if (mEnded && mLife.Canceled() && !mLife.RunFailed()) {
      mTransport.ConnectionGone();
      return;
    }
    Finish();
  }

  void Finish() {
    if (!mLife.End(false, QStringLiteral("the run is over"))) return;
    mEnded = true;
    mTransport.ConnectionEnded();
  }

  void NoopReplied(int code, const QString& line) {
    if (code == 421) ServerCloses(line);
  }

  // ---- entries

  void StartEntry() {
    mFoundBy.clear();
    mAppendPath = claFtpSocket::SafeRemotePath(mItem.Key);
    if (mAppendPath.isNull()) {
      Stored failed;
      failed.Failed = claPublishEvents::Reason("PublishReasonPathUnsendable", {mItem.Key});
      EntryEnded(failed);
      return;
    }
    if (mItem.Folder) {
      mExpectedSize = -1;
      Send(QStringLiteral("MKD ") + mAppendPath, &Conversation::MkdReplied);
      return;
    }
    if (mItem.Append) {
      auto buffer = std::make_unique<QBuffer>();
      buffer->setData(mItem.Rows);
      buffer->open(QIODevice::ReadOnly);
      mExpectedSize = -1;  // rows added have no size of their own to check
      mStream = std::move(buffer);
    } else {
      auto file = std::make_unique<QFile>(mItem.Local);
      if (!file->open(QIODevice::ReadOnly)) {
        Stored failed;
        failed.Failed = claPublishEvents::Reason("PublishReasonCannotRead", {mItem.Local, file->errorString()});
        EntryEnded(failed);
        return;
      }
      mExpectedSize = file->size();
      mStream = std::move(file);
    }
    Passive();
  }

  void Passive() {
    if (mAhead == Ahead::Sent) {
      // Its reply is on the way: the store takes it when it comes.
      mStoreTakesAhead = true;
      return;
    }
    if (mAhead == Ahead::Ready) {
      mAhead = Ahead::None;
      const QString reply = std::exchange(mAheadReply, QString());
      if (!mAheadSince.hasExpired(claFtpSocket::kAheadKeptMs)) {
        StoreWayReplied(mAheadCode, reply);
        return;
      }
      // Kept too long: servers close a passive port nobody connects to.
    }
    AskData(Transfer::Upload, &Conversation::StoreWayReplied);
  }

  // Asks for the way of the next data connection: PASV, or without passive mode PORT (EPRT over
  // IPv6) with a port of this side that the server connects to.
  void AskData(Transfer mode, Handler replied) {
    if (mSettings.Passive) {
      Send(QStringLiteral("PASV"), replied);
      return;
    }
    mData->Mode = mode;
    mData->Address = mSocket->peerAddress();
    mData->ResumeSessionOf(*mSocket, mAccount.Host, mSessionTicket, mIssuesTickets);
    const QHostAddress local = mSocket->localAddress();
    const quint16 port = mData->Listen(local);
    if (port == 0) {
      Fail(claPublishEvents::Reason("PublishReasonNoDataPort"));
      return;
    }
    bool v4 = false;
    const quint32 ip = local.toIPv4Address(&v4);
    Send(v4 ? QStringLiteral("PORT %1,%2,%3,%4,%5,%6")
                  .arg(ip >> 24)
                  .arg((ip >> 16) & 0xff)
                  .arg((ip >> 8) & 0xff)
                  .arg(ip & 0xff)
                  .arg(port >> 8)
                  .arg(port & 0xff)
            : QStringLiteral("EPRT |2|%1|%2|").arg(local.toString()).arg(port),
         replied);
  }

  // The reply to PASV or PORT opens the way.
  bool DataWayOffered(int code) const { return mSettings.Passive ? code == 227 : code == 200; }

  // Opens the data connection a 227 reply offers for `mode`; false when the connection failed.
  bool OpenData(const QString& reply, Transfer mode) {
    QString named;
    const std::optional<quint16> port = claFtpReplyReader::PassivePort(reply, &named);
    if (!port) {
      Fail(claPublishEvents::Reason("PublishReasonPassiveUnreadable", {claPublishTransport::Told(reply)}));
      return false;
    }
    // The data connection goes to the control connection's peer: a 227 may name any host.
    if (named != mSocket->peerAddress().toString())
      Message(QStringLiteral("FTP: passive address ignored, data goes to the server's own"));
    mData->Mode = mode;
    mData->Address = mSocket->peerAddress();
    mData->Port = *port;
    mData->ResumeSessionOf(*mSocket, mAccount.Host, mSessionTicket, mIssuesTickets);
    mData->Connect();
    return true;
  }

  void AheadReplied(int code, const QString& line) {
    mAhead = Ahead::None;
    if (std::exchange(mStoreTakesAhead, false)) {
      StoreWayReplied(code, line);
      return;
    }
    // The store asks anew, but for a connection of several refused its data connection: that
    // is the store's answer too (asked again, a host at its cap says it once more).
    const bool fewer = AnswerMeans(Step::DataWay, code) == Meaning::EndsConnection;
    // The run's own connection refused its port ahead stays the run's, but the host takes fewer.
    if (fewer && mSettings.Lists) TellFewer();
    if (!DataWayOffered(code) && (!fewer || mSettings.Lists)) return;
    // Idle when the server closes after it, the connection is one too many all the same.
    if (fewer) mEndedByAnswer = true;
    mAhead = Ahead::Ready;
    mAheadCode = code;
    mAheadReply = line;
  }

  void StoreWayReplied(int code, const QString& line) {
    if (!DataWayOffered(code)) {
      mData->Disconnect();
      if (AnswerEndsLane(Step::DataWay, code, line)) return;
      StoreRefused(code, line);
      return;
    }
    mData->UploadStream = std::move(mStream);
    if (mSettings.Passive && !OpenData(line, Transfer::Upload)) return;
    Send((mItem.Append ? QStringLiteral("APPE ") : QStringLiteral("STOR ")) + mAppendPath, &Conversation::StoreReplied, true);
  }

  // An answer at a step of the entry under way that may make this connection one too many for
  // the host (AnswerMeans): true when it took the conversation on. A connection that lists
  // nothing is one of several (a lane, the manifest's second one): it ends, and the others take
  // the file, as a retry here would meet the same cap. The run's own connection, which may be the
  // only one, ends so only at a 425 to the store of its first file; otherwise a server that
  // closes it gets a new one for the same file and one that keeps it is asked again after a
  // pause, neither counted as a fault of the file (the owner counts the logins).
  bool AnswerEndsLane(Step step, int code, const QString& line) {
    const Meaning meaning = AnswerMeans(step, code);
    if (meaning == Meaning::RefusedIfKept) {
      // Whether a close follows tells: the NOOP's answer, or the close.
      mHeldRefusal = {code, line};
      mHeldContinuation = mContinuation;
      mEndedByAnswer = true;
      Send(QStringLiteral("NOOP"), &Conversation::KeptAfterRefusal);
      return true;
    }
    if (meaning != Meaning::EndsConnection) return false;
    if (!mSettings.Lists || (code == 425 && step == Step::Store && mStoredOk == 0)) {
      OneConnectionFewer(line);
      return true;
    }
    mEndedByAnswer = true;
    TellFewer();
    if (code == 421 || !IsConnected()) {
      ClosedAfterAnswer();
      return true;
    }
    if (++mFileRetries > claFtpSocket::kMaxFileRetries) {
      Fail(claPublishEvents::Reason("PublishReasonServerRefused", {claPublishTransport::Told(line)}));
      return true;
    }
    Message(QStringLiteral("FTP: %1 refused for now (%2), try %3 of %4")
                .arg(mItem.Key, claPublishTransport::Told(line))
                .arg(mFileRetries)
                .arg(claFtpSocket::kMaxFileRetries));
    if (mData->IsOpen()) mData->Disconnect();
    mRetryPause.Start();
    return true;
  }

  // This connection is one too many: it says goodbye, and its owner goes on over fewer.
  void OneConnectionFewer(const QString& line) {
    if (mData->IsOpen()) mData->Disconnect();
    mRefusedTransfer = mOneTooMany = true;
    mLife.RecordError(line);
    SetPhase(Phase::Quitting, QStringLiteral("one connection too many for the host"));
    mOp = Op::None;
    SendQuit();
  }

  // The run's own connection stays the run's, so another goes in its place, once an answer: one
  // that holds a passive port idle may be what the host lacks.
  void TellFewer() {
    if (std::exchange(mFewerTold, true)) return;
    Ask([this] { mTransport.HostTakesFewer(); });
  }

  // The server ended the connection right after an answer that makes it one too many.
  void ClosedAfterAnswer() {
    if (!mSettings.Lists) {
      mRefusedTransfer = mOneTooMany = true;
      mLife.RecordError(claPublishEvents::Reason("PublishReasonServerRefused", {mLastReply}));
      SetPhase(Phase::Quitting, QStringLiteral("one connection too many for the host"));
      mOp = Op::None;
      mRetryPause.Cancel();
      if (IsConnected()) {
        SendQuit();
        return;
      }
      CloseSocket();
      Closed();
      return;
    }
    // A try after a pause was counted for the answer: the close says it was the connection's, not
    // the file's, and the new connection tries the file as at first.
    if (mRetryPause.Running() && mFileRetries > 0) --mFileRetries;
    TellFewer();
    Message(QStringLiteral("FTP: the server ended the connection after its refusal, reconnecting"));
    Resume();
  }

  // The connection stayed after its listing's data way was refused: the refusal is the server's
  // word on the listing, as it always was.
  void KeptAfterFetchRefusal(int code, const QString& line) {
    const auto [refusedCode, refusal] = std::exchange(mHeldRefusal, {});
    if (code == 421) {
      mLastReply = claPublishTransport::Told(refusal);
      ClosedAfterAnswer();
      return;
    }
    (void)line;
    mEndedByAnswer = false;
    Refused(refusedCode, refusal);
  }

  void KeptAfterRefusal(int code, const QString& line) {
    const auto [refusedCode, refusal] = std::exchange(mHeldRefusal, {});
    if (code == 421) {
      mLastReply = claPublishTransport::Told(refusal);
      mEndedByAnswer = true;
      ClosedAfterAnswer();
      return;
    }
    (void)line;
    mEndedByAnswer = false;
    // The refusal's own lines say whether it is for want of permission.
    mContinuation = std::exchange(mHeldContinuation, QString());
    StoreRefused(refusedCode, refusal);
  }

  void StoreReplied(int code, const QString& line) {
    if (code != 226) {
      if (mData->IsOpen()) mData->Disconnect();
      if (AnswerEndsLane(Step::Store, code, line)) return;
      StoreRefused(code, line);
      return;
    }
    // An upload's connection is closing already when the server confirms it.
    if (mData->IsOpen()) mData->Disconnect();
    if (mSizeSupported && mExpectedSize >= 0) {
      SizeCheck();
      return;
    }
    if (mItem.Append) AdditionWayAhead();
    Checked();
  }

  // The next addition's PASV right after this one's 226 (never before it) when the owner has one
  // coming: an addition then waits for the server twice, not three times, and the run's
  // unconfirmed files are confirmed that much sooner.
  void AdditionWayAhead() {
    if (!mSettings.Passive || mItem.Permissions != 0 || !mAwaiting.empty() || mAhead != Ahead::None || !IsConnected() ||
        mLife.Quitting())
      return;
    const std::shared_ptr<Alive> alive = mAlive;
    const bool follows = mTransport.mOwner.TransportAdditionFollows();
    // The owner may have let the connection go while it answered.
    if (!alive->Yes || !follows || !IsConnected() || mLife.Quitting()) return;
    mKeepAlive.Start();
    StartReplyTimeout();
    mAwaiting.push_back({&Conversation::AheadReplied});
    mAhead = Ahead::Sent;
    mAheadSince.start();
    mStoreTakesAhead = false;
    Write(QStringLiteral("PASV"));
  }

  // A store's PASV, STOR, APPE or SIZE refused.
  void StoreRefused(int code, const QString& line) {
    if (Transient(code) && ++mFileRetries <= claFtpSocket::kMaxFileRetries) {
      Message(QStringLiteral("FTP: %1 refused for now (%2), try %3 of %4")
                  .arg(mItem.Key, claPublishTransport::Told(line))
                  .arg(mFileRetries)
                  .arg(claFtpSocket::kMaxFileRetries));
      if (mData->IsOpen()) mData->Disconnect();
      if (code == 421) {
        // The server closes this connection: the file goes again on the next one.
        Resume();
        return;
      }
      mRetryPause.Start();
      return;
    }
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    if (code == 451) {
      // Refused for now, each time: that entry ends, the connection stays up for what the
      // owner does next (the probe's removal, QUIT).
      Stored aborted;
      aborted.Aborted = true;
      aborted.Error = claPublishEvents::Reason("PublishReasonUploadAborted", {claPublishTransport::Told(line)});
      EntryEnded(aborted);
      return;
    }
    if ((code == 550 || code == 553) && MendFolders(line)) return;
    if (code == 550 || code == 553 || code == 500 || code == 502) {
      // That entry only: the connection goes on.
      Stored refused;
      refused.Denied = (code == 550 || code == 553) &&
                       QString(line + u'\n' + mContinuation).contains(QStringLiteral("permission"), Qt::CaseInsensitive);
      refused.Error = line;
      EntryEnded(refused);
      return;
    }
    Refused(code, line);
  }

  // A file refused because its path is not there (another writer deleted its folder since the
  // listing): the folders above it are made, each MKD's refusal (the folder is there) taken as it
  // comes, and the file goes once more, in this run. Once a file: a refusal after that, or one in
  // other words (permission, a quota), is the file's own.
  bool MendFolders(const QString& line) {
    if (mItem.Folder || mItem.Append || mFoldersMended || !mAppendPath.contains(u'/') ||
        !claPublishTransport::SaysNotThere(QString(line + u'\n' + mContinuation)))
      return false;
    mFoldersMended = true;
    mMendFolders.clear();
    for (qsizetype slash = mAppendPath.indexOf(u'/'); slash > 0; slash = mAppendPath.indexOf(u'/', slash + 1))
      mMendFolders.append(mAppendPath.left(slash));
    Message(QStringLiteral("FTP: %1 refused (%2): its folders are made and it goes again")
                .arg(mItem.Key, claPublishTransport::Told(line)));
    MendNext();
    return true;
  }

  void MendNext() {
    if (mMendFolders.isEmpty()) {
      StartEntry();
      return;
    }
    Send(QStringLiteral("MKD ") + mMendFolders.takeFirst(), &Conversation::MendReplied);
  }

  void MendReplied(int code, const QString& line) {
    if (code == 421) {
      Refused(code, line);
      return;
    }
    MendNext();
  }

  void RetryNow() {
    if (mLife.Quitting() || mOp != Op::Store) return;
    if (IsConnected()) StartEntry();
    else Resume();
  }

  // The SIZE check and, when the owner has the next file for this connection, the PASV for it
  // in one go. Never before the 226: a server may close the data connection of a transfer it is
  // still reading when a PASV arrives.
  void SizeCheck() {
    const QString size = QStringLiteral("SIZE ") + mAppendPath;
    bool follows = false;
    if (mSettings.Passive && mItem.Permissions == 0 && mAwaiting.empty() && IsConnected() &&
        !std::exchange(mNextAsked, true)) {
      const std::shared_ptr<Alive> alive = mAlive;
      follows = mTransport.mOwner.TransportNextFollows();
      // The owner may have let the connection go while it answered.
      if (!alive->Yes) return;
      follows = follows && IsConnected() && !mLife.Quitting();
    }
    if (!follows && mItem.Permissions != 0) {
      // The mode goes with the check: set on a file the check then fails, it harms nothing, as
      // that file goes again, and the entry counts only once both answers are in.
      const QString mode = QStringLiteral("SITE chmod %1 %2").arg(QString::number(mItem.Permissions, 8), mAppendPath);
      mModeWithCheck = SendTogether(size, &Conversation::SizeReplied, mode, &Conversation::ChmodReplied);
      if (mModeWithCheck) return;
    }
    if (!follows) {
      Send(size, &Conversation::SizeReplied);
      return;
    }
    // The path is a SafeRemotePath: no line end can be in it.
    if (!SendTogether(size, &Conversation::SizeReplied, QStringLiteral("PASV"), &Conversation::AheadReplied)) {
      Send(size, &Conversation::SizeReplied);
      return;
    }
    mAhead = Ahead::Sent;
    mAheadSince.start();
    mStoreTakesAhead = false;
  }

  void SizeReplied(int code, const QString& line) {
    // The mode sent with the check counts only where the check lets the entry through: then its
    // answer, due next, ends the entry (Checked sends no other).
    const bool modeFollows = std::exchange(mModeWithCheck, false);
    const bool through =
        (code == 213 && claPublishTransport::SizeCheck(claFtpReplyReader::SizeOf(line).value_or(-1), mExpectedSize, mItem.Key).isEmpty()) ||
        (code != 213 && claFtpReplyReader::TellsNoSizes(code));
    if (modeFollows) {
      if (through) mModeDue = true;
      else IgnoreNextReply();
    }
    if (code == 213) {
      const std::optional<qint64> size = claFtpReplyReader::SizeOf(line);
      const QString short_ = claPublishTransport::SizeCheck(size.value_or(-1), mExpectedSize, mItem.Key);
      if (short_.isEmpty()) {
        Checked();
        return;
      }
      Stored failed;
      failed.Failed = short_;
      EntryEnded(failed);
      return;
    }
    if (claFtpReplyReader::TellsNoSizes(code)) {
      // The server cannot tell a file's size: its 226 is all there is.
      Message(QStringLiteral("FTP: the server does not tell file sizes, uploads are not checked"));
      mSizeSupported = false;
      Checked();
      return;
    }
    if (AnswerEndsLane(Step::Check, code, line)) return;
    if (Transient(code)) {
      StoreRefused(code, line);
      return;
    }
    Stored failed;
    failed.Failed = claPublishEvents::Reason("PublishReasonNotConfirmed", {mItem.Key, claPublishTransport::Told(line)});
    EntryEnded(failed);
  }

  void MkdReplied(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    if (code >= 200 && code < 300) {
      Checked();
      return;
    }
    if (mItem.Permissions != 0 && (code == 550 || code == 521)) {
      // The server's word for a folder that is there already (an earlier run made it, or a
      // connection lost after the MKD): it gets its mode all the same, and one that takes it is
      // there.
      mFoundBy = line;
      Checked();
      return;
    }
    Stored refused;
    refused.Error = line;
    EntryEnded(refused);
  }

  void FolderReplied(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    Stored result;
    result.Ok = code >= 200 && code < 300;
    result.Connected = true;
    if (!result.Ok) result.Error = line;
    const qsizetype told = mFoldersTold++;
    const bool last = mFoldersTold >= mFolderPaths.size();
    const bool more = !last && mAwaiting.empty();  // sent one at a time
    if (last) mOp = Op::None;
    const std::shared_ptr<Alive> alive = mAlive;
    mTransport.FolderTold(told, result, last);
    if (!alive->Yes || !more || mLife.Quitting()) return;
    Send(QStringLiteral("MKD ") + mFolderPaths.at(mFoldersTold), &Conversation::FolderReplied);
  }

  void Checked() {
    if (std::exchange(mModeDue, false)) return;  // the mode's answer, on its way, ends the entry
    if (mItem.Permissions != 0) {
      Send(QStringLiteral("SITE chmod %1 %2").arg(QString::number(mItem.Permissions, 8), mAppendPath),
           &Conversation::ChmodReplied);
      return;
    }
    EntryStored(QString());
  }

  void ChmodReplied(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    const bool set = code >= 200 && code < 300;
    const QString kept = set ? QString() : claPublishEvents::ModeKept(mItem.Key, claPublishTransport::Told(line));
    if (!mFoundBy.isEmpty() && !set) {
      // Neither made nor shown to be there: the MKD's refusal stands, and the mode is not set.
      Stored refused;
      refused.Error = std::exchange(mFoundBy, QString());
      refused.PermissionsError = kept;
      EntryEnded(refused);
      return;
    }
    mFoundBy.clear();
    EntryStored(kept);
  }

  void EntryStored(const QString& permissionsError) {
    ++mStoredOk;
    // Checked (and its mode set): only now is the entry through, and a loss from here on costs
    // the next one.
    mResumes = mAnswerResumes = 0;
    Stored stored;
    stored.Ok = true;
    // Checked with SIZE where the server tells sizes.
    stored.Held = mItem.Folder || !mSizeSupported ? -1 : mExpectedSize;
    stored.Sent = mItem.Folder ? -1 : mExpectedSize;
    stored.PermissionsError = permissionsError;
    EntryEnded(stored);
  }

  void EntryEnded(Stored result) {
    result.Connected = true;
    mOp = Op::None;
    mStream.reset();
    mTransport.Finish(result);
  }

  void RawReplied(int code, const QString& line) {
    if (code == 421) ServerCloses(line);
  }

  void SizeAnswered(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    qint64 size = kSizeNotTold;
    if (code == 213) {
      if (const std::optional<qint64> told = claFtpReplyReader::SizeOf(line); told && *told >= 0) size = *told;
    } else if (code == 550) {
      size = kNoSuchFile;
    } else if (claFtpReplyReader::TellsNoSizes(code)) {
      Message(QStringLiteral("FTP: the server does not tell file sizes"));
      mSizeSupported = false;
    }
    mOp = Op::None;
    mTransport.SizeTold(size);
  }

  // ---- removals

  void RemoveNext() {
    while (!mRemovals.isEmpty()) {
      const Removal& removal = mRemovals.first();
      const QString path = claFtpSocket::SafeRemotePath(mTransport.Relative(removal.Path));
      if (!path.isNull()) {
        Send((removal.Folder ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + path, &Conversation::RemovalReplied);
        return;
      }
      mRemoved.Refusals.append({removal.Name, claPublishEvents::Reason("PublishReasonPathUnsendable", {removal.Path})});
      mRemovals.removeFirst();
    }
    mOp = Op::None;
    mRemoved.Ok = mRemoved.Connected = true;
    mTransport.RemovalsEnded(mRemoved);
  }

  void RemovalReplied(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    const Removal removal = mRemovals.takeFirst();
    if (code == 250) mRemoved.Removed.append(removal.Name);
    else mRemoved.Refusals.append({removal.Name, line});
    RemoveNext();
  }

  // ---- a rename

  // RNFR and RNTO go together: a server that refuses the RNFR answers the RNTO without a name
  // to rename (503), which changes nothing, and that answer is only read.
  void SendRename() {
    mRenameToSent = SendTogether(QStringLiteral("RNFR ") + mRenameFrom, &Conversation::RenameFromReplied,
                                 QStringLiteral("RNTO ") + mRenameTo, &Conversation::RenameToReplied);
    if (!mRenameToSent) Send(QStringLiteral("RNFR ") + mRenameFrom, &Conversation::RenameFromReplied);
  }

  void RenameFromReplied(int code, const QString& line) {
    const bool toSent = std::exchange(mRenameToSent, false);
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    if (code != 350) {
      if (toSent) IgnoreNextReply();
      RenameEnded(line);
      return;
    }
    if (toSent) return;  // the RNTO's answer decides
    Send(QStringLiteral("RNTO ") + mRenameTo, &Conversation::RenameToReplied);
  }

  // The reply due next belongs to a command sent together with one whose answer decided
  // otherwise: it is read and changes nothing but a closing connection.
  void IgnoreNextReply() {
    if (!mAwaiting.empty()) mAwaiting.front().Then = &Conversation::Unheeded;
  }
  void Unheeded(int code, const QString& line) {
    if (code == 421) ServerCloses(line);
  }

  void RenameToReplied(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    if (code == 250) {
      RenameEnded(QString());
      return;
    }
    if (code == 550 && !std::exchange(mRenameRemoved, true)) {
      // Servers on systems that rename over no file refuse so; the file renamed is whole.
      Send(QStringLiteral("DELE ") + mRenameTo, &Conversation::RenameTargetRemoved);
      return;
    }
    RenameEnded(line);
  }

  void RenameTargetRemoved(int code, const QString& line) {
    if (code == 421) {
      ServerCloses(line);
      return;
    }
    if (code != 250) {
      RenameEnded(line);
      return;
    }
    SendRename();
  }

  // `refusal` empty: renamed.
  void RenameEnded(const QString& refusal) {
    mOp = Op::None;
    Status result;
    result.Connected = true;
    result.Ok = refusal.isEmpty();
    result.Error = refusal;
    mTransport.Renamed(result);
  }

  claFtpTransport& mTransport;
  const Settings& mSettings;
  const Account mAccount;
  claPublishLife mLife;
  claFtpTimer mReplyTimer;
  claFtpTimer mKeepAlive;
  claFtpTimer mRetryPause;
  claFtpTimer mLoginPause;  // a login waiting its turn
  std::unique_ptr<QSslSocket> mSocket;
  std::unique_ptr<claFtpDataSocket> mData;
  claFtpReplyReader mReader;
  std::deque<Awaited> mAwaiting;  // the replies due, in order
  std::deque<std::pair<QString, Awaited>> mQueued;  // lines that go once the replies due are in
  // Cleared when the conversation goes: an owner's answer or a line's handling may end it.
  // A type of our own: a shared bool's control block is a template that other libraries
  // instantiate too, and the sanitizer build then meets another library's copy of its vtable.
  struct Alive {
    bool Yes = true;
  };
  std::shared_ptr<Alive> mAlive = std::make_shared<Alive>();
  QByteArray mAcceptedFingerprint;
  QByteArray mSessionTicket;
  bool mIssuesTickets = false;
  QString mHome;  // the login folder, no closing "/"; empty for the root
  QString mFolder = QStringLiteral("/");  // the run's folder, "/" first and last
  QString mLastReply;
  QString mContinuation;  // the lines inside the reply under way, before its final line
  Op mOp = Op::None;
  Item mItem;
  QString mAppendPath;  // the item's path as sent
  QString mFoundBy;     // the MKD's refusal of a folder that may be there, while its mode is set
  std::unique_ptr<QIODevice> mStream;
  qint64 mExpectedSize = -1;
  QStringList mTries;  // the folders EnterAndList tries, in order; empty: Enter's one
  QString mListPath;         // of ListPath
  bool mFoldersMended = false;  // the item's folders were made after a refusal (MendFolders)
  QStringList mMendFolders;     // MendFolders' MKDs still to go
  bool mListEntered = false;  // ListPath entered its folder (NLST) and goes back after
  int mExisting = 0;   // how many of them count as the folder asked for
  int mTry = 0;
  Listing mListing;
  Download mDownload = Download::None;
  QString mFetchCommand;
  QString mNames;  // the name listing, while the details come
  bool mNamesByNlst = false;
  bool mDataEnded = false;
  bool mDownloadReplied = false;
  QString mProbe;  // the end's DELE, still to go
  QString mProbeSent;  // the end's DELE, sent and not yet answered
  bool mProbeRemoved = false;
  QString mSizePath;  // of AskSize
  QStringList mFolderPaths;  // of MakeFolders
  qsizetype mFoldersTold = 0;
  bool mAsideListed = false;  // the listing holds a manifest written aside
  bool mReadingAside = false;
  std::pair<bool, QByteArray> mLiveManifest;  // read before the one aside: there, and its bytes
  QString mRenameFrom;  // of Rename
  QString mRenameTo;
  bool mRenameRemoved = false;  // the rename's target was removed for it
  QList<Removal> mRemovals;  // the one under way first
  Removals mRemoved;
  Ahead mAhead = Ahead::None;
  int mAheadCode = 227;  // of the reply kept (Ahead::Ready)
  QString mAheadReply;
  QElapsedTimer mAheadSince;
  bool mStoreTakesAhead = false;
  bool mNextAsked = false;  // for the entry under way
  bool mQuitAfterReplies = false;
  bool mQuitSent = false;
  bool mQuitWithProbe = false;  // the QUIT went with the probe's DELE
  bool mRenameToSent = false;   // the RNTO went with its RNFR
  bool mModeWithCheck = false;  // the SITE chmod went with the SIZE check
  bool mModeDue = false;        // the check let the entry through: the mode's answer ends it
  bool mHandshaking = false;
  bool mDataDue = false;  // the reply timer bounds a transfer's data connection still to open
  bool mKeepAliveHeldTold = false;  // once a handshake: the keep-alive came due during it
  bool mInitialConnected = false;
  bool mResuming = false;
  bool mInRun = false;  // in the run's folder once
  bool mSizeSupported = true;
  int mFileRetries = 0;
  int mResumes = 0;
  // Connections made again after answers that the host takes no more (AnswerEndsLane), per file.
  static constexpr int kMaxAnswerResumes = 3 * (claFtpSocket::kMaxFtpConnections + 1);
  int mAnswerResumes = 0;
  // The last answer makes this connection one too many, should the server close it now.
  bool mEndedByAnswer = false;
  bool mOneTooMany = false;  // the connection ended as one too many
  bool mFewerTold = false;   // the owner heard of the last answer's one connection fewer
  std::pair<int, QString> mHeldRefusal;  // a 5xx to a store, until the NOOP after it is answered
  QString mHeldContinuation;             // its continuation lines
  int mStoredOk = 0;
  bool mReached = false;
  bool mRefusedLogin = false;
  bool mLoggedIn = false;  // once: a 421 from then on ends a session, it refuses none
  EndKind mHowEnded = EndKind::None;
  LinkFailure mLink = LinkFailure::None;  // the last socket error's
  QString mLinkWords;
  bool mRefusedTransfer = false;
  bool mEnded = false;  // ended by the transport or on its own
};

const claPublishTransport::Rules& claFtpTransport::ProtocolRules() {
  static const Rules rules = [] {
    Rules r;
    r.Tag = QStringLiteral("FTP");
    r.RawCommands = r.SizeQuestions = r.TellsItsSteps = r.ErrorEventTellsEnd = r.RefusedFolderMayExist = true;
    return r;
  }();
  return rules;
}

claFtpTransport::claFtpTransport(Owner& owner, Settings settings)
    : mOwner(owner), mSettings(std::move(settings)), mAccepted(mSettings.AcceptedFingerprint), mPlainChosen(!mSettings.TlsSupported) {}

claFtpTransport::~claFtpTransport() { Drop(); }

claPublishTransport::EndKind claFtpTransport::LastEnding() const {
  return mConversation ? mConversation->HowEnded() : EndKind::None;
}

bool claFtpTransport::OneTooMany() const { return mConversation && mConversation->OneTooMany(); }

bool claFtpTransport::Secure() const { return Connected() && mConversation->Secure(); }

bool claFtpTransport::Connected() const {
  return mActive && mConversation && !mConversation->Ended() && mConversation->IsConnected() && !mConversation->Quitting();
}

void claFtpTransport::Post(std::function<void()> step) {
  QTimer::singleShot(0, this, [this, generation = mGeneration, step = std::move(step)] {
    if (generation == mGeneration && mActive) step();
  });
}

void claFtpTransport::Later(std::function<void()> step) {
  if (!mActive) return;
  Post(std::move(step));
}

void claFtpTransport::Connect(const Account& account, std::function<void(LoginResult)> done) {
  Drop();
  mActive = true;
  mEnding = false;
  mFolder = QStringLiteral("/");
  mAccount = account;
  mConversation = std::make_unique<Conversation>(*this, account);
  mConnectDone = std::move(done);
  mConversation->Open();
}

void claFtpTransport::LoggedIn(const QString& home) {
  auto done = std::exchange(mConnectDone, nullptr);
  if (!done) return;
  LoginResult result;
  result.Ok = result.Connected = result.Reached = true;
  result.Home = home.isEmpty() ? QStringLiteral("/") : home;
  Post([done = std::move(done), result] { done(result); });
}

void claFtpTransport::EnterFolder(const QString& path, const QString& alternative, const QString& current,
                                  std::function<void(Listing)> done) {
  if (!mActive || mEnding) return;
  mEnterDone = std::move(done);
  if (mConversation->Ended()) {
    ConnectionEnded();
    return;
  }
  if (mSettings.Lists) {
    QStringList tries{claFtpSocket::RemoteFolder(path)};
    if (!alternative.isEmpty()) tries.append(claFtpSocket::RemoteFolder(alternative));
    const int existing = int(tries.size());
    if (!current.isEmpty()) tries.append(claFtpSocket::RemoteFolder(current));
    mConversation->EnterAndList(tries, existing);
    return;
  }
  mFolder = claFtpSocket::RemoteFolder(path);
  if (mFolder == u"/") {
    mConversation->InRun();
    Entered();
    return;
  }
  mConversation->Enter(mFolder);
}

void claFtpTransport::ListFolder(const QString& path, std::function<void(Listing)> done) {
  if (!mSettings.Lists) {
    EnterFolder(path, QString(), QString(), std::move(done));
    return;
  }
  if (!mActive || mEnding) return;
  mEnterDone = std::move(done);
  if (mConversation->Ended()) {
    ConnectionEnded();
    return;
  }
  mConversation->ListPath(claFtpSocket::RemoteFolder(path));
}

void claFtpTransport::Entered() {
  auto done = std::exchange(mEnterDone, nullptr);
  if (!done) return;
  Listing result;
  result.Ok = result.Connected = result.Exists = true;
  Post([done = std::move(done), result] { done(result); });
}

void claFtpTransport::Listed(const QString& folder, const Listing& listing) {
  mFolder = folder;
  auto done = std::exchange(mEnterDone, nullptr);
  if (!done) return;
  Post([done = std::move(done), listing] { done(listing); });
}

QString claFtpTransport::Relative(const QString& target) const {
  QString relative = target.startsWith(mFolder) ? target.mid(mFolder.size()) : target;
  while (relative.endsWith(u'/')) relative.chop(1);
  // In URL form, as SafeRemotePath reads a path, which it decodes.
  return relative.replace(u'%', QStringLiteral("%25"));
}

void claFtpTransport::SendEntry(const Send& entry, std::function<void(Stored)> done) {
  if (!mActive || mEnding) return;
  mSendDone = std::move(done);
  if (mConversation->Ended()) {
    ConnectionEnded();
    return;
  }
  mDeniedLast = false;
  Conversation::Item item;
  item.Key = Relative(entry.Target) + (entry.Folder ? QStringLiteral("/") : QString());
  item.Local = entry.Source;
  item.Folder = entry.Folder;
  item.Permissions = entry.Append ? 0 : entry.Permissions;
  item.Append = entry.Append && !entry.Folder;
  item.Rows = entry.Rows;
  mConversation->Store(std::move(item));
}

void claFtpTransport::SendEntries(const QList<Send>& entries, std::function<void(qsizetype, Stored)> told) {
  if (!mActive || mEnding || entries.isEmpty()) return;
  const bool folders = entries.size() > 1 && std::all_of(entries.cbegin(), entries.cend(), [](const Send& e) {
    return e.Folder && e.Permissions == 0;
  });
  if (!folders) {
    SendEach(entries, 0, std::move(told));
    return;
  }
  QStringList paths;
  for (const Send& entry : entries) {
    paths.append(claFtpSocket::SafeRemotePath(Relative(entry.Target) + u'/'));
    if (paths.last().isNull()) {
      // Not sent at all: one at a time, each told why.
      SendEach(entries, 0, std::move(told));
      return;
    }
  }
  mFoldersDone = std::move(told);
  if (mConversation->Ended()) {
    ConnectionEnded();
    return;
  }
  mDeniedLast = false;
  mConversation->MakeFolders(paths);
}

void claFtpTransport::SendEach(QList<Send> entries, qsizetype from, std::function<void(qsizetype, Stored)> told) {
  const Send entry = entries.at(from);
  SendEntry(entry, [this, entries = std::move(entries), from, told = std::move(told)](Stored result) mutable {
    const bool goesOn = result.Ok || result.Connected;
    const int generation = mGeneration;
    told(from, result);
    // The owner may have ended or dropped the connection while it took the result.
    if (!goesOn || from + 1 >= entries.size() || generation != mGeneration || !mActive || mEnding) return;
    SendEach(std::move(entries), from + 1, std::move(told));
  });
}

void claFtpTransport::FolderTold(qsizetype index, const Stored& result, bool last) {
  if (!mFoldersDone) return;
  std::function<void(qsizetype, Stored)> told = last ? std::exchange(mFoldersDone, nullptr) : mFoldersDone;
  Post([this, told = std::move(told), index, result, generation = mGeneration] {
    if (generation == mGeneration) told(index, result);
  });
}

void claFtpTransport::MakeFolder(const QString& path, std::function<void(Status)> done) {
  Send folder;
  folder.Target = path;
  folder.Folder = true;
  SendEntry(folder, [done = std::move(done)](Stored result) { done(result); });
}

void claFtpTransport::Remove(const QList<Removal>& removals, std::function<void(Removals)> done) {
  if (!mActive || mEnding) return;
  mRemovalsDone = std::move(done);
  if (mConversation->Ended()) {
    ConnectionEnded();
    return;
  }
  mConversation->RemoveAll(removals);
}

void claFtpTransport::Rename(const QString& from, const QString& to, std::function<void(Status)> done) {
  if (!mActive || mEnding) return;
  mRenameDone = std::move(done);
  if (mConversation->Ended()) {
    ConnectionEnded();
    return;
  }
  const QString source = claFtpSocket::SafeRemotePath(Relative(from));
  const QString target = claFtpSocket::SafeRemotePath(Relative(to));
  if (source.isNull() || target.isNull()) {
    Status refused;
    refused.Connected = true;
    refused.Error = claPublishEvents::Reason("PublishReasonPathUnsendable", {source.isNull() ? from : to});
    Renamed(refused);
    return;
  }
  mConversation->Rename(source, target);
}

void claFtpTransport::Renamed(const Status& result) {
  auto done = std::exchange(mRenameDone, nullptr);
  if (!done) return;
  Post([done = std::move(done), result] { done(result); });
}

void claFtpTransport::RemovalsEnded(const Removals& result) {
  auto done = std::exchange(mRemovalsDone, nullptr);
  if (!done) return;
  Post([done = std::move(done), result] { done(result); });
}

bool claFtpTransport::AskSize(const QString& path, std::function<void(qint64)> done) {
  if (!mActive || mEnding || !mConversation || !mConversation->Idle() || !mConversation->TellsSizes()) return false;
  const QString sent = claFtpSocket::SafeRemotePath(Relative(path));
  if (sent.isNull()) return false;
  mSizeDone = std::move(done);
  mConversation->AskSize(sent);
  return true;
}

void claFtpTransport::SizeTold(qint64 size) {
  auto done = std::exchange(mSizeDone, nullptr);
  if (!done) return;
  Post([done = std::move(done), size] { done(size); });
}

bool claFtpTransport::TellsSizes() const { return !mConversation || mConversation->TellsSizes(); }

bool claFtpTransport::SendRaw(const QString& line) {
  if (!mActive || mEnding || !mConversation || line.isEmpty()) return false;
  return mConversation->Raw(line);
}

// What the journal's connection tells, as the run's own connection's transport sees it: its lines
// go to the run's log marked as its own, the run's answers to whether more follow and whether it
// goes on are the run's, and it asks nobody anything.
class claFtpTransport::JournalOwner final : public claPublishTransport::Owner {
 public:
  explicit JournalOwner(claFtpTransport& transport) : mTransport(transport) {}
  void TransportMessage(const QString& line) override { mTransport.mOwner.TransportMessage(QStringLiteral("[journal] ") + line); }
  void TransportConnected(const QString&) override {}
  void TransportLoggingIn() override {}
  KeyAnswer TransportHostKeyQuestion(const QString&) override { return KeyAnswer::Refuse; }
  PassphraseAnswer TransportKeyPassphrase(const QString&, bool) override { return {}; }
  bool TransportGoesOn() const override { return mTransport.mOwner.TransportGoesOn(); }
  bool TransportAdditionFollows() override { return mTransport.mOwner.TransportAdditionFollows(); }
  int TransportLoginWaitMs() override { return mTransport.mOwner.TransportLoginWaitMs(); }
  void TransportLost(const QString& reason) override { mTransport.JournalGone(reason); }
  // A silent server counts against the run whichever connection it let wait; this one is not
  // made again either way.
  bool TransportTimedOut() override {
    mTransport.mOwner.TransportTimedOut();
    return false;
  }
  QString TransportReconnects(const QString&) override {
    return QStringLiteral("the journal's connection is not made again; the run's own takes its additions");
  }
  void TransportWrites() override { mTransport.mOwner.TransportWrites(); }

 private:
  claFtpTransport& mTransport;
};

void claFtpTransport::Confirm(const QString& target, const QByteArray& rows, std::function<void(Status)> done) {
  if (!mActive || mEnding) return;
  mAdditions.push_back({target, rows, std::move(done)});
  // Passive only: the turns rest on asking for the next data connection ahead.
  if (mSettings.Journal && mJournalState == Journal::None && mSettings.Passive && mOwner.TransportAdditionFollows()) OpenJournal();
  StartAddition();
}

void claFtpTransport::StartAddition() {
  if (mAdditions.empty() || mAdditions.front().Started || !mActive || mEnding) return;
  Addition& next = mAdditions.front();
  next.Started = true;
  // Turns: the connection that did not send the last one has asked for its data connection
  // meanwhile.
  // Once no more follow (the lanes are through), the last ones go over the run's own connection.
  const bool journal = mJournalState == Journal::Ready && mJournal && mJournal->Connected() &&
                       (!mLastOnJournal || !mConversation || mConversation->Ended()) && mOwner.TransportAdditionFollows();
  mLastOnJournal = journal;
  if (journal) {
    mJournal->AppendNow(next.Target, next.Rows);
    return;
  }
  AppendNow(next.Target, next.Rows);
}

void claFtpTransport::AppendNow(const QString& target, const QByteArray& rows) {
  mAppending = true;
  if (!mConversation || mConversation->Ended()) {
    ConnectionEnded();
    return;
  }
  mDeniedLast = false;
  Conversation::Item item;
  item.Key = Relative(target);
  item.Append = true;
  item.Rows = rows;
  mConversation->Store(std::move(item));
}

void claFtpTransport::Appended(const Stored& result) {
  if (mAppendedTo) {
    // The journal's transport: its owner's transport decides, now.
    const std::function<void(const Stored&)> to = mAppendedTo;
    to(result);
    return;
  }
  AdditionEnded(result, false);
}

void claFtpTransport::AdditionEnded(const Stored& result, bool onJournal) {
  if (mAdditions.empty() || !mActive || mEnding) return;
  if (onJournal && !result.Ok) {
    // Whatever the journal's connection met, the run's own sends the addition again, whole; a
    // refusal there is the run's to weigh.
    JournalGone(result.Error.isEmpty() ? result.Failed : result.Error);
    mAdditions.front().Started = false;
    StartAddition();
    return;
  }
  Addition done = std::move(mAdditions.front());
  mAdditions.pop_front();
  const Status told = result;
  Post([done = std::move(done.Done), told] { done(told); });
  // A connection gone ends the run's additions with it: the owner ends the transport.
  if (result.Ok || result.Connected) StartAddition();
}

void claFtpTransport::OpenJournal() {
  Settings settings = mSettings;
  settings.Lists = false;
  settings.Journal = false;
  // What this connection settled, taken over without asking.
  settings.AcceptedFingerprint = mAccepted;
  settings.TlsSupported = !mPlainChosen;
  mJournalOwner = std::make_unique<JournalOwner>(*this);
  mJournal = std::make_unique<claFtpTransport>(*mJournalOwner, std::move(settings));
  mJournal->mAppendedTo = [this](const Stored& result) { AdditionEnded(result, true); };
  mJournalState = Journal::Opening;
  mJournal->Connect(mAccount, [this](const LoginResult& login) {
    if (mJournalState != Journal::Opening) return;
    if (!login.Ok) {
      JournalGone(login.Error);
      return;
    }
    mJournal->EnterFolder(mFolder, {}, {}, [this](const Listing& entered) {
      if (mJournalState != Journal::Opening) return;
      if (!entered.Ok) {
        JournalGone(entered.Error);
        return;
      }
      mJournalState = Journal::Ready;
      mOwner.TransportMessage(QStringLiteral("FTP: the journal's connection takes turns with this one"));
      if (mJournal->mConversation) mJournal->mConversation->WayForAddition();
    });
  });
}

void claFtpTransport::HostTakesFewer() {
  // An addition on its way over the journal's connection comes back as its end tells; only an idle
  // one goes here.
  const bool carrying = !mAdditions.empty() && mAdditions.front().Started && !mAppending;
  if (mJournal && mJournalState == Journal::Ready && !carrying) JournalGone(QStringLiteral("the host takes fewer connections"));
  mOwner.TransportHostTakesFewer();
}

void claFtpTransport::JournalGone(const QString& why) {
  if (mJournalState == Journal::Gone || mJournalState == Journal::None) return;
  const bool wasReady = mJournalState == Journal::Ready;
  mJournalState = Journal::Gone;
  mOwner.TransportMessage(QStringLiteral("FTP: the additions go over this connection alone (%1)")
                              .arg(why.isEmpty() ? QStringLiteral("the journal's connection ended") : why));
  if (!mJournal) return;
  // Told from inside the journal's own event: its conversation goes in an event of its own.
  QTimer::singleShot(0, this, [this, wasReady, gone = mJournal.get()] {
    if (mJournal.get() != gone || !mJournal->Active() || mJournal->Ending()) return;
    if (wasReady && mJournal->Connected()) mJournal->End(QString(), mSettings.ReplyTimeoutMs, [](bool) {});
    else mJournal->Drop();
  });
}

void claFtpTransport::Finish(const Stored& result) {
  mDeniedLast = result.Denied;
  if (std::exchange(mAppending, false)) {
    Appended(result);
    return;
  }
  auto done = std::exchange(mSendDone, nullptr);
  if (!done) return;
  Post([done = std::move(done), result] { done(result); });
}

void claFtpTransport::ConnectionEnded() {
  if (mEnding) {
    ConnectionGone();
    return;
  }
  const QString reason = mConversation ? mConversation->LastError() : QString();
  if (std::exchange(mAppending, false)) {
    Stored result;
    result.Error = reason;
    Appended(result);
    return;
  }
  if (auto done = std::exchange(mConnectDone, nullptr)) {
    LoginResult result;
    result.Reached = mConversation && mConversation->Reached();
    result.Refused = mConversation && mConversation->RefusedLogin();
    result.Error = reason;
    if (mConversation) {
      result.Link = mConversation->Link();
      result.LinkWords = mConversation->LinkWords();
    }
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  if (auto done = std::exchange(mEnterDone, nullptr)) {
    Listing result;
    result.Error = reason;
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  if (auto done = std::exchange(mSizeDone, nullptr)) {
    Post([done = std::move(done)] { done(kSizeNotTold); });
    return;
  }
  if (auto told = std::exchange(mFoldersDone, nullptr)) {
    Stored result;
    result.Error = reason;
    Post([told = std::move(told), result, index = mConversation ? mConversation->FoldersTold() : 0] { told(index, result); });
    return;
  }
  if (auto done = std::exchange(mRemovalsDone, nullptr)) {
    Removals result;
    result.Error = reason;
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  if (auto done = std::exchange(mRenameDone, nullptr)) {
    Status result;
    result.Error = reason;
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  if (auto done = std::exchange(mSendDone, nullptr)) {
    Stored result;
    result.Error = reason;
    result.Refused = mConversation && mConversation->RefusedTransfer();
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  Post([this, reason] { mOwner.TransportLost(reason); });
}

void claFtpTransport::ConnectionGone() {
  auto done = std::exchange(mEndDone, nullptr);
  if (!done) return;
  const bool removed = mConversation && mConversation->ProbeRemoved();
  // Told from the connection's own event: the transport goes once that is over.
  QTimer::singleShot(0, this, [this, done = std::move(done), removed] {
    mActive = mEnding = false;
    done(removed);
  });
}

void claFtpTransport::End(const QString& probe, int graceMs, std::function<void(bool)> done) {
  if (!mActive || mEnding) return;
  ++mGeneration;
  mConnectDone = nullptr;
  mEnterDone = nullptr;
  mSendDone = nullptr;
  mRemovalsDone = nullptr;
  mRenameDone = nullptr;
  mSizeDone = nullptr;
  mFoldersDone = nullptr;
  mEnding = true;
  EndJournal(graceMs);
  if (!mConversation || mConversation->Ended() || mConversation->Gone()) {
    if (mConversation && !mConversation->Ended()) mConversation->LetGo();
    mActive = mEnding = false;
    done(false);
    return;
  }
  mEndDone = std::move(done);
  // After a Denied store the owner ends the connection only to fail the run: it ends as a failed
  // run's.
  mConversation->Quit(mDeniedLast, probe.isEmpty() ? QString() : claFtpSocket::SafeRemotePath(Relative(probe)));
  // A server that does not answer within the grace has its connection cut.
  QTimer::singleShot(2 * graceMs, this, [this, generation = mGeneration] {
    if (generation != mGeneration || !mEnding || !mConversation) return;
    mConversation->LetGo();
    ConnectionGone();
  });
}

void claFtpTransport::Drop(int /*waitMs*/) {
  ++mGeneration;
  mConnectDone = nullptr;
  mEnterDone = nullptr;
  mSendDone = nullptr;
  mRemovalsDone = nullptr;
  mRenameDone = nullptr;
  mSizeDone = nullptr;
  mFoldersDone = nullptr;
  mEndDone = nullptr;
  mActive = mEnding = false;
  mAdditions.clear();
  mAppending = false;
  if (mJournal) mJournal->Drop();
  mJournalState = Journal::None;
  mLastOnJournal = false;
  if (mConversation && !mConversation->Ended()) mConversation->LetGo();
  mConversation.reset();
}

void claFtpTransport::EndJournal(int graceMs) {
  mAdditions.clear();
  mAppending = false;
  if (mJournal && mJournal->Active() && !mJournal->Ending()) {
    if (mJournal->Connected()) mJournal->End(QString(), graceMs, [](bool) {});
    else mJournal->Drop();
  }
  if (mJournalState != Journal::None) mJournalState = Journal::Gone;
}
