#include "claFtpTransport.h"

#include <QHash>
#include <QTimer>
#include <optional>
#include <utility>
#include <vector>

#include "claFtpSocket.h"

// The client's conversation, driven: its upload list grows by one entry at each SendEntry, and
// the end of each entry, of the login and of the connection goes to the transport.
class claFtpTransport::Connection final : public claFtpSocket {
 public:
  explicit Connection(claFtpTransport& transport) : mTransport(transport) { Connections = 1; }

  // Set up before Connect, as the run settled it.
  void Prepare(const Account& account, const Settings& settings) {
    Address = account.Host;
    Port = account.Port;
    User = account.User;
    Password = account.Password;
    PassiveMode = settings.Passive;
    UseSsl = settings.Tls;
    mSslSupported = settings.TlsSupported;
    mAcceptedFingerprint = settings.AcceptedFingerprint;
    SetReplyTimeout(settings.ReplyTimeoutMs);
    SetKeepAlive(settings.KeepAliveMs);
    WorkingDirectoryPath = QStringLiteral("/");
    Uploads.Clear();
    // At the first position, which each entry fills: a lost connection resumes what it was
    // sending, or nothing.
    FileListPos = 1;
    mPublishing = true;
  }

  void Enter(const QString& folder) {
    mWorkingDirectoryPathTemp = folder;
    WorkingDirectoryPath = QStringLiteral("/");
    mData->Mode = claFtpDataSocket::Transfer::Manifest;
    mCommand = Cmd::Cwd;
    DoNext();
  }

  // `rows` (when given) go at the end of the entry's file on the server.
  void Store(const claUploadEntry& entry, int permissions, const QByteArray* rows = nullptr) {
    Uploads.Append(entry);
    mPermissionsOf.push_back(permissions);
    if (rows) mRows.insert(Uploads.Count(), *rows);
    mPending.reset();
    mNextAsked = false;
    SendNextFile(false);
  }

  // DELE or RMD of each in order; one the server refuses stays, and the rest go on.
  void RemoveAll(const QList<Removal>& removals) {
    mRemovals = removals;
    mRemoved = Removals{};
    mRemoving = true;
    RemoveNext();
  }

  // The run ends the connection: the transfer under way is cut and its reply awaited, then QUIT.
  // `failed`: the connection's owner failed the run (its end is then told as a failure's).
  void EndRun(bool failed) {
    mEnded = true;
    if (Quitting()) return;  // on its way out already: its end is awaited
    if (failed) RecordError(QStringLiteral("the run failed"));
    else mLife.RecordCancel();
    SetPhase(Phase::Quitting, failed ? QStringLiteral("the run failed") : QStringLiteral("cancelled"));
    mRetryPause.Cancel();
    if (mAwaitingReply) {
      mCancelAfterReply = true;
      mData->Disconnect();
      return;
    }
    mCommand = Cmd::Quit;
    DoNext();
  }

  // Let go without waiting for the server.
  void LetGo() {
    mEnded = true;
    SetPhase(Phase::Quitting, QStringLiteral("the run needs it no longer"));
    mConnectionTimeout.Cancel();
    mSendPing.Cancel();
    mRetryPause.Cancel();
    mData->Disconnect();
    CloseSocket();
  }

  bool Gone() const { return !mSocket || mSocket->state() == QAbstractSocket::UnconnectedState; }
  bool Reached() const { return mReached; }
  bool RefusedLogin() const { return mRefusedLogin; }
  bool RefusedTransfer() const { return mRefusedTransfer; }
  bool Aborted() const { return mAborted; }
  void Entered() { mInRun = true; }
  bool Ended() const { return mEnded; }
  bool QuittingNow() const { return Quitting(); }

