#pragma once

#include <QAction>
#include <QPointer>

class claWindowButton;

// One entry of a window toolbar button's menu; its tag (the action's data) is the entry number.
class claWindowButtonMenuItem : public QAction {
  Q_OBJECT
 public:
  claWindowButtonMenuItem(const QString& text, qint64 tag, QObject* owner = nullptr);

  qint64 Tag() const { return data().toLongLong(); }
  // The same entry, for offering the menu inside another one.
  claWindowButtonMenuItem* Clone(QObject* owner) const;

  QPointer<claWindowButton> Parent;

 protected:
  virtual bool Event_Action();
};
