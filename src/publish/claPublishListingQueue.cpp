/*
 * Spreads folder listings over several logged-in connections and tells the walk when one can take
 * a folder. Start logs them all in; each success, and each listing that leaves its connection up,
 * calls Ready, which calls the walk back from a zero timer, and the walk answers with List. A
 * connection's state decides whether it gets work, and Gone is final. The queue's mEnded flag
 * silences the callbacks and makes the free and alive counts zero.
 */
#include "claPublishListingQueue.h"

#include <QTimer>
#include <utility>

// One connection of the queue: its own transport, logged in once, one listing at a time.
class claPublishListingQueue::Connection final : private claPublishSettledOwner {
 public:
  enum class State { LoggingIn, Free, Listing, Gone };

  Connection(claPublishListingQueue& queue, int number)
      : claPublishSettledOwner(queue.mRun, QStringLiteral("[list %1] ").arg(number)), mQueue(queue), mTransport(queue.mRun.Make(*this)) {}
  ~Connection() override {
    if (mTransport) mTransport->Drop();
  }

  State Now() const { return mState; }
  bool Used() const { return mListed > 0; }

  void Connect() {
    mTransport->Connect(mQueue.mRun.Account, [this](claPublishTransport::LoginResult result) {
      // A login result may arrive after End has made this connection Gone; it must not become Free
      // again.
      if (mState == State::Gone) return;
      if (!result.Ok) {
        Log(mQueue.mRun.Tag + QStringLiteral(": this connection lists nothing: ") +
            (result.Error.isEmpty() ? QStringLiteral("login refused") : result.Error));
        Close();
        return;
      }
      mState = State::Free;
      mQueue.Ready();
    });
  }

  void List(const QString& path, Listed done) {
    mState = State::Listing;
    mTransport->ListFolder(path, [this, done = std::move(done)](claPublishTransport::Listing result) {
      if (mState == State::Gone) return;
      // A folder that fails while the connection stands (Ok false, Connected true) is not lost: it
      // counts as a listing and the connection is free again.
      const bool lost = !result.Ok && !result.Connected;
      if (lost) {
        Close();
      } else {
        // Freed before done runs, so that done can already hand this connection its next folder
        // through List.
        mState = State::Free;
        ++mListed;
        ++mQueue.mListings;
      }
      done(result);
      if (!lost && !mQueue.mEnded) mQueue.Ready();
    });
  }

  void End() {
    if (mState == State::Gone) return;
    // Set before the transport is told to end, so that TransportGoesOn is false and late results
    // are ignored from here on.
    mState = State::Gone;
    if (mTransport->Active() && !mTransport->Ending()) mTransport->End(QString(), kGraceMs, [](bool) {});
  }

 private:
  static constexpr int kGraceMs = 2000;

  void Close() {
    mState = State::Gone;
    if (mTransport->Active() && !mTransport->Ending()) mTransport->Drop();
  }
  bool TransportGoesOn() const override { return mState != State::Gone && !mQueue.mEnded; }

  claPublishListingQueue& mQueue;
  std::unique_ptr<claPublishTransport> mTransport;
  State mState = State::LoggingIn;
  int mListed = 0;
};

// The connections read mRun while they are built, so it has to stay declared before mConnections.
claPublishListingQueue::claPublishListingQueue(Run run, int connections) : mRun(std::move(run)) {
  for (int n = 1; n <= connections; ++n) mConnections.push_back(std::make_unique<Connection>(*this, n));
}

claPublishListingQueue::~claPublishListingQueue() {
  // Set before the connections are destroyed: their destructors drop the transports, and
  // TransportGoesOn must say no by then.
  mEnded = true;
  mConnections.clear();
}

void claPublishListingQueue::Start(std::function<void()> free) {
  mFree = std::move(free);
  for (const auto& connection : mConnections) connection->Connect();
}

void claPublishListingQueue::Ready() {
  // Calls are not merged: three connections logging in give three calls of mFree, and the walk may
  // find fewer connections free than it was called for.
  if (mEnded || !mFree) return;
  // Not from inside the transport's step: the walk hands out its next folder after it.
  QTimer::singleShot(0, [this, alive = std::weak_ptr<Standing>(mAlive)] {
    // The expiry test has to come first, as the other two read members of a queue that may be
    // gone.
    if (alive.expired() || mEnded || !mFree) return;
    mFree();
  });
}

bool claPublishListingQueue::List(const QString& path, Listed done) {
  if (mEnded) return false;
  // The first free connection in order is taken, so with little work the later ones may never
  // count as used.
  for (const auto& connection : mConnections)
    if (connection->Now() == Connection::State::Free) {
      connection->List(path, std::move(done));
      return true;
    }
  return false;
}

int claPublishListingQueue::Free() const {
  int free = 0;
  for (const auto& connection : mConnections) free += connection->Now() == Connection::State::Free ? 1 : 0;
  return mEnded ? 0 : free;
}

int claPublishListingQueue::Alive() const {
  int alive = 0;
  for (const auto& connection : mConnections) alive += connection->Now() != Connection::State::Gone ? 1 : 0;
  return mEnded ? 0 : alive;
}

int claPublishListingQueue::Used() const {
  int used = 0;
  for (const auto& connection : mConnections) used += connection->Used() ? 1 : 0;
  return used;
}

void claPublishListingQueue::End() {
  if (mEnded) return;
  mEnded = true;
  mFree = nullptr;
  for (const auto& connection : mConnections) connection->End();
}
