/*
 * Switches one timer between repeating while a load runs and a single zero-delay shot once it
 * ends, with the single-shot flag telling the two apart.
 */
#include "claClipsLoaderRefreshTimer.h"

#include <QCoreApplication>
#include <algorithm>

claClipsLoaderRefreshTimer::claClipsLoaderRefreshTimer(QObject* parent, int intervalMs)
    : QTimer(parent), mInterval(std::max(1, intervalMs)) {
  connect(this, &QTimer::timeout, this, &claClipsLoaderRefreshTimer::Event_Action);
  setInterval(mInterval);
  // A library made before the application object (a static one) starts its timer with its load.
  if (QCoreApplication::instance()) start();
}

void claClipsLoaderRefreshTimer::SetPeriod(int ms) {
  mInterval = std::max(1, ms);
  // During or after the closing shot the interval has to stay 0, so the new period waits in
  // mInterval for LoaderStarted.
  if (!isSingleShot()) setInterval(mInterval);
}

void claClipsLoaderRefreshTimer::LoaderStarted() {
  if (isActive() && !isSingleShot()) return;
  setSingleShot(false);
  setInterval(mInterval);
  start();
}

void claClipsLoaderRefreshTimer::LoaderFinished() {
  setSingleShot(true);
  setInterval(0);
  start();
}

void claClipsLoaderRefreshTimer::Event_Action() {
  if (Refresh) Refresh();
}
