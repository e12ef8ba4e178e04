#include "claTextKernels.h"

#include "ScopedEnv.h"

#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
using Path = claTextKernels::Path;
using Table = claTextKernels::Table;

// Room past the text that the kernels may read, and past their output that they may write.
constexpr qsizetype kPad = 64;

std::string Bytes(const char* at, qsizetype n) { return std::string(at, size_t(std::max<qsizetype>(n, 0))); }

std::string Raw(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

std::string Shown(const std::u16string& text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size())).toUtf8().toStdString();
}

// What one kernel answers for a text: its results and the bytes or characters it made, each
// kernel called from several places of the text. Two paths agree when these are equal.
std::vector<std::string> Results(const Table& k, const std::u16string& text) {
  // The text inside initialized room, as a flattened text keeps it for the kernels' reads ahead.
  std::u16string padded = text + std::u16string(size_t(kPad), u'x');
  const char16_t* s = padded.data();
  const qsizetype n = qsizetype(text.size());
  std::vector<std::string> got;
  std::vector<char> out(size_t(4 * n + 2 * kPad), '\x55');
  std::u16string wide(size_t(n + kPad), u'\x55');
  const auto note = [&got](const std::string& what) { got.push_back(what); };

  qsizetype made = k.AsciiPrefix(s, n, out.data());
  note("ascii " + std::to_string(made) + " " + Bytes(out.data(), made));
  for (const qsizetype from : {qsizetype(0), n / 3, n / 2, n - 1}) {
    if (from < 0 || (from >= n && n > 0)) continue;
    note("next " + std::to_string(k.NextLineEnd(s, from, n)));
    const qsizetype end = k.CopyUntilLineEnd(s, from, n, wide.data());
    note("copy " + std::to_string(end) + " " + Raw(wide.substr(size_t(from), size_t(end - from))));
    for (const bool crlf : {false, true}) {
      char* at = out.data();
      const qsizetype stop = k.EncodeAscii(s, from, n, at, crlf);
      note("encode " + std::to_string(crlf) + " " + std::to_string(stop) + " " + Bytes(out.data(), at - out.data()));
    }
    if (from < n) {
      const qsizetype run = k.HtmlPlainRun(s, from, n, wide.data());
      note("html " + std::to_string(run) + " " + Raw(wide.substr(0, size_t(run - from))));
      const qsizetype bytes = k.HtmlPlainRunUtf8(s, from, n, out.data());
      note("html8 " + std::to_string(bytes) + " " + Bytes(out.data(), bytes - from));
    }
  }
  for (const bool lineEnds : {false, true}) {
    std::fill(out.begin(), out.end(), '\x55');
    made = k.NarrowPlain(s, n, out.data(), lineEnds);
    note("plain " + std::to_string(lineEnds) + " " + std::to_string(made) + " " + Bytes(out.data(), made));
    // Without line ends a writer keeps room for the bytes and eight more.
    if (!lineEnds) EXPECT_EQ(std::count(out.begin() + n + 8, out.end(), '\x55'), qsizetype(out.size()) - n - 8);
  }
  made = k.NarrowIndented(s, n, out.data());
  note("indented " + std::to_string(made) + " " + Bytes(out.data(), made));
  note("feeds " + std::to_string(k.CountLineFeeds(s, n)));
  return got;
}

// The characters that stop or change a kernel, and some that take it down another branch.
const char16_t kOdd[] = {u'\r',   u'\n',   u'\t',   u' ',    u'&',    u'<',    u'>',    u'"',   u'\'',
                         u'\0',   u'\x1F', u'\x7F', u'\x80', u'\xE9', u'\xFF', u'\u0100', u'\u07FF',
                         u'\u0800', u'\u4E2D', char16_t(0xD83D), char16_t(0xDE00), u'\uFFFD', u'\uFFFF'};

class TextKernelPaths : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (!claTextKernels::Available(GetParam()))
      GTEST_SKIP() << "the processor lacks the " << claTextKernels::Name(GetParam()) << " path";
  }
};

