#pragma once

#include <QtGlobal>
#include <unordered_map>
#include <vector>

class claPage;
class claProject;

// The page tree of a project, indexed: each page's id, parent and sub-page mark by its position in
// the page list, the pages below a parent and the pages of an id, both in page-list order.
//
// The tree lives only in the pages' "Id" and "Parent" keys, and the page list is changed in many
// places (loading, the project list, undo). So the index is not told about changes: it checks
// itself against the list whenever it is asked (Refresh). A page is trusted as long as the same
// object sits at the same position and its store has written no tree key since (its tree stamp);
// only the pages that fail that are read again, and only when a tree key was written anywhere
// since the last check (claTreeKeyWrites). Pages appended to the end of the list, or taken
// from its end, change the index in place; any other change of the list, or of a page's id or
// parent, rebuilds it, taking over what it read of every page whose store kept its stamp. A check
// or a rebuild of a site of thousands of pages thereby costs a pass over arrays, not a read of
// every page.
//
// Main thread only, like the commands that use it: the builds never reach it.
class claPageTree {
 public:
  // The index of `project`, brought up to date with its page list first. The index lives beside
  // the project from one call to the next; the few most recently used projects keep theirs.
  static const claPageTree& Of(const claProject& project);

  // Brings the index up to date with the project's page list.
  void Refresh(const claProject& project);

  // Positions 1 to Size() - 1, as in the page list; valid until the list changes.
  size_t Size() const { return mPages.size(); }
  qint64 IdAt(size_t position) const { return mIds[position]; }
  qint64 ParentAt(size_t position) const { return mParents[position]; }
  bool HasSubPagesAt(size_t position) const { return mHasSubPages[position] != 0; }

  // The positions of the pages below `id`, and of the pages carrying `id`, in page-list order.
  const std::vector<size_t>& ChildrenOf(qint64 id) const;
  const std::vector<size_t>& PagesOf(qint64 id) const;
  // The first page carrying `id`; null when none does.
  claPage* PageOf(const claProject& project, qint64 id) const;
  // The position of the page `steps` parents above the first page carrying `id` (0 steps: that
  // page itself); 0 when a page on the way is missing. Each step follows the first carrier.
  size_t AncestorPosition(qint64 id, qint64 steps) const;

  // How often the index was built whole (tests).
  quint64 Rebuilds() const { return mRebuilds; }

 private:
  void Rebuild(const claProject& project);
  // Drops the positions from `size` on; false when the chains are not as appending made them.
  bool Truncate(size_t size);
  void Append(const claPage& page, size_t position);
  void Read(const claPage& page, size_t position);

  std::vector<const claPage*> mPages{nullptr};
  std::vector<const void*> mStores{nullptr};
  std::vector<quint64> mStamps{0};  // each page store's TreeStamp when it was read
  std::vector<qint64> mIds{0};
  std::vector<qint64> mParents{0};
  std::vector<char> mHasSubPages{0};
  std::unordered_map<qint64, std::vector<size_t>> mChildren;
  std::unordered_map<qint64, std::vector<size_t>> mById;
  quint64 mRebuilds = 0;
  quint64 mTreeKeyWrites = ~quint64(0);
};
