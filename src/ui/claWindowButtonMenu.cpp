#include "claWindowButtonMenu.h"

#include "claWindowButton.h"
#include "claWindowButtonMenuItem.h"

claWindowButtonMenu::claWindowButtonMenu(claWindowButton* parent) : QMenu(parent), Parent(parent) {}

QAction* claWindowButtonMenu::AppendTo(QMenu* target) {
  if (actions().isEmpty()) {
    QAction* entry = target->addAction(title());
    entry->setEnabled(isEnabled());
    QPointer<claWindowButtonMenu> self(this);
    QPointer<claWindowButton> button(Parent);
    connect(entry, &QAction::triggered, target, [self, button] {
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
    if (auto* item = qobject_cast<claWindowButtonMenuItem*>(action)) {
      auto* copy = new claWindowButtonMenuItem(item->text(), item->Tag(), submenu);
      copy->setEnabled(item->isEnabled());
      copy->Parent = item->Parent;
      submenu->addAction(copy);
    } else if (action->isSeparator()) {
      submenu->addSeparator();
    }
  }
  return submenu->menuAction();
}

bool claWindowButtonMenu::Event_Action() {
  if (Parent) Parent->CallAction();
  return false;
}
