#pragma once

#include <QString>

class claContextMenu;
class QMimeData;
class claPropertySections;
class claTools;

// The editing contract between the page canvas and what it shows: pages, page areas and page
// items. The canvas, the page (passing events on to its areas) and the area (passing them on to
// its items) reach an editable object only through the Call operations; a subclass takes part by
// overriding the Event_ handler of the same name. A handler left alone answers false or does
// nothing, and an exception from a handler reaches the caller unchanged.
//
// Coordinates are canvas pixels as the canvas received them; the drag item is the dragged data and
// the action the drag's Qt::DropAction value.
//
// Boolean answers keep the framework's meaning: from MouseDown, true asks for the drag and up
// events of that press; from DragEnter and DragOver, true refuses the drag; from KeyDown,
// MouseWheel and the menu commands, true marks the event as handled.
class claEditorPart {
 public:
  claEditorPart() = default;
  virtual ~claEditorPart() = default;
  claEditorPart(const claEditorPart&) = delete;
  claEditorPart& operator=(const claEditorPart&) = delete;

  // True while the object is edited in place (a text typed into, a form's elements edited).
  // claPageArea and claItemPicture declare a flag of their own of the same name, which hides this
  // one inside those classes; the dispatchers always keep this one.
  bool Edit = false;

  void CallConstructContexualMenu(claContextMenu* base, int x, int y) { Event_ConstructContexualMenu(base, x, y); }
  void CallDoubleClick(int x, int y) { Event_DoubleClick(x, y); }
  bool CallDragEnter(const QMimeData* drag, int action) { return Event_DragEnter(drag, action); }
  void CallDragExit(const QMimeData* drag, int action) { Event_DragExit(drag, action); }
  bool CallDragOver(int x, int y, const QMimeData* drag, int action) { return Event_DragOver(x, y, drag, action); }
  void CallDropObject(const QMimeData* drag, int action) { Event_DropObject(drag, action); }
  bool CallKeyDown(const QString& key) { return Event_KeyDown(key); }
  bool CallMouseDown(int x, int y) { return Event_MouseDown(x, y); }
  void CallMouseDrag(int x, int y) { Event_MouseDrag(x, y); }
  void CallMouseEnter() { Event_MouseEnter(); }
  void CallMouseExit() { Event_MouseExit(); }
  void CallMouseMove(int x, int y) { Event_MouseMove(x, y); }
  void CallMouseUp(int x, int y) { Event_MouseUp(x, y); }
  void CallEnableMenuItems() { Event_EnableMenuItems(); }
  bool CallMenuEditSelectAll() { return Event_MenuEditSelectAll(); }
  bool CallMenuEditCut() { return Event_MenuEditCut(); }
  bool CallMenuEditCopy() { return Event_MenuEditCopy(); }
  bool CallMenuEditClear() { return Event_MenuEditClear(); }
  bool CallMenuEditPaste() { return Event_MenuEditPaste(); }
  bool CallMenuEditDuplicate() { return Event_MenuEditDuplicate(); }
  bool CallMenuEditDeselectAll() { return Event_MenuEditDeselectAll(); }
  bool CallMenuFormatBringForward() { return Event_MenuFormatBringForward(); }
  bool CallMenuFormatBringToFront() { return Event_MenuFormatBringToFront(); }
  bool CallMenuFormatSendBackward() { return Event_MenuFormatSendBackward(); }
  bool CallMenuFormatSendToBack() { return Event_MenuFormatSendToBack(); }
  bool CallMenuFormatUnlock() { return Event_MenuFormatUnlock(); }
  bool CallMenuFormatLock() { return Event_MenuFormatLock(); }
  // Asks the object to begin editing in place at (x, y); sets Edit on a true answer, else leaves it.
  bool CallEditActivate(int x, int y);
  // Tells the object the user acted at (x, y): true keeps it editing; otherwise (also without a
  // handler) Edit is cleared. Callers that end editing regardless pass a point outside the object.
  bool CallEditDeactivate(int x, int y);
  bool CallMouseWheel(int x, int y, int deltaX, int deltaY) { return Event_MouseWheel(x, y, deltaX, deltaY); }
  void CallBuildProperties(claPropertySections* content) { Event_BuildProperties(content); }
  void CallBuildTools(claTools* tools) { Event_BuildTools(tools); }
  bool CallMenuEditPasteAndMatchStyle() { return Event_MenuEditPasteAndMatchStyle(); }
  bool CallMenuFormatUngroup() { return Event_MenuFormatUngroup(); }
  bool CallMenuFormatGroup() { return Event_MenuFormatGroup(); }
  bool CallMenuAlignObjectsBottom() { return Event_MenuAlignObjectsBottom(); }
  bool CallMenuAlignObjectsCenter() { return Event_MenuAlignObjectsCenter(); }
  bool CallMenuAlignObjectsLeft() { return Event_MenuAlignObjectsLeft(); }
  bool CallMenuAlignObjectsMiddle() { return Event_MenuAlignObjectsMiddle(); }
  bool CallMenuAlignObjectsRight() { return Event_MenuAlignObjectsRight(); }
  bool CallMenuAlignObjectsTop() { return Event_MenuAlignObjectsTop(); }
  bool CallMenuDistributeObjectsEvenly() { return Event_MenuDistributeObjectsEvenly(); }
  bool CallMenuDistributeObjectsHorizontally() { return Event_MenuDistributeObjectsHorizontally(); }
  bool CallMenuDistributeObjectsVertically() { return Event_MenuDistributeObjectsVertically(); }
  void CallClearBuffer() { Event_ClearBuffer(); }
  void CallKeyUp(const QString& key) { Event_KeyUp(key); }

