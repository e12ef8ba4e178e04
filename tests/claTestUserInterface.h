#pragma once

#include "claUserInterface.h"

#include <QMutex>
#include <QStringList>

// Records every message instead of showing a box, so tests never block on a modal dialog.
class claTestUserInterface : public claUserInterface {
 public:
  void ShowError(const QString& text, QWidget*) override { Record(text); }
  void ShowErrorMessage(const QString& title, const QString& message, const QString& explanation,
                        const QString& buttonCaption) override {
    Record(message + QLatin1Char('\n') + explanation);
  }
  void Beep() override {}

  QStringList Messages() const {
    QMutexLocker lock(&mMutex);
    return mMessages;
  }
  void Clear() {
    QMutexLocker lock(&mMutex);
    mMessages.clear();
  }

 private:
  void Record(const QString& text) {
    QMutexLocker lock(&mMutex);
    mMessages << text;
  }
  mutable QMutex mMutex;
  QStringList mMessages;
};

// The test user interface installed in the application of every test executable.
claTestUserInterface& TestUserInterface();
