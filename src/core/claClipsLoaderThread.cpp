#include "claClipsLoaderThread.h"

#include "claClip.h"
#include "claClips.h"
#include "claClipsLoaderRefreshTimer.h"

#include <QMutexLocker>

claClipsLoaderThread::claClipsLoaderThread(claClips& clips)
    : mClips(clips), mRefreshTimer(new claClipsLoaderRefreshTimer(this)) {}

claClipsLoaderThread::~claClipsLoaderThread() { Stop(); }

bool claClipsLoaderThread::Finished() const { return mClips.LoaderFinished.load(); }

void claClipsLoaderThread::Load(const std::vector<claClip*>& clips, const QString& cacheFolder) {
  bool begin = false;
  {
    QMutexLocker lock(&mMutex);
    for (claClip* clip : clips) mQueue.push_back({clip, cacheFolder});
    mStop = false;
    if (!mRunning) {
      mRunning = true;
      begin = true;
      ++mWalk;
    }
  }
  mClips.LoaderFinished = false;
  mRefreshTimer->LoaderStarted();
  if (!begin) return;
  // The walk before has let go of the queue; its thread may still be returning.
  wait();
  ++mWalks;
  start(QThread::LowestPriority);
}

void claClipsLoaderThread::Stop() {
  {
    QMutexLocker lock(&mMutex);
    mStop = true;
  }
  // Told through the thread's own flag as well, which the clip in hand can see on its thread
  // (QThread::currentThread()) to give up a long icon early; a new walk's start clears it.
  requestInterruption();
  wait();
  QMutexLocker lock(&mMutex);
  // What the stopped walk did not reach is not taken up by a later one.
  mQueue.erase(mQueue.begin() + qsizetype(mNext), mQueue.end());
  mRunning = false;
}

void claClipsLoaderThread::run() {
  int walk = 0;
  for (;;) {
    Work work{};
    {
      QMutexLocker lock(&mMutex);
      walk = mWalk;
      if (mStop) return;
      if (mNext >= mQueue.size()) {
        mRunning = false;
        break;
      }
      work = mQueue[mNext++];
    }
    QImage icon;
    try {
      icon = work.clip->CallLoadIcon(work.cacheFolder);
    } catch (...) {
      // One clip that fails costs its icon, not the rest of the walk or its end.
    }
    if (!icon.isNull()) {
      // Queued to this object, which lives on the main thread: gone with it, the icon is dropped.
      QMetaObject::invokeMethod(
          this,
          [this, clip = work.clip, icon = std::move(icon)] {
            clip->Icon = icon;
            if (mClips.IconsArrived) mClips.IconsArrived();
          },
          Qt::QueuedConnection);
    }
    yieldCurrentThread();
  }
  // After the walk's last icon in the main thread's queue, so that whoever sees the flag sees every
  // icon of the walk.
  QMetaObject::invokeMethod(this, [this, walk] { WalkEnded(walk); }, Qt::QueuedConnection);
}

void claClipsLoaderThread::WalkEnded(int walk) {
  {
    QMutexLocker lock(&mMutex);
    // A load that came since began another walk, which finishes for both.
    if (mRunning || walk != mWalk) return;
  }
  mClips.LoaderFinished = true;
  mRefreshTimer->LoaderFinished();
  if (mClips.IconsArrived) mClips.IconsArrived();
}
