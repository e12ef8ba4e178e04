#include "claStylesheets.h"

#include "TextKernelPaths.h"
#include "claTextFile.h"

#include <QCryptographicHash>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

namespace {
// The name part by its definition: the MD5 of the UTF-8 text, byte k and byte k + 8 halved, in
// lower-case hex without padding.
QString ReferenceHash(const QString& text) {
  const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
  QString hex;
  for (int k = 0; k < 8; ++k) hex += QString::number((quint8(digest[k]) + quint8(digest[k + 8])) / 2, 16);
  return hex;
}

// The bytes the style file makes of a stylesheet's text: UTF-8, every line end CR LF.
QByteArray StyleFileBytes(const QString& text) {
  QByteArray bytes;
  char16_t pending = 0;
  claTextFile::AppendUtf8(bytes, text, pending, true);
  return bytes;
}

// The tests of texts of every length, with line breaks and other letters at every place, run on
// each path of the text kernels.
class CssRegistryOnEachKernelPath : public OnEachTextKernelPath<> {};
SOLVANTO_ON_EACH_TEXT_KERNEL_PATH(CssRegistryOnEachKernelPath);
}  // namespace

TEST(CssRegistry, HashOfTheWorkedExample) {
  EXPECT_EQ(claStylesheets::CalculateHash(QStringLiteral("right:299px;")), QStringLiteral("4dd72bc8f669de2"));
  claStylesheets css;
  EXPECT_EQ(css.AddStyle(42, QStringLiteral("picture"), QStringLiteral("right:299px;")),
            QStringLiteral("picture4dd72bc8f669de2"));
}

// The name part by its definition: the MD5 of the UTF-8 text, byte k and byte k + 8 halved, in
// lower-case hex without padding.
TEST_P(CssRegistryOnEachKernelPath, HashFollowsItsDefinitionAtEveryLengthAndCharacter) {
  // Around the 64-byte blocks of the digest and its two-block tail, and the stack buffer's edge.
  for (const qsizetype length : {0, 1, 7, 8, 9, 15, 16, 17, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 511, 512, 513,
                                 1000, 8191, 8192, 8193, 20000}) {
    QString ascii;
    for (qsizetype i = 0; i < length; ++i) ascii += QChar(u'!' + char16_t(i % 90));
    EXPECT_EQ(claStylesheets::CalculateHash(ascii), ReferenceHash(ascii)) << length;
    // One character beyond ASCII, at the start, in the middle and at the end.
    for (const qsizetype at : {qsizetype(0), length / 2, length - 1}) {
      if (at < 0 || at >= length) continue;
      for (const char16_t c : {u'\u0080', u'\u00e9', u'\u20ac'}) {
        QString other = ascii;
        other[at] = QChar(c);
        EXPECT_EQ(claStylesheets::CalculateHash(other), ReferenceHash(other)) << length << " " << at;
      }
    }
  }
}

// Every length up to some of the digest's 64-byte blocks, and a character beyond ASCII at the
// edges of a block and of the kernels' 8- and 16-character steps, against the definition.
TEST_P(CssRegistryOnEachKernelPath, HashIsRightAtEveryLengthOfAFewBlocks) {
  for (qsizetype length = 0; length <= 300; ++length) {
    QString ascii;
    for (qsizetype i = 0; i < length; ++i) ascii += QChar(u' ' + char16_t((i * 7) % 95));
    ASSERT_EQ(claStylesheets::CalculateHash(ascii), ReferenceHash(ascii)) << length;
    for (const qsizetype at : {0, 7, 8, 15, 16, 63, 64, 127, 128, 191, 200, 255, 256, 299}) {
      if (at >= length) continue;
      QString other = ascii;
      other[at] = QChar(at % 2 ? u'\u00ff' : u'\u0100');  // narrowed alike by a saturating pack
      ASSERT_EQ(claStylesheets::CalculateHash(other), ReferenceHash(other)) << length << " " << at;
    }
  }
}