std::string PathName(const ::testing::TestParamInfo<Path>& info) { return claTextKernels::Name(info.param); }
}  // namespace

// The reference itself: what each kernel makes of texts whose answer is known.
TEST(TextKernels, TheScalarReferenceMakesWhatEachKernelPromises) {
  const Table& k = claTextKernels::Of(Path::Scalar);
  char out[64] = {};
  char16_t wide[64] = {};
  EXPECT_EQ(k.AsciiPrefix(u"ab\u00e9c", 4, out), 2);
  EXPECT_EQ(k.NextLineEnd(u"ab\rc\n", 0, 5), 2);
  EXPECT_EQ(k.NextLineEnd(u"ab\rc\n", 3, 5), 4);
  EXPECT_EQ(k.NextLineEnd(u"abc", 0, 3), 3);
  EXPECT_EQ(k.CopyUntilLineEnd(u"abc\nd", 1, 5, wide), 3);
  EXPECT_EQ(std::u16string(wide + 1, 2), u"bc");
  char* at = out;
  EXPECT_EQ(k.EncodeAscii(u"a\nb\rc", 0, 5, at, true), 3);
  EXPECT_EQ(Bytes(out, at - out), "a\r\nb");
  at = out;
  EXPECT_EQ(k.EncodeAscii(u"a\nb\r\u00e9", 0, 5, at, false), 4);
  EXPECT_EQ(Bytes(out, at - out), "a\nb\r");
  EXPECT_EQ(k.NarrowPlain(u"a\nb", 3, out, true), 4);
  EXPECT_EQ(Bytes(out, 4), "a\r\nb");
  EXPECT_EQ(k.NarrowPlain(u"a\nb", 3, out, false), -1);
  EXPECT_EQ(k.NarrowPlain(u"a\rb", 3, out, true), -1);
  EXPECT_EQ(k.NarrowPlain(u"a\u00e9", 2, out, true), -1);
  EXPECT_EQ(k.NarrowIndented(u"a\nb", 3, out), 5);
  EXPECT_EQ(Bytes(out, 5), "a\r\n\tb");
  EXPECT_EQ(k.NarrowIndented(u"a\r\nb", 4, out), -1);
  EXPECT_EQ(k.CountLineFeeds(u"\na\n\r", 4), 2);
  // A blank after a blank, & < > ", a control and a lone half end the run; a quote does not.
  const struct {
    const char16_t* text;
    qsizetype from, wide, utf8;
  } runs[] = {{u"a b  c", 0, 4, 4},      {u"a b  c", 4, 4, 4},  {u"it's<", 0, 4, 4},     {u"x&y", 0, 1, 1},
              {u"x\"y", 0, 1, 1},        {u"x>", 0, 1, 1},       {u"ab\tc", 0, 2, 2},     {u"\u00e9a", 0, 2, 0},
              {u"a\U0001F600", 0, 1, 1}, {u" a", 0, 2, 2},     {u"  ", 1, 1, 1},        {u"ab", 1, 2, 2}};
  for (const auto& r : runs) {
    const qsizetype n = qsizetype(std::u16string(r.text).size());
    EXPECT_EQ(k.HtmlPlainRun(r.text, r.from, n, wide), r.wide) << Shown(r.text);
    EXPECT_EQ(k.HtmlPlainRunUtf8(r.text, r.from, n, out), r.utf8) << Shown(r.text);
  }
}

// Every length up to a few blocks of the widest path, with one character that stops or changes a
// kernel at every place, and with two of them at the places that blocks start and end at.
TEST_P(TextKernelPaths, GiveTheScalarResultsWhereverAnOddCharacterStands) {
  const Table& path = claTextKernels::Of(GetParam());
  const Table& reference = claTextKernels::Of(Path::Scalar);
  for (qsizetype length = 0; length <= 70; ++length) {
    std::u16string plain;
    for (qsizetype i = 0; i < length; ++i) plain += char16_t(u'a' + (i * 7) % 26);
    ASSERT_EQ(Results(path, plain), Results(reference, plain)) << length;
    for (qsizetype at = 0; at < length; ++at) {
      for (const char16_t odd : kOdd) {
        std::u16string text = plain;
        text[size_t(at)] = odd;
        ASSERT_EQ(Results(path, text), Results(reference, text)) << length << " at " << at << " " << int(odd);
        const qsizetype other = (at + 8) % length;
        text[size_t(other)] = odd == u'\r' ? u'\n' : odd;
        ASSERT_EQ(Results(path, text), Results(reference, text)) << length << " at " << at << ", " << other;
      }
    }
  }
}

