#pragma once

#include "claWaitFor.h"

#include <QAbstractSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>

// How a test of a network request ends: deferred deletes run, then no reply and no socket among
// the application's objects may be left, and `network` lets go of the connections its thread keeps
// for reuse (their sockets and TLS sessions). What stays after that was leaked by the code under
// test, which is what the sanitizer build should see, and only that.
inline ::testing::AssertionResult NoNetworkRequestLeft(QNetworkAccessManager& network) {
  QStringList left;
  const auto gone = [&left] {
    DrainDeferredDeletes();
    left.clear();
    for (QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>())
      left << QStringLiteral("a reply of ") + reply->url().toString();
    for (QAbstractSocket* socket : QCoreApplication::instance()->findChildren<QAbstractSocket*>())
      left << QStringLiteral("a socket to port %1").arg(socket->peerPort());
    return left.isEmpty();
  };
  // An aborted reply may still have to hear from the network thread before it lets go.
  const bool ended = bool(WaitFor(gone, kEventTurn, "the test's network replies and sockets to be deleted"));
  // Ends the manager's network thread, which deletes what it held for the replies; the next
  // request starts a new one.
  network.clearConnectionCache();
  DrainDeferredDeletes();
  if (ended) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "still alive after the test: " << left.join(QStringLiteral(", ")).toStdString();
}
