#pragma once

#include "support/claWaitFor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

// Answers the next dialog of type `Dialog` that comes up modally: `user` runs once, on the main
// thread, as soon as one is visible, as the user would act in it. Gives up when none is visible
// within `ms` of the clock (scaled as every deadline of the tests is), and says so on the error
// output: the poll may outlive its test, so its end is no failure of whichever test runs then,
// but a dialog that came up after it waits for an answer that never comes.
template <typename Dialog>
inline void AnswerDialog(std::function<void(Dialog&)> user, int ms = kWindowShown.ms) {
  auto* poll = new QTimer;
  auto deadline = std::make_shared<QDeadlineTimer>(claScaled(ms));
  QObject::connect(poll, &QTimer::timeout, poll, [poll, user, deadline, ms] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) {
        poll->stop();
        poll->deleteLater();
        user(*dialog);
        return;
      }
    }
    if (deadline->hasExpired()) {
      poll->stop();
      poll->deleteLater();
      std::fprintf(stderr, "no %s came up within %d ms: its answer is given up\n", Dialog::staticMetaObject.className(),
                   claScaled(ms));
    }
  });
  poll->start(5);
}

// Chooses `path` in a file dialog as a user does: types it into the name box and presses Open.
// The dialog's own selectFile leaves the box as it is once the box has the focus, which the
// window's activation gives it at a moment of its own: an Open then finds no file named.
inline void ChooseInFileDialog(QFileDialog& dialog, const QString& path) {
  dialog.selectFile(path);
  if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
  static_cast<QDialog&>(dialog).accept();
}

// Answers the next file dialog with `path`, as ChooseInFileDialog does.
inline void AnswerFileDialog(const QString& path) {
  AnswerDialog<QFileDialog>([path](QFileDialog& dialog) { ChooseInFileDialog(dialog, path); });
}
