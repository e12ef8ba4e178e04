#pragma once

#include <QString>
#include <QTimer>
#include <memory>

class claPropertiesEdit;

// What the show chain needs of a document window: its project list, its property panel and the
// slot that holds the pending step.
class claShowTarget {
 public:
  virtual ~claShowTarget() = default;
  // The project list selects the entry with that id and the canvas shows it (id 0: the project).
  virtual void ShowInProjectList(qint64 id) = 0;
  virtual claPropertiesEdit* PropertiesPanel() = 0;
  // Replaces the pending step; the step being replaced may be the one that is running.
  void SetShowTimer(std::unique_ptr<QTimer> step);
  QTimer* ShowTimer() const { return mShowTimer.get(); }

 private:
  std::unique_ptr<QTimer> mShowTimer;
};

// Takes the user to one setting in three steps 200 ms apart: select the entry in the project
// list, open the panel section of the setting's text editor, give that editor the focus. A new
// chain replaces the pending step of an earlier one, which then goes no further.
class claShowPageTimer : public QTimer {
 public:
  claShowPageTimer(claShowTarget* document, qint64 id, const QString& propertyName);
  void Event_Action();
  QString PropertyName;
  claShowTarget* Document;
  qint64 Id;
};

class claShowPropertySectionTimer : public QTimer {
 public:
  claShowPropertySectionTimer(claShowTarget* document, const QString& propertyName);
  void Event_Action();
  QString PropertyName;
  claShowTarget* Document;
};

class claShowPropertyElementTimer : public QTimer {
 public:
  claShowPropertyElementTimer(claShowTarget* document, const QString& propertyName);
  void Event_Action();
  QString PropertyName;
  claShowTarget* Document;
};

// The window's Show(id, propertyName): starts a new chain.
void claShow(claShowTarget* document, qint64 id, const QString& propertyName);
