// The protocol log follows the debug preference.
#include "claApplication.h"
#include "claPreferences.h"
#include "winProtocol.h"

#include <gtest/gtest.h>

TEST(claProtocol, LinesGoToTheLogWindowOnlyInDebugMode) {
  const bool debug = App().Preferences().DebugMode;
  App().Preferences().DebugMode = false;
  // The window may already exist when this test starts, so the check below compares with this
  // state instead of demanding null.
  const bool existed = winProtocol::Instance(false) != nullptr;
  App().AddToProtocol(QStringLiteral("unseen"));
  EXPECT_EQ(winProtocol::Instance(false) != nullptr, existed) << "debug off: the window is not made";
  App().Preferences().DebugMode = true;
  App().AddToProtocol(QStringLiteral("seen one"));
  App().AddToProtocol(QStringLiteral("seen two"));
  // Ends the test on failure, since the lines below dereference the pointer.
  ASSERT_TRUE(winProtocol::Instance(false));
  // Only the end is compared, as the log may already hold older lines; each message is followed by
  // its own newline.
  EXPECT_TRUE(winProtocol::Instance(false)->Text().endsWith(QStringLiteral("seen one\nseen two\n")));
  EXPECT_FALSE(winProtocol::Instance(false)->Text().contains(QStringLiteral("unseen")));
  winProtocol::Instance(false)->close();
  App().Preferences().DebugMode = debug;
}
