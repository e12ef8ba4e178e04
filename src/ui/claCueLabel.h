#pragma once

#include <QLabel>
#include <QPointer>

// A light grey (C0C0C0) hint lying over a text control (a field's fallback value, say). It takes no
// part in editing: a press on it hands the focus to ParentControl, the control it lies over, and
// goes no further. Open is raised at the first show, after the grey is set, so the owner's
// handler may change text, colour or ParentControl.
class claCueLabel : public QLabel {
  Q_OBJECT
 public:
  explicit claCueLabel(QWidget* parent = nullptr);

  QPointer<QWidget> ParentControl;  // not owned; set by the owner

  static QColor CueColor() { return QColor(0xC0, 0xC0, 0xC0); }

 Q_SIGNALS:
  void Open();

 protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool mOpened = false;
};
