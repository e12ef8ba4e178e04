#include "claAnimation.h"

#include "Multilingual.h"
#include "claAnimationTrigger.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <unordered_set>

QString claAnimation::GetNewAnimationName() {
  const qint64 n = Dyn()->GetInt(u"AnimationCounter") + 1;
  Dyn()->Assign(u"AnimationCounter", n);
  return Multilingual::GetString(QStringLiteral("AnimationPropertyAnimationNameDefault"), QString::number(n));
}

bool claAnimation::IsAnimationOnPage(claPage* page, claPageArea* area, const QString& name, QString* found) {
  if (area) return IsAnimationOnArea(area, name, found);
  if (!page) return false;
  for (const auto& a : page->Area)
    if (a && IsAnimationOnArea(a.get(), name, found)) return true;
  return false;
}

bool claAnimation::IsAnimationOnArea(claPageArea* area, const QString& name, QString* found) {
  // Template ids come from the file; a damaged one may lead back into the chain, which would
  // otherwise never end.
  std::unordered_set<const claPageArea*> visited;
  for (claPageArea* current = area; current && visited.insert(current).second;) {
    for (const auto& space : current->Space) {
      if (!space) continue;
      for (const auto& item : space->Item) {
        const auto* trigger = dynamic_cast<const claAnimationTrigger*>(item.get());
        if (!trigger) continue;
        const QString own = trigger->GetAnimationName();
        if (own.compare(name, Qt::CaseInsensitive) != 0) continue;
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
  function.replace(u'-', u'$');
  return function;
}
