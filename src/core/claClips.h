#pragma once

#include "claClip.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class claClipsLoaderThread;

// The installed clips. The palettes read the picture clips and their count, the counter and
// background popups walk every clip for their kind; the loader flag says whether the icons are all
// loaded (a palette shows the "no clips" message only then).
//
// Filled on the main thread. The icons are made by the icon loader (ClipsLoader) on a thread of
// its own and handed back to the main thread, which puts them into their clips, so a palette never
// reads a clip being written. The library creates the loader, and with it the palettes' refresh
// timer, when it is made.
class claClips {
 public:
  claClips();
  ~claClips();
  claClips(const claClips&) = delete;
  claClips& operator=(const claClips&) = delete;

  // [0] stays empty in both lists; the clips follow from 1 in load order. `Clip` holds every clip
  // of every kind, `ClipPicture` the same objects of the picture clips only.
  std::vector<std::unique_ptr<claClip>> Clip{1};
  std::vector<claClip*> ClipPicture{1};
  qint64 TotalClipsPicture() const { return qint64(ClipPicture.size()) - 1; }
  qint64 TotalClipsCounter() const { return mCounters; }
  qint64 TotalClipsBackground() const { return mBackgrounds; }
  // The picture clip numbered `n` from 1; none outside the list.
  claClip* PictureClip(qint64 n) const {
    return n >= 1 && n < qint64(ClipPicture.size()) ? ClipPicture[size_t(n)] : nullptr;
  }
  // The first clip, of any kind, whose file is named `fileName` (ignoring case): how the popups
  // find the clip a stored choice names.
  claClip* ClipNamed(const QString& fileName) const;
  // Lists `clip` by its Type. The scan lists the clips it makes; its icon is the caller's.
  void Add(std::unique_ptr<claClip> clip);
  // The loader's flag: false while icons load.
  std::atomic<bool> LoaderFinished{true};

  // A clip of the kind the name of `file` gives: claClipPicture, claClipCounter or
  // claClipBackground.
  static std::unique_ptr<claClip> NewClip(const QString& file);

  // Scans `folders` in their order for clips: files of the picture types (gif, jpg, jpeg, png,
  // svg), hidden files and sub-folders left out, in name order, each of the kind its name gives.
  // Then the loader gives the new clips their icons through the cache in `cacheFolder`;
  // IconsArrived runs on the main thread as they come in. Main thread. A later call (the clip
  // packages read again during the run) adds only the files not listed yet, and its clips join a
  // walk of the loader still going.
  void LoadClips(const QStringList& folders, const QString& cacheFolder);
  // Called on the main thread when icons were put into clips, and when the loader finished.
  std::function<void()> IconsArrived;
  // Waits until the loader's walk has ended (tests; the program's end); the icons it made reach
  // their clips when the main thread next handles its events.
  void WaitForIcons();

  claClipsLoaderThread& ClipsLoader() const { return *mLoader; }

  // The icon of the clip file `file`, of the kind its name gives, through the cache in
  // `cacheFolder` (claClip::CallLoadIcon). Any thread.
  static QImage IconThroughCache(const QString& file, const QString& cacheFolder);
  // The cache entry's name: the clip's file name and a hash of its whole path, so that clips of
  // the same name in two folders never share an entry.
  static QString CacheEntryName(const QString& file);

  // The application's clip list, shared by every document window.
  static claClips& Shared();

 private:
  qint64 mCounters = 0;
  qint64 mBackgrounds = 0;
  // Last, so that it is gone (its thread joined) before the clips it reads.
  std::unique_ptr<claClipsLoaderThread> mLoader;
};
