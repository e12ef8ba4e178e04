#include "claDialogUserInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(UserInterface, ErrorMessageBoxShowsStopIconTextsAndOneCaptionedButton) {
  QString title, text, informative, caption;
  int buttons = -1;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool modal = false;
  // The box is modal; inspect and close it from the event loop it runs.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    title = box->windowTitle();
    text = box->text();
    informative = box->informativeText();
    icon = box->icon();
    modal = box->isModal();
    buttons = int(box->buttons().size());
    if (!box->buttons().isEmpty()) {
      caption = box->buttons().first()->text();
      box->buttons().first()->click();
    } else {
      box->reject();
    }
  });
  poll.start(5);
  QTimer::singleShot(10000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });

  claDialogUserInterface ui;
  ui.ShowErrorMessage(QStringLiteral("Solvanto"), QStringLiteral("An error occurred."), QStringLiteral("Details"),
                      QStringLiteral("OK"));

  EXPECT_TRUE(title.contains(QStringLiteral("Solvanto")));
  EXPECT_EQ(text, QStringLiteral("An error occurred."));
  EXPECT_EQ(informative, QStringLiteral("Details"));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_TRUE(modal);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(caption, QStringLiteral("OK"));
}
