#pragma once

#include "claMediaImportDialog.h"

#include <QString>
#include <memory>

class claMediaListEditor;

// Runs the windows of the media library modally. The core drives the dialogs' logic; the windows
// live in the dialogs layer, which installs its implementation at start-up. Tests install one that
// plays the user's part.
class claMediaDialogs {
 public:
  virtual ~claMediaDialogs() = default;

  // Shows the import dialog over `dialog` until a button ends it; answers the pressed button.
  // The OK button ends it only when dialog.CheckMediaName() answers false.
  virtual claMediaImportDialog::Button RunImport(claMediaImportDialog& dialog) = 0;
  // The import dialog is closed for good (the options are stored by the caller).
  virtual void CloseImport() {}
  // Shows the media list; true when the user ended it with OK.
  virtual bool RunMediaList(claMediaListEditor& list) = 0;
  // Shows the comment dialog with `text` (line breaks as "\n"), whole text selected; true on OK,
  // with the edited text in `text`.
  virtual bool RunComment(QString& text) = 0;

  // The installed implementation; claNilObjectException when there is none.
  static claMediaDialogs& Instance();
  static void Install(std::unique_ptr<claMediaDialogs> dialogs);
};