TEST(CssRegistry, EqualBlocksShareOneNameAndOneRule) {
  claStylesheets css;
  const QString a = css.AddStyle(1, QStringLiteral("pageItem"), QStringLiteral("left:0;"));
  EXPECT_EQ(css.AddStyle(2, QStringLiteral("pageItem"), QStringLiteral("  left:0;\n")), a);  // trimmed, other owner
  const QString b = css.AddStyle(1, QStringLiteral("shape"), QStringLiteral("left:0;"));
  EXPECT_NE(a, b);
  EXPECT_EQ(css.RuleCount(), 1);
  EXPECT_EQ(css.ExportStyle(), QStringLiteral(".%1, .%2 {\n\tleft:0;\n}\n").arg(a, b));
  EXPECT_EQ(css.ExportStyle(), css.ExportStyle());
}

TEST(CssRegistry, BlocksDifferingInCaseAreDifferentRules) {
  claStylesheets css;
  const QString lower = css.AddStyle(1, QStringLiteral("p"), QStringLiteral("background:url(media/a.jpg);"));
  const QString upper = css.AddStyle(1, QStringLiteral("p"), QStringLiteral("background:url(media/A.jpg);"));
  EXPECT_NE(lower, upper);
  EXPECT_EQ(css.RuleCount(), 2);
  EXPECT_TRUE(css.ExportStyle().contains(QStringLiteral("url(media/A.jpg)")));
}

TEST(CssRegistry, MultiLineBlocksAreIndentedAndEmptyRegistryIsEmpty) {
  claStylesheets css;
  EXPECT_EQ(css.ExportStyle(), QString());
  const QString n = css.AddStyle(1, QStringLiteral("x"), QStringLiteral("a:1;\nb:2;"));
  EXPECT_EQ(css.ExportStyle(), QStringLiteral(".%1 {\n\ta:1;\n\tb:2;\n}\n").arg(n));
  claStylesheets empty;
  const QString e = empty.AddStyle(1, QStringLiteral("x"), QStringLiteral("   "));
  EXPECT_EQ(empty.ExportStyle(), QStringLiteral(".%1 {\n\t\n}\n").arg(e));
}

// A block is found again by its text, however long, in data of its own each time (so that not its
// data but its characters are looked at): at every length the text index reads in steps of its
// own, a repeat gets the first one's name and adds no rule, and a block that differs from it in
// its first or its last character is another block.
TEST(CssRegistry, ABlockOfAnyLengthIsFoundAgainByItsText) {
  claStylesheets css;
  qsizetype rules = 0;
  for (qsizetype length = 1; length <= 160; ++length) {
    QString text;
    for (qsizetype i = 0; i < length; ++i) text += QChar(u'a' + char16_t((i * 5) % 26));
    QString first = text, last = text;
    first[0] = QChar(u'#');
    last[length - 1] = QChar(u'#');
    const QString name = css.AddStyle(1, QStringLiteral("p"), QString(text.constData(), length));
    rules += 1;
    QStringList others{first};
    if (last != first) others.append(last);
    for (const QString& other : others) {
      EXPECT_NE(css.AddStyle(1, QStringLiteral("p"), QString(other.constData(), length)), name) << length;
      ++rules;
    }
    ASSERT_EQ(css.AddStyle(2, QStringLiteral("p"), QString(text.constData(), length)), name) << length;
    ASSERT_EQ(css.RuleCount(), rules) << length;
  }
}

namespace {
// Every text hashes alike, so each new text collides with the names before it.
class CollidingRegistry : public claStylesheets {
 protected:
  HashPart HashText(const QString&, const HashPart&) const override { return HashPart(u"abc"); }
};
}  // namespace

