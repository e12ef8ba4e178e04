#pragma once

#include "claMediaDialogs.h"

// The media library's windows, installed into claMediaDialogs at start-up.
class winMediaDialogs : public claMediaDialogs {
 public:
  claMediaImportDialog::Button RunImport(claMediaImportDialog& dialog) override;
  bool RunMediaList(claMediaListEditor& list) override;
  bool RunComment(QString& text) override;
};
