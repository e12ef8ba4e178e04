#pragma once

// Media dialogs that play a user who confirms the first import dialog for the whole series, so
// that an import of many files runs without further questions. The other windows are cancelled.
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"

class claImportConfirmed : public claMediaDialogs {
 public:
  claMediaImportDialog::Button RunImport(claMediaImportDialog& dialog) override {
    dialog.ForAll = true;
    return claMediaImportDialog::Button::OK;
  }
  bool RunMediaList(claMediaListEditor&) override { return false; }
  bool RunComment(QString&) override { return false; }
};