TEST(CssRegistry, TakenNamesAreExtendedByOwnerIdThenCounter) {
  CollidingRegistry css;
  EXPECT_EQ(css.AddStyle(42, QStringLiteral("p"), QStringLiteral("a:1;")), QStringLiteral("pabc"));
  EXPECT_EQ(css.AddStyle(42, QStringLiteral("p"), QStringLiteral("b:2;")), QStringLiteral("pabc42"));
  EXPECT_EQ(css.AddStyle(42, QStringLiteral("p"), QStringLiteral("c:3;")), QStringLiteral("pabc421"));
  EXPECT_EQ(css.AddStyle(42, QStringLiteral("p"), QStringLiteral("d:4;")), QStringLiteral("pabc422"));
  EXPECT_EQ(css.AddStyle(42, QStringLiteral("p"), QStringLiteral("b:2;")), QStringLiteral("pabc42"));  // known text
  // A text whose first name is taken gets a name per owner; both select its one rule.
  const QString other = css.AddStyle(7, QStringLiteral("p"), QStringLiteral("b:2;"));
  EXPECT_EQ(other, QStringLiteral("pabc7"));
  EXPECT_TRUE(css.ExportStyle().contains(QStringLiteral(".pabc42, .pabc7 {\n\tb:2;")));
}

TEST(CssRegistry, LinkStatesKeepTheirCascadeOrderAfterSharedRules) {
  claStylesheets css;
  // A block that equals a later hover block is registered first as a plain rule.
  const QString plain = css.AddStyle(1, QStringLiteral("text"), QStringLiteral("color:#ff0000;"));
  css.AddPseudoStyle(QString(), QStringLiteral("color:#000000;"));
  css.AddPseudoStyle(QStringLiteral("link"), QStringLiteral("color:#0000ff;"));
  css.AddPseudoStyle(QStringLiteral("visited"), QStringLiteral("color:#0000ff;"));
  css.AddPseudoStyle(QStringLiteral("hover"), QStringLiteral("color:#ff0000;"));
  css.AddPseudoStyle(QStringLiteral("active"), QStringLiteral("color:#00ff00;"));
  const QString link = css.AddPseudoStyleDone(1, QStringLiteral("link"));
  const QString out = css.ExportStyle();
  const auto at = [&](const QString& s) { return out.indexOf(s); };
  ASSERT_GE(at(QStringLiteral(".%1:link").arg(link)), 0);
  EXPECT_LT(at(QStringLiteral(".%1 {").arg(plain)), at(QStringLiteral(".%1:link").arg(link)));
  EXPECT_LT(at(QStringLiteral(".%1:link").arg(link)), at(QStringLiteral(".%1:visited").arg(link)));
  EXPECT_LT(at(QStringLiteral(".%1:visited").arg(link)), at(QStringLiteral(".%1:hover").arg(link)));
  EXPECT_LT(at(QStringLiteral(".%1:hover").arg(link)), at(QStringLiteral(".%1:active").arg(link)));
  EXPECT_TRUE(out.contains(QStringLiteral(".%1 {\n\tcolor:#000000;").arg(link)));  // plain state: bare selector

  // The same group on another page: same name, no second set of state rules.
  const qsizetype before = css.RuleCount();
  css.AddPseudoStyle(QString(), QStringLiteral("color:#000000;"));
  css.AddPseudoStyle(QStringLiteral("link"), QStringLiteral("color:#0000ff;"));
  css.AddPseudoStyle(QStringLiteral("visited"), QStringLiteral("color:#0000ff;"));
  css.AddPseudoStyle(QStringLiteral("hover"), QStringLiteral("color:#ff0000;"));
  css.AddPseudoStyle(QStringLiteral("active"), QStringLiteral("color:#00ff00;"));
  EXPECT_EQ(css.AddPseudoStyleDone(2, QStringLiteral("link")), link);
  EXPECT_EQ(css.RuleCount(), before);
}

TEST(CssRegistry, EmptyGroupsReturnANameAndAddNoRule) {
  claStylesheets css;
  EXPECT_FALSE(css.AddPseudoStyleDone(1, QStringLiteral("link")).isEmpty());
  css.AddStyleMq(QString());
  EXPECT_EQ(css.AddStyleMqDone(1, QStringLiteral("html")), QStringLiteral("html") + claStylesheets::CalculateHash(QString()));
  EXPECT_EQ(css.RuleCount(), 0);
  EXPECT_FALSE(css.NextMq());
  css.AddStyleMq(QStringLiteral("margin:0;"));
  const QString mq = css.AddStyleMqDone(1, QStringLiteral("html"));
  EXPECT_EQ(css.ExportStyle(), QStringLiteral(".%1 {\n\tmargin:0;\n}\n").arg(mq));
}