 protected:
  void Event_ProtocolMessage(const QString& line) override { mTransport.mOwner.TransportMessage(line); }
  bool Event_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) override {
    return mTransport.mSettings.Trusted && mTransport.mSettings.Trusted(host, port, sha256);
  }
  bool Event_FtpError(FtpError code) override {
    if (code == FtpError::LoginRefused || code == FtpError::ConnectionRefused) mRefusedLogin = !mInRun;
    if (code == FtpError::UploadAborted) mAborted = true;
    return true;
  }
  void Event_StatusChanged(ConnectionStatus status, qint64, qint64, const QString&, qint64) override {
    if (status == ConnectionStatus::Connecting) mReached = true;
  }
  void Event_CheckServer() override {}
  void Event_PublishFinished(bool) override {
    mEnded = true;
    mTransport.ConnectionEnded();
  }
  void Event_Disconnected() override {
    if (mEnded && Quitting()) mTransport.ConnectionGone();
  }

 private:
  bool Driven() const override { return true; }
  bool LoginThrough() override {
    if (!mTransport.mConnectDone) return false;
    mTransport.LoggedIn(mPathPrefix);
    return true;
  }
  bool InRunBefore() const override { return mInRun; }
  bool NextFollows() override {
    if (std::exchange(mNextAsked, true)) return false;
    return mTransport.mOwner.TransportNextFollows();
  }
  bool FirstTransferRefused() override {
    if (mStored > 0) return false;
    mRefusedTransfer = true;
    return true;
  }
  void EntryEnded(const Stored& result) override {
    if (result.Ok) ++mStored;
    mPending = result;
  }
  void DrivenIdle() override {
    if (mRemoving) {
      // Back after a lost connection: the removal under way goes again.
      mCommand = Cmd::Driver;
      DoNext();
      return;
    }
    if (mPending) {
      const Stored result = *std::exchange(mPending, std::nullopt);
      mTransport.Finish(result);
      return;
    }
    if (mTransport.mEnterDone) mTransport.Entered();
  }
  const QByteArray* DrivenRows(qsizetype pos) const override {
    const auto it = mRows.constFind(pos);
    return it == mRows.cend() ? nullptr : &*it;
  }
  void DriverReplied(int code, const QString& line) override {
    if (!mRemoving || mRemovals.isEmpty()) return;
    const Removal removal = mRemovals.takeFirst();
    if (code == 250) mRemoved.Removed.append(removal.Name);
    else mRemoved.Refusals.append({removal.Name, line});
    RemoveNext();
  }
  void RemoveNext() {
    while (!mRemovals.isEmpty()) {
      const Removal& removal = mRemovals.first();
      const QString path = SafeRemotePath(mTransport.Relative(removal.Path));
      if (!path.isNull()) {
        mDriverLine = (removal.Folder ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + path;
        mData->Mode = claFtpDataSocket::Transfer::Manifest;
        mCommand = Cmd::Driver;
        DoNext();
        return;
      }
      mRemoved.Refusals.append({removal.Name, QStringLiteral("The path %1 cannot be sent").arg(removal.Path)});
      mRemovals.removeFirst();
    }
    mRemoving = false;
    mRemoved.Ok = mRemoved.Connected = true;
    mTransport.RemovalsEnded(mRemoved);
  }
  int DrivenPermissions(qsizetype pos) const override {
    return pos >= 1 && pos <= qsizetype(mPermissionsOf.size()) ? mPermissionsOf[size_t(pos - 1)] : 0;
  }

  claFtpTransport& mTransport;
  std::optional<Stored> mPending;  // the entry's result, told once the connection is idle
  std::vector<int> mPermissionsOf;  // by position
  QHash<qsizetype, QByteArray> mRows;  // by position, of the entries that add rows
  QList<Removal> mRemovals;  // the one under way first
  Removals mRemoved;
  bool mRemoving = false;
  int mStored = 0;
  bool mNextAsked = false;  // for the entry under way
  bool mInRun = false;      // in the run's folder once
  bool mReached = false;
  bool mRefusedLogin = false;
  bool mRefusedTransfer = false;
  bool mAborted = false;
  bool mEnded = false;  // ended by the transport or on its own
};

claFtpTransport::claFtpTransport(Owner& owner, Settings settings) : mOwner(owner), mSettings(std::move(settings)) {}

claFtpTransport::~claFtpTransport() { Drop(); }

bool claFtpTransport::Connected() const {
  return mActive && mConnection && !mConnection->Ended() && mConnection->IsConnected() && !mConnection->QuittingNow();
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
  mConnection = std::make_unique<Connection>(*this);
  mConnection->Prepare(account, mSettings);
  mConnectDone = std::move(done);
  mConnection->Connect();
}

void claFtpTransport::LoggedIn(const QString& home) {
  auto done = std::exchange(mConnectDone, nullptr);
  LoginResult result;
  result.Ok = result.Connected = result.Reached = true;
  result.Home = home.isEmpty() ? QStringLiteral("/") : home;
  Post([done = std::move(done), result] { done(result); });
}

void claFtpTransport::EnterFolder(const QString& path, const QString& /*alternative*/, const QString& /*current*/,
                                  std::function<void(Listing)> done) {
  if (!mActive || mEnding) return;
  mEnterDone = std::move(done);
  if (mConnection->Ended()) {
    ConnectionEnded();
    return;
  }
  mFolder = claFtpSocket::RemoteFolder(path);
  if (mFolder == u"/") {
    Entered();
    return;
  }
  mConnection->Enter(mFolder);
}

void claFtpTransport::Entered() {
  auto done = std::exchange(mEnterDone, nullptr);
  mConnection->Entered();
  Listing result;
  result.Ok = result.Connected = result.Exists = true;
  Post([done = std::move(done), result] { done(result); });
}