 protected:
  virtual void Event_ConstructContexualMenu(claContextMenu* base, int x, int y) {}
  virtual void Event_DoubleClick(int x, int y) {}
  virtual bool Event_DragEnter(const QMimeData* drag, int action) { return false; }
  virtual void Event_DragExit(const QMimeData* drag, int action) {}
  virtual bool Event_DragOver(int x, int y, const QMimeData* drag, int action) { return false; }
  virtual void Event_DropObject(const QMimeData* drag, int action) {}
  virtual bool Event_KeyDown(const QString& key) { return false; }
  virtual bool Event_MouseDown(int x, int y) { return false; }
  virtual void Event_MouseDrag(int x, int y) {}
  virtual void Event_MouseEnter() {}
  virtual void Event_MouseExit() {}
  virtual void Event_MouseMove(int x, int y) {}
  virtual void Event_MouseUp(int x, int y) {}
  virtual void Event_EnableMenuItems() {}
  virtual bool Event_MenuEditSelectAll() { return false; }
  virtual bool Event_MenuEditCut() { return false; }
  virtual bool Event_MenuEditCopy() { return false; }
  virtual bool Event_MenuEditClear() { return false; }
  virtual bool Event_MenuEditPaste() { return false; }
  virtual bool Event_MenuEditDuplicate() { return false; }
  virtual bool Event_MenuEditDeselectAll() { return false; }
  virtual bool Event_MenuFormatBringForward() { return false; }
  virtual bool Event_MenuFormatBringToFront() { return false; }
  virtual bool Event_MenuFormatSendBackward() { return false; }
  virtual bool Event_MenuFormatSendToBack() { return false; }
  virtual bool Event_MenuFormatUnlock() { return false; }
  virtual bool Event_MenuFormatLock() { return false; }
  virtual bool Event_EditActivate(int x, int y) { return false; }
  virtual bool Event_EditDeactivate(int x, int y) { return false; }
  virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) { return false; }
  virtual void Event_BuildProperties(claPropertySections* content) {}
  virtual void Event_BuildTools(claTools* tools) {}
  virtual bool Event_MenuEditPasteAndMatchStyle() { return false; }
  virtual bool Event_MenuFormatUngroup() { return false; }
  virtual bool Event_MenuFormatGroup() { return false; }
  virtual bool Event_MenuAlignObjectsBottom() { return false; }
  virtual bool Event_MenuAlignObjectsCenter() { return false; }
  virtual bool Event_MenuAlignObjectsLeft() { return false; }
  virtual bool Event_MenuAlignObjectsMiddle() { return false; }
  virtual bool Event_MenuAlignObjectsRight() { return false; }
  virtual bool Event_MenuAlignObjectsTop() { return false; }
  virtual bool Event_MenuDistributeObjectsEvenly() { return false; }
  virtual bool Event_MenuDistributeObjectsHorizontally() { return false; }
  virtual bool Event_MenuDistributeObjectsVertically() { return false; }
  virtual void Event_ClearBuffer() {}
  virtual void Event_KeyUp(const QString& key) {}
};
