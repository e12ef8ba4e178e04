/*
 * Scans the top-level widgets for a visible winBuildError or winMissingValues and, while one is
 * found, sleeps between events instead of spinning.
 */
#include "claBuildErrorDialogGate.h"

#include "winBuildError.h"
#include "winMissingValues.h"

#include <QApplication>
#include <QEventLoop>

bool claBuildErrorDialogGate::IsDialogShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if ((qobject_cast<winBuildError*>(w) || qobject_cast<winMissingValues*>(w)) && w->isVisible()) return true;
  return false;
}

void claBuildErrorDialogGate::WaitForOpenDialog() {
  while (IsDialogShown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
