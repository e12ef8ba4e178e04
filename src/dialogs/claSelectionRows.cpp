/*
 * Serves the rows that edit selected text, passing the names of changed style groups on to the web
 * editor or the canvas item.
 */
#include "claSelectionRows.h"

#include "claCanvasView.h"
#include "claItemText.h"
#include "claProject.h"
#include "claTextEdit.h"

namespace claSelectionRows {

void Send(claProject* project, const QStringList& groups) {
  claTextEdit* editor = project && project->Editor ? project->Editor->WebTextEdit() : nullptr;
  if (editor && !groups.isEmpty()) editor->UpdateSelFont(groups);
}

void Restyle(claItemText* item, const QStringList& groups, bool paragraph) {
  if (item) item->ApplySelectionStyle(groups, paragraph);
}

QStringList Marked(const QHash<QString, bool>& changed) {
  QStringList groups;
  for (auto it = changed.cbegin(); it != changed.cend(); ++it)
    if (it.value()) groups << it.key();
  // A hash has no order of its own, so sorting gives equal marks equal lists.
  groups.sort();
  return groups;
}

}  // namespace claSelectionRows
