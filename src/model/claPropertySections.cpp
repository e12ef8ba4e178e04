/*
 * Stores sections that a caller fills through the pointer from AddSection and then hooks in bulk,
 * once their rows are in.
 */
#include "claPropertySections.h"

#include "claPropertiesOpen.h"

#include <algorithm>

claPropertyRows* claPropertySections::AddSection(const QString& caption) {
  // Appending to the end of a deque leaves its existing elements in place, so pointers handed out
  // earlier stay valid.
  mSections.push_back(Entry{caption, {}});
  return &mSections.back().rows;
}

const claPropertySections::Entry* claPropertySections::Section(qsizetype i) const {
  if (i < 1 || i > Count()) return nullptr;
  return &mSections[static_cast<size_t>(i - 1)];
}

void claPropertySections::AfterEachChange(qsizetype from, const std::function<void()>& after,
                                          const std::function<bool(const claPropertyRow&)>& skip) {
  // A `from` below 1 starts at the first section; one past Count() changes nothing.
  for (qsizetype i = std::max<qsizetype>(from, 1); i <= Count(); ++i)
    mSections[static_cast<size_t>(i - 1)].rows.AfterEachChange(after, skip);
}

void claPropertySections::BeforeEachChange(qsizetype from, const std::function<void()>& before,
                                           const std::function<bool(const claPropertyRow&)>& skip) {
  for (qsizetype i = std::max<qsizetype>(from, 1); i <= Count(); ++i)
    mSections[static_cast<size_t>(i - 1)].rows.BeforeEachChange(before, skip);
}
