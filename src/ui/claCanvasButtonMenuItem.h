#pragma once

#include <QAction>
#include <QPointer>
#include <QVariant>

class claCanvasButton;

// One entry of a canvas button's drop-down menu. Its tag (the action's data) is the entry's
// number or what the owner gave instead (an integer or a text); choosing the entry, or a copy of
// it placed in another menu, reports the tag to the button.
class claCanvasButtonMenuItem : public QAction {
  Q_OBJECT
 public:
  claCanvasButtonMenuItem(const QString& text, const QVariant& tag, QObject* owner = nullptr);

  QVariant Tag() const { return data(); }
  // A copy with the same text, tag, enabled state and button, owned by `owner` (the menu it is
  // placed into), so that it outlives this entry when the button rebuilds its menu.
  virtual claCanvasButtonMenuItem* Clone(QObject* owner) const;

  QPointer<claCanvasButton> Parent;

 protected:
  virtual bool Event_Action();
};
