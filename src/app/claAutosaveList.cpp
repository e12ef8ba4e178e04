#include "claAutosaveList.h"

#include "claSafeFile.h"

#include <QFileInfo>
#include <chrono>

#if defined(__linux__)
#include <pthread.h>
#endif

claAutosaveList::claAutosaveList(QString file) : mFile(std::move(file)), mThread([this] { Run(); }) {}

claAutosaveList::~claAutosaveList() {
  {
    std::lock_guard lock(mMutex);
    mStop = true;
  }
  mChanged.notify_all();
  mThread.join();
}

quint64 claAutosaveList::Write(QByteArray bytes) {
  quint64 generation;
  {
    std::lock_guard lock(mMutex);
    mPending = std::move(bytes);
    mHasPending = true;
    generation = ++mAsked;
  }
  mChanged.notify_all();
  return generation;
}

quint64 claAutosaveList::Asked() const {
  std::lock_guard lock(mMutex);
  return mAsked;
}

bool claAutosaveList::WaitWritten(quint64 generation, const std::atomic<bool>* stop) const {
  std::unique_lock lock(mMutex);
  ++mWaiters;
  mChanged.notify_all();  // for WaitForWaiter
  // A stop is a flag of its own owner, which cannot wake this wait: it is looked at now and then.
  while (mWritten < generation && !(stop && stop->load()))
    mChanged.wait_for(lock, std::chrono::milliseconds(20));
  --mWaiters;
  return mWritten >= generation;
}

int claAutosaveList::Waiters() const {
  std::lock_guard lock(mMutex);
  return mWaiters;
}

bool claAutosaveList::WaitForWaiter(int timeoutMs) const {
  std::unique_lock lock(mMutex);
  return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return mWaiters > 0; });
}

QList<claAutosaveList::Result> claAutosaveList::TakeResults() {
  std::lock_guard lock(mMutex);
  return std::exchange(mResults, {});
}

void claAutosaveList::Run() {
#if defined(__linux__)
  // Named like the copy's writer (a QThread names itself by its class), so that a trace of the
  // disk's waits tells this thread from the main one.
  pthread_setname_np(pthread_self(), "claAutosaveList");
#endif
  for (;;) {
    QByteArray bytes;
    quint64 generation;
    std::function<void(const QByteArray&)> willWrite;
    {
      std::unique_lock lock(mMutex);
      mChanged.wait(lock, [this] { return mHasPending || mStop; });
      // The destructor comes after the last list was asked for: that one is still written.
      if (!mHasPending) return;
      bytes = std::exchange(mPending, {});
      mHasPending = false;
      generation = mAsked;
      willWrite = WillWrite;
    }
    if (willWrite) willWrite(bytes);
    QString error;
    try {
      error = WriteFile(bytes);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    {
      std::lock_guard lock(mMutex);
      mWritten = generation;
      mResults.append({generation, error});
    }
    mChanged.notify_all();
    if (Ended) Ended();
  }
}

QString claAutosaveList::WriteFile(const QByteArray& bytes) {
  const QFileInfo info(mFile);
  if (info.exists() && !info.isWritable()) return {};
  if (bytes == mOnDisk && info.exists()) return {};
  mOnDisk.clear();
  claSafeFile file(mFile);
  QString error;
  if (!file.Open(&error)) return error;
  if (file.Device().write(bytes) != bytes.size()) {
    error = file.Device().errorString();
    file.Cancel();
    return error;
  }
  if (!file.Commit(&error)) return error;
  mOnDisk = bytes;
  return {};
}
