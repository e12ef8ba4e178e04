/*
 * Rebuilds one menu inside another, taking each filled menu entry by entry and reducing an empty
 * one to a single callback.
 */
#include "claMenuOffer.h"

#include <QMenu>

QAction* claOfferMenuIn(QMenu* menu, QMenu* target, std::function<void()> chosen,
                        const std::function<QAction*(QAction* entry, QMenu* into)>& copyEntry) {
  if (menu->actions().isEmpty()) {
    QAction* entry = target->addAction(menu->title());
    entry->setEnabled(menu->isEnabled());
    QObject::connect(entry, &QAction::triggered, target, std::move(chosen));
    return entry;
  }
  QMenu* submenu = target->addMenu(menu->title());
  submenu->setEnabled(menu->isEnabled());
  // QWidget::addAction takes no ownership, so `copyEntry` also gets the submenu, which it can make
  // the copy's parent.
  for (QAction* action : menu->actions()) {
    if (action->isSeparator())
      submenu->addSeparator();
    else if (QAction* copy = copyEntry(action, submenu))
      submenu->addAction(copy);
  }
  return submenu->menuAction();
}
