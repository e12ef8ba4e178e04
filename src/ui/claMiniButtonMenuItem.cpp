/*
 * Carries a tag as action data and passes it to the button when triggered, as long as the button
 * still exists.
 */
#include "claMiniButtonMenuItem.h"

#include "claMiniButton.h"

claMiniButtonMenuItem::claMiniButtonMenuItem(const QString& text, const QVariant& tag, QObject* owner)
    : QAction(text, owner) {
  setData(tag);
  // Calls the virtual method from a lambda, so a subclass's override runs.
  connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

claMiniButtonMenuItem* claMiniButtonMenuItem::Clone(QObject* owner) const {
  auto* copy = new claMiniButtonMenuItem(text(), data(), owner);
  copy->setEnabled(isEnabled());
  copy->Parent = Parent;
  return copy;
}

bool claMiniButtonMenuItem::Event_Action() {
  if (Parent) Parent->CallMenuAction(data());
  return false;
}
