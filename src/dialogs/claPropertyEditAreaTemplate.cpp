/*
 * Fills a popup with "none", a separator and the templates the record may take, each row pairing a
 * template's id with its name. The rows are gathered once, at construction.
 */
#include "claPropertyEditAreaTemplate.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claPageArea.h"
#include "claProject.h"

claPropertyEditAreaTemplate::claPropertyEditAreaTemplate(claDynamicVariables* record, const QString& caption,
                                                         const QString& key, claProject* project,
                                                         const QString& checkBoxKey)
    : claPropertyEditPopupRebuild(record, caption, key, project, checkBoxKey, false) {
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("AreaPropertyAreaTemplateNone")));
  AddSeperator();
  // Without a project or record, "none" stays the sole choice.
  if (!project || !record) return;
  for (const claPageArea* t : claPageArea::ChoosableTemplates(*project, record->GetInt(u"Id")))
    AddRow(t->Dyn().Value(u"Id"), t->Dyn().Value(u"Name").ToString());
}
