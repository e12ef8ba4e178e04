#include "claPublishEarlySend.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <utility>

#include "claFtpSocket.h"
#include "claPublishLane.h"
#include "claServerFileNames.h"

// One connection of the sender: a lane of the run lent while it waits ahead of the walk, one
// store or removal at a time. The lane stays the run's: the sender never ends it.
class claPublishEarlySend::Connection final {
 public:
  enum class State { LoggingIn, Free, Sending, Removing, Gone };

  Connection(claPublishEarlySend& sender, claPublishLane* lane) : mSender(sender), mLane(lane) {
    lane->WatchAhead([this] { Changed(); });
  }
  ~Connection() { Release(); }

  State Now() const {
    if (mState == State::Gone || Lost()) return State::Gone;
    if (mState == State::Sending || mState == State::Removing) return mState;
    return mLane->AheadIdle() ? State::Free : State::LoggingIn;
  }

  void Send(const Queued& file) {
    mState = State::Sending;
    claPublishTransport::Send entry;
    entry.Target = claFtpSocket::JoinRemotePath({mSender.mRun.Folder, file.Relative});
    entry.Source = file.Copy;
    entry.Size = file.What.Size;
    mLane->StoreAhead(entry, [this, file](claPublishTransport::Stored result) {
      if (mState != State::Sending) return;
      const bool whole = result.Ok && claPublishTransport::SizeCheck(result.Held, result.Sent, file.Relative).isEmpty() &&
                         result.Sent == file.What.Size;
      if (whole) mSender.mHeld.insert(file.Relative, file.What);
      QFile::remove(file.Copy);
      mState = result.Ok || result.Connected ? State::Free : State::Gone;
      mSender.Ready();
    });
  }

  void Remove(const QStringList& names) {
    mState = State::Removing;
    mRemoving = names;
    QList<claPublishTransport::Removal> removals;
    for (const QString& name : names) removals.append({name, claFtpSocket::JoinRemotePath({mSender.mRun.Folder, name}), false});
    mLane->RemoveAhead(removals, [this](claPublishTransport::Removals result) {
      if (mState != State::Removing) return;
      QStringList left = std::exchange(mRemoving, {});
      const QStringList names = left;
      for (const QString& removed : std::as_const(result.Removed)) left.removeAll(removed);
      // A name the server says is not there is gone, as the removal wanted.
      for (const auto& [name, why] : std::as_const(result.Refusals))
        if (claPublishTransport::SaysNotThere(why)) left.removeAll(name);
      for (const QString& name : names)
        if (!left.contains(name)) mSender.mBegun.remove(name);
      mSender.mNotRemoved += left;
      mState = result.Ok || result.Connected ? State::Free : State::Gone;
      mSender.Ended();
    });
  }

  // The lane goes back to the run, as it is.
  void Release() {
    if (QPointer<claPublishLane> lane = std::exchange(mLane, nullptr)) lane->WatchAhead(nullptr);
    mState = State::Gone;
  }

 private:
  bool Lost() const { return !mLane || mLane->Quitting() || mLane->Finished(); }

  // From inside the lane's events: a lane on its way out with work of the sender under way
  // tells nothing more of it. A store's file stays among the names begun (it may be on the
  // server); the names of a removal are not removed.
  void Changed() {
    if (!Lost() || mState == State::Gone) {
      mSender.Ready();
      return;
    }
    const State was = std::exchange(mState, State::Gone);
    if (was == State::Removing) {
      mSender.mNotRemoved += std::exchange(mRemoving, {});
      mSender.Ended();
      return;
    }
    mSender.Ready();
  }

  claPublishEarlySend& mSender;
  QPointer<claPublishLane> mLane;
  State mState = State::LoggingIn;
  QStringList mRemoving;
};

claPublishEarlySend::claPublishEarlySend(Run run) : mRun(std::move(run)) {}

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
  // A lane is asked for only for files waiting that no lane on its way will take: a run whose
  // build makes no new name logs in no more than before.
  while (qsizetype(mQueue.size()) > coming) {
    claPublishLane* lane = mRun.Lend ? mRun.Lend(false) : nullptr;
    if (!lane) break;
    mConnections.push_back(std::make_unique<Connection>(*this, lane));
    ++coming;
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
    // Every lane lent is gone: one more, for the removals alone, if the run has one.
    if (claPublishLane* lane = mRun.Lend ? mRun.Lend(true) : nullptr) {
      mConnections.push_back(std::make_unique<Connection>(*this, lane));
      return;
    }
  }
  mNotRemoved += removals;
  for (const QString& name : std::as_const(removals)) mHeld.remove(name);
  mRemoving = true;
  Ended();
}

void claPublishEarlySend::Ended() {
  // The removals are through (or could not be made): the lanes go back to the run, which takes
  // them for its walk or ends them with its run. Told in an event of its own: this may be a
  // lane's or its transport's.
  for (const auto& connection : mConnections) connection->Release();
  QTimer::singleShot(0, [this, alive = std::weak_ptr<Standing>(mAlive)] {
    if (alive.expired() || mDone) return;
    mDone = true;
    QStringList notRemoved = mNotRemoved;
    notRemoved.removeDuplicates();
    if (auto settled = std::exchange(mSettled, nullptr)) settled(notRemoved);
  });
}
