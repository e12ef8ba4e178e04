#pragma once

#include <QtGlobal>
#include <vector>

// Which sections of one panel content are open. The selected object keeps its record for as long
// as it lives, so the sections the user opened stay open when it is selected again.
//
// Sections are numbered from 1. Any number of sections has a state; numbers never set read as
// closed. Every page, area and item of a project has one, and contents have few sections: their
// states are bits of one word, and only a section past it takes room of its own.
class claPropertiesOpen {
 public:
  explicit claPropertiesOpen(qint64 defaultSection);

  qint64 Default() const { return mDefault; }
  bool IsOpen(qint64 section) const;
  void SetOpen(qint64 section, bool open);
  // Closes every section.
  void CloseAll();

 private:
  static constexpr qint64 kInWord = 64;
  quint64 mOpen = 0;            // bit n: section n; bit 0 belongs to no section
  std::vector<bool> mBeyond;    // section kInWord + n at n
  qint64 mDefault;
};
