#include "claPageIndex.h"

#include <vector>

#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claRedirect.h"

bool claPageIndex::IsMobileName(const QString& name) {
  return name.compare(u"mobile", Qt::CaseInsensitive) == 0 || name.compare(u"mobil", Qt::CaseInsensitive) == 0;
}

claPageIndex::claPageIndex(const claProject& project) {
  const size_t count = project.Page.size();
  mEntries.reserve(count);
  for (size_t i = 1; i < count; ++i) {
    Entry e;
    e.page = project.Page[i].get();
    e.position = qsizetype(i);
    mEntryOf.insert(e.page, qsizetype(mEntries.size()));
    mEntries.push_back(e);
  }
  if (!mEntries.empty()) mStart = mEntries.front().page;
  // The first page carrying an id wins, as in a search of the list.
  for (auto it = mEntries.rbegin(); it != mEntries.rend(); ++it) mById.insert(it->page->Dyn().GetInt(u"Id"), it->page);

  for (Entry& e : mEntries) {
    const qint64 parent = e.page->Dyn().GetInt(u"Parent");
    e.parent = parent == 0 ? nullptr : ById(parent);
    if (parent != 0) mChildren[parent].push_back(e.page);
  }

  // Both walks go up the parent links; a page met twice ends the walk. The pages a walk met carry
  // its number, so that no walk needs a set of its own.
  std::vector<size_t> metBy(mEntries.size(), 0);
  size_t walk = 0;
  const auto met = [&](const Entry* entry) {
    size_t& mark = metBy[size_t(entry - mEntries.data())];
    if (mark == walk) return true;
    mark = walk;
    return false;
  };
  for (Entry& e : mEntries) {
    ++walk;
    met(&e);
    for (const Entry* up = Find(e.parent); up && !met(up); up = Find(up->parent)) {
      if (up->page->Dyn().GetBool(u"HasPasswordProtection")) {
        e.protection = up->page;
        break;
      }
    }
    ++walk;
    for (const Entry* up = &e; up && !met(up); up = Find(up->parent)) {
      if (IsMobileName(up->page->Dyn().GetString(u"Name"))) {
        e.mobileStart = up->page;
        break;
      }
    }
  }

  mLastMobileStartBefore.assign(mEntries.size(), nullptr);
  claPage* lastMobileStart = nullptr;
  for (qsizetype i = 0; i < qsizetype(mEntries.size()); ++i) {
    const Entry& e = mEntries[size_t(i)];
    const QString key = PairKey(e.page);
    if (e.mobileStart) {
      lastMobileStart = e.mobileStart;
      if (mFirstMobile < 0) mFirstMobile = i;
      if (!mFirstMobileByPair.contains(key)) mFirstMobileByPair.insert(key, i);
      continue;
    }
    mLastMobileStartBefore[size_t(i)] = lastMobileStart;
    if (mFirstDesktop < 0) mFirstDesktop = i;
    if (!mFirstDesktopByPair.contains(key)) mFirstDesktopByPair.insert(key, i);
    if (!lastMobileStart) {
      if (mFirstDesktopWithoutMobileBefore < 0) mFirstDesktopWithoutMobileBefore = i;
    } else if (!mFirstDesktopAfterStart.contains(lastMobileStart)) {
      mFirstDesktopAfterStart.insert(lastMobileStart, i);
    }
  }
}

const claPageIndex::Entry* claPageIndex::Find(const claPage* page) const {
  if (!page) return nullptr;
  const auto it = mEntryOf.constFind(page);
  return it == mEntryOf.cend() ? nullptr : &mEntries[size_t(*it)];
}

QString claPageIndex::PairKey(const claPage* page) {
  return page->Dyn().GetString(u"Name").toCaseFolded() + QChar(0) + page->Dyn().GetString(u"Title").toCaseFolded();
}

const std::vector<claPage*>& claPageIndex::ChildrenOf(qint64 id) const {
  const auto it = mChildren.constFind(id);
  return it == mChildren.cend() ? mNoChildren : *it;
}

claPage* claPageIndex::ProtectionParent(const claPage* page) const {
  const Entry* e = Find(page);
  return e ? e->protection : nullptr;
}

bool claPageIndex::LeavesMobileSite(const claPage* from, const claPage* to) const {
  if (!from || !to || !MobileStart(from) || MobileStart(to) || !Find(to)) return false;
  return to->Redirect().HasRedirect() && to->Redirect().SendsByDevice();
}

claPage* claPageIndex::MobileStart(const claPage* page) const {
  const Entry* e = Find(page);
  return e ? e->mobileStart : nullptr;
}

bool claPageIndex::EmptyMobilePage(const claPage* page) const {
  return page && MobileStart(page) && !page->HoldsContent();
}

// The list scan of the page model, step by step: the answer comes from the first page of the other
// kind at which one of its three tests holds. The tables give, for each test, the first page at
// which it would hold.
claPage* claPageIndex::Counterpart(const claPage* page, bool& mobile) const {
  const Entry* s = Find(page);
  mobile = s && s->mobileStart;
  if (!s) return nullptr;
  const bool isStart = page == mStart;
  if (!mobile) {
    if (isStart) return mFirstMobile < 0 ? nullptr : mEntries[size_t(mFirstMobile)].mobileStart;
    const qsizetype match = mFirstMobileByPair.value(PairKey(page), -1);
    return match < 0 ? nullptr : mEntries[size_t(match)].page;
  }
  // A mobile page: at each desktop page the scan has last remembered the mobile start of the
  // mobile page before it, or the page's own when none came before.
  const auto remembered = [&](qsizetype i) {
    claPage* last = mLastMobileStartBefore[size_t(i)];
    return last ? last : s->mobileStart;
  };
  if (isStart) return mFirstDesktop < 0 ? nullptr : remembered(mFirstDesktop);

  qsizetype startTest = -1;  // the first desktop page at which the remembered start is this page
  if (s->mobileStart == page) startTest = mFirstDesktopWithoutMobileBefore;
  if (const qsizetype after = mFirstDesktopAfterStart.value(page, -1); after >= 0 && (startTest < 0 || after < startTest))
    startTest = after;
  const qsizetype match = mFirstDesktopByPair.value(PairKey(page), -1);
  if (startTest >= 0 && (match < 0 || startTest <= match)) return mStart;
  return match < 0 ? nullptr : mEntries[size_t(match)].page;
}
