/*
 * Constructing the object starts a zero-length one-shot timer, whose tick brings the two bars in
 * line with the editor's fields.
 */
#include "claUpdateScrollbars.h"

#include "claEditor.h"

#include <QScrollBar>

claUpdateScrollbars::claUpdateScrollbars(claEditor* parent) : mParent(parent) {
  mTimer.setInterval(0);
  mTimer.setSingleShot(true);
  connect(&mTimer, &QTimer::timeout, this, [this] { Event_Action(); });
  mTimer.start();
}

void claUpdateScrollbars::Event_Action() {
  // A direct call can come before the timeout; stopping here cancels that tick, so IsPending turns
  // false.
  mTimer.stop();
  QScrollBar* x = mParent->BarX();
  QScrollBar* y = mParent->BarY();
  if (!x || !y) return;
  if (x->width() != mParent->DrawWidth) x->resize(int(mParent->DrawWidth), x->height());
  if (y->height() != mParent->DrawHeight) y->resize(y->width(), int(mParent->DrawHeight));
  if (x->maximum() != mParent->BarXMaximum) x->setMaximum(int(mParent->BarXMaximum));
  // isVisibleTo leaves hidden ancestors out; isVisible would read false under a hidden window and
  // spoil the comparison.
  if (x->isVisibleTo(x->parentWidget()) != mParent->BarXVisible) x->setVisible(mParent->BarXVisible);
  if (y->maximum() != mParent->BarYMaximum) y->setMaximum(int(mParent->BarYMaximum));
  if (y->isVisibleTo(y->parentWidget()) != mParent->BarYVisible) y->setVisible(mParent->BarYVisible);
}
