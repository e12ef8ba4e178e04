#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// What the animation triggers of one page registered while the page was exported
// (claAnimation::AddFunction), written into the page at its end (claAnimation::Export). Each page's
// output file holds its own: a trigger shown on many pages registers into the page being written,
// and pages exported at once never see each other's.
class claAnimationScript {
 public:
  QString HiddenList;    // a TAB, a hideObject call and "\n" per hidden object
  QString FunctionList;  // the functions, each followed by two empty lines
  // Parallel, one element per trigger entry in the order the triggers were exported.
  QStringList EventId;
  QStringList EventEvent;
  QStringList EventFunction;
  std::vector<bool> EventStartOnce;

  bool IsEmpty() const { return FunctionList.isEmpty(); }
  void Clear() { *this = claAnimationScript(); }
};
