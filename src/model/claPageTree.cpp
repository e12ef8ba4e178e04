#include "claPageTree.h"

#include <unordered_map>

#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claTreeKeyWrites.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {
const std::vector<size_t> kNone;

qint64 IntOf(const claDynamicVariables& d, QStringView key) {
  const claValue* v = d.Get(key);
  return v ? v->ToInt64() : 0;
}
}  // namespace

const claPageTree& claPageTree::Of(const claProject& project) {
  // Kept by the project's address, most recent first. A project made later at the address of a
  // gone one inherits nothing: its pages and stores are new objects, which the check below sees.
  static constexpr size_t kKept = 4;
  static std::vector<std::pair<const claProject*, std::unique_ptr<claPageTree>>> kept;
  auto it = std::find_if(kept.begin(), kept.end(), [&project](const auto& e) { return e.first == &project; });
  if (it == kept.end()) {
    if (kept.size() == kKept) kept.pop_back();
    kept.emplace(kept.begin(), &project, std::make_unique<claPageTree>());
  } else if (it != kept.begin()) {
    std::rotate(kept.begin(), it, it + 1);
  }
  claPageTree& tree = *kept.front().second;
  tree.Refresh(project);
  return tree;
}

void claPageTree::Refresh(const claProject& project) {
  const auto& pages = project.Page;
  size_t kept = std::min(mPages.size(), pages.size());
  for (size_t i = 1; i < kept; ++i) {
    if (pages[i].get() != mPages[i]) {
      Rebuild(project);
      return;
    }
  }
  // Pages gone from the end (an undone copy, an undone add) leave the rest of the index as it is.
  if (pages.size() < mPages.size() && !Truncate(pages.size())) {
    Rebuild(project);
    return;
  }
  // No store has written a tree key since the last check: the pages kept their ids and parents,
  // and a page made since (which writes its id) cannot be hiding at an old page's place.
  const quint64 writes = claTreeKeyWrites();
  if (writes == mTreeKeyWrites) kept = 0;
  mTreeKeyWrites = writes;
  // Then each page whose store wrote a tree key since it was read is read again. A store that
  // shows the stamp it had is the one read, with nothing written since (a page made at the address
  // of a freed one stamped its own id), so a copy of a subtree, which writes the keys of its own
  // pages only, does not have the thousands of others read.
  for (size_t i = 1; i < kept; ++i) {
    const claDynamicVariables& d = pages[i]->Dyn();
    if (&d == mStores[i] && d.TreeKeyStamp() != 0 && d.TreeKeyStamp() == mTreeStamps[i]) continue;
    if (&d != mStores[i] || IntOf(d, u"Id") != mIds[i] || IntOf(d, u"Parent") != mParents[i]) {
      Rebuild(project);
      return;
    }
    Read(*pages[i], i);
  }
  for (size_t i = mPages.size(); i < pages.size(); ++i) Append(*pages[i], i);
}

bool claPageTree::Truncate(size_t size) {
  // The last positions are the last entries of their chains, as the chains are in list order.
  for (size_t i = mPages.size(); i-- > size;) {
    for (auto* chains : {&mChildren, &mById}) {
      const auto it = chains->find(chains == &mChildren ? mParents[i] : mIds[i]);
      if (it == chains->end() || it->second.empty() || it->second.back() != i) return false;
      it->second.pop_back();
      if (it->second.empty()) chains->erase(it);
    }
    mPages.pop_back();
    mStores.pop_back();
    mTreeStamps.pop_back();
    mIds.pop_back();
    mParents.pop_back();
    mHasSubPages.pop_back();
  }
  return true;
}

