#include "claCueLabel.h"

#include <QMouseEvent>

claCueLabel::claCueLabel(QWidget* parent) : QLabel(parent) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, CueColor());
  setPalette(p);
  setAttribute(Qt::WA_TranslucentBackground);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFocusPolicy(Qt::NoFocus);
}

void claCueLabel::showEvent(QShowEvent* event) {
  if (!mOpened) {
    mOpened = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, CueColor());
    setPalette(p);
    Q_EMIT Open();
  }
  QLabel::showEvent(event);
}

void claCueLabel::mousePressEvent(QMouseEvent* event) {
  // Taken here whether or not a control is set: the label shows no pressed state and its owner
  // gets no mouse events from it.
  if (ParentControl) ParentControl->setFocus(Qt::MouseFocusReason);
  event->accept();
}
