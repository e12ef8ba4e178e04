/*
 * Edits a page's menu title and marks the project as modified. Text changes and check-box toggles
 * both end in StampProject, which is static so that other rows can share it.
 */
#include "claPropertyEditTextMenuTitle.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claProject.h"

#include <QDateTime>

claPropertyEditTextMenuTitle::claPropertyEditTextMenuTitle(claDynamicVariables* record, claProject* project)
    : claPropertyEditText(record, Multilingual::GetString(QStringLiteral("PagePropertyMenuTitle")),
                          QStringLiteral("MenuTitle"), TypeText, project, QStringLiteral("HasMenuTitle"), false) {}

void claPropertyEditTextMenuTitle::StampProject(claProject* project) {
  // Dividing by 1000.0 keeps the fraction of a second: 1500 ms becomes 1.5.
  if (project) project->Dyn().Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
}

void claPropertyEditTextMenuTitle::ValueChanged() { StampProject(Base()); }

bool claPropertyEditTextMenuTitle::CheckboxAction(bool) {
  StampProject(Base());
  return false;
}
