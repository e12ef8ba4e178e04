#include "claPropertySectionsPanel.h"

#include "claProperties.h"
#include "claPropertyEditSection.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySections.h"

#include <memory>

namespace claPropertySectionsPanel {

void Fill(claProperties& content, const claPropertySections& sections) {
  if (sections.Open()) content.SetOpen(sections.Open());
  for (qsizetype i = 1; i <= sections.Count(); ++i) {
    const claPropertySections::Entry* entry = sections.Section(i);
    // Appended only once complete, as a row that fails to build drops its section.
    auto section = std::make_unique<claPropertyEditSection>(entry->caption);
    claPropertyRowsPanel::Deliver(section.get(), entry->rows);
    content.AddSection(std::move(section));
  }
}

}  // namespace claPropertySectionsPanel
