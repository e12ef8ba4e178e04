#pragma once

#include <QHash>

// The media reference counter that pruning fills before the library drops what nothing uses.
class claUsedMedia {
 public:
  void Reset() { mUsedMedia.clear(); }
  // Adds one reference; keys below 1 stand for "no media" and count nothing.
  void Count(qint64 key) {
    if (key >= 1) ++mUsedMedia[key];
  }
  qint64 GetCounter(qint64 key) const { return mUsedMedia.value(key, 0); }

 private:
  QHash<qint64, qint64> mUsedMedia;
};
