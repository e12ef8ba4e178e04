#include "claPublishEarlySend.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTimer>
#include <utility>

#include "claFtpSocket.h"
#include "claServerFileNames.h"

// One connection of the sender: its own transport, logged in once, one store at a time.
class claPublishEarlySend::Connection final : private claPublishSettledOwner {
 public:
  enum class State { LoggingIn, Free, Sending, Removing, Gone };

  Connection(claPublishEarlySend& sender, int number)
      : claPublishSettledOwner(sender.mRun, QStringLiteral("[early %1] ").arg(number)), mSender(sender), mTransport(sender.mRun.Make(*this)) {}
  ~Connection() override {
    if (mTransport) mTransport->Drop();
  }

  State Now() const { return mState; }

  void Connect() {
    mTransport->Connect(mSender.mRun.Account, [this](claPublishTransport::LoginResult result) {
      if (mState == State::Gone) return;
      if (!result.Ok) {
        Log(mSettled.Tag + QStringLiteral(": this connection sends nothing early: ") +
            (result.Error.isEmpty() ? QStringLiteral("login refused") : result.Error));
        Close();
        mSender.Ready();
        return;
      }
      if (!mSender.mRun.EntersFolder) {
        mState = State::Free;
        mSender.Ready();
        return;
      }
      mTransport->EnterFolder(mSender.mRun.Folder, QString(), QString(), [this](claPublishTransport::Listing listing) {
        if (mState == State::Gone) return;
        if (!listing.Ok || !listing.Exists) Close();
        else mState = State::Free;
        mSender.Ready();
      });
    });
  }

  void Send(const Queued& file) {
    mState = State::Sending;
    claPublishTransport::Send entry;
    entry.Target = claFtpSocket::JoinRemotePath({mSender.mRun.Folder, file.Relative});
    entry.Source = file.Copy;
    entry.Size = file.What.Size;
    mTransport->SendEntry(entry, [this, file](claPublishTransport::Stored result) {
      if (mState == State::Gone) return;
      const bool whole = result.Ok && claPublishTransport::SizeCheck(result.Held, result.Sent, file.Relative).isEmpty() &&
                         result.Sent == file.What.Size;
      if (whole) mSender.mHeld.insert(file.Relative, file.What);
      QFile::remove(file.Copy);
      if (!result.Ok && !result.Connected) Close();
      else mState = State::Free;
      mSender.Ready();
    });
  }

  void Remove(const QStringList& names) {
    mState = State::Removing;
    QList<claPublishTransport::Removal> removals;
    for (const QString& name : names) removals.append({name, claFtpSocket::JoinRemotePath({mSender.mRun.Folder, name}), false});
    mTransport->Remove(removals, [this, names](claPublishTransport::Removals result) {
      if (mState == State::Gone) return;
      QStringList left = names;
      for (const QString& removed : std::as_const(result.Removed)) left.removeAll(removed);
      // A name the server says is not there is gone, as the removal wanted.
      for (const auto& [name, why] : std::as_const(result.Refusals))
        if (claPublishTransport::SaysNotThere(why)) left.removeAll(name);
      for (const QString& name : names)
        if (!left.contains(name)) mSender.mBegun.remove(name);
      mSender.mNotRemoved += left;
      if (!result.Ok && !result.Connected) Close();
      else mState = State::Free;
      mSender.Ended();
    });
  }

  // Says goodbye; `done` once the connection is gone (at once when none is up).
  void End(std::function<void()> done) {
    if (mState == State::Gone) {
      done();
      return;
    }
    mState = State::Gone;
    if (mTransport->Active() && !mTransport->Ending()) {
      mTransport->End(QString(), kGraceMs, [done = std::move(done)](bool) { done(); });
      return;
    }
    done();
  }

 private:
  static constexpr int kGraceMs = 2000;

  void Close() {
    mState = State::Gone;
    if (mTransport->Active() && !mTransport->Ending()) mTransport->Drop();
  }
  bool TransportGoesOn() const override { return mState != State::Gone; }

  claPublishEarlySend& mSender;
  std::unique_ptr<claPublishTransport> mTransport;
  State mState = State::LoggingIn;
};

claPublishEarlySend::claPublishEarlySend(Run run, int connections) : mRun(std::move(run)), mMost(std::max(1, connections)) {}

claPublishEarlySend::~claPublishEarlySend() {
  mDone = true;
  mConnections.clear();
}

bool claPublishEarlySend::MayGoEarly(const QString& relative, const QSet<QString>& taken) {
  // In the run's folder only: that is the folder whose listing the run has read.
  if (relative.isEmpty() || relative.contains(u'/') || relative.contains(u'\\') || relative.startsWith(u'.')) return false;
  if (claFtpSocket::SafeRemotePath(relative) != relative) return false;
  // The run's own bookkeeping goes as the run sends it.
  for (const QLatin1StringView own : {claServerFileNames::kManifest, claServerFileNames::kUpdatingManifest,
                                      claServerFileNames::kManifestAside, claServerFileNames::kServerCheck})
    if (relative == own) return false;
  return !taken.contains(relative);
}

