#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <exception>
#include <future>
#include <mutex>
#include <vector>

class claPage;
class claProject;

// What one build asks of the project's page tree, answered from tables made once per run: pages by
// id, each page's protection page, whether it belongs to the mobile site, and its desktop or mobile
// counterpart. The page model answers the same questions by walking the page list, which is fine
// for one page and quadratic for a site; the document is blocked while it is built, so the tables
// stay true for the whole run.
//
// Parent links of a damaged file may form loops; every walk here stops at a page it has met.
class claPageIndex {
 public:
  explicit claPageIndex(const claProject& project);

  // Whether a page of this name starts the mobile site: "mobile" or "mobil", in any letter case.
  static bool IsMobileName(const QString& name);

  claPage* ById(qint64 id) const { return mById.value(id, nullptr); }
  // The first page of the list, or none for a project without pages.
  claPage* StartPage() const { return mStart; }
  // The pages whose "Parent" is `id`, in list order (the start page's "Parent" 0 names none).
  const std::vector<claPage*>& ChildrenOf(qint64 id) const;
  // The page's position in the page list, from 1; 0 for a page not in it.
  qsizetype PositionOf(const claPage* page) const {
    const Entry* e = Find(page);
    return e ? e->position : 0;
  }
  // The nearest ancestor with its own password protection, never the page itself.
  claPage* ProtectionParent(const claPage* page) const;
  // The nearest of the page and its ancestors named "mobile" or "mobil"; none for a desktop page.
  claPage* MobileStart(const claPage* page) const;
  // A page of the mobile site with nothing on it yet (a new project's phone page): no visitor is
  // sent there, and no crawler is told of it.
  bool EmptyMobilePage(const claPage* page) const;
  // The page's counterpart on the other site, the same answer as claPage::GuessCorrespondingPage.
  claPage* Counterpart(const claPage* page, bool& mobile) const;
  // Whether a link on the page `from` leads off the mobile site to a desktop page that sends
  // visitors on by their device: a phone that follows it would be sent straight back, so the link
  // asks the page to let the visitor stay (the redirect script's "deactivateredirect").
  bool LeavesMobileSite(const claPage* from, const claPage* to) const;

  // A password hash of this run for the seed and password, made by `make` the first time. Pages
  // built side by side ask at once: one of them makes the hash, outside the lock since it is slow
  // by design, and the others asking for the same one wait for it.
  template <class Make>
  QString CachedPasswordHash(const QByteArray& seed, const QByteArray& password, Make make) {
    const QByteArray key = seed + '\0' + password;
    std::promise<QString> mine;
    std::shared_future<QString> theirs;
    {
      const std::lock_guard<std::mutex> lock(mPasswordHashLock);
      const auto it = mPasswordHashes.constFind(key);
      if (it != mPasswordHashes.cend()) theirs = *it;
      else mPasswordHashes.insert(key, mine.get_future().share());
    }
    if (theirs.valid()) return theirs.get();
    try {
      QString made = make();
      mine.set_value(made);
      return made;
    } catch (...) {
      mine.set_exception(std::current_exception());
      throw;
    }
  }

 private:
  struct Entry {
    claPage* page = nullptr;
    claPage* parent = nullptr;
    claPage* protection = nullptr;
    claPage* mobileStart = nullptr;
    qsizetype position = 0;  // in the page list, from 1
  };
  const Entry* Find(const claPage* page) const;
  static QString PairKey(const claPage* page);

  std::vector<Entry> mEntries;  // in list order
  QHash<const claPage*, qsizetype> mEntryOf;
  QHash<qint64, claPage*> mById;  // the first page with the id, as the list lookup finds it
  QHash<qint64, std::vector<claPage*>> mChildren;  // by "Parent"
  std::vector<claPage*> mNoChildren;
  claPage* mStart = nullptr;
  std::mutex mPasswordHashLock;
  QHash<QByteArray, std::shared_future<QString>> mPasswordHashes;  // under mPasswordHashLock

  // First page of each kind by name and title (letter case ignored).
  QHash<QString, qsizetype> mFirstDesktopByPair;
  QHash<QString, qsizetype> mFirstMobileByPair;
  qsizetype mFirstMobile = -1;   // entry of the first mobile page
  qsizetype mFirstDesktop = -1;  // entry of the first desktop page
  // For a desktop page: the mobile start of the last mobile page before it in the list (none when
  // no mobile page precedes it); and for each mobile start page, the first desktop page whose
  // predecessor rule names it.
  std::vector<claPage*> mLastMobileStartBefore;
  QHash<const claPage*, qsizetype> mFirstDesktopAfterStart;
  qsizetype mFirstDesktopWithoutMobileBefore = -1;
};
