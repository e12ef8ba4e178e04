#include "winFontDialogs.h"

#include "claCanvasView.h"
#include "claFont.h"
#include "claProject.h"
#include "claPropertyEditButtonFont.h"
#include "claPropertyEditButtonFontTemplates.h"
#include "claPropertyEditSection.h"
#include "winEditFontTemplates.h"
#include "winFont.h"

#include <QApplication>

bool winFontDialogs::RunFontDialog(claFontDialog& dialog) {
  // Made anew for every run, so nothing of one run's layout carries over to the next.
  winFont window(dialog, QApplication::activeWindow());
  return window.Run();
}

void winFontDialogs::RunFontTemplatesDialog(claFontTemplatesDialog& dialog) {
  winEditFontTemplates window(dialog, QApplication::activeWindow());
  window.Run();
}

void winFontDialogs::AppendFontRow(claPropertyEditSection& section, claFont& style, const QString& caption) {
  section.Append(std::make_unique<claPropertyEditButtonFont>(style.Dyn(), caption, &style, style.Base(), QString()));
}

void winFontDialogs::AppendFontTemplatesRow(claPropertyEditSection& section, claFontTemplates& registry,
                                            const QString& caption) {
  section.Append(std::make_unique<claPropertyEditButtonFontTemplates>(nullptr, caption, &registry, QString()));
}

void winFontDialogs::ClearEditorBuffer(claProject& project) {
  // The canvas keeps no drawings of its own yet; a full repaint draws the text anew.
  if (project.Editor) project.Editor->Refresh(true);
}
