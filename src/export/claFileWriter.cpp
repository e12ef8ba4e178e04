#include "claFileWriter.h"

#include "claException.h"
#include "claTextFile.h"
#include "claThreadBudget.h"

#include <QHash>
#include <algorithm>
#include <system_error>

namespace {
// Files a lane holds before the build waits for it: enough to ride over one slow file, few enough
// that a site's documents are on the disk soon after they are made.
constexpr size_t kQueuedPerLane = 8;
}  // namespace

claFileWriter::claFileWriter(int threads, claThreadBudget& budget) : mBudget(budget) {
  const int count = std::max(1, threads);
  mLanes.reserve(size_t(count));
  for (int i = 0; i < count && mBudget.TakeOne(); ++i) {
    std::unique_ptr<Lane> lane;
    try {
      lane = std::make_unique<Lane>();
      lane->thread = std::thread([this, l = lane.get()] { Run(*l); });
    } catch (...) {
      // The system has no thread for it now (refused, or no memory for its start): the lanes that
      // started take every file, and with none the build's own thread writes them.
      mBudget.GiveBackOne();
      break;
    }
    mLanes.push_back(std::move(lane));
  }
}

claFileWriter::~claFileWriter() {
  Wait();
  {
    const std::lock_guard<std::mutex> lock(mLock);
    mStop = true;
  }
  for (const auto& lane : mLanes) {
    lane->wake.notify_all();
    lane->thread.join();
    mBudget.GiveBackOne();
  }
}

int claFileWriter::ThreadsForBuild() {
  // A quarter of the processors, at least one and no more than four: creating files in one tree
  // goes through the file system's locks of its folders, which more threads only wait on.
  const int processors = claThreadBudget::UsableProcessors();
  return std::clamp(processors / 4, 1, 4);
}

void claFileWriter::Write(std::unique_ptr<claTextFile> file) {
  if (mLanes.empty()) {
    std::exception_ptr error;
    try {
      file->Close();
    } catch (...) {
      error = std::current_exception();
    }
    if (!error) return;
    const std::lock_guard<std::mutex> lock(mLock);
    if (!mFailed.load(std::memory_order_relaxed)) mFirstError = error;
    mFailed.store(true, std::memory_order_release);
    return;
  }
  Lane& lane = *mLanes[size_t(qHash(file->OutputFile()) % mLanes.size())];
  std::vector<std::unique_ptr<claTextFile>> done;
  std::unique_lock<std::mutex> lock(mLock);
  mRoom.wait(lock, [&lane] { return lane.queue.size() < kQueuedPerLane; });
  lane.queue.push_back(std::move(file));
  done.swap(mDone);
  lock.unlock();
  lane.wake.notify_one();
}

bool claFileWriter::Failed() const { return mFailed.load(std::memory_order_acquire); }

void claFileWriter::Wait() {
  std::vector<std::unique_ptr<claTextFile>> done;
  std::unique_lock<std::mutex> lock(mLock);
  mRoom.wait(lock, [this] {
    return std::all_of(mLanes.begin(), mLanes.end(), [](const auto& l) { return l->queue.empty() && !l->busy; });
  });
  done.swap(mDone);
}

void claFileWriter::Finish() {
  Wait();
  const std::lock_guard<std::mutex> lock(mLock);
  if (mFailed) std::rethrow_exception(mFirstError);
}

void claFileWriter::Run(Lane& lane) {
  std::unique_lock<std::mutex> lock(mLock);
  while (true) {
    lane.wake.wait(lock, [&] { return mStop || !lane.queue.empty(); });
    if (lane.queue.empty()) return;  // stopped, and nothing left
    std::unique_ptr<claTextFile> file = std::move(lane.queue.front());
    lane.queue.pop_front();
    lane.busy = true;
    lock.unlock();
    mRoom.notify_all();
    std::exception_ptr error;
    try {
      file->Close();
    } catch (...) {
      error = std::current_exception();
    }
    const bool failed = error != nullptr;
    lock.lock();
    // The file's memory goes back on the build's thread, which made it: freed here, it would take
    // the lock of the build thread's heap while that thread allocates the next page.
    mDone.push_back(std::move(file));
    lane.busy = false;
    if (failed && !mFailed.load(std::memory_order_relaxed)) mFirstError = error;
    if (failed) mFailed.store(true, std::memory_order_release);
    if (lane.queue.empty()) mRoom.notify_all();
  }
}
