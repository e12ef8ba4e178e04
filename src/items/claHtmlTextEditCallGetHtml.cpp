/*
 * Asks the project's web text editor for its text on the main thread; without a project, canvas or
 * editor, mAsked stays false.
 */
#include "claHtmlTextEditCallGetHtml.h"

#include "claCanvasView.h"
#include "claProject.h"
#include "claTextEdit.h"

claHtmlTextEditCallGetHtml::claHtmlTextEditCallGetHtml(claProject* project) : mBase(project) { Run(); }

void claHtmlTextEditCallGetHtml::Event_RunInMainThread() {
  if (!mBase || !mBase->Editor) return;
  claTextEdit* editor = mBase->Editor->WebTextEdit();
  if (!editor) return;
  mAsked = true;
  editor->CallGetHtml(false);
}
