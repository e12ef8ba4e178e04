#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <memory>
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
// Filled on the main thread; a loader that reads icons on another thread replaces whole entries
// between paints and sets the flag last.
class claClips {
 public:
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

  // The application's clip list, shared by every document window.
  static claClips& Shared();
};
