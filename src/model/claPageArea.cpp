#include "claPageArea.h"

#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claUsedMedia.h"

#include <QDateTime>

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
  mBackground = std::make_unique<claBackground>(mDyn.get(), QString(), project, true, claColor(255, 255, 255), true, true);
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
  for (const auto& space : Space) copy->Space.push_back(space->Duplicate(project, source, target, id != 0, copy.get()));
  copy->SpacePos = SpacePos;
  for (const char16_t* key : {u"MultiSpaceLeftPictureId", u"MultiSpaceRightPictureId"})
    copy->Dyn().Assign(QStringView(key), source->DuplicateMedia(target, mDyn->GetInt(QStringView(key))));
  return copy;
}

void claPageArea::UseMedia(claUsedMedia& used) {}

bool claPageArea::UseCookies() const {
  for (const auto& space : Space)
    for (size_t i = 1; i < space->Item.size(); ++i)
      if (space->Item[i]->CallUseCookies()) return true;
  return false;
}