namespace {
// One button-like group: the plain look and its four states.
QString Group(claStylesheets& css, qint64 owner, const QString& normal, const QString& hover) {
  css.AddPseudoStyle(QString(), normal);
  css.AddPseudoStyle(QStringLiteral("link"), normal);
  css.AddPseudoStyle(QStringLiteral("visited"), normal);
  css.AddPseudoStyle(QStringLiteral("hover"), hover);
  css.AddPseudoStyle(QStringLiteral("active"), normal);
  return css.AddPseudoStyleDone(owner, QStringLiteral("link"));
}
}  // namespace

// A group handed over again, in the very strings of the time before or in others, is the same
// group; a group with one block changed, however small the change, is a new one.
TEST(CssRegistry, ARepeatedGroupIsToldByItsTextsWhateverStringsHoldThem) {
  claStylesheets css;
  const QString normal = QStringLiteral("color:#000000;"), hover = QStringLiteral("color:#ff0000;");
  const QString first = Group(css, 1, normal, hover);
  const qsizetype rules = css.RuleCount();
  EXPECT_EQ(Group(css, 2, normal, hover), first);
  EXPECT_EQ(Group(css, 3, QString(normal.constData(), normal.size()), QString(hover.constData(), hover.size())), first);
  EXPECT_EQ(css.RuleCount(), rules);

  static const char16_t kGreen[] = u"color:#00ff00;";
  const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(kGreen), 14);
  const QString green = Group(css, 4, normal, raw);
  EXPECT_NE(green, first);
  EXPECT_EQ(Group(css, 5, normal, raw), green);
  QString almost = hover;
  almost[13] = u':';  // the same length, the last character other
  const QString changed = Group(css, 6, normal, almost);
  EXPECT_NE(changed, first);
  EXPECT_EQ(Group(css, 7, normal, QStringLiteral("color:#00ff00;")), green);
  EXPECT_EQ(Group(css, 8, normal, hover), first);
  const QString out = css.ExportStyle();
  EXPECT_TRUE(out.contains(QStringLiteral(".%1:hover {\n\tcolor:#ff0000:\n}").arg(changed))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral(".%1:hover {\n\tcolor:#00ff00;").arg(green))) << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral(":hover {")), 3);
}

// A group handed over again in the same strings, white space around them and all, is the same
// group; one that begins alike but has a state more or less, or is handed over in other strings
// with the same trimmed texts, is told by its texts.
TEST(CssRegistry, AGroupThatBeginsLikeTheLastIsToldByAllItsStates) {
  claStylesheets css;
  const QString normal = QStringLiteral("  color:#000000;\n"), hover = QStringLiteral("color:#ff0000;\n");
  const QString link = QStringLiteral("link"), over = QStringLiteral("hover"), down = QStringLiteral("active");
  const auto group = [&](qint64 owner, int states) {
    css.AddPseudoStyle(QString(), normal);
    if (states > 0) css.AddPseudoStyle(link, normal);
    if (states > 1) css.AddPseudoStyle(over, hover);
    if (states > 2) css.AddPseudoStyle(down, normal);
    return css.AddPseudoStyleDone(owner, QStringLiteral("b"));
  };
  const QString two = group(1, 2);
  const qsizetype rules = css.RuleCount();
  EXPECT_EQ(group(2, 2), two);
  EXPECT_EQ(css.RuleCount(), rules);
  const QString three = group(3, 3), one = group(4, 1);
  EXPECT_NE(three, two);
  EXPECT_NE(one, two);
  EXPECT_NE(one, three);
  EXPECT_EQ(group(5, 2), two);
  css.AddPseudoStyle(QString(), QStringLiteral("color:#000000;"));
  css.AddPseudoStyle(QStringLiteral("link"), QStringLiteral(" color:#000000; "));
  css.AddPseudoStyle(QStringLiteral("hover"), QStringLiteral("color:#ff0000;"));
  EXPECT_EQ(css.AddPseudoStyleDone(6, QStringLiteral("b")), two);
  EXPECT_EQ(group(7, 3), three);
  const QString out = css.ExportStyle();
  EXPECT_EQ(out.count(QStringLiteral(":hover {")), 2) << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral(":active {")), 1) << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral(":link {")), 3) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral(".%1:hover {\n\tcolor:#ff0000;\n}").arg(two))) << out.toStdString();
}

