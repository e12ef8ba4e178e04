/*
 * Offers a canvas button inside another menu. AppendTo reads the title, enabled state and entries
 * at the moment of the call, so it belongs after the menu was filled; later changes do not reach
 * what it added.
 */
#include "claCanvasButtonMenu.h"

#include "claCanvasButton.h"
#include "claCanvasButtonMenuItem.h"

claCanvasButtonMenu::claCanvasButtonMenu(claCanvasButton* parent) : QMenu(parent), Parent(parent) {}

QAction* claCanvasButtonMenu::AppendTo(QMenu* target) {
  if (actions().isEmpty()) {
    QAction* entry = target->addAction(title());
    entry->setEnabled(isEnabled());
    // The entry outlives this menu, which the next rebuild drops: then the button answers.
    QPointer<claCanvasButtonMenu> self(this);
    // Held separately, since Parent cannot be read through self once this menu is gone.
    QPointer<claCanvasButton> button(Parent);
    // With target as the context, the connection ends when target is destroyed.
    QObject::connect(entry, &QAction::triggered, target, [self, button] {
      if (self)
        self->Event_Action();
      else if (button)
        button->CallAction();
    });
    return entry;
  }
  QMenu* submenu = target->addMenu(title());
  submenu->setEnabled(isEnabled());
  for (QAction* action : actions()) {
    if (action->isSeparator())
      submenu->addSeparator();
    else if (auto* item = qobject_cast<claCanvasButtonMenuItem*>(action))
      submenu->addAction(item->Clone(submenu));
  }
  return submenu->menuAction();
}

bool claCanvasButtonMenu::Event_Action() {
  if (Parent) Parent->CallAction();
  return false;
}
