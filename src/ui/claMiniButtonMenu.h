#pragma once

#include <QMenu>
#include <QPointer>

class claMiniButton;

// The drop-down menu of a mini button, built anew at every opening. Its title is the button's help
// tag, under which it appears when an owner offers the button in another menu.
class claMiniButtonMenu : public QMenu {
  Q_OBJECT
 public:
  explicit claMiniButtonMenu(claMiniButton* parent);

  // Offers the button in `target`: a menu with entries as a submenu of copies of its entries, a
  // menu without entries as one entry whose choice raises the button's Action. The copies belong
  // to `target`, so they stay usable after the button rebuilt its menu. Returns the added action.
  QAction* AppendTo(QMenu* target);

  QPointer<claMiniButton> Parent;

 protected:
  // The menu chosen as a plain entry of another menu.
  virtual bool Event_Action();
};
