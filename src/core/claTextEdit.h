#pragma once

#include <QString>
#include <QStringList>

class claDynamicVariables;
class claFont;
class claItemText;
class claLink;
class claStyledText;

// The web text editor of a document window, as the text item sees it: a view laid over the item
// being edited that works on the item's styled text and hands the edited text back when asked.
// The window's view implements it; the model reaches it only through the canvas
// (claCanvasView::WebTextEdit), so the items run without a window and tests can stand in for it.
//
// The text comes back asynchronously: after CallGetHtml the view answers, on the main thread, by
// calling claItemText::HandOverText on the item it was given, with the page's payload.
class claTextEdit {
 public:
  virtual ~claTextEdit() = default;

  // Keeps both references, lays the view over the item and loads the editor page with the text.
  virtual void Initalize(claStyledText& text, claItemText& item) = 0;
  // Asks the page for its text; `quit` ends the editing once the text has arrived.
  virtual void CallGetHtml(bool quit) = 0;
  virtual void SetFocus() = 0;
  // Hides the view and loads an empty page.
  virtual void Empty() = 0;
  virtual void ExecuteJavaScript(const QString& script) = 0;
  // Sends the attributes named in `changed` of Sel, SelFont and SelLink to the page's selection.
  virtual void UpdateSelFont(const QStringList& changed) = 0;

  // The view as a control: whether it shows, and its top-left corner in the window's coordinates.
  virtual bool Visible() const = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual void SetLeft(int left) = 0;
  virtual void SetTop(int top) = 0;

  // The attributes of the page's current selection, as its messages reported them.
  virtual claDynamicVariables& Sel() = 0;
  virtual claFont& SelFont() = 0;
  virtual claLink& SelLink() = 0;
};
