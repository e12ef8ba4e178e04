#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <time.h>

// Files found to hold what a build wanted, by what their stat showed then (claSiteFileSync). A site
// is built again and again while it is edited, and a build compares every file it derives (a page
// of shapes has a recoloured picture for many of them) with what it would write: one look at the
// name then answers for a file that has not changed since, instead of opening and reading it. Any
// change to a file moves its change time (ctime), which nothing but the clock sets: a file is
// remembered only where that time is older than the moment its comparison began, so that no change
// made during or after the comparison can carry the same time, and only on a local disk, whose
// file times come from this machine's clock. A file replaced by another is another inode or has
// another change time. Memory is bounded by a count of files and of bytes; past either, the memo
// starts again.
//
// Threads: any; every call takes the memo's lock.
class claCheckedFiles {
 public:
  // Whether the file `st` tells of was found to hold `bytes`, and has not changed since.
  bool Holds(const struct stat& st, const QByteArray& bytes);
  // Notes that the file `st` tells of holds `bytes`, as a comparison that began at `began` found.
  void Note(const struct stat& st, const QByteArray& bytes, const struct timespec& began);

  // Whether the disk `device` is local, once some file of it has been asked about.
  std::optional<bool> Local(dev_t device);
  void SetLocal(dev_t device, bool local);

  // Every file and disk is forgotten.
  void Clear();
  size_t Count();

 private:
  static constexpr qint64 kLargest = qint64(1) << 20;
  static constexpr size_t kMostFiles = size_t(1) << 16;
  static constexpr qint64 kMostBytes = qint64(64) << 20;

  // A file as it was found, in a slot of an open-addressing table by its disk and inode: a build
  // asks about its files one after another, and a slot holds all that is compared but the bytes.
  struct Checked {
    bool used = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    struct timespec modified {};
    struct timespec changed {};
    QByteArray bytes;  // shares the data of the bytes compared
    // The file noted after this one, looked at next as a rule.
  };
  static size_t Place(dev_t device, ino_t inode, size_t mask) {
    return size_t((quint64(inode) * 0x9E3779B97F4A7C15ull) ^ (quint64(device) * 0xC2B2AE3D27D4EB4Full)) >> 32 & mask;
  }
  Checked* Find(dev_t device, ino_t inode);
  static Checked& Free(std::vector<Checked>& files, dev_t device, ino_t inode);
  void Grow();

  std::mutex mLock;
  std::vector<Checked> mFiles;  // a power of two in size, at most half used
  size_t mCount = 0;
  qint64 mBytes = 0;
  std::unordered_map<dev_t, bool> mLocal;
};
