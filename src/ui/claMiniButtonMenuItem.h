#pragma once

#include <QAction>
#include <QPointer>
#include <QVariant>

class claMiniButton;

// One entry of a mini button's drop-down menu. Its tag (the action's data) is an integer or a
// text; choosing the entry, or a copy of it placed in another menu, reports the tag to the button.
class claMiniButtonMenuItem : public QAction {
  Q_OBJECT
 public:
  claMiniButtonMenuItem(const QString& text, const QVariant& tag, QObject* owner = nullptr);

  QVariant Tag() const { return data(); }
  // A copy with the same text, tag, enabled state and button, owned by `owner` (the menu it is
  // placed into), so that it outlives this entry when the button rebuilds its menu.
  virtual claMiniButtonMenuItem* Clone(QObject* owner) const;

  QPointer<claMiniButton> Parent;

 protected:
  virtual bool Event_Action();
};
