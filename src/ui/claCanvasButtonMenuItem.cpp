/*
 * Carries a choice to the button: triggering an entry hands its data to the CallMenuAction of
 * Parent, and does nothing when Parent is null.
 */
#include "claCanvasButtonMenuItem.h"

#include "claCanvasButton.h"

claCanvasButtonMenuItem::claCanvasButtonMenuItem(const QString& text, const QVariant& tag, QObject* owner)
    : QAction(text, owner) {
  setData(tag);
  connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

claCanvasButtonMenuItem* claCanvasButtonMenuItem::Clone(QObject* owner) const {
  auto* copy = new claCanvasButtonMenuItem(text(), data(), owner);
  copy->setEnabled(isEnabled());
  // The constructor leaves Parent null; without this the copy would reach no button.
  copy->Parent = Parent;
  return copy;
}

bool claCanvasButtonMenuItem::Event_Action() {
  if (Parent) Parent->CallMenuAction(data());
  return false;
}
