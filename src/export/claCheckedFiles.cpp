/*
 * Keeps a hash table of stat results and the bytes found with them, so a caller can ask Holds
 * first and call Note after a comparison of its own. Both reach a slot through Find; Note alone
 * adds one, through Grow and Free. The private helpers take no lock themselves and rely on the
 * caller holding mLock.
 */
#include "claCheckedFiles.h"

#include <cstring>

namespace {
bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}
}  // namespace

bool claCheckedFiles::Holds(const struct stat& st, const QByteArray& bytes) {
  const std::lock_guard<std::mutex> hold(mLock);
  const Checked* c = Find(st.st_dev, st.st_ino);
  // The cheap stat fields are compared first, and memcmp is skipped when both arrays share one
  // buffer.
  return c && c->size == st.st_size && SameTime(c->modified, st.st_mtim) && SameTime(c->changed, st.st_ctim) &&
         c->bytes.size() == bytes.size() &&
         (c->bytes.constData() == bytes.constData() ||
          std::memcmp(c->bytes.constData(), bytes.constData(), size_t(bytes.size())) == 0);
}

void claCheckedFiles::Note(const struct stat& st, const QByteArray& bytes, const struct timespec& began) {
  // Strictly earlier: a change time equal to began is not noted, since a later write could carry
  // the same time.
  if (!Before(st.st_ctim, began) || bytes.size() > kLargest) return;
  const std::lock_guard<std::mutex> hold(mLock);
  Checked* c = Find(st.st_dev, st.st_ino);
  if (!c) {
    if (mCount + 1 > kMostFiles || mBytes + bytes.size() > kMostBytes) {
      mFiles.clear();
      mCount = 0;
      mBytes = 0;
    }
    // Grows before Free hands out a reference into the table. With 256 slots the 128th file still
    // fits (256 > 256 fails) and the 129th doubles the table.
    if ((mCount + 1) * 2 > mFiles.size()) Grow();
    c = &Free(mFiles, st.st_dev, st.st_ino);
    c->used = true;
    c->device = st.st_dev;
    c->inode = st.st_ino;
    ++mCount;
  }
  // A new slot has empty bytes, so this adds the full size; a known file adds only the difference.
  mBytes += bytes.size() - c->bytes.size();
  c->size = qint64(st.st_size);
  c->modified = st.st_mtim;
  c->changed = st.st_ctim;
  c->bytes = bytes;
}

std::optional<bool> claCheckedFiles::Local(dev_t device) {
  const std::lock_guard<std::mutex> hold(mLock);
  const auto found = mLocal.find(device);
  return found == mLocal.end() ? std::nullopt : std::optional<bool>(found->second);
}

void claCheckedFiles::SetLocal(dev_t device, bool local) {
  const std::lock_guard<std::mutex> hold(mLock);
  mLocal[device] = local;
}

void claCheckedFiles::Clear() {
  // Declared outside the locked block, so the old entries are destroyed after the lock is
  // released.
  std::vector<Checked> files;
  {
    const std::lock_guard<std::mutex> hold(mLock);
    files.swap(mFiles);
    mCount = 0;
    mBytes = 0;
    mLocal.clear();
  }
}

size_t claCheckedFiles::Count() {
  const std::lock_guard<std::mutex> hold(mLock);
  return mCount;
}

claCheckedFiles::Checked* claCheckedFiles::Find(dev_t device, ino_t inode) {
  if (mFiles.empty()) return nullptr;
  const size_t mask = mFiles.size() - 1;
  // Entries are never removed singly, so the first unused slot proves absence; the half-empty
  // table guarantees one.
  for (size_t at = Place(device, inode, mask);; at = (at + 1) & mask) {
    Checked& c = mFiles[at];
    if (!c.used) return nullptr;
    if (c.inode == inode && c.device == device) return &c;
  }
}

claCheckedFiles::Checked& claCheckedFiles::Free(std::vector<Checked>& files, dev_t device, ino_t inode) {
  const size_t mask = files.size() - 1;
  size_t at = Place(device, inode, mask);
  while (files[at].used) at = (at + 1) & mask;
  return files[at];
}

void claCheckedFiles::Grow() {
  // The size stays a power of two for the mask, and each entry is placed anew because the mask
  // changed.
  std::vector<Checked> files(mFiles.empty() ? 256 : mFiles.size() * 2);
  for (Checked& c : mFiles)
    if (c.used) Free(files, c.device, c.inode) = std::move(c);
  mFiles = std::move(files);
}