QString claFtpTransport::Relative(const QString& target) const {
  QString relative = target.startsWith(mFolder) ? target.mid(mFolder.size()) : target;
  while (relative.endsWith(u'/')) relative.chop(1);
  // The connection's list holds paths in URL form, which it decodes before it sends one.
  return relative.replace(u'%', QStringLiteral("%25"));
}

void claFtpTransport::SendEntry(const Send& entry, std::function<void(Stored)> done) {
  if (!mActive || mEnding) return;
  mSendDone = std::move(done);
  if (mConnection->Ended()) {
    ConnectionEnded();
    return;
  }
  mDeniedLast = false;
  claUploadEntry upload;
  upload.Local = entry.Source;
  upload.Remote = Relative(entry.Target) + (entry.Folder ? QStringLiteral("/") : QString());
  upload.Known = true;
  upload.LocalFolder = entry.Folder;
  upload.LocalSize = entry.Folder ? 0 : entry.Size;
  mConnection->Store(upload, entry.Permissions);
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
  if (mConnection->Ended()) {
    ConnectionEnded();
    return;
  }
  mConnection->RemoveAll(removals);
}

void claFtpTransport::RemovalsEnded(const Removals& result) {
  auto done = std::exchange(mRemovalsDone, nullptr);
  if (!done) return;
  Post([done = std::move(done), result] { done(result); });
}

void claFtpTransport::Confirm(const QString& target, const QByteArray& rows, std::function<void(Status)> done) {
  if (!mActive || mEnding) return;
  mSendDone = [done = std::move(done)](Stored result) { done(result); };
  if (mConnection->Ended()) {
    ConnectionEnded();
    return;
  }
  mDeniedLast = false;
  claUploadEntry upload;
  upload.Remote = Relative(target);
  upload.Known = true;
  mConnection->Store(upload, 0, &rows);
}

void claFtpTransport::Finish(const Stored& result) {
  mDeniedLast = result.Denied;
  auto done = std::exchange(mSendDone, nullptr);
  if (!done) return;
  Post([done = std::move(done), result] { done(result); });
}

void claFtpTransport::ConnectionEnded() {
  if (mEnding) {
    ConnectionGone();
    return;
  }
  const QString reason = mConnection ? mConnection->LastError() : QString();
  if (auto done = std::exchange(mConnectDone, nullptr)) {
    LoginResult result;
    result.Reached = mConnection && mConnection->Reached();
    result.Refused = mConnection && mConnection->RefusedLogin();
    result.Error = reason;
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  if (auto done = std::exchange(mEnterDone, nullptr)) {
    Listing result;
    result.Error = reason;
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  if (auto done = std::exchange(mRemovalsDone, nullptr)) {
    Removals result;
    result.Error = reason;
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  if (auto done = std::exchange(mSendDone, nullptr)) {
    Stored result;
    result.Error = reason;
    result.Aborted = mConnection && mConnection->Aborted();
    result.Refused = mConnection && mConnection->RefusedTransfer();
    Post([done = std::move(done), result] { done(result); });
    return;
  }
  Post([this, reason] { mOwner.TransportLost(reason); });
}

void claFtpTransport::ConnectionGone() {
  auto done = std::exchange(mEndDone, nullptr);
  if (!done) return;
  // Told from the connection's own event: the transport goes once that is over.
  QTimer::singleShot(0, this, [this, done = std::move(done)] {
    mActive = mEnding = false;
    done(false);
  });
}

void claFtpTransport::End(const QString& /*probe*/, int graceMs, std::function<void(bool)> done) {
  if (!mActive || mEnding) return;
  ++mGeneration;
  mConnectDone = nullptr;
  mEnterDone = nullptr;
  mSendDone = nullptr;
  mRemovalsDone = nullptr;
  mEnding = true;
  if (!mConnection || mConnection->Ended() || mConnection->Gone()) {
    if (mConnection && !mConnection->Ended()) mConnection->LetGo();
    mActive = mEnding = false;
    done(false);
    return;
  }
  mEndDone = std::move(done);
  // After a Denied store the owner ends the connection only to fail the run: it ends as a failed
  // run's.
  mConnection->EndRun(mDeniedLast);
  // A server that does not answer within the grace has its connection cut.
  QTimer::singleShot(2 * graceMs, this, [this, generation = mGeneration] {
    if (generation != mGeneration || !mEnding || !mConnection) return;
    mConnection->LetGo();
    ConnectionGone();
  });
}

void claFtpTransport::Drop(int /*waitMs*/) {
  ++mGeneration;
  mConnectDone = nullptr;
  mEnterDone = nullptr;
  mSendDone = nullptr;
  mRemovalsDone = nullptr;
  mEndDone = nullptr;
  mActive = mEnding = false;
  if (mConnection && !mConnection->Ended()) mConnection->LetGo();
  mConnection.reset();
}
