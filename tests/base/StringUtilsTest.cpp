#include "StringUtils.h"

#include <gtest/gtest.h>

#include <limits>

TEST(StringUtils, StartsWithIgnoresCase) {
  struct Row {
    const char16_t* text;
    const char16_t* prefix;
    bool expected;
  };
  const Row rows[] = {
      {u"mailto:info@example.com", u"mailto:", true},
      {u"mailto:info@example.com", u"MAILTO:", true},
      {u"MailTo:x", u"mailto:", true},
      {u"anything", u"", true},
      {u"", u"", true},
      {u"mail", u"mailto:", false},  // prefix longer than the text
      {u"http://x", u"mailto:", false},
      {u"", u"a", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(StringUtils::StartsWith(QString::fromUtf16(r.text), QString::fromUtf16(r.prefix)), r.expected)
        << QString::fromUtf16(r.text).toStdString() << " / " << QString::fromUtf16(r.prefix).toStdString();
}

TEST(StringUtils, InStrReverseFindsLastOccurrenceEndingAtStart) {
  struct Row {
    qsizetype start;
    const char16_t* text;
    const char16_t* find;
    qsizetype expected;
  };
  const Row rows[] = {
      {-1, u"a.b.c", u".", 4},
      {4, u"a.b.c", u".", 4},
      {3, u"a.b.c", u".", 2},
      {1, u"a.b.c", u".", 0},
      {5, u"a.b.c", u".", 4},  // start = length behaves like -1
      {-1, u"abcabc", u"bc", 5},
      {5, u"abcabc", u"bc", 2},  // "bc" at 5 ends at 6, past the start
      {6, u"abcabc", u"bc", 5},
      {-1, u"photo.large.jpg", u".", 12},
      {-1, u"folder/sub/file", u"/", 11},
      {-1, u"line1\nline2", u"\n", 6},
      {-1, u"no separator", u".", 0},
      {-1, u"", u".", 0},
      {-1, u"abc", u"", 0},     // nothing to look for
      {99, u"a.b", u".", 2},    // past the end counts as the end
      {0, u"a.b", u".", 0},     // before the text
      {-5, u"a.b", u".", 0},
      {-1, u"ab", u"abc", 0},   // longer than the text
      {-1, u"Name.TXT", u".txt", 5},
  };
  for (const Row& r : rows)
    EXPECT_EQ(StringUtils::InStrReverse(r.start, QString::fromUtf16(r.text), QString::fromUtf16(r.find)), r.expected)
        << "start " << r.start << " in \"" << QString::fromUtf16(r.text).toStdString() << "\" for \""
        << QString::fromUtf16(r.find).toStdString() << "\"";
}

TEST(StringUtils, InStrReversePositionCutsTheTextForMid) {
  // Callers cut at the returned position with QString::left/mid; an emoji before the dot must
  // not shift the cut.
  const QString name = QStringLiteral("caf\u00e9 \U0001F600.tar.gz");
  const qsizetype dot = StringUtils::InStrReverse(-1, name, QStringLiteral("."));
  EXPECT_EQ(name.left(dot - 1), QStringLiteral("caf\u00e9 \U0001F600.tar"));
  EXPECT_EQ(name.mid(dot), QStringLiteral("gz"));
}

TEST(StringUtils, ReverseKeepsCharactersWhole) {
  struct Row {
    QString text;
    QString expected;
  };
  const Row rows[] = {
      {QString(), QString()},
      {QStringLiteral("a"), QStringLiteral("a")},
      {QStringLiteral("ab"), QStringLiteral("ba")},
      {QStringLiteral("abc"), QStringLiteral("cba")},
      {QStringLiteral("abcd"), QStringLiteral("dcba")},
      {QStringLiteral("a\U0001F600b"), QStringLiteral("b\U0001F600a")},  // surrogate pair stays in order
      {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600")},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(StringUtils::Reverse(r.text), r.expected) << r.text.toStdString();
    EXPECT_EQ(StringUtils::Reverse(StringUtils::Reverse(r.text)), r.text);
  }
}

// Numbers, appended or on their own, read as QString::number writes them, at both ends of the range
// and after text.
TEST(StringUtils, AppendNumberWritesWhatNumberWrites) {
  for (const qint64 value : {qint64(0), qint64(7), qint64(-7), qint64(10), qint64(-100), qint64(1234567890123),
                             std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()}) {
    QString text = QStringLiteral("left:");
    StringUtils::AppendNumber(text, value);
    EXPECT_EQ(text, QStringLiteral("left:") + QString::number(value)) << value;
    EXPECT_EQ(StringUtils::Number(value), QString::number(value)) << value;
  }
}

// Pieces gathered on the stack land after what the string held, in order, whatever their lengths:
// past the buffer's size they go in at once, and the writer hands over the rest when it ends.
TEST(StringUtils, PieceWriterAppendsEveryPieceInOrder) {
  const QString longPiece(1000, u'x');
  for (const qsizetype pieces : {0, 1, 20, 200}) {
    QString text = QStringLiteral("start;");
    QString expected = text;
    {
      StringUtils::PieceWriter line(text);
      for (qsizetype i = 0; i < pieces; ++i) {
        line.Put(u"px ");
        line.PutNumber(std::numeric_limits<qint64>::min() + i);
        expected += QStringLiteral("px ") + QString::number(std::numeric_limits<qint64>::min() + i);
        if (i == 7) {
          line.Put(longPiece);
          expected += longPiece;
        }
      }
    }
    EXPECT_EQ(text, expected) << pieces;
  }
}
