#pragma once

// An item type that starts an animation, standing in for the trigger items in placement and hook
// tests: its animation name is its record's "AnimationName" reduced to the identifier characters.
#include "claAnimationTrigger.h"
#include "claDynamicVariables.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <memory>

class TestTriggerItem : public claPageItem, public claAnimationTrigger {
 public:
  QString GetAnimationName() const override { return CleanIdentifier(Dyn().GetString(u"AnimationName")); }

 protected:
  void Event_Construct() override {
    SetType(QStringLiteral("Animation"));
    Dyn().SetDefault(u"AnimationName", QByteArray());
  }
};

// Puts an item of type T with the stored animation name `name` into space `space` of `area`.
template <class T = TestTriggerItem>
T* PlaceItem(claProject& project, claPageArea& area, const QString& name, size_t space = 0) {
  while (area.Space.size() <= space) area.Space.push_back(std::make_unique<claSpace>(&area));
  auto item = claPageItem::New<T>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId());
  item->Dyn().Assign(u"AnimationName", name);
  T* raw = item.get();
  area.Space[space]->Item.push_back(std::move(item));
  return raw;
}
