#include "winFontDialogs.h"

#include "claCanvasView.h"
#include "claFont.h"
#include "claProject.h"
#include "winEditFontTemplates.h"
#include "winEmeddedFonts.h"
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

bool winFontDialogs::RunEmbeddedFontsDialog(claEmbeddedFontsDialog& dialog) {
  winEmeddedFonts window(dialog, QApplication::activeWindow());
  return window.Run();
}

void winFontDialogs::ClearEditorBuffer(claProject& project) {
  // The canvas keeps no drawings of its own yet; a full repaint draws the text anew.
  if (project.Editor) project.Editor->Refresh(true);
}
