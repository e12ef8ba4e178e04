#pragma once

#include <QString>
#include <memory>

class QPainter;
class claPropertiesEdit;
class claPropertyEdit;
class claPropertyEditSection;

// One row of a property section: a value editor, a separator or a message. The section and the
// in-place text field talk to a row only through the Call... operations, which raise the row's
// Event_... handlers; a handler a row class does not override gives the neutral answer
// (height 0, no focus, press declined, nothing stored).
class claPropertyElement {
 public:
  claPropertyElement();
  virtual ~claPropertyElement();
  claPropertyElement(const claPropertyElement&) = delete;
  claPropertyElement& operator=(const claPropertyElement&) = delete;

  // The section that holds the row; set by the section's Append.
  claPropertyEditSection* Parent() const { return mParent; }
  void SetParent(claPropertyEditSection* section) { mParent = section; }
  // The panel that shows the row's section; none before the panel first drew or routed to it.
  claPropertiesEdit* Panel() const;

  // The section's width and the row's top in panel coordinates, as the section last drew them.
  qint64 Width() const { return mWidth; }
  qint64 Top() const { return mTop; }
  void SetWidth(qint64 width) { mWidth = width; }
  void SetTop(qint64 top) { mTop = top; }

  // Draws the row at left, top with the given width; answers the height drawn, which is always
  // the row's CallGetHeight.
  int CallUpdate(QPainter& g, int left, int top, int width) { return Event_Update(g, left, top, width); }
  // Hands typed text to the row; answers whether the row changed anything (an unchanged or
  // refused value changes nothing, and then nobody reports a change).
  bool CallChangeValue(const QString& text) { return Event_ChangeValue(text); }
  void CallAddEnableItem(claPropertyEdit* row) { Event_AddEnableItem(row); }
  int CallGetHeight() { return Event_GetHeight(); }
  bool CallSetFocus() { return Event_SetFocus(); }
  // x in panel coordinates, y from the row's top.
  bool CallMouseDown(int x, int y) { return Event_MouseDown(x, y); }
  void CallMouseDrag(int x, int y) { Event_MouseDrag(x, y); }
  void CallMouseUp(int x, int y) { Event_MouseUp(x, y); }

  // Tells the panel that this row changed a value: it repaints and reports the change to its
  // window. A row that is not (or no longer) shown by a panel has nobody to tell.
  virtual void ElementEdited();

  // Lets holders of a plain pointer to the row (the in-place field, the panel's capture) notice
  // that the row has gone.
  std::weak_ptr<const void> LifeToken() const { return mLife; }

 protected:
  virtual int Event_Update(QPainter& g, int left, int top, int width);
  virtual bool Event_ChangeValue(const QString& text);
  virtual void Event_AddEnableItem(claPropertyEdit* row);
  virtual int Event_GetHeight();
  virtual bool Event_SetFocus();
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_MouseDrag(int x, int y);
  virtual void Event_MouseUp(int x, int y);

 private:
  claPropertyEditSection* mParent = nullptr;
  qint64 mWidth = 0;
  qint64 mTop = 0;
  std::shared_ptr<const void> mLife;
};
