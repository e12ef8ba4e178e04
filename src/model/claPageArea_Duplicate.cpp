#include "claPageArea.h"

#include "claAlignmentGuide.h"
#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claMedia.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

// The order of the media copies decides which keys the target library hands out (always the
// smallest free one), so it follows the area's fixed order: background, items, left button, its
// effects, right button, its effects.
std::unique_ptr<claPageArea> claPageArea::Duplicate(claProject* project, claMedia* source, claMedia* target,
                                                    qint64 id, const QString& name) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy an area from."));
  if (!project && id == 0) throw claNilObjectException(QStringLiteral("No project to give the area copy new ids."));
  const qint64 newId = id != 0 ? id : project->GetId();
  // The copy's store belongs to the project it is copied into, so its edits are journaled there.
  // Made by this area's own constructor, which finds its keys in the store and ends that state.
  auto copy = std::make_unique<claPageArea>(
      project, mDyn->Duplicate(project), newId, name);
  mBackground->Duplicate(copy->Dyn(), source, target);
  copy->Space.clear();
  copy->Space.reserve(Space.size());
  for (const auto& space : Space) copy->Space.push_back(space->Duplicate(project, source, target, id, copy.get()));
  copy->SkipToSpace(SpacePos);
  for (size_t i = 1; i < AlignmentGuide.size(); ++i) copy->AlignmentGuide.push_back(AlignmentGuide[i]->Duplicate());
  copy->Dyn().Assign(u"MultiSpaceLeftPictureId", source->DuplicateMedia(target, mDyn->GetInt(u"MultiSpaceLeftPictureId")));
  mMultiSpaceLeftButtonEffects->Duplicate(copy->Dyn(), source, target);
  copy->Dyn().Assign(u"MultiSpaceRightPictureId",
                     source->DuplicateMedia(target, mDyn->GetInt(u"MultiSpaceRightPictureId")));
  mMultiSpaceRightButtonEffects->Duplicate(copy->Dyn(), source, target);
  return copy;
}
