#pragma once

#include "claFontUi.h"

// The windows of the text styles, installed into claFontUi at start-up: the text style dialog,
// the font template dialog, the embedded fonts dialog and the canvas refresh.
class winFontDialogs : public claFontUi {
 public:
  bool RunFontDialog(claFontDialog& dialog) override;
  void RunFontTemplatesDialog(claFontTemplatesDialog& dialog) override;
  bool RunEmbeddedFontsDialog(claEmbeddedFontsDialog& dialog) override;
  void ClearEditorBuffer(claProject& project) override;
};
