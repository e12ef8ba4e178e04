#include "claPropertiesOpen.h"

claPropertiesOpen::claPropertiesOpen(qint64 defaultSection) : mDefault(defaultSection) {
  mOpen.resize(11, false);
  SetOpen(defaultSection, true);
}

bool claPropertiesOpen::IsOpen(qint64 section) const {
  return section >= 1 && section < mOpen.size() && mOpen[section];
}

void claPropertiesOpen::SetOpen(qint64 section, bool open) {
  if (section < 1) return;
  if (section >= mOpen.size()) {
    if (!open) return;
    mOpen.resize(section + 1, false);
  }
  mOpen[section] = open;
}

void claPropertiesOpen::CloseAll() { mOpen.fill(false); }
