#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// What exporters keep for the rest of one build run, one object of each type: a look that many
// items share is made once a run, in the exporter's own terms. `Get<T>()` answers the run's T,
// made (value-initialised) on first use; the objects live until `Clear()` or the cache goes, and
// the build context holds one cache per run, so nothing of it reaches another run.
//
// A type names its slot: an exporter declares a type of its own (in an unnamed namespace) for
// what it keeps, and two exporters never share one by accident. A lookup is an index into a
// vector by a number each type draws once per program run.
//
// Threads: one run's cache is used by the run's thread only; types may draw their numbers on any.
class claRunCache {
 public:
  claRunCache() = default;
  ~claRunCache();
  claRunCache(const claRunCache&) = delete;
  claRunCache& operator=(const claRunCache&) = delete;

  template <class T> T& Get() {
    const size_t slot = SlotOf<T>();
    if (slot >= mSlots.size()) mSlots.resize(slot + 1);
    std::unique_ptr<Held>& held = mSlots[slot];
    if (!held) held = std::make_unique<Of<T>>();
    return static_cast<Of<T>&>(*held).value;
  }

  // Every object goes; the next Get of each type makes a new one.
  void Clear();

 private:
  struct Held {
    virtual ~Held() = default;
  };
  template <class T> struct Of final : Held {
    T value{};
  };
  static size_t NextSlot();
  template <class T> static size_t SlotOf() {
    static const size_t slot = NextSlot();
    return slot;
  }

  std::vector<std::unique_ptr<Held>> mSlots;
};
