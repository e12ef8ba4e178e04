#include "claRunCache.h"

#include <atomic>

claRunCache::~claRunCache() = default;

void claRunCache::Clear() { mSlots.clear(); }

size_t claRunCache::NextSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
