#include "winProtocol.h"

#include <gtest/gtest.h>

TEST(winProtocol, IsMadeAtTheFirstLineAndKeepsEveryLineInOrder) {
  winProtocol* before = winProtocol::Instance(false);
  winProtocol* log = winProtocol::Instance(true);
  ASSERT_TRUE(log);
  EXPECT_TRUE(!before || before == log);
  EXPECT_EQ(winProtocol::Instance(true), log) << "one per run";
  const QString start = log->Text();
  log->Append(QStringLiteral("first"));
  log->Append(QStringLiteral("second"));
  EXPECT_TRUE(log->Text().endsWith(QStringLiteral("first\nsecond")));
  EXPECT_TRUE(log->isVisible());
  log->close();
  EXPECT_EQ(winProtocol::Instance(false), log) << "closing only hides it";
  log->Append(QStringLiteral("third"));
  EXPECT_TRUE(log->Text().endsWith(QStringLiteral("second\nthird")));
}
