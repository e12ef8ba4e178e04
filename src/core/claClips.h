#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One installed clip: its palette picture (null until the loader has read it) and its name, the
// file name before the first ".".
struct claClip {
  QString Name;
  QImage Icon;
  QString File;  // the clip file, read when the clip is dragged
};

// The installed clips. The palettes read the picture clips and their count; the loader flag says
// whether their icons are all loaded (a palette shows the "no clips" message only then).
//
// Filled on the main thread. The icons are made on a thread of their own and handed back to the
// main thread, which puts them into their clips, so a palette never reads a clip being written.
class claClips {
 public:
  claClips() = default;
  ~claClips();
  claClips(const claClips&) = delete;
  claClips& operator=(const claClips&) = delete;

  // [0] stays empty; the clips follow from 1 in load order.
  std::vector<std::unique_ptr<claClip>> ClipPicture{1};
  qint64 TotalClipsPicture() const { return qint64(ClipPicture.size()) - 1; }
  // The clip numbered `n` from 1; none outside the list.
  claClip* Clip(qint64 n) const {
    return n >= 1 && n < qint64(ClipPicture.size()) ? ClipPicture[size_t(n)].get() : nullptr;
  }
  void Add(std::unique_ptr<claClip> clip) { ClipPicture.push_back(std::move(clip)); }
  // The loader's flag: false while icons load.
  std::atomic<bool> LoaderFinished{true};

  // Scans `folders` in their order for picture clips: files of the picture types (gif, jpg, jpeg,
  // png, svg), hidden files and sub-folders left out, in name order. A clip whose next-to-last
  // name field is "counter" or "background" is of a kind the palettes do not list and is passed
  // over. Then the icons are made in the background through the cache in `cacheFolder`;
  // IconsArrived runs on the main thread as they come in. Main thread only; the program calls it
  // once per run.
  void LoadClips(const QStringList& folders, const QString& cacheFolder);
  // Called on the main thread when icons were put into clips (the palettes repaint).
  std::function<void()> IconsArrived;
  // Waits for the icon loader to end (tests; the program's end).
  void WaitForIcons();

  // The icon of the clip file `file`: from the cache entry "<file name>.png" in `cacheFolder` when
  // its modification date is the clip file's, else made from the file (scaled down to fit 60 x 60,
  // keeping its proportions) and written to the cache with the clip file's date. Null when the
  // file gives no picture, or a cache entry of the right date cannot be read. Any thread.
  static QImage IconThroughCache(const QString& file, const QString& cacheFolder);

  // The application's clip list, shared by every document window.
  static claClips& Shared();

 private:
  std::thread mLoader;
  std::atomic<bool> mStop{false};
  // False once the library is gone: icons handed back after that are dropped. A type of its own
  // rather than a shared bool, whose control block's vtable the dynamic linker may take from any
  // library that made one, which the sanitizer build's type checks then take for another type.
  struct Alive {
    bool value = true;
  };
  std::shared_ptr<Alive> mAlive = std::make_shared<Alive>();
};
