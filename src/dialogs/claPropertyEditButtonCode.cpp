/*
 * Reads the stored code, passes it through an editor and writes the result back if it differs.
 */
#include "claPropertyEditButtonCode.h"

#include "claDynamicVariables.h"
#include "winEditCode.h"

claPropertyEditButtonCode::claPropertyEditButtonCode(claDynamicVariables* record, const QString& caption,
                                                     const QString& key, claProject* project)
    : claPropertyEditButton(record, caption, QString(), project, QString()), mKey(key) {}

bool claPropertyEditButtonCode::Action() {
  if (!Dyn()) return false;
  const QString code = ReadValue(mKey, claValue(QByteArray())).ToString();
  const std::optional<QString> edited = mEditor ? mEditor(code) : winEditCode::Edit(code);
  // Cancelled and unchanged edits both leave before OpenUndoStep, so neither adds an undo step nor
  // reports a change.
  if (!edited || *edited == code) return false;
  OpenUndoStep();
  Dyn()->SetValue(mKey, *edited);
  return true;
}
