/*
 * Keeps one composed picture per item during a gesture, with `mBytes` as the sum of their sizes; a
 * lookup under a changed key misses, and the next Keep replaces that entry.
 */
#include "claItemPictures.h"

void claItemPictures::SetActive(bool active) {
  mActive = active;
  mEntries.clear();
  mBytes = 0;
}

const claComposedBuffer* claItemPictures::Find(const claPageItem* item, const Key& key) const {
  const auto it = mEntries.find(item);
  return it != mEntries.end() && it->second.key == key ? &it->second.composed : nullptr;
}

void claItemPictures::Keep(const claPageItem* item, const Key& key, claComposedBuffer composed) {
  if (!mActive) return;
  auto it = mEntries.find(item);
  if (it != mEntries.end()) {
    mBytes -= it->second.composed.SizeInBytes();
    mEntries.erase(it);
  }
  const qint64 bytes = composed.SizeInBytes();
  // The item's old picture is already gone, so one over budget leaves no entry.
  if (mBytes + bytes > kBudget) return;
  mBytes += bytes;
  mEntries.emplace(item, Entry{key, std::move(composed)});
}

void claItemPictures::Moved(const claPageItem* item, quint64 before, quint64 after) {
  const auto it = mEntries.find(item);
  if (it != mEntries.end() && it->second.key.generation == before) it->second.key.generation = after;
}
