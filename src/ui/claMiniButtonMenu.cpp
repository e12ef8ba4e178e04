/*
 * Offers a button's menu elsewhere by giving claOfferMenuIn two callbacks, one for an empty menu
 * and one that clones entries.
 */
#include "claMiniButtonMenu.h"

#include "claMiniButton.h"
#include "claMiniButtonMenuItem.h"
#include "claMenuOffer.h"

claMiniButtonMenu::claMiniButtonMenu(claMiniButton* parent) : QMenu(parent), Parent(parent) {}

QAction* claMiniButtonMenu::AppendTo(QMenu* target) {
  // The new entry can outlive this menu: the button is then called directly, and if that is gone
  // too, the choice does nothing.
  QPointer<claMiniButtonMenu> self(this);
  QPointer<claMiniButton> button(Parent);
  return claOfferMenuIn(
      this, target,
      [self, button] {
        if (self)
          self->Event_Action();
        else if (button)
          button->CallAction();
      },
      [](QAction* action, QMenu* into) -> QAction* {
        auto* item = qobject_cast<claMiniButtonMenuItem*>(action);
        if (!item) return nullptr;
        return item->Clone(into);
      });
}

bool claMiniButtonMenu::Event_Action() {
  if (Parent) Parent->CallAction();
  return false;
}
