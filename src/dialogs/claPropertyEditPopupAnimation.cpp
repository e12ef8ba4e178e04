/*
 * Builds a popup of the animation items that can be reached from the canvas. The constructor asks
 * the editor for its page or, failing that, its area, and Animations follows the areas and their
 * template chains to collect element ids and names. AnimationNames reduces the same result to
 * distinct ids, and PopupAction checks the id the user picks.
 */
#include "claPropertyEditPopupAnimation.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claItemAnimation.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"

#include <unordered_set>

claPropertyEditPopupAnimation::claPropertyEditPopupAnimation(claDynamicVariables* record, const QString& caption,
                                                             const QString& key, claProject* project,
                                                             const QString& checkBoxKey)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, false) {
  AddRow(claValue(QByteArray()), Multilingual::GetString(QStringLiteral("AnimationPropertyHoverPopupNone")));
  AddSeperator();
  claPage* page = project && project->Editor ? project->Editor->Page() : nullptr;
  // The area is asked for only when there is no page. With neither, Animations returns an empty
  // list and the hint row is added below.
  claPageArea* area = project && project->Editor && !page ? project->Editor->Area() : nullptr;
  const std::vector<Found> found = Animations(page, area);
  for (const Found& f : found) AddRow(claValue(f.elementId), f.name);
  if (found.empty())
    AddRow(claValue(), Multilingual::GetString(QStringLiteral("AnimationPropertyHoverPopupNoAnimationOnPage")),
           QImage(), false);
}

std::vector<claPropertyEditPopupAnimation::Found> claPropertyEditPopupAnimation::Animations(claPage* page,
                                                                                           claPageArea* area) {
  std::vector<claPageArea*> entries;
  if (page) {
    for (size_t i = 1; i < page->Area.size(); ++i) entries.push_back(page->Area[i].get());
  } else if (area) {
    entries.push_back(area);
  }
  std::vector<Found> found;
  for (claPageArea* entry : entries) {
    std::unordered_set<const claPageArea*> visited;
    // insert().second is false for an area already passed, so a chain A, B, A ends after B. The
    // set is new for each entry, which lets two areas sharing a template both list its items.
    for (claPageArea* current = entry; current && visited.insert(current).second;) {
      const auto& items = current->Item();
      for (size_t i = 1; i < items.size(); ++i) {
        if (const auto* animation = dynamic_cast<const claItemAnimation*>(items[i].get()))
          found.push_back({animation->GetAnimationName(), animation->Dyn().GetString(u"AnimationName")});
      }
      const qint64 templateId = current->Dyn().GetInt(u"TemplateArea");
      claProject* project = current->Base();
      // A template id of 0 or an area without a project ends the chain.
      current = templateId != 0 && project ? project->GetTemplateArea(templateId) : nullptr;
    }
  }
  return found;
}

QStringList claPropertyEditPopupAnimation::AnimationNames(claPage* page) {
  QStringList names;
  // Animations keeps items with an empty id; they are dropped here.
  for (const Found& f : Animations(page, nullptr))
    if (!f.elementId.isEmpty() && !names.contains(f.elementId)) names << f.elementId;
  return names;
}

bool claPropertyEditPopupAnimation::PopupAction(const claValue& value) {
  const QString text = value.ToString();
  return claPageItem::CleanIdentifier(text) != text;  // refuse what the script could not name
}
