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
    KeepFailure(WriteNow(*file));
    return;
  }
  Lane& lane = *mLanes[size_t(qHash(file->OutputFile()) % mLanes.size())];
  std::vector<std::unique_ptr<claTextFile>> done;
  std::unique_lock<std::mutex> lock(mLock);
  for (;;) {
    if (lane.queue.size() < kQueuedPerLane) {
      lane.queue.push_back(std::move(file));
      done.swap(mDone);
      lock.unlock();
      lane.wake.notify_one();
      return;
    }
    // The lane is behind: rather than wait for it, the thread that hands the file over writes it
    // itself, so a slow file system costs the pages' threads work instead of idle time. Only a
    // file whose name nothing on the lane's way holds: one name's files keep their order.
    if (!lane.Holds(file->OutputFile())) break;
    mRoom.wait(lock);
  }
  lane.outside.push_back(file->OutputFile());
  done.swap(mDone);
  lock.unlock();
  const std::exception_ptr error = WriteNow(*file);
  lock.lock();
  lane.outside.erase(std::find(lane.outside.begin(), lane.outside.end(), file->OutputFile()));
  lock.unlock();
  KeepFailure(error);
  // The lane may wait for this name, and a thread for room on the lane.
  lane.wake.notify_all();
  mRoom.notify_all();
}

std::exception_ptr claFileWriter::WriteNow(claTextFile& file) {
  try {
    file.Close();
  } catch (...) {
    return std::current_exception();
  }
  if (mWritten) mWritten(file.OutputFile());
  return nullptr;
}

void claFileWriter::KeepFailure(const std::exception_ptr& error) {
  if (!error) return;
  const std::lock_guard<std::mutex> lock(mLock);
  if (!mFailed.load(std::memory_order_relaxed)) mFirstError = error;
  mFailed.store(true, std::memory_order_release);
}

bool claFileWriter::Lane::Holds(const QString& name) const {
  return (busy && busyName == name) || std::find(outside.begin(), outside.end(), name) != outside.end() ||
         std::any_of(queue.begin(), queue.end(), [&name](const auto& f) { return f->OutputFile() == name; });
}

bool claFileWriter::Failed() const { return mFailed.load(std::memory_order_acquire); }

void claFileWriter::Wait() {
  std::vector<std::unique_ptr<claTextFile>> done;
  std::unique_lock<std::mutex> lock(mLock);
  mRoom.wait(lock, [this] {
    return std::all_of(mLanes.begin(), mLanes.end(),
                       [](const auto& l) { return l->queue.empty() && !l->busy && l->outside.empty(); });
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
    // A file whose name a thread is writing outside the lane waits for that write: it came later.
    lane.wake.wait(lock, [&] {
      if (lane.queue.empty()) return mStop;
      const QString& name = lane.queue.front()->OutputFile();
      return std::find(lane.outside.begin(), lane.outside.end(), name) == lane.outside.end();
    });
    if (lane.queue.empty()) return;  // stopped, and nothing left
    std::unique_ptr<claTextFile> file = std::move(lane.queue.front());
    lane.queue.pop_front();
    lane.busy = true;
    lane.busyName = file->OutputFile();
    lock.unlock();
    mRoom.notify_all();
    const std::exception_ptr error = WriteNow(*file);
    const bool failed = error != nullptr;
    lock.lock();
    // The file's memory goes back on a thread that hands files over, not on the lane's: freed
    // here, it would take the lock of the heap of the thread that made it while that thread
    // allocates its next page.
    mDone.push_back(std::move(file));
    lane.busy = false;
    if (failed && !mFailed.load(std::memory_order_relaxed)) mFirstError = error;
    if (failed) mFailed.store(true, std::memory_order_release);
    // Room for a thread waiting on the lane, or on one of the names it held.
    mRoom.notify_all();
  }
}
