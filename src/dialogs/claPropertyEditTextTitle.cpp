#include "claPropertyEditTextTitle.h"

#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claPropertyEditTextMenuTitle.h"

bool claPropertyEditTextTitle::ChangeValue(const QString& text) {
  claDynamicVariables* page = Dyn();
  const bool follows = page && page->GetString(u"MenuTitle") == page->GetString(u"Title");
  if (!claPropertyEditText::ChangeValue(text)) return false;
  // Inside the title's undo step, so that one undo takes both back.
  if (follows && page->GetString(u"MenuTitle") != text) {
    page->SetValue(QStringLiteral("MenuTitle"), claValue(text));
    claPropertyEditTextMenuTitle::StampProject(Base());
  }
  return true;
}

// The window's title is made from the page on the canvas; the canvas tells its window.
void claPropertyEditTextTitle::ValueChanged() {
  if (Base() && Base()->Editor) Base()->Editor->CallTitleChanged();
}
