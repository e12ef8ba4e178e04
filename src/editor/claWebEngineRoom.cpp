/*
 * Weighs the tasks the system can spare against the next web view's need, which drops once
 * ViewMade sets the process-wide flag.
 */
#include "claWebEngineRoom.h"

#include "Multilingual.h"
#include "claThreadBudget.h"

namespace {
bool engineStarted = false;
}  // namespace

qint64 claWebEngineRoom::Needed() { return engineStarted ? kLaterViewTasks : kFirstViewTasks; }

bool claWebEngineRoom::Enough(qint64 besides, QString* reason) {
  // A negative `besides` counts as 0; with 10, a first view needs 48 + 10 = 58.
  const qint64 needed = Needed() + std::max<qint64>(0, besides);
  const qint64 spare = claThreadBudget::SpareTasks();
  if (spare >= needed) return true;
  if (reason)
    *reason = Multilingual::GetString(QStringLiteral("WebViewNoThreads"), QString::number(spare), QString::number(needed));
  return false;
}

void claWebEngineRoom::ViewMade() { engineStarted = true; }
