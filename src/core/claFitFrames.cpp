#include "claFitFrames.h"

#include "claItemGrowth.h"
#include "claItemText.h"
#include "claItemWalk.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"

#include <vector>

namespace claFitFrames {

int Opened(claProject& project) {
  std::vector<claItemText*> texts;
  const auto collect = [&](const claPageArea& area) {
    for (const auto& space : area.Space)
      claItemWalk::Each(space->Item, [&](claPageItem& item) {
        if (auto* text = dynamic_cast<claItemText*>(&item)) texts.push_back(text);
      });
  };
  for (const auto* pages : {&project.Page, &project.TemplatePage})
    for (size_t i = 1; i < pages->size(); ++i)
      for (size_t j = 1; j < (*pages)[i]->Area.size(); ++j) collect(*(*pages)[i]->Area[j]);
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) collect(*project.TemplateArea[i]);
  const std::vector<claItemText*> unbuilt = claItemText::NotBuilt(texts);
  claItemText::MeasureAll(texts);
  const int grown = claItemGrowth::FitAll(project);
  // The canvas builds the texts of the page it shows when it draws them.
  claItemText::ReleaseBuilt(unbuilt);
  return grown;
}

}  // namespace claFitFrames
