/*
 * Asks for all settings a run lacked in one dialog and stores the answers. Each missing value
 * becomes a report through claShowPropertyBuildError::Report, and its answer goes to Apply there;
 * the two lists are matched by index alone, so their order must not change in between.
 */
#include "claShowMissingValues.h"

#include "Multilingual.h"
#include "claBuildErrorReport.h"
#include "claCreateWebsite.h"
#include "claHost.h"
#include "claProject.h"
#include "claShowPropertyBuildError.h"
#include "claUndoManager.h"

#include <QStringList>

claShowMissingValues::claShowMissingValues(claCreateWebsite* website) : Parent(website) { Run(); }

void claShowMissingValues::Event_RunInMainThread() {
  if (!Parent) return;
  try {
    const std::vector<claCreateWebsite::MissingValue> missing = Parent->MissingValues();
    std::vector<claBuildErrorReport> reports;
    reports.reserve(missing.size());
    for (const claCreateWebsite::MissingValue& m : missing)
      reports.push_back(claShowPropertyBuildError::Report(Parent, m.message, m.key, m.caption, m.defaultValue,
                                                          m.cueText, QString(), m.explanation));
    QStringList values;
    // The size test also protects the loop below, which reads one answer per missing value.
    if (!Host().ShowMissingValues(reports, &values) || values.size() != qsizetype(missing.size())) {
      Parent->CancelBuild = true;
      return;
    }
    // One answer of the user's, one undo step for what it stores.
    if (claProject* project = Parent->Project; project && project->UndoManager())
      project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
    // Passing false keeps Apply from opening a step per value, which would split the undo.
    for (size_t i = 0; i < missing.size(); ++i)
      claShowPropertyBuildError::Apply(Parent, missing[i].store, missing[i].key, missing[i].type, values[qsizetype(i)],
                                       false);
    Confirmed = true;
  } catch (...) {
    // Set before rethrowing, so the run counts as cancelled.
    Parent->CancelBuild = true;
    throw;
  }
}
