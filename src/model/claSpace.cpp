/*
 * Saves, loads and copies the items of a page area. Item lists are 1-based: slot 0 is an empty
 * placeholder, which the loops skip and the stored count leaves out. An item is written as its
 * type name, its property record and, for a group, a nested list of the same form, so saving and
 * loading call themselves through the group's children. Both directions must keep that order, as
 * the reader finds each part purely by its position in the stream.
 */
#include "claSpace.h"

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claItemFactory.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"

namespace {
// The smallest item record: an empty type name (1 byte) and an empty property record (4 bytes).
constexpr qint64 kMinItemBytes = 5;

// Saving and loading both use this test to decide whether a child list follows the record; if they
// disagreed, everything after that item would be read from the wrong place.
bool IsGroup(const QString& type) { return type.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0; }
}  // namespace

claSpace::claSpace(claPageArea* area) : mParent(area) { Item.emplace_back(); }
claSpace::~claSpace() = default;

claProject* claSpace::Project() const { return mParent ? mParent->Project() : nullptr; }

void claSpace::SaveItems(claBinaryStream& stream, const ItemList& items, bool design) const {
  SaveItems(stream, items, design, 0);
}

// A save that the project's CancelSave stops leaves the list cut short behind its full count;
// the save that owns the stream abandons its output then (its file is replaced only when complete).
void claSpace::SaveItems(claBinaryStream& stream, const ItemList& items, bool design, int depth) const {
  // A list without even the placeholder gives -1 here, which is written as 0 and skips the loop.
  const qint64 count = static_cast<qint64>(items.size()) - 1;
  stream.WriteInt32(static_cast<qint32>(std::max<qint64>(0, count)));
  claProject* project = Project();
  for (qint64 i = 1; i <= count; ++i) {
    SaveItem(stream, *items[i], design, depth);
    if (project && project->CancelSave.load()) return;
  }
}

void claSpace::SaveItem(claBinaryStream& stream, claPageItem& item, bool design) const {
  SaveItem(stream, item, design, 0);
}

void claSpace::SaveItem(claBinaryStream& stream, claPageItem& item, bool design, int depth) const {
  item.CallSave(design);
  stream.WritePString(item.Type());
  item.Dyn().Save(stream, design);
  if (IsGroup(item.Type())) {
    // A group without a list of its own still writes a count of 0, because LoadItem reads a list
    // after every group.
    static const ItemList kNone(1);
    const ItemList* children = item.GroupItems();
    SaveItems(stream, children ? *children : kNone, design, depth + 1);
  }
}

claSpace::ItemList claSpace::LoadItems(claBinaryStream& stream, bool design) const {
  return LoadItems(stream, design, 0);
}

claSpace::ItemList claSpace::LoadItems(claBinaryStream& stream, bool design, int depth) const {
  // The top list has depth 0 and each group adds 1. Checking before anything is read bounds the
  // recursion, so a damaged stream cannot exhaust the stack.
  if (depth > kMaxGroupDepth)
    throw claFormatException(
        QStringLiteral("The item list is damaged: groups are nested more than %1 levels deep.").arg(kMaxGroupDepth));
  ItemList items(1);
  const qint32 count = stream.ReadCount(kMinItemBytes, u"items", claBinaryStream::CountForm::CountOrNone);
  if (count == 0) return items;
  items.reserve(static_cast<size_t>(count) + 1);
  for (qint32 i = 0; i < count; ++i) items.push_back(LoadItem(stream, design, depth));
  return items;
}

std::unique_ptr<claPageItem> claSpace::LoadItem(claBinaryStream& stream, bool design) const {
  return LoadItem(stream, design, 0);
}

std::unique_ptr<claPageItem> claSpace::LoadItem(claBinaryStream& stream, bool design, int depth) const {
  claProject* project = Project();
  if (!mParent || !project)
    throw claNilObjectException(QStringLiteral("Items can only be read into a space of an area of a project."));
  const QString type = QString::fromUtf8(stream.ReadPString());
  auto store = std::make_unique<claDynamicVariables>(project);
  store->ExpectRecord(stream);
  // The item is created around its store first, then the record is read, and CallLoad runs after
  // that. A group's children are attached later still, so CallLoad cannot count on them.
  std::unique_ptr<claPageItem> item = claItemFactory::Create(type, project, std::move(store));
  item->Dyn().Load(stream, design);
  item->CallLoad(design);
  if (IsGroup(type)) {
    // The children are read even if the item offers no list for them, since the stream has to move
    // past them to reach the next item; they are then discarded.
    ItemList children = LoadItems(stream, design, depth + 1);
    if (ItemList* own = item->GroupItems()) *own = std::move(children);
  }
  return item;
}

void claSpace::Loaded() {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallLoaded();
}

void claSpace::ClearBuffer() {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallClearBuffer();
}

void claSpace::SetBase(claProject* project) {
  for (size_t i = 1; i < Item.size(); ++i) Item[i]->CallSetBase(project);
}

std::unique_ptr<claSpace> claSpace::Duplicate(claProject* project, claMedia* source, claMedia* target, qint64 keepIds,
                                              claPageArea* area) const {
  auto copy = std::make_unique<claSpace>(area);
  copy->Item.reserve(Item.size());
  // The new space already has its placeholder, so copies land at the same index as their
  // originals. With keepIds set, an item with "Id" 17 passes 17 on to its copy; otherwise 0 is
  // passed.
  for (size_t i = 1; i < Item.size(); ++i)
    copy->Item.push_back(Item[i]->CallDuplicate(project, source, target, keepIds != 0 ? Item[i]->Dyn().GetInt(u"Id") : 0));
  return copy;
}