// Random texts of runs of plain characters between odd ones, of line ends in a row, blanks in a
// row and pairs whole and broken, at every alignment.
TEST_P(TextKernelPaths, GiveTheScalarResultsOnRandomTexts) {
  const Table& path = claTextKernels::Of(GetParam());
  const Table& reference = claTextKernels::Of(Path::Scalar);
  QRandomGenerator random(20261228);
  for (int round = 0; round < 4000; ++round) {
    std::u16string text;
    const qsizetype length = random.bounded(round < 3000 ? 80 : 600);
    while (qsizetype(text.size()) < length) {
      switch (random.bounded(6)) {
        case 0: text += kOdd[random.bounded(int(std::size(kOdd)))]; break;
        case 1: text += std::u16string(size_t(random.bounded(1, 4)), random.bounded(2) ? u' ' : u'\n'); break;
        case 2: text += u"\r\n"; break;
        case 3: text += u"\U0001F600"; break;
        default:
          for (int k = random.bounded(40); k > 0; --k) text += char16_t(u' ' + random.bounded(95));
      }
    }
    text.resize(size_t(length));
    // Where the text starts within a block of the widest path.
    const std::u16string shifted = std::u16string(size_t(random.bounded(16)), u'-') + text;
    ASSERT_EQ(Results(path, text), Results(reference, text)) << round << " " << Shown(text);
    ASSERT_EQ(Results(path, shifted), Results(reference, shifted)) << round << " " << Shown(shifted);
  }
}

// A count of line feeds that wraps a lane's counter in a short count would show on long texts.
TEST_P(TextKernelPaths, CountLongRunsOfLineFeedsWhole) {
  const Table& path = claTextKernels::Of(GetParam());
  for (const qsizetype length : {qsizetype(4095), qsizetype(4096 + 9), qsizetype(600000)}) {
    std::u16string text(size_t(length), u'\n');
    EXPECT_EQ(path.CountLineFeeds(text.data(), length), length);
  }
}

INSTANTIATE_TEST_SUITE_P(, TextKernelPaths, ::testing::Values(Path::Sse2, Path::Avx2), PathName);

TEST(TextKernels, AForcedPathIsActiveAndOneTheProcessorLacksFallsBack) {
  const Path before = claTextKernels::ActivePath();
  claTextKernels::ForcePath(Path::Scalar);
  EXPECT_EQ(claTextKernels::ActivePath(), Path::Scalar);
  EXPECT_EQ(&claTextKernels::Active(), &claTextKernels::Of(Path::Scalar));
  claTextKernels::ForcePath(Path::Avx2);
  EXPECT_EQ(claTextKernels::ActivePath(), claTextKernels::Best());
  EXPECT_TRUE(claTextKernels::Available(claTextKernels::ActivePath()));
  claTextKernels::ForcePath(before);
}

TEST(TextKernels, TheEnvironmentNamesThePathAndAnUnknownNameGetsTheBest) {
  const struct {
    const char* value;
    Path path;
  } rows[] = {{"scalar", Path::Scalar}, {"sse2", Path::Sse2}, {"avx2", Path::Avx2},
              {"", claTextKernels::Best()}, {"AVX-512", claTextKernels::Best()}};
  for (const auto& r : rows) {
    const ScopedEnv env("SOLVANTO_TEXT_KERNEL", r.value);
    EXPECT_EQ(claTextKernels::PathFromEnvironment(), r.path) << r.value;
  }
}
