#pragma once

#include "claFontUi.h"

// The windows of the text styles, installed into claFontUi at start-up: the text style dialog,
// the font template dialog, the style rows of the property panel and the canvas refresh.
class winFontDialogs : public claFontUi {
 public:
  bool RunFontDialog(claFontDialog& dialog) override;
  void RunFontTemplatesDialog(claFontTemplatesDialog& dialog) override;
  void AppendFontRow(claPropertyEditSection& section, claFont& style, const QString& caption) override;
  void AppendFontTemplatesRow(claPropertyEditSection& section, claFontTemplates& registry,
                              const QString& caption) override;
  void ClearEditorBuffer(claProject& project) override;
};
