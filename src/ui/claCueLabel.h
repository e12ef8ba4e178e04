#pragma once

#include <QLabel>
#include <QPointer>

// A light grey hint lying over a text control (a field's fallback value, say). It takes no part in
// editing: a click on it hands the focus to ParentControl, the control it lies over.
class claCueLabel : public QLabel {
  Q_OBJECT
 public:
  explicit claCueLabel(QWidget* parent = nullptr);

  QPointer<QWidget> ParentControl;  // not owned; set by the owner

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
