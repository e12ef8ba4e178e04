#pragma once

#include <QMenu>
#include <QPointer>

class claCanvasButton;

// The drop-down menu of a canvas button, built anew at every opening. Its title is the button's
// help tag, under which it appears when an owner offers the button in another menu.
class claCanvasButtonMenu : public QMenu {
  Q_OBJECT
 public:
  explicit claCanvasButtonMenu(claCanvasButton* parent);

  // Offers the button in `target` (a contextual menu): a menu with entries as a submenu of copies
  // of its entries, which report to the button with the same tags, captions and enabled state; a
  // menu without entries as one entry whose choice raises the button's Action. What is added
  // belongs to `target`, so it stays usable after the button rebuilt its menu. Returns the added
  // action.
  QAction* AppendTo(QMenu* target);

  QPointer<claCanvasButton> Parent;

 protected:
  // The menu chosen as a plain entry of another menu.
  virtual bool Event_Action();
};
