#include "claMiniButtonMenu.h"

#include "claMiniButton.h"
#include "claMiniButtonMenuItem.h"

claMiniButtonMenu::claMiniButtonMenu(claMiniButton* parent) : QMenu(parent), Parent(parent) {}

QAction* claMiniButtonMenu::AppendTo(QMenu* target) {
  if (actions().isEmpty()) {
    QAction* entry = target->addAction(title());
    entry->setEnabled(isEnabled());
    QPointer<claMiniButtonMenu> self(this);
    QPointer<claMiniButton> button(Parent);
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
    if (auto* item = qobject_cast<claMiniButtonMenuItem*>(action))
      submenu->addAction(item->Clone(submenu));
    else if (action->isSeparator())
      submenu->addSeparator();
  }
  return submenu->menuAction();
}

bool claMiniButtonMenu::Event_Action() {
  if (Parent) Parent->CallAction();
  return false;
}
