#pragma once

#include "winDesigns.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// Answers the next design chooser that comes up (it runs modally, inside the window's timer):
// `user` runs once, on the main thread, as soon as a chooser is visible. Gives up after `ms`.
inline void AnswerDesignChooser(std::function<void(winDesigns&)> user, int ms = 20000) {
  auto* poll = new QTimer;
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, user, waited, ms] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* chooser = qobject_cast<winDesigns*>(w); chooser && chooser->isVisible()) {
        poll->stop();
        poll->deleteLater();
        user(*chooser);
        return;
      }
    }
    *waited += poll->interval();
    if (*waited > ms) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(5);
}

