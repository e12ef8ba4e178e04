#include "claPropertySections.h"

#include "claPropertiesOpen.h"

claPropertyRows* claPropertySections::AddSection(const QString& caption) {
  mSections.push_back(Entry{caption, {}});
  return &mSections.back().rows;
}

const claPropertySections::Entry* claPropertySections::Section(qsizetype i) const {
  if (i < 1 || i > Count()) return nullptr;
  return &mSections[static_cast<size_t>(i - 1)];
}
