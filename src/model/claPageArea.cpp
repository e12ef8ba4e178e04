#include "claPageArea.h"

#include "claAlignmentGuide.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claSpace.h"
#include "claUsedMedia.h"

#include <QDateTime>
#include <algorithm>
#include <unordered_set>

claPageArea::claPageArea(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id,
                         const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project)) {
  mDyn->SetProject(project);
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"Name", name);
  mDyn->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  mDyn->SetDefault(u"TemplateArea", qint64(0));
  mDyn->SetDefault(u"Blog", false);
  mDyn->SetDefault(u"Guestbook", false);
  mDyn->SetDefault(u"MultiSpaceLeftPictureId", qint64(0));
  mDyn->SetDefault(u"MultiSpaceRightPictureId", qint64(0));
  mDyn->SetDefault(u"Height", qint64(0));
  mDyn->SetDefault(u"Width", qint64(0));
  for (QStringView k : {u"MarginLeft", u"MarginRight", u"MarginTop", u"MarginBottom"}) mDyn->SetDefault(k, qint64(0));
  mBackground = std::make_unique<claBackground>(mDyn.get(), QString(), project, true, claColor(255, 255, 255), true, true);
  mBorder = std::make_unique<claBorder>(mDyn.get(), QString(), project, 0, 0, 0, 0, true);
  PropertiesOpen = std::make_shared<claPropertiesOpen>(1);
  Space.push_back(std::make_unique<claSpace>(this));
  Selected.emplace_back();
}

claPageArea::~claPageArea() = default;

std::unique_ptr<claPageArea> claPageArea::Duplicate(claProject* project, claMedia* source, claMedia* target,
                                                    qint64 id, const QString& name) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy an area from."));
  if (!project) throw claNilObjectException(QStringLiteral("No project to copy an area into."));
  // The copy's store belongs to the project it is copied into, so its edits are journaled there.
  auto copy = std::make_unique<claPageArea>(project, mDyn->Duplicate(project), id != 0 ? id : project->GetId(), name);
  mBackground->Duplicate(copy->Dyn(), source, target);
  copy->Space.clear();
  copy->Space.reserve(Space.size());
  for (const auto& space : Space) copy->Space.push_back(space->Duplicate(project, source, target, id != 0 ? 1 : 0, copy.get()));
  copy->SpacePos = SpacePos;
  for (size_t i = 1; i < AlignmentGuide.size(); ++i) copy->AlignmentGuide.push_back(AlignmentGuide[i]->Duplicate());
  for (const char16_t* key : {u"MultiSpaceLeftPictureId", u"MultiSpaceRightPictureId"})
    copy->Dyn().Assign(QStringView(key), source->DuplicateMedia(target, mDyn->GetInt(QStringView(key))));
  return copy;
}

std::vector<std::unique_ptr<claPageItem>>& claPageArea::Item() {
  const size_t pos = SpacePos >= 0 && size_t(SpacePos) < Space.size() ? size_t(SpacePos) : 0;
  return Space[pos]->Item;
}

claPageArea* claPageArea::GetTemplateArea() {
  claPageArea* area = this;
  std::unordered_set<const claPageArea*> passed{this};
  while (mProject) {
    const qint64 id = area->Dyn().GetInt(u"TemplateArea");
    if (id == 0) return area;
    claPageArea* next = mProject->GetTemplateArea(id);
    if (!next) return this;
    if (!passed.insert(next).second) return next;
    area = next;
  }
  return area;
}

qint64 claPageArea::GetAreaHeight() {
  claPageArea* t = GetTemplateArea();
  const claDynamicVariables& d = t->Dyn();
  qint64 height = d.GetInt(u"Height");
  for (const auto& space : Space)
    for (size_t i = 1; i < space->Item.size(); ++i) {
      const claDynamicVariables& item = space->Item[i]->Dyn();
      height = std::max(height, item.GetInt(u"Top") + item.GetInt(u"Height"));
    }
  return height + d.GetInt(u"MarginTop") + d.GetInt(u"BorderTopWidth") + d.GetInt(u"BorderBottomWidth") +
         d.GetInt(u"MarginBottom");
}

void claPageArea::UpdateBack(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  const claDynamicVariables& d = *mDyn;
  const qint64 ml = d.GetInt(u"MarginLeft"), mt = d.GetInt(u"MarginTop");
  const qint64 w = width - ml - d.GetInt(u"MarginRight"), h = height - mt - d.GetInt(u"MarginBottom");
  mBorder->Update(g, x + ml, y + mt, w, h);
  const qint64 bl = d.GetInt(u"BorderLeftWidth"), bt = d.GetInt(u"BorderTopWidth");
  mBackground->Update(g, x + ml + bl, y + mt + bt, w - bl - d.GetInt(u"BorderRightWidth"),
                      h - bt - d.GetInt(u"BorderBottomWidth"), 0, 0);
}

void claPageArea::Update(claGraphics& g, qint64 x, qint64 y, qint64, qint64, bool printing) {
  auto& items = Item();
  for (size_t i = 1; i < items.size(); ++i) items[i]->Draw(g, x, y, printing);
}

void claPageArea::UpdateTop(claGraphics& g, qint64, qint64, qint64, qint64, bool printing) {
  auto& items = Item();
  for (size_t i = 1; i < items.size(); ++i) {
    claPageItem& item = *items[i];
    item.CallUpdateTop(g, item.DrawContentX, item.DrawContentY, item.DrawContentWidth, item.DrawContentHeight,
                       printing);
  }
}

void claPageArea::DeselectAll() {
  if (Selected.size() > 1 && Selected[1]) Selected[1]->claEditorPart::Edit = false;
  while (Selected.size() > 1) Selected.pop_back();
}

void claPageArea::UseMedia(claUsedMedia& used) {
  mBackground->CallUseMedia(&used);
  for (const auto& space : Space)
    for (size_t i = 1; i < space->Item.size(); ++i) space->Item[i]->CallUseMedia(&used);
}

bool claPageArea::UseCookies() const {
  for (const auto& space : Space)
    for (size_t i = 1; i < space->Item.size(); ++i)
      if (space->Item[i]->CallUseCookies()) return true;
  return false;
}
