#pragma once

#include "Multilingual.h"
#include "claApplication.h"
#include "claRememberedSizes.h"
#include "winDocument.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

// A document window shown as the program shows it, with the program's English texts and
// remembered sizes of the test's own, so that its resizes never reach the tests after it.
class ShownWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    // The program's settings record installs its own sizes when it is first made: it goes first.
    App().Preferences();
    previousSizes = &claRememberedSizes::Current();
    claRememberedSizes::SetCurrent(&sizes);
  }
  void TearDown() override {
    window.reset();
    claRememberedSizes::SetCurrent(previousSizes);
  }

 public:
  static QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
  static void SendMouse(QWidget* widget, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(p), widget->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }

 protected:
  claRememberedSizes sizes;
  claRememberedSizes* previousSizes = nullptr;
  std::unique_ptr<winDocument> window;
};
