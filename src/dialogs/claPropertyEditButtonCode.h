#pragma once

#include "claPropertyEditButton.h"

#include <functional>
#include <optional>

// A button that edits the code kept under a key of the record in the code dialog; a confirmed
// code is written in one undo step "UndoModification".
class claPropertyEditButtonCode : public claPropertyEditButton {
 public:
  claPropertyEditButtonCode(claDynamicVariables* record, const QString& caption, const QString& key,
                            claProject* project);

  const QString& Key() const { return mKey; }
  // The dialog run: the edited code, or nothing when cancelled. The code dialog by default; tests
  // answer it themselves.
  using Editor = std::function<std::optional<QString>(const QString& code)>;
  void SetEditor(Editor editor) { mEditor = std::move(editor); }

 protected:
  bool Action() override;

 private:
  QString mKey;
  Editor mEditor;
};
