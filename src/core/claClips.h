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
// file name before the first ".". Its kind comes from the file name: "Digits.counter.png" is a
// counter's digit strip, "Sky.background.jpg" a background picture, anything else a picture clip.
struct claClip {
  enum class Kind { Picture, Counter, Background };

  claClip() = default;
  claClip(QString name, QImage icon, QString file, Kind type = Kind::Picture)
      : Name(std::move(name)), Icon(std::move(icon)), File(std::move(file)), Type(type) {}

  QString Name;
  QImage Icon;
  QString File;  // the clip file, read when the clip is dragged or chosen
  Kind Type = Kind::Picture;
  // The content of a counter or background clip, read by CallLoad right before it is used.
  QByteArray Media;
  QImage Image;

  // The kind the file name `fileName` gives its clip (the marker is compared ignoring case).
  static Kind KindOf(const QString& fileName);
  // The palette icon of a clip of `kind` made from its decoded `picture`: a picture scaled down to
  // fit 60 x 60 (never enlarged); a counter's digit strip 41 wide showing its first two digits;
  // a background's top-left 32 x 32 pixels, unscaled. Null when there is nothing to show. Any
  // thread.
  static QImage MakeIcon(const QImage& picture, Kind kind);
  // Reads a counter or background clip's file into Media and decodes it into Image, again at every
  // call; a picture clip is read by whoever drags it and has nothing to load. False, with the
  // reason in `error`, when the file cannot be read or gives no picture.
  bool CallLoad(QString* error = nullptr);
};

// The installed clips. The palettes read the picture clips and their count, the counter and
// background popups walk every clip for their kind; the loader flag says whether the icons are all
// loaded (a palette shows the "no clips" message only then).
//
// Filled on the main thread. The icons are made on a thread of their own and handed back to the
// main thread, which puts them into their clips, so a palette never reads a clip being written.
class claClips {
 public:
  claClips() = default;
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
  void Add(std::unique_ptr<claClip> clip);
  // The loader's flag: false while icons load.
  std::atomic<bool> LoaderFinished{true};

  // Scans `folders` in their order for clips: files of the picture types (gif, jpg, jpeg, png,
  // svg), hidden files and sub-folders left out, in name order, each of the kind its name gives.
  // Then the icons of every kind are made in the background through the cache in `cacheFolder`;
  // IconsArrived runs on the main thread as they come in. Main thread only; the program calls it
  // once per run; a later call adds only clips not listed yet.
  void LoadClips(const QStringList& folders, const QString& cacheFolder);
  // Called on the main thread when icons were put into clips (the palettes repaint).
  std::function<void()> IconsArrived;
  // Waits for the icon loader to end (tests; the program's end).
  void WaitForIcons();

  // The icon of the clip file `file`: from its cache entry (CacheEntryName) in `cacheFolder` when
  // the entry's modification date is the clip file's and it decodes, else made from the file
  // (MakeIcon for the kind its name gives) and written to the cache with the clip
  // file's date. Null when the file gives no picture. Any thread.
  static QImage IconThroughCache(const QString& file, const QString& cacheFolder);
  // The cache entry's name: the clip's file name and a hash of its whole path, so that clips of
  // the same name in two folders never share an entry.
  static QString CacheEntryName(const QString& file);

  // The application's clip list, shared by every document window.
  static claClips& Shared();

 private:
  std::thread mLoader;
  qint64 mCounters = 0;
  qint64 mBackgrounds = 0;
  std::atomic<bool> mStop{false};
  // False once the library is gone: icons handed back after that are dropped. A type of its own
  // rather than a shared bool, whose control block's vtable the dynamic linker may take from any
  // library that made one, which the sanitizer build's type checks then take for another type.
  struct Alive {
    bool value = true;
  };
  std::shared_ptr<Alive> mAlive = std::make_shared<Alive>();
};
