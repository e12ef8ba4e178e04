#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>

#include "claDynamicVariables.h"
#include "claValue.h"

// Where the records of a build run keep the keys an exporter reads of every one of them. Records
// made by one constructor hold their keys in one order, so a key read of thousands of items is
// found again at the place it had in one of the records before: a comparison instead of the
// store's lookup. A place is a hint only: it counts when the entry there is under the very name
// of the key (the store's name object, which every store shares), else the store's lookup
// answers, which also applies the variant-set rule when a set is active.
//
// Keys are literals of the reading code: a key's places are kept by the literal's address. Kept
// for one run of one thread (a run's memo); nothing of it outlives the run.
class claEntryPlaces {
 public:
  // The store's value of `key`, as d.ValueRef(key) answers it.
  const claValue& Read(const claDynamicVariables& d, QStringView key) {
    if (claDynamicVariables::VarSet() != 0) return d.ValueRef(key);
    // By the literal's address, the next slots after one that another key holds.
    size_t slot = (quint64(quintptr(key.utf16()) >> 1) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits);
    for (int probe = 0;; ++probe, slot = (slot + 1) % mPlaces.size()) {
      const Place& p = mPlaces[slot];
      if (p.key == key.utf16() && p.size == key.size()) break;
      if (!p.key) {
        mPlaces[slot].key = key.utf16();
        mPlaces[slot].size = key.size();
        break;
      }
      if (probe == kProbes) return d.ValueRef(key);  // a reader of many more keys than usual
    }
    Place& place = mPlaces[slot];
    const qsizetype count = d.Count();
    for (size_t w = 0; w < kWays; ++w) {
      const qsizetype at = place.at[w];
      if (place.name[w] && at < count && &d.Key(at) == place.name[w]) return d.ValueAt(at);
    }
    // Records of a layout not met yet: the key's place in this one, looked for a few times a run,
    // so that records of ever new layouts cost no more than the lookup.
    if (place.learned < kLearnings) {
      ++place.learned;
      for (qsizetype i = 0; i < count; ++i) {
        const QString& name = d.Key(i);
        if (name.size() != key.size() || QStringView(name) != key) continue;
        place.name[place.next] = &name;
        place.at[place.next] = i;
        place.next = (place.next + 1) % kWays;
        return d.ValueAt(i);
      }
    }
    return d.ValueRef(key);
  }
  qint64 GetInt(const claDynamicVariables& d, QStringView key) { return Read(d, key).ToInt64(); }
  bool GetBool(const claDynamicVariables& d, QStringView key) { return Read(d, key).ToBoolean(); }
  claColor GetColor(const claDynamicVariables& d, QStringView key) { return Read(d, key).ToColor(); }
  QString GetString(const claDynamicVariables& d, QStringView key) { return Read(d, key).ToString(); }

 private:
  static constexpr int kSlotBits = 7;
  static constexpr size_t kWays = 4;
  static constexpr int kLearnings = 16;
  static constexpr int kProbes = 16;
  struct Place {
    const char16_t* key = nullptr;
    qsizetype size = 0;
    std::array<const QString*, kWays> name{};
    std::array<qsizetype, kWays> at{};
    size_t next = 0;
    int learned = 0;
  };
  std::array<Place, size_t(1) << kSlotBits> mPlaces{};
};
