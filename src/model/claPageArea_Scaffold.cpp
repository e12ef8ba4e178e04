// Temporary until the area record lands from the area model; removed at that merge.
#include "claPageArea.h"

#include "claAlignmentGuide.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPageItem.h"
#include "claSpace.h"

// Rebinds the area, its store and its spaces in one call, so none of them is left on the former
// project.
void claPageArea::SetBase(claProject* project) {
  mProject = project;
  mDyn->SetProject(project);
  for (auto& space : Space) space->SetBase(project);
}

void claPageArea::Save(claBinaryStream& stream, bool design) const {
  mDyn->Save(stream, design);
  // The index of the last space is written, not the number of spaces: three spaces write 2, and
  // Load runs from 0 through 2.
  stream.WriteInt32(qint32(Space.size()) - 1);
  for (const auto& space : Space) space->SaveItems(stream, space->Item, design);
  stream.WriteInt32(qint32(AlignmentGuide.size()) - 1);
  // Entry 0 is a placeholder and is not written: a size of 3 writes the count 2, then guides 1 and
  // 2.
  for (size_t i = 1; i < AlignmentGuide.size(); ++i) {
    stream.WriteInt64(AlignmentGuide[i]->Pos);
    stream.WriteInt64(AlignmentGuide[i]->Alignment);
  }
}

void claPageArea::Load(claBinaryStream& stream, bool design) {
  mDyn->Load(stream, design);
  const qint32 last = stream.ReadInt32();
  if (last < 0 || last > stream.Remaining() / 4) throw claFormatException(QStringLiteral("Bad space count."));
  Space.clear();
  for (qint32 i = 0; i <= last; ++i) {
    auto space = std::make_unique<claSpace>(this);
    space->Item = space->LoadItems(stream, design);
    Space.push_back(std::move(space));
  }
  const qint32 guides = stream.ReadInt32();
  // A guide takes two 64-bit numbers, 16 bytes, so 40 bytes left admit at most 2 guides.
  if (guides < 0 || guides > stream.Remaining() / 16) throw claFormatException(QStringLiteral("Bad guide count."));
  // Keeps only the placeholder, so the guides read replace those held before.
  AlignmentGuide.resize(1);
  for (qint32 i = 0; i < guides; ++i) {
    const qint64 pos = stream.ReadInt64();
    const qint64 alignment = stream.ReadInt64();
    AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(pos, alignment));
  }
}

void claPageArea::Loaded() {
  for (auto& space : Space) space->Loaded();
}
