/*
 * Names new animations, searches the triggers of a page or area, gives triggers distinct element
 * ids and collects the objects that steps can animate. These walks start at an area and follow its
 * "TemplateArea" ids through the project, with a visited set that ends a circular chain.
 * CollectPageObjects must run before GetPageObject, because it fills the member maps which that
 * lookup reads. TriggerId and ObjectsOf work from the model alone and leave those maps untouched.
 */
#include "claAnimation.h"

#include "Multilingual.h"
#include "claAnimationTrigger.h"
#include "claDynamicVariables.h"
#include "claLink.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QSet>
#include <unordered_set>

claAnimation::claAnimation(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {}

claAnimation::~claAnimation() = default;

QString claAnimation::GetNewAnimationName() {
  const qint64 n = Dyn()->GetInt(u"AnimationCounter") + 1;
  // Stored before the name is built, so successive calls get different numbers: with 4 stored,
  // this call leaves 5 and passes "5" to the text.
  Dyn()->Assign(u"AnimationCounter", n);
  return Multilingual::GetString(QStringLiteral("AnimationPropertyAnimationNameDefault"), QString::number(n));
}

bool claAnimation::IsAnimationOnPage(claPage* page, claPageArea* area, const QString& name, QString* found) const {
  // A given area takes precedence and the page is then not looked at; ObjectsOf chooses the other
  // way round.
  if (area) return IsAnimationOnArea(area, name, found);
  if (!page) return false;
  for (const auto& a : page->Area)
    if (a && IsAnimationOnArea(a.get(), name, found)) return true;
  return false;
}

bool claAnimation::IsAnimationOnArea(claPageArea* area, const QString& name, QString* found) const {
  // Template ids come from the file; a damaged one may lead back into the chain, which would
  // otherwise never end.
  std::unordered_set<const claPageArea*> visited;
  for (claPageArea* current = area; current && visited.insert(current).second;) {
    for (const auto& space : current->Space) {
      if (!space) continue;
      for (const auto& item : space->Item) {
        // The cast gives null for an empty slot as well as for an item of another type, so one
        // test skips both.
        const auto* trigger = dynamic_cast<const claAnimationTrigger*>(item.get());
        if (!trigger) continue;
        const QString own = trigger->GetAnimationName();
        if (own.compare(name, Qt::CaseInsensitive) != 0) continue;
        // Written only on a match; after a false answer the caller's string is as it was.
        if (found) *found = own;
        return true;
      }
    }
    const qint64 templateId = current->Dyn().GetInt(u"TemplateArea");
    current = (templateId != 0 && Base()) ? Base()->GetTemplateArea(templateId) : nullptr;
  }
  return false;
}

QString claAnimation::GetFunctionName(const QString& name) {
  QString function = QStringLiteral("animation") + name;
  // The name "fade-in" becomes "animationfade$in".
  function.replace(u'-', u'$');
  return function;
}

// Gives out ids to all triggers in walking order until each has its own, then answers the one for
// `trigger`. Three triggers named "Box" get "Box", "Box_2" and "Box_3", so the result depends on
// the triggers standing earlier.
QString claAnimation::TriggerId(claPage* page, claPageArea* area, const claPageItem& trigger) const {
  const auto own = [](const claPageItem& item) {
    const auto* t = dynamic_cast<const claAnimationTrigger*>(&item);
    const QString name = t ? t->GetAnimationName() : QString();
    return name.isEmpty() ? QStringLiteral("animation") + QString::number(item.Dyn().GetInt(u"Id")) : name;
  };
  std::vector<claPageArea*> areas;
  if (area) {
    areas = TemplateChain(area);
  } else if (page) {
    for (const auto& a : page->Area)
      if (a) {
        const std::vector<claPageArea*> chain = TemplateChain(a.get());
        areas.insert(areas.end(), chain.begin(), chain.end());
      }
  }
  QSet<QString> taken;
  QString mine;
  bool found = false;
  // Two areas may use the same template, which then appears twice in `areas`. Without this set its
  // triggers would meet their own ids in `taken`, and `mine` would end up with a needless suffix.
  std::unordered_set<const claPageItem*> seen;
  for (claPageArea* a : areas)
    for (const auto& space : a->Space) {
      if (!space) continue;
      for (const auto& item : space->Item) {
        if (!item || !dynamic_cast<const claAnimationTrigger*>(item.get()) || !seen.insert(item.get()).second) continue;
        QString id = own(*item);
        // Starts again from the plain name each time and also respects names that already look
        // numbered: after "Box" and "Box_2", another "Box" becomes "Box_3".
        for (int n = 2; taken.contains(id); ++n) id = own(*item) + u'_' + QString::number(n);
        taken.insert(id);
        if (item.get() == &trigger) {
          mine = id;
          found = true;
        }
      }
    }
  if (found) return mine;
  // Not among the page's own triggers (in a group, say): it still must not take an id they have.
  QString id = own(trigger);
  for (int n = 2; taken.contains(id); ++n) id = own(trigger) + u'_' + QString::number(n);
  return id;
}

// ---------------------------------------------------------------------------------------------
// Page objects

void claAnimation::ObjectMap::Set(qint64 id, const QString& text) {
  const auto at = mIndex.constFind(id);
  if (at != mIndex.cend()) {
    // A known id keeps its place in the order and only its text changes. Entries are never
    // removed, so the positions held in mIndex stay valid.
    mEntries[*at].second = text;
    return;
  }
  // Must come before the append, while the size is still the position the new entry will get.
  mIndex.insert(id, mEntries.size());
  mEntries.emplace_back(id, text);
}

// The pointer leads into mEntries, so a later Set that appends may invalidate it.
const QString* claAnimation::ObjectMap::Find(qint64 id) const {
  const auto at = mIndex.constFind(id);
  return at == mIndex.cend() ? nullptr : &mEntries[*at].second;
}

const std::pair<qint64, QString>* claAnimation::ObjectMap::FindText(const QString& text) const {
  for (const auto& entry : mEntries)
    if (entry.second.compare(text, Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

std::vector<claPageArea*> claAnimation::TemplateChain(claPageArea* area) const {
  // Template ids come from the file; a chain that leads back into itself ends where it would
  // repeat.
  std::vector<claPageArea*> chain;
  std::unordered_set<const claPageArea*> visited;
  for (claPageArea* current = area; current && visited.insert(current).second;) {
    // Nearest first: the area itself, then its template, then the template of that one.
    chain.push_back(current);
    const claDynamicVariables& d = current->Dyn();
    const qint64 templateId = d.HasKey(u"TemplateArea") ? d.Value(u"TemplateArea").ToInt64() : 0;
    // The area's own project resolves the id; the service's project serves only areas that have
    // none.
    claProject* project = current->Project() ? current->Project() : Base();
    current = (templateId != 0 && project) ? project->GetTemplateArea(templateId) : nullptr;
  }
  return chain;
}

namespace {
QString Setting(const claDynamicVariables& d, QStringView key) {
  return d.HasKey(key) ? d.Value(key).ToString() : QString();
}
// An object without an "Id" counts as id 0.
qint64 ObjectId(const claDynamicVariables& d) { return d.HasKey(u"Id") ? d.Value(u"Id").ToInt64() : 0; }
}  // namespace

void claAnimation::CollectPageObjects(claPage* page, claPageArea* area) {
  Objects objects = ObjectsOf(page, area);
  // Each map is replaced as a whole, so no object of a previously collected page remains.
  PageObjects = std::move(objects.page);
  AreaObjects = std::move(objects.area);
  AreaObjectsBase = std::move(objects.areaBase);
}

claAnimation::Objects claAnimation::ObjectsOf(claPage* page, claPageArea* area) const {
  Objects out;
  std::vector<claPageArea*> areas;
  if (page) {
    for (const auto& a : page->Area)
      if (a) {
        const std::vector<claPageArea*> chain = TemplateChain(a.get());
        areas.insert(areas.end(), chain.begin(), chain.end());
      }
  } else if (area) {
    areas = TemplateChain(area);
  }
  for (claPageArea* a : areas) {
    const QString areaHtmlId = Setting(a->Dyn(), u"HtmlId");
    // Areas and items share one map keyed by object id, and those without an HTML id are left out.
    if (!areaHtmlId.isEmpty()) out.page.Set(ObjectId(a->Dyn()), areaHtmlId);
    for (const auto& space : a->Space) {
      if (!space) continue;
      for (const auto& item : space->Item) {
        if (!item) continue;
        const QString htmlId = Setting(item->Dyn(), u"HtmlId");
        if (!htmlId.isEmpty()) out.page.Set(ObjectId(item->Dyn()), htmlId);
      }
    }
  }

  claProject* project = Base();
  if (!project) return out;
  // Goes through the project's whole template list, whether or not the page uses a template, so a
  // step can still be resolved when its object is not in the page map.
  for (const auto& t : project->TemplateArea) {
    if (!t) continue;
    const QString name = Setting(t->Dyn(), u"Name");
    for (const auto& space : t->Space) {
      if (!space) continue;
      for (const auto& item : space->Item) {
        if (!item) continue;
        const QString htmlId = Setting(item->Dyn(), u"HtmlId");
        if (htmlId.isEmpty()) continue;
        const qint64 id = ObjectId(item->Dyn());
        out.area.Set(id, htmlId);
        // Set together with the entry above, which keeps both maps on the same ids.
        out.areaBase.Set(id, name);
      }
    }
  }
  return out;
}

QString claAnimation::FindObject(const Objects& objects, qint64& id, const QString& htmlId) {
  return FindObject(objects.page, objects.area, id, htmlId);
}

QString claAnimation::FindObject(const ObjectMap& page, const ObjectMap& area, qint64& id, const QString& htmlId) {
  if (!htmlId.isEmpty()) {
    // The stored HTML id wins: an object that took it over since is the one the step means now.
    for (const ObjectMap* map : {&page, &area}) {
      if (const auto* entry = map->FindText(htmlId)) {
        // Corrects the caller's id: a step stored with id 5 and "box" comes back with id 9 when
        // object 9 now carries "box".
        id = entry->first;
        return entry->second;
      }
    }
  }
  // Reached when no HTML id was given or none matched. The page map goes first, so its text wins
  // where both maps know the id.
  if (const QString* own = page.Find(id)) return *own;
  if (const QString* shared = area.Find(id)) return *shared;
  return {};
}

QString claAnimation::GetPageObject(qint64& id, const QString& htmlId) const {
  return FindObject(PageObjects, AreaObjects, id, htmlId);
}
