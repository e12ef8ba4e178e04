#include "claSpace.h"

#include "claDynamicVariables.h"
#include "claPageItem.h"

claSpace::claSpace(claPageArea* area) : mArea(area) { Item.emplace_back(); }
claSpace::~claSpace() = default;

std::unique_ptr<claSpace> claSpace::Duplicate(claProject* project, claMedia* source, claMedia* target, bool keepIds,
                                              claPageArea* newArea) const {
  auto copy = std::make_unique<claSpace>(newArea);
  copy->Item.reserve(Item.size());
  for (size_t i = 1; i < Item.size(); ++i)
    copy->Item.push_back(Item[i]->CallDuplicate(project, source, target, keepIds ? Item[i]->Dyn().GetInt(u"Id") : 0));
  return copy;
}
