/*
 * Runs a button row that edits one stored string. Action reads the text under the key, hands it to
 * EditText for the modal dialog and writes the result back if it differs.
 */
#include "claPropertyEditButtonTextArea.h"

#include "claDynamicVariables.h"
#include "winEditTextArea.h"

claPropertyEditButtonTextArea::claPropertyEditButtonTextArea(claDynamicVariables* record, const QString& caption,
                                                             const QString& key, claProject* project,
                                                             const QString& checkBoxKey)
    : claPropertyEditButton(record, caption, QString(), project, checkBoxKey), mKey(key) {}

bool claPropertyEditButtonTextArea::Action() {
  if (!Dyn()) return false;
  QString text = Dyn()->GetString(mKey);
  if (!EditText(text)) return false;
  // An unchanged text returns before OpenUndoStep, so confirming without an edit leaves no empty
  // undo step.
  if (text == Dyn()->GetString(mKey)) return false;
  OpenUndoStep();
  Dyn()->SetValue(mKey, text);
  return true;
}

bool claPropertyEditButtonTextArea::EditText(QString& text) {
  winEditTextArea dialog;
  dialog.SetText(text);
  if (dialog.ShowModal() != dialog.ActionButton() || !dialog.ActionButton()) {
    dialog.close();
    return false;
  }
  text = dialog.Text();
  dialog.close();
  return true;
}
