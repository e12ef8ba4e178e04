#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

// Answers the next dialog of type `Dialog` that comes up modally: `user` runs once, on the main
// thread, as soon as one is visible, as the user would act in it. Gives up after `ms`.
template <typename Dialog>
inline void AnswerDialog(std::function<void(Dialog&)> user, int ms = 20000) {
  auto* poll = new QTimer;
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, user, waited, ms] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) {
        poll->stop();
        poll->deleteLater();
        user(*dialog);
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
