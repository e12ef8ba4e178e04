#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

class claMedia;
class claPageArea;
class claPageItem;
class claProject;

// The item list of one space of a page area, in stacking order.
class claSpace {
 public:
  explicit claSpace(claPageArea* area);
  ~claSpace();

  claPageArea* Area() const { return mArea; }
  std::vector<std::unique_ptr<claPageItem>> Item;  // [0] empty

  // A space of `newArea` holding a copy of every item; items keep their ids when `keepIds` is set.
  std::unique_ptr<claSpace> Duplicate(claProject* project, claMedia* source, claMedia* target, bool keepIds,
                                      claPageArea* newArea) const;

 private:
  claPageArea* mArea;
};
