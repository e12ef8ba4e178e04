#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <vector>

class claClip;
class claClips;
class claClipsLoaderRefreshTimer;

// Gives the clips of a library their palette icons, one clip after the other, on a thread of the
// lowest priority, through the icon cache (claClip::CallLoadIcon). The thread only reads each
// clip's file and never touches a widget: every icon goes to the main thread, which puts it into
// its clip, and once the walk has offered every queued clip its icon the main thread sets the
// library's LoaderFinished and the refresh timer gives the palettes their last repaint. One clip
// that fails costs only its own icon.
//
// Owned by its library, which it must not outlive; the object itself lives on the main thread, and
// so does every call below.
class claClipsLoaderThread : public QThread {
  Q_OBJECT

 public:
  explicit claClipsLoaderThread(claClips& clips);
  // Stops the walk after the clip in hand and joins the thread.
  ~claClipsLoaderThread() override;

  claClips& Clips() const { return mClips; }
  claClipsLoaderRefreshTimer* RefreshTimer() const { return mRefreshTimer; }
  // True once every queued clip has been offered its icon and every icon is in its clip.
  bool Finished() const;

  // Queues `clips` (of the library, listed for the run) for icons through `cacheFolder` and starts
  // the walk when it is not going; a walk in progress takes them on after its own. An empty queue
  // still runs a walk, which finishes at once.
  void Load(const std::vector<claClip*>& clips, const QString& cacheFolder);
  // Ends the walk after the clip in hand and joins the thread; the clips not reached keep no icon
  // and Finished stays false until the next Load. The clip in hand sees the request as its
  // thread's isInterruptionRequested().
  void Stop();
  // How many walks were started in this object's life (tests: a load during a walk starts none).
  int Walks() const { return mWalks; }

 protected:
  // The walk (the thread's body).
  void run() override;

 private:
  struct Work {
    claClip* clip;
    QString cacheFolder;
  };
  void WalkEnded(int walk);

  claClips& mClips;
  claClipsLoaderRefreshTimer* mRefreshTimer;
  mutable QMutex mMutex;
  // Guarded by mMutex: the queue, the next clip to take, whether a walk is going, the stop request
  // and the number of the current walk.
  std::vector<Work> mQueue;
  size_t mNext = 0;
  bool mRunning = false;
  bool mStop = false;
  int mWalk = 0;
  int mWalks = 0;
};