// A repeated group is named anew under another prefix, with state rules of its own, and under the
// first prefix again by its first name, without more rules.
TEST(CssRegistry, ARepeatedGroupUnderAnotherPrefixGetsTheOtherPrefixsName) {
  claStylesheets css;
  const QString normal = QStringLiteral("color:#000000;"), hover = QStringLiteral("color:#ff0000;");
  const auto group = [&](qint64 owner, const QString& prefix) {
    css.AddPseudoStyle(QString(), normal);
    css.AddPseudoStyle(QStringLiteral("hover"), hover);
    return css.AddPseudoStyleDone(owner, prefix);
  };
  const QString link = group(1, QStringLiteral("link"));
  const QString button = group(2, QStringLiteral("button"));
  ASSERT_TRUE(link.startsWith(QStringLiteral("link")));
  EXPECT_EQ(button, QStringLiteral("button") + link.mid(4));
  const qsizetype rules = css.RuleCount();
  EXPECT_EQ(group(3, QStringLiteral("link")), link);
  EXPECT_EQ(group(4, QString(QStringLiteral("button"))), button);  // the prefix's text, not its data
  EXPECT_EQ(group(5, QStringLiteral("button")), button);
  EXPECT_EQ(css.RuleCount(), rules);
  const QString out = css.ExportStyle();
  EXPECT_EQ(out.count(QStringLiteral(".%1:hover {").arg(link)), 1) << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral(".%1:hover {").arg(button)), 1) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral(".%1, .%2 {\n\tcolor:#000000;\n}").arg(link, button))) << out.toStdString();
}

// A group whose name another text took first is named by its owner, once per owner, with the
// state rules under each name.
TEST(CssRegistry, ARepeatedGroupWithATakenNameIsNamedPerOwner) {
  CollidingRegistry css;
  EXPECT_EQ(css.AddStyle(1, QStringLiteral("link"), QStringLiteral("x:1;")), QStringLiteral("linkabc"));
  const QString normal = QStringLiteral("color:#000000;"), hover = QStringLiteral("color:#ff0000;");
  EXPECT_EQ(Group(css, 5, normal, hover), QStringLiteral("linkabc5"));
  EXPECT_EQ(Group(css, 6, normal, hover), QStringLiteral("linkabc6"));
  const qsizetype rules = css.RuleCount();
  EXPECT_EQ(Group(css, 5, normal, hover), QStringLiteral("linkabc5"));
  EXPECT_EQ(css.RuleCount(), rules);
  const QString out = css.ExportStyle();
  EXPECT_EQ(out.count(QStringLiteral(".linkabc5:hover {")), 1) << out.toStdString();
  EXPECT_EQ(out.count(QStringLiteral(".linkabc6:hover {")), 1) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral(".linkabc5, .linkabc6 {\n\tcolor:#000000;"))) << out.toStdString();
}

