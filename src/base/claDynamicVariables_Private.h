#pragma once

// The store's entries, for its own files.

#include "claDynamicVariables.h"
#include "claKeyName.h"
#include "claPropertyTable.h"


// What a store made from a table starts with.
struct claPropertyTable::Prebuilt {
  // Shared by every store made from the table (see claDynamicVariables).
  std::shared_ptr<const std::vector<claDynamicVariables::Entry>> entries;
  std::shared_ptr<const std::vector<qint32>> slots;
  QHash<QString, claValue> designValues;
  QHash<QString, QString> designValueCritical;
  bool tree = false;  // holds a page tree key
};

namespace claStoreIndex {
// Slots for n entries: at most three quarters used, so a probe always ends at a free one.
inline size_t SlotsFor(qsizetype n) {
  size_t slots = 16;
  while (size_t(n) * 4 > slots * 3) slots *= 2;
  return slots;
}
}  // namespace claStoreIndex

