#include "claCueLabel.h"

#include <QMouseEvent>

claCueLabel::claCueLabel(QWidget* parent) : QLabel(parent) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, QColor(0xa0, 0xa0, 0xa0));
  setPalette(p);
  setAttribute(Qt::WA_TranslucentBackground);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFocusPolicy(Qt::NoFocus);
}

void claCueLabel::mousePressEvent(QMouseEvent* event) {
  if (ParentControl) {
    ParentControl->setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  QLabel::mousePressEvent(event);
}
