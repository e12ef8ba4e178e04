#include "claCssBlock.h"

#include <limits>

#include "PrintQt.h"

#include <gtest/gtest.h>

// The block's text is what the pieces and numbers spell, in order, whether it stays within the
// stack buffer or runs past it.
TEST(CssBlock, GathersPiecesAndNumbersInOrderPastItsBuffer) {
  struct Case {
    const char* name;
    int repeats;  // of the line below, enough to fill the buffer several times over for the last
  };
  for (const Case& c : {Case{"one line", 1}, Case{"a buffer and a bit", 20}, Case{"several buffers", 200}}) {
    claCssBlock block;
    QString expected;
    for (int i = 0; i < c.repeats; ++i) {
      block.Put(u"left:");
      block.PutPx(-i);
      block.Put(u";\n");
      block.PutNumber(std::numeric_limits<qint64>::min());
      block.Put(QStringView(u" "));
      block.PutNumber(std::numeric_limits<qint64>::max());
      block.PutNumber(0);
      expected += QStringLiteral("left:") + QString::number(-i) + QStringLiteral("px;\n") +
                  QString::number(std::numeric_limits<qint64>::min()) + u' ' +
                  QString::number(std::numeric_limits<qint64>::max()) + u'0';
    }
    // A piece longer than the whole buffer.
    const QString wide(1000, u'x');
    block.Put(wide);
    expected += wide;
    EXPECT_EQ(block.Size(), expected.size()) << c.name;
    QString out = QStringLiteral("kept:");
    block.AppendTo(out);
    EXPECT_EQ(out, QStringLiteral("kept:") + expected) << c.name;
    block.AssignTo(out);
    EXPECT_EQ(out, expected) << c.name;
  }
}

TEST(CssBlock, WritesNumbersAsQStringNumberDoes) {
  claCssBlock block;
  QString expected;
  for (const qint64 value : {qint64(0), qint64(7), qint64(9), qint64(10), qint64(42), qint64(99), qint64(100),
                             qint64(101), qint64(999), qint64(1000), qint64(12345), qint64(1000000007),
                             qint64(999999999999999999), qint64(1000000000000000000), qint64(-1), qint64(-10),
                             qint64(-100), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
    block.PutNumber(value);
    block.Put(u",");
    expected += QString::number(value) + u',';
  }
  QString out;
  block.AppendTo(out);
  EXPECT_EQ(out, expected);
}