// A block handed over again in the very same string is the same text, named as any other: by its
// owner where its plain name is another's.
TEST(CssRegistry, ABlockHandedOverInTheSameStringIsNamedAsAnyOther) {
  CollidingRegistry css;
  EXPECT_EQ(css.AddStyle(1, QStringLiteral("p"), QStringLiteral("z:0;")), QStringLiteral("pabc"));
  const QString block = QStringLiteral("a:1;");
  EXPECT_EQ(css.AddStyle(7, QStringLiteral("p"), block), QStringLiteral("pabc7"));
  EXPECT_EQ(css.AddStyle(8, QStringLiteral("p"), block), QStringLiteral("pabc8"));
  EXPECT_EQ(css.AddStyle(7, QStringLiteral("p"), block), QStringLiteral("pabc7"));
  EXPECT_EQ(css.AddStyle(9, QStringLiteral("q"), block), QStringLiteral("qabc"));
  EXPECT_EQ(css.AddStyle(10, QStringLiteral("q"), block), QStringLiteral("qabc"));
  // With white space around it, kept as it was handed over: trimmed every time.
  const QString padded = QString::fromLatin1(" b:2;\n");
  const QString b = css.AddStyle(1, QStringLiteral("r"), padded);
  EXPECT_EQ(css.AddStyle(2, QStringLiteral("r"), padded), b);
  EXPECT_EQ(css.AddStyle(3, QStringLiteral("r"), QStringLiteral("b:2;")), b);
  const QString out = css.ExportStyle();
  EXPECT_TRUE(out.contains(QStringLiteral(".pabc7, .pabc8, .qabc {\n\ta:1;\n}"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral(".%1 {\n\tb:2;\n}").arg(b))) << out.toStdString();
  EXPECT_EQ(css.RuleCount(), 3);
}

// The stylesheet indents every line of a block by a tab, wherever its line breaks fall; blocks
// built in roomy buffers are kept as copies, many of them, some longer than others taken together.
TEST_P(CssRegistryOnEachKernelPath, EveryBlockIsWrittenIndentedWhereverItsLineBreaksFall) {
  claStylesheets css;
  QString expected;
  const auto indented = [](QString block) { return block.replace(u'\n', QStringLiteral("\n\t")); };
  for (int k = 0; k < 400; ++k) {
    QString block;
    block.reserve(k == 200 ? 100000 : 4096);  // much room to spare: the registry keeps a copy
    const int lines = 1 + k % 5;
    for (int line = 0; line < lines; ++line) {
      if (line) block += u'\n';
      block += QString(k * 7 % 23 + line * 3 % 11, QChar(u'a' + line));  // some lines empty
      block += QString::number(k);
    }
    if (k == 200) block += QString(40000, u'z');  // longer than the copies' usual store
    const QString expectedBlock = block;
    const QString name = css.AddStyle(k, QStringLiteral("p"), std::move(block));
    expected += u'.' + name + QStringLiteral(" {\n\t") + indented(expectedBlock) + QStringLiteral("\n}\n");
  }
  EXPECT_EQ(css.ExportStyle(), expected);
  EXPECT_EQ(css.RuleCount(), 400);
}

// Lines of every length from empty to longer than the steps the writer takes at once, one after
// another and each alone at a block's end.
TEST_P(CssRegistryOnEachKernelPath, LinesOfEveryLengthAreIndented) {
  claStylesheets css;
  QString expected;
  const auto rule = [&](qint64 owner, const QString& block) {
    const QString name = css.AddStyle(owner, QStringLiteral("p"), block);
    ASSERT_EQ(block, block.trimmed());
    expected += u'.' + name + QStringLiteral(" {\n\t") + QString(block).replace(u'\n', QStringLiteral("\n\t")) +
                QStringLiteral("\n}\n");
  };
  QString all = QStringLiteral("start;\n");  // a block is trimmed: no line break first
  for (int length = 0; length <= 80; ++length) {
    all += QString(length, QChar(u'a' + length % 26)) + u'\n';
    rule(length, QStringLiteral("x:1;\n") + QString(length, u'y') + QStringLiteral(";"));
  }
  rule(100, all + QStringLiteral("end;"));
  rule(101, all + QStringLiteral("content:\"\u00e9\";\nend;"));  // counted the UTF-8 way
  EXPECT_EQ(css.ExportStyle(), expected);
}

// Blocks of every length up to some chunks, with breaks in runs and alone, at the start of a
// chunk, at its end and across it, near the block's end and far from it.
TEST_P(CssRegistryOnEachKernelPath, BreaksAnywhereInBlocksOfEveryLengthAreIndented) {
  claStylesheets css;
  QString expected;
  quint32 seed = 12345;
  for (int length = 1; length <= 200; ++length) {
    for (int density : {2, 5, 17, 40}) {
      QString block = QString::number(density) + u'-';  // no two blocks alike
      for (int k = 0; k < length; ++k) {
        seed = seed * 1103515245u + 12345u;
        const bool lineBreak = k > 0 && k < length - 1 && (seed >> 16) % quint32(density) == 0;
        block += lineBreak ? QChar(u'\n') : QChar(u'a' + k % 26);
      }
      const QString name = css.AddStyle(length * 100 + density, QStringLiteral("p"), block);
      expected += u'.' + name + QStringLiteral(" {\n\t") + QString(block).replace(u'\n', QStringLiteral("\n\t")) +
                  QStringLiteral("\n}\n");
    }
  }
  EXPECT_EQ(css.ExportStyle(), expected);
  EXPECT_EQ(css.ExportStyleUtf8(), StyleFileBytes(expected));
}

// The stylesheet's file bytes are written straight: they must be the bytes the style file makes of
// ExportStyle() (UTF-8, line ends CR LF), whatever a block holds: ASCII rules are narrowed in steps
// of sixteen and eight characters with their line breaks anywhere in them, and others are encoded.
TEST_P(CssRegistryOnEachKernelPath, StyleBytesAreTheStyleFilesBytesOfTheText) {
  const auto line = [](qsizetype length, char16_t first) {
    QString text;
    for (qsizetype i = 0; i < length; ++i) text += QChar(char16_t(first + i % 26));
    return text;
  };
  QStringList blocks;
  // Line breaks before, at and after the steps' edges, lines of every length up to two steps.
  for (qsizetype length = 1; length <= 34; ++length)
    blocks << line(length, u'a') + u'\n' + line(35 - length, u'A') + u'\n' + line(length % 7 + 1, u'a');
  blocks << line(100, u'a') << QStringLiteral("a:1;\n\nb:2;") << QStringLiteral("a:1;\r\nb:2;")
         << QStringLiteral("a:1;\rb:2;") << line(20, u'a') + QStringLiteral("\r\r\n\n") + line(20, u'a')
         << QStringLiteral("content:\"\u00e9\u20ac\";\nb:2;") << line(40, u'a') + u'\u00e9'
         << QStringLiteral("content:\"") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\";")
         << QStringLiteral("a:") + QChar(0xD83D) + QStringLiteral(";\nb:") + QChar(0xDE00) + u';'
         << QStringLiteral("a:1;") + QChar(0xD83D) << QChar(0xDE00) + QStringLiteral("a:1;");
  for (const QString& block : blocks) {
    SCOPED_TRACE(block.toStdString());
    claStylesheets css;
    css.AddStyle(1, QStringLiteral("shape"), QStringLiteral("left:0;"));
    css.AddStyle(1, QStringLiteral("shape"), block);
    css.AddStyle(2, QStringLiteral("other"), block);  // a second selector
    css.AddStyle(1, QStringLiteral("p\u00e9"), QStringLiteral("top:0;"));  // a name beyond ASCII
    css.AddStyle(1, QStringLiteral("shape"), QStringLiteral("right:0;"));
    css.AddPseudoStyle(QString(), QStringLiteral("color:#000000;"));
    css.AddPseudoStyle(QStringLiteral("hover"), block);
    css.AddPseudoStyleDone(1, QStringLiteral("link"));
    EXPECT_EQ(css.ExportStyleUtf8(), StyleFileBytes(css.ExportStyle()));
  }
  EXPECT_EQ(claStylesheets().ExportStyleUtf8(), QByteArray());
}

