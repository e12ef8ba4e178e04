#include "claPageArea.h"
#include "claItemWalk.h"
#include "claPropertyTable.h"

#include "claDynamicVariables.h"
#include "claPageItem.h"
#include "claProject.h"

#include <unordered_set>

// A chain that comes back to an area already passed has no end; like a chain that names a
// missing template, it leaves the area showing its own content.
claPageArea* claPageArea::GetTemplateArea() {
  claPageArea* area = this;
  std::unordered_set<const claPageArea*> passed{this};
  while (mProject) {
    const qint64 id = area->Dyn().GetInt(u"TemplateArea");
    if (id == 0) return area;
    claPageArea* next = mProject->GetTemplateArea(id);
    if (!next || !passed.insert(next).second) return this;
    area = next;
  }
  return area;
}

std::vector<const claPageArea*> claPageArea::ChoosableTemplates(const claProject& project, qint64 editedId) {
  std::vector<const claPageArea*> out;
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) {
    const claPageArea* candidate = project.TemplateArea[i].get();
    if (!candidate || candidate->Id() == editedId) continue;
    bool leadsBack = false;
    std::unordered_set<const claPageArea*> passed{candidate};
    for (const claPageArea* a = candidate;;) {
      const qint64 id = a->Dyn().GetInt(u"TemplateArea");
      const claPageArea* next = id != 0 ? project.GetTemplateArea(id) : nullptr;
      if (!next || !passed.insert(next).second) break;
      if (next->Id() == editedId) {
        leadsBack = true;
        break;
      }
      a = next;
    }
    if (!leadsBack) out.push_back(candidate);
  }
  return out;
}

namespace {

// The latest date of `area`, its template chain and its shown items. `passed` holds the areas whose
// dates are already being taken, so a loop of templates is walked once.
claDate LatestDate(claPageArea& area, std::unordered_set<const claPageArea*>& passed) {
  passed.insert(&area);
  claDate result = area.Dyn().GetDate(u"ModificationDate");
  const auto later = [&result](claDate d) {
    if (result.seconds < d.seconds) result = d;
  };
  if (claProject* project = area.Project()) {
    const qint64 id = area.Dyn().GetInt(u"TemplateArea");
    claPageArea* t = id != 0 ? project->GetTemplateArea(id) : nullptr;
    // The template's own walk covers the rest of its chain.
    if (t && !passed.count(t)) later(LatestDate(*t, passed));
  }
  static const claPropertyKey kModificationDate(u"ModificationDate");
  claItemWalk::Each(area.Item(), [&](const claPageItem& item) { later(item.Dyn().GetDate(kModificationDate)); });
  return result;
}

}  // namespace


claDate claPageArea::GetModificationDate() {
  std::unordered_set<const claPageArea*> passed;
  return LatestDate(*this, passed);
}