void claPageTree::Rebuild(const claProject& project) {
  ++mRebuilds;
  mTreeKeyWrites = claTreeKeyWrites();
  // What was read of a page is taken over while its store is the same and has written no tree
  // key since (its stamp): a move or a removal on a site of thousands of pages then costs a pass
  // over the arrays, not a read of every page's store.
  const std::vector<const claPage*> oldPages = std::exchange(mPages, {nullptr});
  const std::vector<const void*> oldStores = std::exchange(mStores, {nullptr});
  const std::vector<quint64> oldTreeStamps = std::exchange(mTreeStamps, {0});
  const std::vector<qint64> oldIds = std::exchange(mIds, {0});
  const std::vector<qint64> oldParents = std::exchange(mParents, {0});
  const std::vector<char> oldHasSubPages = std::exchange(mHasSubPages, {0});
  const auto& pages = project.Page;
  // The chains are emptied, not dropped, so that their storage serves again; ids that are gone
  // leave empty chains, which read as none. Far more of those than pages: start afresh.
  for (auto* chains : {&mChildren, &mById}) {
    if (chains->size() > 2 * pages.size() + 16)
      chains->clear();
    else
      for (auto& chain : *chains) chain.second.clear();
  }
  mPages.reserve(pages.size());
  mStores.reserve(pages.size());
  mTreeStamps.reserve(pages.size());
  mIds.reserve(pages.size());
  mParents.reserve(pages.size());
  mHasSubPages.reserve(pages.size());

  // The old position of a page: mostly the next one in order; a page moved elsewhere is searched
  // for, through a table once a few were.
  size_t cursor = 1;
  int searches = 0;
  std::unordered_map<const claPage*, size_t> oldAt;
  auto find = [&](const claPage* page) -> size_t {
    for (size_t k = cursor; k < std::min(cursor + 4, oldPages.size()); ++k)
      if (oldPages[k] == page) {
        cursor = k + 1;
        return k;
      }
    if (++searches <= 4) {
      for (size_t k = 1; k < oldPages.size(); ++k)
        if (oldPages[k] == page) return k;
      return 0;
    }
    if (oldAt.empty())
      for (size_t k = 1; k < oldPages.size(); ++k) oldAt.emplace(oldPages[k], k);
    const auto it = oldAt.find(page);
    return it == oldAt.end() ? 0 : it->second;
  };
  for (size_t i = 1; i < pages.size(); ++i) {
    const claPage* page = pages[i].get();
    const size_t old = find(page);
    const quint64 stamp = page->Dyn().TreeKeyStamp();
    if (!old || oldStores[old] != &page->Dyn() || stamp == 0 || oldTreeStamps[old] != stamp) {
      Append(*page, i);
      continue;
    }
    mPages.push_back(page);
    mStores.push_back(oldStores[old]);
    mTreeStamps.push_back(oldTreeStamps[old]);
    mIds.push_back(oldIds[old]);
    mParents.push_back(oldParents[old]);
    mHasSubPages.push_back(oldHasSubPages[old]);
    mChildren[mParents[i]].push_back(i);
    mById[mIds[i]].push_back(i);
  }
}

void claPageTree::Read(const claPage& page, size_t position) {
  const claDynamicVariables& d = page.Dyn();
  mTreeStamps[position] = d.TreeKeyStamp();
  mIds[position] = IntOf(d, u"Id");
  mParents[position] = IntOf(d, u"Parent");
  const claValue* sub = d.Get(u"HasSubPages");
  mHasSubPages[position] = sub && sub->ToBoolean();
}

void claPageTree::Append(const claPage& page, size_t position) {
  mPages.push_back(&page);
  mStores.push_back(&page.Dyn());
  mTreeStamps.push_back(0);
  mIds.push_back(0);
  mParents.push_back(0);
  mHasSubPages.push_back(0);
  Read(page, position);
  mChildren[mParents[position]].push_back(position);
  mById[mIds[position]].push_back(position);
}

const std::vector<size_t>& claPageTree::ChildrenOf(qint64 id) const {
  const auto it = mChildren.find(id);
  return it == mChildren.end() ? kNone : it->second;
}

size_t claPageTree::AncestorPosition(qint64 id, qint64 steps) const {
  const std::vector<size_t>* at = &PagesOf(id);
  for (qint64 k = 0; k < steps && !at->empty(); ++k) at = &PagesOf(mParents[at->front()]);
  return at->empty() ? 0 : at->front();
}

const std::vector<size_t>& claPageTree::PagesOf(qint64 id) const {
  const auto it = mById.find(id);
  return it == mById.end() ? kNone : it->second;
}

claPage* claPageTree::PageOf(const claProject& project, qint64 id) const {
  const std::vector<size_t>& at = PagesOf(id);
  return at.empty() ? nullptr : project.Page[at.front()].get();
}