// The registries of later runs take the digests of blocks they have seen before from a memo: a
// block's name must still be its definition's, a block that differs from a remembered one in a
// single character must get its own, and the stylesheet must still be written from each block's
// own line breaks. Registries that live at the same time, on one thread or several, each stay
// right.
TEST(CssRegistry, LaterRunsNameEveryBlockByItsOwnText) {
  QStringList blocks;
  for (const qsizetype length : {1, 2, 55, 63, 64, 65, 128, 218, 1000}) {
    QString text;
    for (qsizetype i = 0; i < length; ++i) text += QChar(i % 9 == 8 ? u'\n' : char16_t(u'a' + (i * 7) % 26));
    blocks << text;
    QString first = text, last = text;
    first[0] = QChar(u'#');
    last[length - 1] = QChar(u'\n');
    blocks << first << last << text + QStringLiteral("\u00e9");
  }
  blocks.removeDuplicates();
  // Each run registers its blocks in strings of its own, every block again in another order in
  // the next run; the runs in `beside` live at the same time as the one before them.
  const auto run = [&](int order) {
    claStylesheets css;
    QStringList names;
    for (qsizetype k = 0; k < blocks.size(); ++k) {
      const QString& block = blocks[(k * (order * 2 + 1)) % blocks.size()];
      const QString name = css.AddStyle(1, QStringLiteral("p"), QString(block.constData(), block.size()));
      // A block ending in a line break is trimmed by the registry: its name is that of the rest.
      if (name != QStringLiteral("p") + claStylesheets::CalculateHash(block.trimmed())) return false;
    }
    return css.ExportStyleUtf8() == StyleFileBytes(css.ExportStyle());
  };
  for (int order = 0; order < 4; ++order) EXPECT_TRUE(run(order)) << order;
  {
    claStylesheets beside;
    beside.AddStyle(1, QStringLiteral("p"), blocks.front());
    EXPECT_TRUE(run(5));
  }
  EXPECT_TRUE(run(6));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int order = 0; order < 5; ++order)
        if (!run(t + order)) ++wrong;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A page's runs, as its items are edited, register thousands of blocks, more or fewer than the run
