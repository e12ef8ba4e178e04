/*
 * Drives the single shared protocol window through creation on demand, appending, read-only
 * display, closing and re-creation; each stage builds on the text and window left by the one
 * before.
 */
#include "winProtocol.h"

#include "claTextAreaSelectAll.h"

#include <QAction>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

TEST(winProtocol, IsMadeAtTheFirstLineKeepsTheLinesInOrderAndDropsThemWhenClosed) {
  // Instance(false) only looks and never creates, so a window left open earlier can be removed
  // first. close() merely queues the deletion; with no event loop running here, it must be flushed
  // by hand.
  if (winProtocol* old = winProtocol::Instance(false)) {
    old->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ASSERT_EQ(winProtocol::Instance(false), nullptr);
  QPointer<winProtocol> log = winProtocol::Instance(true);
  ASSERT_TRUE(log);
  EXPECT_TRUE(log->isVisible());
  EXPECT_EQ(log->size(), QSize(winProtocol::kWidth, winProtocol::kHeight));
  EXPECT_EQ(winProtocol::Instance(true), log) << "one at a time";
  log->Append(QStringLiteral("first"));
  EXPECT_EQ(log->Text(), QStringLiteral("first\n"));
  log->Append(QStringLiteral("second"));
  EXPECT_EQ(log->Text(), QStringLiteral("first\nsecond\n"));

  // Lines are text, never markup: a server's reply shows as it came.
  log->Append(QStringLiteral("<b>bold</b> <img src=x onerror=alert(1)>"));
  // Parsed as markup, the line would come back as plain "bold" without its tags.
  EXPECT_TRUE(log->Text().endsWith(QStringLiteral("<b>bold</b> <img src=x onerror=alert(1)>\n")));
  EXPECT_FALSE(log->txtProtocol->toHtml().contains(QStringLiteral("<b>bold")));

  // The log can be selected but not edited.
  log->txtProtocol->setFocus();
  QTest::keyClicks(log->txtProtocol, QStringLiteral("typed"));
  EXPECT_FALSE(log->Text().contains(QStringLiteral("typed")));
  // A new QAction starts enabled, so the disabled deselectAll proves the call acted.
  QAction selectAll, deselectAll;
  log->txtProtocol->Event_EnableMenuItems(&selectAll, &deselectAll);
  EXPECT_TRUE(selectAll.isEnabled());
  EXPECT_FALSE(deselectAll.isEnabled());

  // A size unlike the default shows below that nothing carries over.
  log->resize(300, 200);
  log->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(log.isNull()) << "closing destroys the log";
  EXPECT_EQ(winProtocol::Instance(false), nullptr);
  winProtocol* fresh = winProtocol::Instance(true);
  fresh->Append(QStringLiteral("third"));
  EXPECT_EQ(fresh->Text(), QStringLiteral("third\n"));
  EXPECT_EQ(fresh->size(), QSize(winProtocol::kWidth, winProtocol::kHeight)) << "its own size at each creation";
  fresh->close();
}
