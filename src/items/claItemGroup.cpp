/*
 * Passes drawing, loading, saving, export and the questions about media, search text and cookies
 * on to the group's members. The loops start at 1 because slot 0 of the member list holds a null
 * pointer. The group itself adds a minimum size taken from two stored properties, and a panel
 * button that dissolves it. That button goes through the canvas to find the area being edited, and
 * acts only when this group is the sole selection there.
 */
#include "claItemGroup.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertySections.h"

#include <algorithm>

namespace {
void DeclareGroup(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"GroupWidth", qint64(0));
  t.Add(u"GroupHeight", qint64(0));
}
}  // namespace

// The table is built on the first call and then shared by all groups.
const claPropertyTable& claItemGroup::Event_Table() const {
  static const claOwnerKind kind(&DeclareGroup);
  return kind.Table();
}

void claItemGroup::Event_Construct() {
  SetType(QStringLiteral("Group"));
}

// Recurses through the members and keeps the deepest result: a group holding a text and a group of
// plain items gives max(0, 1) + 1 = 2. A group without members counts as 1.
int claItemGroup::NestingDepth(claPageItem& item) {
  std::vector<std::unique_ptr<claPageItem>>* members = item.GroupItems();
  if (!members) return 0;
  int deepest = 0;
  for (size_t i = 1; i < members->size(); ++i) deepest = std::max(deepest, NestingDepth(*(*members)[i]));
  return deepest + 1;
}

// The new group already has its empty slot 0, so appending the copies keeps each member at its old
// index.
std::unique_ptr<claPageItem> claItemGroup::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  auto copy = claPageItem::New<claItemGroup>(project, Dyn().Duplicate(project), 0);
  // Without a project (the clipboard's copies) the members keep their ids, as the group does.
  for (size_t i = 1; i < Item.size(); ++i) copy->Item.push_back(Item[i]->CallDuplicate(project, source, target, 0));
  return copy;
}

// Members are placed from the group's corner; the width and height passed in are ignored.
void claItemGroup::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64, qint64, bool printing) {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->Draw(g, x, y, printing);
}

void claItemGroup::Event_CalculateMinMax() {
  // A stored 0, the default, becomes 1, while 240 stays 240.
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
  // The leading space keeps the words of neighbouring members apart.
  for (size_t i = 1; i < Item.size(); ++i) text += u' ' + Item[i]->CallGetSearchIndexContent();
  return text;
}

bool claItemGroup::Event_UseCookies() {
  return std::any_of(Item.begin() + 1, Item.end(), [](const auto& m) { return m->CallUseCookies(); });
}

// Each member writes its own wrapper at its own "Left" and "Top", which count from the group's
// content block, at its own size.
void claItemGroup::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64, qint64) {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallExport(html, website);
}

claPageArea* claItemGroup::EditedArea() const {
  const claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  if (!canvas) return nullptr;
  if (claPage* page = canvas->Page()) {
    const qint64 at = page->SelectedArea;
    // An index outside the page's areas gives null; there is no fall back to the canvas's own
    // area.
    return at >= 1 && at < qint64(page->Area.size()) ? page->Area[size_t(at)].get() : nullptr;
  }
  return canvas->Area();
}

void claItemGroup::Event_BuildPropertiesSelected(claPropertySections* properties) {
  const QString title = Multilingual::GetString(QStringLiteral("GroupPropertyGroup"));
  claPropertyRows* section = properties->AddSection(title);
  claPropertyRow ungroup;
  ungroup.kind = claPropertyRow::Kind::Button;
  ungroup.captionKey = QStringLiteral("GroupPropertyGroup");
  ungroup.caption = title;
  ungroup.buttonCaption = Multilingual::GetString(QStringLiteral("GroupPropertyGroupUngroup"));
  ungroup.project = Base();
  // The area is looked up when the button is pressed: the panel outlives a change of page.
  ungroup.action = [this] {
    claPageArea* area = EditedArea();
    // Size 2 means one selected item, at index 1. Nothing here touches the group after Ungroup().
    if (!area || area->Selected.size() != 2 || area->Selected[1] != this) return false;
    area->Ungroup();
    return true;
  };
  section->Append(std::move(ungroup));
}
