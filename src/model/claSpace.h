#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

class claBinaryStream;
class claMedia;
class claPageArea;
class claPageItem;
class claProject;

// The item list of one space of a page area, and the item stream: the one serialised form of
// page items, in the area records of project and design files and in the undo journal's item
// records.
//
// Item list: Int32 count, then that many item records, the rearmost first. Item record: the type
// name (one length byte, UTF-8), the property record, and for "Group" the group's item list.
// Integers in the byte order of the carrying stream.
class claSpace {
 public:
  using ItemList = std::vector<std::unique_ptr<claPageItem>>;

  explicit claSpace(claPageArea* area);
  ~claSpace();
  claSpace(const claSpace&) = delete;
  claSpace& operator=(const claSpace&) = delete;

  // The area that holds the space; the project of new items is the area's.
  claPageArea* Parent() const { return mParent; }
  claPageArea* Area() const { return mParent; }

  // The items in stacking order, element 0 empty: an item lies in front of those before it.
  ItemList Item;

  qint64 Count() const { return static_cast<qint64>(Item.size()) - 1; }

  void SaveItems(claBinaryStream& stream, const ItemList& items, bool design) const;
  // Reads one item list into a new list with the empty element 0. A damaged list (a count or a
  // type name longer than what remains, groups nested deeper than kMaxGroupDepth) is a
  // claFormatException; no half-read list is returned.
  ItemList LoadItems(claBinaryStream& stream, bool design) const;
  void SaveItem(claBinaryStream& stream, claPageItem& item, bool design) const;
  std::unique_ptr<claPageItem> LoadItem(claBinaryStream& stream, bool design) const;

  void Loaded();
  void ClearBuffer();
  void SetBase(claProject* project);

  // A space of `area` holding a copy of every item; the copies keep their originals' ids when
  // `keepIds` is not 0, else take fresh ids of `project`.
  std::unique_ptr<claSpace> Duplicate(claProject* project, claMedia* source, claMedia* target, qint64 keepIds,
                                      claPageArea* area) const;

  static constexpr int kMaxGroupDepth = 64;

 private:
  void SaveItems(claBinaryStream& stream, const ItemList& items, bool design, int depth) const;
  void SaveItem(claBinaryStream& stream, claPageItem& item, bool design, int depth) const;
  ItemList LoadItems(claBinaryStream& stream, bool design, int depth) const;
  std::unique_ptr<claPageItem> LoadItem(claBinaryStream& stream, bool design, int depth) const;
  claProject* Project() const;

  claPageArea* mParent;
};
