#include "claItemPart.h"

#include "claThreadLocals.h"

#include <QSet>
#include <mutex>

namespace {
// The prefixes of a project's parts repeat for every owner of a kind (each area's blog and
// guestbook styles, each page's cookie notice), and most are made by joining texts: each part
// keeps the process's one copy of its prefix. Prefixes come from code, so there are few; a bound
// keeps it so should one ever come from data (a prefix past it is kept as it is). Parts are made
// on every thread that reads a project: each thread knows the copies it met, and asks the
// process's set only for a prefix it meets first.
constexpr qsizetype kMostPrefixes = 4096;

claThreadLocal<QSet<QString>> tMet;  // the copies this thread met

QString SharedPrefix(const QString& prefix) {
  if (prefix.isEmpty()) return prefix;
  QSet<QString>& met = *tMet;
  if (const auto it = met.constFind(prefix); it != met.cend()) return *it;
  QString shared = prefix;
  {
    static std::mutex lock;
    static QSet<QString>* all = new QSet<QString>;  // never destroyed: parts of static objects may go after it
    std::lock_guard<std::mutex> held(lock);
    if (const auto it = all->constFind(prefix); it != all->cend())
      shared = *it;
    else if (all->size() < kMostPrefixes)
      all->insert(prefix);
    else
      return prefix;
  }
  if (met.size() < kMostPrefixes) met.insert(shared);
  return shared;
}
}  // namespace

claItemPart::claItemPart(claDynamicVariables* store, const QString& prefix, claProject* project)
    : mDyn(store), mPrefix(SharedPrefix(prefix)), mBase(project) {}

claItemPart::~claItemPart() = default;
