#pragma once

// The check that a script's Retry-After is the true wait: a request sent again as soon as the
// refusal said is taken. Each script's test lists its refusals as rows of this check.

#include "PhpTestSite.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

struct RetryAfterRow {
  const char* name;
  // Sets the row's limits and anything it needs; may be empty.
  std::function<void()> prepare;
  // One request of the kind the limit counts, each from the row's visitor.
  std::function<PhpTestSite::Response()> send;
  // Whether a response is the request taken (a refusal is a response with a Retry-After).
  std::function<bool(const PhpTestSite::Response&)> taken;
  // The request sent again after the wait, when it is another than `send` (the right password
  // after wrong ones); empty: `send`.
  std::function<PhpTestSite::Response()> again = {};
};

// Sends the row's request until it is refused with a Retry-After (at most `tries` times), waits as
// long as the refusal said, which is what the test checks, and sends it again: it must be taken.
inline void ExpectRetryAfterIsTheWait(const RetryAfterRow& row, int tries = 20) {
  SCOPED_TRACE(row.name);
  if (row.prepare) row.prepare();
  PhpTestSite::Response refused;
  for (int i = 0; i < tries && !refused.HasHeader("Retry-After"); ++i) {
    refused = row.send();
    if (!refused.HasHeader("Retry-After")) ASSERT_TRUE(row.taken(refused)) << i << ": " << refused.status << " " << refused.body.toStdString();
  }
  ASSERT_TRUE(refused.HasHeader("Retry-After")) << "no refusal in " << tries << " requests";
  EXPECT_FALSE(row.taken(refused));
  bool number = false;
  const int wait = refused.Header("Retry-After").toInt(&number);
  ASSERT_TRUE(number && wait > 0) << refused.Header("Retry-After").toStdString();
  ASSERT_LE(wait, 600) << "the row's windows are a few seconds long";
  // The time the refusal named, counted from its arrival: the server counted from before.
  QElapsedTimer since;
  since.start();
  while (since.elapsed() < qint64(wait) * 1000) QThread::msleep(qMin<qint64>(200, qint64(wait) * 1000 - since.elapsed() + 1));
  const PhpTestSite::Response again = row.again ? row.again() : row.send();
  EXPECT_TRUE(row.taken(again)) << "sent again " << wait << " s after the refusal: " << again.status << " "
                                << again.Header("Retry-After").toStdString() << " " << again.body.left(2000).toStdString();
}
