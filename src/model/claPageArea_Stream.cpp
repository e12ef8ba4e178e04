#include "claPageArea.h"

#include "claAlignmentGuide.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claItemPart.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

namespace {
// The least a space takes in a record (its item count) and what a guide takes.
constexpr qint64 kSpaceBytes = 4;
constexpr qint64 kGuideBytes = 8;

bool Cancelled(const claProject* project) { return project && project->CancelSave.load(); }
}  // namespace

// A save that CancelSave stops leaves the record cut short; the save that owns the stream
// abandons its output then.
void claPageArea::Save(claBinaryStream& stream, bool design) const {
  mDyn->Save(stream, design);
  stream.WriteInt32(static_cast<qint32>(Space.size()) - 1);
  for (const auto& space : Space) {
    space->SaveItems(stream, space->Item, design);
    if (Cancelled(mProject)) return;
  }
  stream.WriteInt32(static_cast<qint32>(AlignmentGuide.size()) - 1);
  for (size_t i = 1; i < AlignmentGuide.size(); ++i) {
    stream.WriteInt32(static_cast<qint32>(AlignmentGuide[i]->Pos));
    stream.WriteInt32(static_cast<qint32>(AlignmentGuide[i]->Alignment));
    if (Cancelled(mProject)) return;
  }
}

void claPageArea::Load(claBinaryStream& stream, bool design) {
  if (!mProject) throw claNilObjectException(QStringLiteral("An area can only be read into a project."));
  mDyn->Load(stream, design);
  if (mDyn->GetInt(u"Id") == 0) mDyn->Assign(u"Id", mProject->GetId());

  // Files of format 5 and lower kept exactly one space and no count for it.
  const bool oneSpace = mProject->ReadingFile && mProject->FileVersion < 6;
  // Every space needs at least its item count.
  const qint32 spaces = oneSpace ? 1 : stream.ReadCount(kSpaceBytes, u"spaces", claBinaryStream::CountForm::LastIndex);
  for (qint32 i = 0; i < spaces; ++i) {
    if (static_cast<size_t>(i) >= Space.size()) Space.push_back(std::make_unique<claSpace>(this));
    claSpace& space = *Space[static_cast<size_t>(i)];
    space.Item = space.LoadItems(stream, design);
  }
  SkipToSpace(0);

  const qint32 guides = stream.ReadCount(kGuideBytes, u"alignment guides");
  AlignmentGuide.reserve(AlignmentGuide.size() + static_cast<size_t>(guides));
  for (qint32 i = 0; i < guides; ++i) {
    const qint64 pos = stream.ReadInt32();
    const qint64 alignment = stream.ReadInt32();
    AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(pos, alignment));
  }
}

void claPageArea::Loaded() {
  for (const auto& space : Space) space->Loaded();
  mLoaded = true;
  for (claItemPart* part : NotifiedParts())
    if (part) part->CallLoaded();
}
