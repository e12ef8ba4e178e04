/*
 * Keeps the tooltip in step with the enabled state and the language by recomputing it on show, on
 * paint and on those two change events; a click opens the box only while the widget is enabled.
 */
#include "claCautionIcon.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claHost.h"
#include "claUserInterface.h"

#include <QEvent>
#include <QPainter>

claCautionIcon::claCautionIcon(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(22, 22);
  hide();
}

void claCautionIcon::UpdateToolTip() { setToolTip(isEnabled() ? Message() : QString()); }

void claCautionIcon::showEvent(QShowEvent* event) {
  UpdateToolTip();
  QWidget::showEvent(event);
}

void claCautionIcon::paintEvent(QPaintEvent*) {
  // The message may follow project settings, which raise no event handled here, so each repaint
  // refreshes it.
  UpdateToolTip();
  if (!isEnabled()) return;
  const QImage picture = claControlPictures::Resource(QStringLiteral("picCautionIcon22.png"));
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // A 44 by 44 picture would fill the 22 by 22 widget exactly.
  p.drawImage(QRectF(0, 0, picture.width() * 0.5, picture.height() * 0.5), picture, QRectF(picture.rect()));
}

void claCautionIcon::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LanguageChange) UpdateToolTip();
  QWidget::changeEvent(event);
}

void claCautionIcon::mousePressEvent(QMouseEvent*) {
  if (isEnabled()) Explain();
}

void claCautionIcon::Explain() {
  Host().UserInterface().ShowErrorMessage(Title(), Message(), Explanation(),
                                          Multilingual::GetString(QStringLiteral("ButtonOK")));
}
