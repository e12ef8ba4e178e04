#pragma once

#include <QList>
#include <QtGlobal>

// Which sections of one panel content are open. The selected object keeps its record for as long
// as it lives, so the sections the user opened stay open when it is selected again.
//
// Sections are numbered from 1. The table grows with the highest section number asked for, so a
// content of any number of sections has a state for each; numbers never set read as closed.
class claPropertiesOpen {
 public:
  explicit claPropertiesOpen(qint64 defaultSection);

  qint64 Default() const { return mDefault; }
  bool IsOpen(qint64 section) const;
  void SetOpen(qint64 section, bool open);
  // Closes every section.
  void CloseAll();

 private:
  QList<bool> mOpen;  // index = section number; entry 0 belongs to no section
  qint64 mDefault;
};
