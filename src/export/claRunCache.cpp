#include "claRunCache.h"

#include <stdexcept>

claRunCache::~claRunCache() { Clear(); }

claRunCache::Held* claRunCache::Make(size_t slot, std::unique_ptr<Held> (*make)()) {
  const std::lock_guard<std::mutex> locker(mMakeLock);
  // Another thread may have made the object while this one waited for the lock.
  std::atomic<Block*>& blockSlot = mBlocks[slot / kBlock];
  Block* block = blockSlot.load(std::memory_order_relaxed);
  if (!block) {
    block = new Block{};
    blockSlot.store(block, std::memory_order_release);
  }
  std::atomic<Held*>& heldSlot = (*block)[slot % kBlock];
  Held* held = heldSlot.load(std::memory_order_relaxed);
  if (!held) {
    held = make().release();
    heldSlot.store(held, std::memory_order_release);
  }
  return held;
}

void claRunCache::Clear() {
  const std::lock_guard<std::mutex> locker(mMakeLock);
  for (std::atomic<Block*>& blockSlot : mBlocks) {
    Block* block = blockSlot.exchange(nullptr, std::memory_order_acq_rel);
    if (!block) continue;
    for (std::atomic<Held*>& heldSlot : *block) delete heldSlot.exchange(nullptr, std::memory_order_relaxed);
    delete block;
  }
}

size_t claRunCache::NextSlot() {
  static std::atomic<size_t> next{0};
  const size_t slot = next.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kCapacity) throw std::length_error("More run cache types than claRunCache::kCapacity.");
  return slot;
}

namespace {
thread_local claRunCache* tPageCache = nullptr;
}  // namespace

claRunCache* claRunCache::PageCache() { return tPageCache; }

claRunCache::PageMemos::PageMemos() : mCache(std::make_unique<claRunCache>()) { tPageCache = mCache.get(); }

claRunCache::PageMemos::~PageMemos() { tPageCache = nullptr; }
