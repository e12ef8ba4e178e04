#include "claItemGroup.h"
#include "claPropertyTable.h"

#include "claDynamicVariables.h"
#include "claProject.h"

#include <algorithm>

namespace {
void DeclareGroup(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"GroupWidth", qint64(0));
  t.Add(u"GroupHeight", qint64(0));
}
}  // namespace

const claPropertyTable& claItemGroup::Event_Table() const {
  static const claOwnerKind kind(&DeclareGroup);
  return kind.Table();
}

void claItemGroup::Event_Construct() {
  SetType(QStringLiteral("Group"));
}

int claItemGroup::NestingDepth(claPageItem& item) {
  std::vector<std::unique_ptr<claPageItem>>* members = item.GroupItems();
  if (!members) return 0;
  int deepest = 0;
  for (size_t i = 1; i < members->size(); ++i) deepest = std::max(deepest, NestingDepth(*(*members)[i]));
  return deepest + 1;
}

std::unique_ptr<claPageItem> claItemGroup::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  auto copy = claPageItem::New<claItemGroup>(project, Dyn().Duplicate(project), 0);
  // Without a project (the clipboard's copies) the members keep their ids, as the group does.
  for (size_t i = 1; i < Item.size(); ++i) copy->Item.push_back(Item[i]->CallDuplicate(project, source, target, 0));
  return copy;
}

void claItemGroup::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64, qint64, bool printing) {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->Draw(g, x, y, printing);
}

void claItemGroup::Event_CalculateMinMax() {
  MinWidth = std::max<qint64>(1, Dyn().GetInt(u"GroupWidth"));
  MinHeight = std::max<qint64>(1, Dyn().GetInt(u"GroupHeight"));
}

void claItemGroup::Event_SetBase(claProject* project) {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallSetBase(project);
}

void claItemGroup::Event_UseMedia(claUsedMedia* used) {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallUseMedia(used);
}

// A copy of the group is made from its members' stores: each writes what it keeps elsewhere.
void claItemGroup::Event_Save(bool design) {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallSave(design);
}

void claItemGroup::Event_Loaded() {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallLoaded();
}

void claItemGroup::Event_ItemClearBuffer() {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallClearBuffer();
}

QString claItemGroup::Event_GetSearchIndexContent() {
  QString text;
  for (size_t i = 1; i < Item.size(); ++i) text += u' ' + Item[i]->CallGetSearchIndexContent();
  return text;
}

bool claItemGroup::Event_UseCookies() {
  return std::any_of(Item.begin() + 1, Item.end(), [](const auto& m) { return m->CallUseCookies(); });
}
