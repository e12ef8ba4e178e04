#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claMediaImportDialog.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "winMediaImport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

// An invalid name on OK keeps the window open with the last accepted name; a valid one ends it.
TEST(MediaImportWindow, OkEndsOnlyWithAValidName) {
  claProject project;
  project.Media().InsertMedia("other", QStringLiteral("taken.bin"), QImage(), QString());
  claMediaImportDialog model(&project.Media());
  model.Data = model.DefaultData = "mine";
  model.Name = model.StoredMediaName = QStringLiteral("mine.bin");
  winMediaImport window(model);
  bool stayedOpen = false;
  QTimer::singleShot(0, &window, [&] {
    auto* name = window.findChild<QLineEdit*>();
    QPushButton* ok = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
      if (b->isDefault()) ok = b;
    name->setText(QStringLiteral("taken.bin"));
    ok->click();
    stayedOpen = window.isVisible() && name->text() == QStringLiteral("mine.bin");
    name->setText(QStringLiteral("chosen.bin"));
    ok->click();
  });
  EXPECT_EQ(window.Run(), claMediaImportDialog::Button::OK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(model.Name, QStringLiteral("chosen.bin"));
}