QByteArray claPublishEarlySend::Digest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool claPublishEarlySend::SameBytes(const QString& local, const Held& held) {
  QFile file(local);
  if (file.size() != held.Size || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.read(held.Size + 1);
  return bytes.size() == held.Size && Digest(bytes) == held.Digest;
}

void claPublishEarlySend::Start() {
  if (!mCopies.isValid()) {
    // Without a place for the copies nothing goes early; the run sends everything after the build.
    mSettling = true;
    return;
  }
  mStarted = true;
}

void claPublishEarlySend::Written(const QString& relative, const QString& local) {
  if (mSettling || mDone || mQueuedNames.contains(relative) || mBegun.contains(relative) ||
      !MayGoEarly(relative, mRun.Taken))
    return;
  // The bytes as they are now: the build may write the name again while they travel.
  QFile file(local);
  if (file.size() > kMostBytes || !file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.read(kMostBytes + 1);
  if (bytes.size() > kMostBytes) return;
  QByteArray sent = bytes;
  if (mRun.Guess) mRun.Guess(sent);
  Queued queued;
  queued.Relative = relative;
  queued.Copy = mCopies.filePath(QString::number(++mCopied));
  queued.What = {Digest(sent), sent.size()};
  QFile copy(queued.Copy);
  if (!copy.open(QIODevice::WriteOnly) || copy.write(sent) != sent.size() || !copy.flush()) {
    copy.remove();
    return;
  }
  copy.close();
  mQueuedNames.insert(relative);
  mQueue.push_back(std::move(queued));
  Next();
}

void claPublishEarlySend::Ready() {
  // Not from inside the transport's step.
  QTimer::singleShot(0, [this, alive = std::weak_ptr<Standing>(mAlive)] {
    if (alive.expired() || mDone) return;
    if (mSettling) SettleWhenIdle();
    else Next();
  });
}

void claPublishEarlySend::Next() {
  if (mSettling || mDone || !mStarted) return;
  int coming = 0;
  for (const auto& connection : mConnections) {
    if (connection->Now() == Connection::State::LoggingIn) ++coming;
    if (mQueue.empty() || connection->Now() != Connection::State::Free) continue;
    Queued file = std::move(mQueue.front());
    mQueue.pop_front();
    mQueuedNames.remove(file.Relative);
    mBegun.insert(file.Relative);
    mWrote = true;
    connection->Send(file);
  }
  // A connection is made only for files waiting that no connection on its way will take: a run
  // whose build makes no new name logs in no more than before.
  while (qsizetype(mQueue.size()) > coming && int(mConnections.size()) < mMost) {
    mConnections.push_back(std::make_unique<Connection>(*this, int(mConnections.size()) + 1));
    ++coming;
    mConnections.back()->Connect();
  }
}

int claPublishEarlySend::Busy() const {
  int busy = 0;
  for (const auto& connection : mConnections)
    busy += connection->Now() == Connection::State::Sending || connection->Now() == Connection::State::LoggingIn ||
                    connection->Now() == Connection::State::Removing
                ? 1
                : 0;
  return busy;
}

void claPublishEarlySend::Settle(std::function<bool(const QString&)> keeps, std::function<void(QStringList)> done) {
  if (mSettled || mDone) return;
  mSettling = true;
  mKeeps = std::move(keeps);
  mSettled = std::move(done);
  for (const Queued& file : mQueue) QFile::remove(file.Copy);
  mQueue.clear();
  mQueuedNames.clear();
  SettleWhenIdle();
}

void claPublishEarlySend::SettleWhenIdle() {
  if (!mSettled || mRemoving || mDone) return;
  // The stores under way end first. With removals due, a connection still logging in may yet
  // make them; with none, every connection goes at once.
  QStringList removals;
  for (const QString& name : std::as_const(mBegun))
    if (!mKeeps || !mKeeps(name)) removals.append(name);
  removals.sort();
  const auto sending = [this] {
    for (const auto& connection : mConnections)
      if (connection->Now() == Connection::State::Sending) return true;
    return false;
  };
  if (sending()) return;
  for (const auto& connection : mConnections) {
    if (connection->Now() != Connection::State::Free) continue;
    if (removals.isEmpty()) break;
    mRemoving = true;
    for (const QString& name : std::as_const(removals)) mHeld.remove(name);
    connection->Remove(removals);
    return;
  }
  if (!removals.isEmpty() && Busy() > 0) return;  // one still logging in may remove them
  if (!removals.isEmpty() && !std::exchange(mRemovalConnection, true)) {
    // Every connection is gone: one more, for the removals alone.
    mConnections.push_back(std::make_unique<Connection>(*this, int(mConnections.size()) + 1));
    mConnections.back()->Connect();
    return;
  }
  mNotRemoved += removals;
  for (const QString& name : std::as_const(removals)) mHeld.remove(name);
  mRemoving = true;
  Ended();
}

void claPublishEarlySend::Ended() {
  // The removals are through (or could not be made): every connection says goodbye.
  auto left = std::make_shared<int>(int(mConnections.size()) + 1);
  auto finish = [this, left, alive = std::weak_ptr<Standing>(mAlive)] {
    if (--*left > 0 || alive.expired() || mDone) return;
    mDone = true;
    QStringList notRemoved = mNotRemoved;
    notRemoved.removeDuplicates();
    if (auto settled = std::exchange(mSettled, nullptr)) settled(notRemoved);
  };
  for (const auto& connection : mConnections) connection->End(finish);
  finish();
}
