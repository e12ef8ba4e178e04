#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

// What exporters keep for the rest of one build run, one object of each type: a look that many
// items share is made once a run, in the exporter's own terms. `Get<T>()` answers the run's T,
// made (value-initialised) on first use; the objects live until `Clear()` or the cache goes, and
// the build context holds one cache per run, so nothing of it reaches another run.
//
// A type names its slot: an exporter declares a type of its own (in an unnamed namespace) for
// what it keeps, and two exporters never share one by accident. A lookup is an index into a
// table by a number each type draws once per program run.
//
// Threads: `Get` may be called from any number of threads at once; all of them get the one
// object of the type, made exactly once, and an object never moves while the cache holds it. A
// found object costs two atomic loads and no lock; making one takes the cache's lock. What the
// object itself holds is its owner's business: a T that pages change from several threads
// guards its own members. `Clear` and the destructor run while no `Get` does (between runs).
class claRunCache {
 public:
  claRunCache() = default;
  ~claRunCache();
  claRunCache(const claRunCache&) = delete;
  claRunCache& operator=(const claRunCache&) = delete;

  template <class T> T& Get() {
    Held* held = Find(SlotOf<T>());
    if (!held) held = Make(SlotOf<T>(), [] { return std::unique_ptr<Held>(new Of<T>()); });
    return static_cast<Of<T>&>(*held).value;
  }

  // For what an exporter keeps of its own answers (the last look it wrote, the class names the
  // registry gave it): the run's T, but on a page exported side by side with others the page's own,
  // which goes with the page (PageMemos). Such a memo saves work and changes no byte, and a page
  // that registers a look itself commits it in its own turn; what the run hands out (numbers,
  // names in the order of first appearance) keeps to Get.
  template <class T> T& Memo() {
    claRunCache* own = PageCache();
    return own ? own->Get<T>() : Get<T>();
  }
  // While one lives on a thread, Memo answers the objects of a cache of its own.
  class PageMemos {
   public:
    PageMemos();
    ~PageMemos();
    PageMemos(const PageMemos&) = delete;
    PageMemos& operator=(const PageMemos&) = delete;

   private:
    std::unique_ptr<claRunCache> mCache;
  };

  // Every object goes; the next Get of each type makes a new one.
  void Clear();

  // How many types a program may keep in run caches.
  static constexpr size_t kCapacity = 64 * 64;

 private:
  struct Held {
    virtual ~Held() = default;
  };
  template <class T> struct Of final : Held {
    T value{};
  };
  // Slots come in blocks that are made when a slot in them is first filled and never move, so
  // a reader needs no lock to find a filled one.
  static constexpr size_t kBlock = 64;
  using Block = std::array<std::atomic<Held*>, kBlock>;

  // Throws std::length_error once kCapacity types have drawn a slot.
  static size_t NextSlot();
  template <class T> static size_t SlotOf() {
    static const size_t slot = NextSlot();
    return slot;
  }
  Held* Find(size_t slot) const {
    const Block* block = mBlocks[slot / kBlock].load(std::memory_order_acquire);
    return block ? (*block)[slot % kBlock].load(std::memory_order_acquire) : nullptr;
  }
  Held* Make(size_t slot, std::unique_ptr<Held> (*make)());
  static claRunCache* PageCache();

  std::mutex mMakeLock;  // taken to fill a slot, never to read one
  std::array<std::atomic<Block*>, kCapacity / kBlock> mBlocks{};
};
