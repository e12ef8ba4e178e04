#include "claWindowButtonMenuItem.h"

#include "claWindowButton.h"

claWindowButtonMenuItem::claWindowButtonMenuItem(const QString& text, qint64 tag, QObject* owner)
    : QAction(text, owner) {
  setData(tag);
  connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

bool claWindowButtonMenuItem::Event_Action() {
  if (Parent) Parent->CallMenuAction(data().toLongLong());
  return false;
}

claWindowButtonMenuItem* claWindowButtonMenuItem::Clone(QObject* owner) const {
  auto* copy = new claWindowButtonMenuItem(text(), Tag(), owner);
  copy->setEnabled(isEnabled());
  copy->Parent = Parent;
  return copy;
}
