/*
 * Routes the widget's own click into the virtual Event_Action, so a subclass can replace what a
 * press does; an edit that returns false emits nothing.
 */
#include "claPushButtonLink.h"

#include "claLinkDialogService.h"

#include <QtDebug>

claPushButtonLink::claPushButtonLink(QWidget* parent) : claPushButtonLink(QString(), parent) {}

claPushButtonLink::claPushButtonLink(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  connect(this, &QAbstractButton::clicked, this, [this] { Event_Action(); });
}

void claPushButtonLink::Event_Action() {
  if (!Link) {
    qWarning() << "A link button was pressed before its owner gave it a link:" << objectName();
    return;
  }
  if (Link->Edit()) Q_EMIT Action();
}
