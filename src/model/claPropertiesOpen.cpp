/*
 * Tracks which sections are open in two stores picked by number: sections 1 to 63 are bits of one
 * word, and 64 upward are entries of a vector.
 */
#include "claPropertiesOpen.h"

claPropertiesOpen::claPropertiesOpen(qint64 defaultSection) : mDefault(defaultSection) { SetOpen(defaultSection, true); }

bool claPropertiesOpen::IsOpen(qint64 section) const {
  if (section < 1) return false;
  if (section < kInWord) return (mOpen >> section) & 1;
  const auto at = quint64(section - kInWord);
  return at < mBeyond.size() && mBeyond[at];
}

void claPropertiesOpen::SetOpen(qint64 section, bool open) {
  if (section < 1) return;
  if (section < kInWord) {
    const quint64 bit = quint64(1) << section;
    mOpen = open ? mOpen | bit : mOpen & ~bit;
    return;
  }
  const auto at = quint64(section - kInWord);
  if (at >= mBeyond.size()) {
    // An entry past the end already reads as closed, so closing it allocates nothing.
    if (!open) return;
    mBeyond.resize(at + 1, false);
  }
  mBeyond[at] = open;
}

void claPropertiesOpen::CloseAll() {
  mOpen = 0;
  mBeyond.clear();
}
