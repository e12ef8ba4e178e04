#include "claWindowButtonMenu.h"

#include "claWindowButton.h"
#include "claWindowButtonMenuItem.h"
#include "claMenuOffer.h"

claWindowButtonMenu::claWindowButtonMenu(claWindowButton* parent) : QMenu(parent), Parent(parent) {}

QAction* claWindowButtonMenu::AppendTo(QMenu* target) {
  QPointer<claWindowButtonMenu> self(this);
  QPointer<claWindowButton> button(Parent);
  return claOfferMenuIn(
      this, target,
      [self, button] {
        if (self)
          self->Event_Action();
        else if (button)
          button->CallAction();
      },
      [](QAction* action, QMenu* into) -> QAction* {
        auto* item = qobject_cast<claWindowButtonMenuItem*>(action);
        if (!item) return nullptr;
        return item->Clone(into);
      });
}

bool claWindowButtonMenu::Event_Action() {
  if (Parent) Parent->CallAction();
  return false;
}