// before and in another order, after a run whose names all collided and beside other pages' runs:
// each run names every block by its own text alone, past every size at which its tables grow,
// and writes each rule once in the order it came.
TEST(CssRegistry, LaterRunsOfAnyOrderAndSizeNameEveryBlockAsAFirstRunWould) {
  const auto block = [](int k) { return QStringLiteral("left:%1px;\ntop:%2px;").arg(k).arg(k * 7 % 1000); };
  const auto run = [&](int count, int first, int step) {
    claStylesheets css;
    QString expected;
    for (int n = 0; n < count; ++n) {
      const QString text = block(first + (n * step) % count);
      const QString name = QStringLiteral("pageItem") + ReferenceHash(text);
      // Each block twice, once with the line end the registry cuts off, and a shared one between.
      if (css.AddStyle(n, QStringLiteral("pageItem"), text + QLatin1Char('\n')) != name) return false;
      if (css.AddStyle(n, QStringLiteral("pageItem"), text) != name) return false;
      if (css.AddStyle(n, QStringLiteral("itemContent"), QStringLiteral("width:100%;")) !=
          QStringLiteral("itemContent") + ReferenceHash(QStringLiteral("width:100%;")))
        return false;
      expected += QLatin1Char('.') + name + QStringLiteral(" {\n\t") + QString(text).replace(u'\n', QStringLiteral("\n\t")) +
                  QStringLiteral("\n}\n");
      if (n == 0)
        expected += QStringLiteral(".itemContent") + ReferenceHash(QStringLiteral("width:100%;")) +
                    QStringLiteral(" {\n\twidth:100%;\n}\n");
    }
    return css.RuleCount() == (count ? count + 1 : 0) && css.ExportStyle() == expected &&
           css.ExportStyleUtf8() == StyleFileBytes(expected);
  };
  {
    CollidingRegistry colliding;
    for (int n = 0; n < 50; ++n) colliding.AddStyle(n, QStringLiteral("pageItem"), block(n));
  }
  const struct {
    int count, first, step;
  } runs[] = {{3000, 0, 1}, {3000, 0, 1}, {20, 0, 1}, {5000, 0, 1}, {5000, 0, 7}, {0, 0, 1}, {700, 4000, 1},
              {12000, 0, 1}, {13000, 6, 1}, {1, 0, 1}};
  for (const auto& r : runs) EXPECT_TRUE(run(r.count, r.first, r.step)) << r.count << " " << r.first << " " << r.step;
  // Registries that live at the same time, each with a memo of its own or the one left before.
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 3; ++k)
        if (!run(2000 + 1000 * t, t * 10 + k, 1)) ++wrong;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
