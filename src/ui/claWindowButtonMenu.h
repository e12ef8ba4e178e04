#pragma once

#include <QMenu>
#include <QPointer>

class claWindowButton;

// The drop-down menu of a window toolbar button, titled with the button's help tag.
class claWindowButtonMenu : public QMenu {
  Q_OBJECT
 public:
  explicit claWindowButtonMenu(claWindowButton* parent);

  // Offers the button's commands in `target` (a contextual menu): with entries as a submenu of
  // entries that report to the button with the same numbers, captions and enabled state; without
  // entries as one entry whose choice raises the button's Action. What is added belongs to
  // `target`, so it stays usable after the button rebuilt its menu. Returns the added action.
  QAction* AppendTo(QMenu* target);

  QPointer<claWindowButton> Parent;

 protected:
  virtual bool Event_Action();
};
