#include "claCssBlock.h"

#include <limits>

#include "PrintQt.h"

#include <gtest/gtest.h>

// The block's text is what the pieces and numbers spell, in order, after what the string held,
// however far it runs past the room the string had.
TEST(CssBlock, AppendsPiecesAndNumbersInOrderPastItsRoom) {
  struct Case {
    const char* name;
    int repeats;  // of the line below, enough to outgrow the first room several times for the last
  };
  for (const Case& c : {Case{"one line", 1}, Case{"past the first room", 20}, Case{"many times over", 200}}) {
    QString out = QStringLiteral("kept:");
    QString expected = out;
    qsizetype size = 0;
    {
      claCssBlock block(out);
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
      // A piece longer than the whole room.
      const QString wide(1000, u'x');
      block.Put(wide);
      expected += wide;
      size = block.Size();
    }
    EXPECT_EQ(size, expected.size() - 5) << c.name;
    EXPECT_EQ(out, expected) << c.name;
  }
}

TEST(CssBlock, WritesNumbersAsQStringNumberDoes) {
  QString out;
  QString expected;
  {
    claCssBlock block(out);
    for (const qint64 value : {qint64(0), qint64(7), qint64(9), qint64(10), qint64(42), qint64(99), qint64(100),
                               qint64(101), qint64(999), qint64(1000), qint64(12345), qint64(1000000007),
                               qint64(999999999999999999), qint64(1000000000000000000), qint64(-1), qint64(-10),
                               qint64(-100), std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
      block.PutNumber(value);
      block.Put(u",");
      expected += QString::number(value) + u',';
    }
  }
  EXPECT_EQ(out, expected);
}

// A string shared with another is written in a buffer of its own: the other keeps its text.
TEST(CssBlock, LeavesAStringSharedWithTheOneWrittenAlone) {
  QString out = QStringLiteral("a");
  const QString shared = out;
  {
    claCssBlock block(out);
    block.Put(u"bc");
  }
  EXPECT_EQ(out, QStringLiteral("abc"));
  EXPECT_EQ(shared, QStringLiteral("a"));
}

// A block written anew replaces what the string held, also when the string kept a longer text;
// the last character taken back is only the one asked for, and only from the block itself.
TEST(CssBlock, WritesAnewAndTakesBackOnlyItsOwnLastCharacter) {
  QString out(600, u'y');
  {
    claCssBlock block(out, claCssBlock::kAnew);
    block.Put(u"a;\n");
    block.DropLast(u'\n');
    block.DropLast(u'\n');
  }
  EXPECT_EQ(out, QStringLiteral("a;"));
  {
    claCssBlock block(out);
    block.DropLast(u';');  // the string's, not the block's
    block.Put(u"b");
  }
  EXPECT_EQ(out, QStringLiteral("a;b"));
}
