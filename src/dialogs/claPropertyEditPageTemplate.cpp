/*
 * Fills a popup with a "none" row stored as 0, a separator and the project's page templates, and
 * refreshes the canvas selection after a choice.
 */
#include "claPropertyEditPageTemplate.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claPage.h"
#include "claProject.h"

claPropertyEditPageTemplate::claPropertyEditPageTemplate(claDynamicVariables* record, const QString& caption,
                                                         const QString& key, claProject* project, bool,
                                                         const QString& checkBoxKey)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, true) {
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("PagePropertyNone")));
  AddSeperator();
  // Without a project the popup still offers "none".
  if (!project) return;
  // Slot 0 is passed over and never becomes a row; empty slots are skipped as well.
  for (size_t i = 1; i < project->TemplatePage.size(); ++i) {
    const claPage* t = project->TemplatePage[i].get();
    if (!t) continue;
    AddRow(t->Dyn().Value(u"Id"), t->Dyn().Value(u"Name").ToString());
  }
}

bool claPropertyEditPageTemplate::PopupAction(const claValue&) {
  if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
  return false;
}
