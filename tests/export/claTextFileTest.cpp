// The output text file: every line end becomes CR LF, and the text reaches the disk only at Close.
#include "claTextFile.h"

#include "claContentDates.h"
#include "claWaitFor.h"

#include "TextKernelPaths.h"
#include "claException.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tests of texts of every length and every place of their line ends and other letters run on
// each path of the text kernels.
class TextFileOnEachKernelPath : public OnEachTextKernelPath<> {};
SOLVANTO_ON_EACH_TEXT_KERNEL_PATH(TextFileOnEachKernelPath);
}  // namespace

TEST_P(TextFileOnEachKernelPath, EveryKindOfLineEndBecomesCrLf) {
  const struct {
    const char16_t* text;
    const char16_t* written;
  } cases[] = {
      {u"", u""},
      {u"a", u"a"},
      {u"a\nb", u"a\r\nb"},
      {u"a\r\nb", u"a\r\nb"},
      {u"a\rb", u"a\r\nb"},
      {u"\r", u"\r\n"},
      {u"\n\r", u"\r\n\r\n"},
      {u"a\r\r\nb\n\nc\r", u"a\r\n\r\nb\r\n\r\nc\r\n"},
      {u"\tx\u00e9\U0001F600\n", u"\tx\u00e9\U0001F600\r\n"},
  };
  for (const auto& k : cases) {
    QString out = QStringLiteral("head|");
    claTextFile::AppendCrLf(out, QStringView(k.text));
    EXPECT_EQ(out, QStringLiteral("head|") + QString::fromUtf16(k.written)) << QString::fromUtf16(k.text).toStdString();
  }
  // Far more line ends than the room kept for them, in pieces of several sizes. A lone CR is never
  // followed by a LF here, which would make one line end of the two.
  QString text;
  QString expected;
  for (int i = 0; i < 300; ++i) {
    const QString line = QString(i % 7, u'x') + u'y';
    text += line + (i % 3 == 0 ? u"\r" : i % 3 == 1 ? u"\n" : u"\r\n");
    expected += line + u"\r\n";
  }
  QString out;
  for (int piece = 1; piece < 40; piece += 13) {
    out.clear();
    for (qsizetype at = 0; at < text.size();) {
      // A piece never ends between the CR and the LF of one line end here.
      qsizetype n = std::min<qsizetype>(piece, text.size() - at);
      if (text[at + n - 1] == u'\r' && at + n < text.size() && text[at + n] == u'\n') ++n;
      claTextFile::AppendCrLf(out, QStringView(text).mid(at, n));
      at += n;
    }
    EXPECT_EQ(out, expected) << piece;
  }
}

TEST_P(TextFileOnEachKernelPath, LongLinesKeepEveryCharacterWhereverTheirLineEndFalls) {
  // Lines of every length around the sizes the text is copied in, each ended by each kind of line
  // end, and text after the last one.
  QString text;
  QString expected;
  const char16_t* const ends[] = {u"\n", u"\r", u"\r\n"};
  for (int length = 0; length < 100; ++length) {
    for (int kind = 0; kind < 3; ++kind) {
      QString line;
      for (int k = 0; k < length; ++k) line += QChar(k % 29 == 5 ? u'\u00e9' : char16_t(u'a' + (k + length + kind) % 26));
      text += line + QStringView(ends[kind]);
      expected += line + u"\r\n";
    }
  }
  text += QString(45, u'z');
  expected += QString(45, u'z');
  for (const QString& head : {QString(), QStringLiteral("head|")}) {
    QString out = head;
    claTextFile::AppendCrLf(out, text);
    EXPECT_EQ(out, head + expected);
  }
}

TEST(TextFile, TheBufferWrittenIntoItselfIsDoubled) {
  QTemporaryDir temp;
  claTextFile file(temp.filePath(QStringLiteral("a.txt")), QDateTime(), QStringConverter::Utf8);
  file.Write(QStringLiteral("a\nb"));
  file.Write(file.Buffer());
  EXPECT_EQ(file.Buffer(), QStringLiteral("a\r\nba\r\nb"));
}

TEST(TextFile, TheFileIsEmptyUntilCloseWritesItEncodedWithItsDate) {
  QTemporaryDir temp;
  const QString path = temp.filePath(QStringLiteral("page.html"));
  const QDateTime date(QDate(2021, 3, 4), QTime(5, 6, 7));
  claTextFile file(path, date, QStringConverter::Latin1);
  file.WriteLine(QStringLiteral("caf\u00e9"));
  file.Write(QStringLiteral("x\ny"));
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(Read(path), QByteArray());
  file.Close();
  EXPECT_EQ(Read(path), QByteArray("caf\xe9\r\nx\r\ny"));
  EXPECT_EQ(QFileInfo(path).lastModified(), date);
  file.Close();  // a second close does nothing
  EXPECT_EQ(Read(path), QByteArray("caf\xe9\r\nx\r\ny"));
}

// A build that fails half-way drops its open files: they stay empty but carry their content's date,
// and an earlier file of the same name is replaced, not emptied in place, so that a cancelled run
// can put it back.
TEST(TextFile, AFileDroppedWithoutCloseIsEmptyWithItsDateAndTheOldFileLivesOnUnderASecondName) {
  QTemporaryDir temp;
  const QString path = temp.filePath(QStringLiteral("page.html"));
  const QString second = temp.filePath(QStringLiteral("kept.html"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old page");
  }
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);  // a hard link
  const QDateTime date(QDate(2022, 1, 2), QTime(3, 4, 5));
  {
    claTextFile file(path, date, QStringConverter::Utf8);
    file.Write(QStringLiteral("never written"));
  }
  EXPECT_EQ(Read(path), QByteArray());
  EXPECT_EQ(QFileInfo(path).lastModified(), date);
  EXPECT_EQ(Read(second), QByteArray("old page"));
}

// Whatever an earlier tree left under the file's name gives way to the new file: a link is not
// written through (it could point out of the site, or nowhere), a pipe would hang the build, and a
// folder fails the file with the reason.
TEST(TextFile, ALinkOrPipeUnderTheNameIsReplacedAndAFolderFails) {
  QTemporaryDir temp;
  const QString outside = temp.filePath(QStringLiteral("outside.txt"));
  {
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not the site's");
  }
  struct Case {
    const char* name;
    std::function<bool(const QString&)> make;
  };
  const Case cases[] = {
      {"link to a file", [&](const QString& p) { return QFile::link(outside, p); }},
      {"dangling link", [&](const QString& p) { return QFile::link(temp.filePath(QStringLiteral("elsewhere.txt")), p); }},
      {"pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = temp.filePath(QStringLiteral("page.html"));
    QFile::remove(path);
    ASSERT_TRUE(c.make(path));
    claTextFile file(path, QDateTime(), QStringConverter::Utf8);
    file.Write(QStringLiteral("new"));
    file.Close();
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(Read(path), QByteArray("new"));
    EXPECT_EQ(Read(outside), QByteArray("not the site's"));
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("elsewhere.txt"))));
  }
  const QString folder = temp.filePath(QStringLiteral("folder.html"));
  ASSERT_TRUE(QDir().mkpath(folder));
  try {
    claTextFile file(folder, QDateTime(), QStringConverter::Utf8);
    ADD_FAILURE() << "a folder was opened as a file";
  } catch (const claIOException& e) {
    EXPECT_TRUE(e.Message().contains(folder)) << e.Message().toStdString();
  }
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A file written when it changed: only the very bytes (line ends CR LF, in the file's encoding) with
// the very date leave the file as it was; a difference in either, or anything but a plain file under
// the name, gives a new file, and a name that cannot take a file fails.
TEST(TextFile, WrittenWhenChangedKeepsOnlyTheSameBytesWithTheSameDate) {
  QTemporaryDir temp;
  const QString path = temp.filePath(QStringLiteral("shape.svg"));
  const QString outside = temp.filePath(QStringLiteral("outside.svg"));
  const QString second = temp.filePath(QStringLiteral("second.svg"));
  const QString text = QStringLiteral("<svg>\n<g fill=\"#123456\">\u00e9</g>\n</svg>");
  const QByteArray bytes = "<svg>\r\n<g fill=\"#123456\">\xc3\xa9</g>\r\n</svg>";
  const QDateTime date(QDate(2023, 5, 6), QTime(7, 8, 9, 250), Qt::UTC);
  const auto put = [](const QString& p, const QByteArray& content, const QDateTime& when) {
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.flush()) return false;
    return !when.isValid() || f.setFileTime(when, QFileDevice::FileModificationTime);
  };
  ASSERT_TRUE(put(outside, bytes, date));
  struct Case {
    const char* name;
    std::function<bool(const QString&)> make;
    bool kept;
  };
  const Case cases[] = {
      {"the same bytes and date", [&](const QString& p) { return put(p, bytes, date); }, true},
      {"nothing", [](const QString&) { return true; }, false},
      {"another byte of the same length",
       [&](const QString& p) { return put(p, QByteArray(bytes).replace("#123456", "#123457"), date); }, false},
      {"the bytes and more", [&](const QString& p) { return put(p, bytes + "\r\n", date); }, false},
      {"lone line ends", [&](const QString& p) { return put(p, QByteArray(bytes).replace("\r\n", "\n"), date); }, false},
      {"another date", [&](const QString& p) { return put(p, bytes, date.addMSecs(1)); }, false},
      {"a link to the same bytes", [&](const QString& p) { return QFile::link(outside, p); }, false},
      {"a pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    QFile::remove(second);
    ASSERT_TRUE(c.make(path));
    // A second name holds on to what was there, so a new file cannot take its inode number.
    struct stat before {};
    const bool existed = ::lstat(QFile::encodeName(path).constData(), &before) == 0;
    if (existed) ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
    claTextFile::WriteWhenChanged(path, text, date, QStringConverter::Utf8);
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(existed && before.st_ino == after.st_ino, c.kept);
    EXPECT_EQ(Read(path), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), date);
    EXPECT_EQ(Read(outside), bytes);
  }
  const QString folder = temp.filePath(QStringLiteral("folder.svg"));
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_THROW(claTextFile::WriteWhenChanged(folder, text, date, QStringConverter::Utf8), claIOException);
  // Without a date there is nothing to keep: the file is written and carries the time of writing.
  ASSERT_TRUE(put(path, bytes, date));
  claTextFile::WriteWhenChanged(path, text, QDateTime(), QStringConverter::Utf8);
  EXPECT_EQ(Read(path), bytes);
  EXPECT_GT(QFileInfo(path).lastModified(), date);
}

TEST(TextFile, AWholeDocumentWrittenAtOnceStaysApartFromItsSource) {
  // A document without line ends is kept as it is; what is written after it, and what happens to
  // the string it came from, must not reach the other.
  QTemporaryDir temp;
  claTextFile file(temp.filePath(QStringLiteral("a.html")), QDateTime(), QStringConverter::Utf8);
  QString page = QStringLiteral("<p>caf\u00e9 & co</p>");
  file.Write(page);
  file.Write(QStringLiteral("x\ny"));
  page.append(u'!');
  EXPECT_EQ(file.Buffer(), QStringLiteral("<p>caf\u00e9 & co</p>x\r\ny"));
  EXPECT_EQ(page, QStringLiteral("<p>caf\u00e9 & co</p>!"));

  // A string over memory it does not own is copied: the memory may change or go.
  char16_t memory[] = u"<b>held</b>";
  claTextFile other(temp.filePath(QStringLiteral("b.html")), QDateTime(), QStringConverter::Utf8);
  other.Write(QString::fromRawData(reinterpret_cast<const QChar*>(memory), 11));
  memory[1] = u'i';
  EXPECT_EQ(other.Buffer(), QStringLiteral("<b>held</b>"));
  other.Close();
  EXPECT_EQ(Read(temp.filePath(QStringLiteral("b.html"))), QByteArray("<b>held</b>"));
}

TEST(TextFile, ATextWithoutLineEndsIsAppendedAsItStandsAndKeptApartFromItsSource) {
  QTemporaryDir temp;
  claTextFile file(temp.filePath(QStringLiteral("a.html")), QDateTime(), QStringConverter::Utf8);
  QString page = QStringLiteral("<p>caf\u00e9</p>");
  file.WriteWithoutLineEnds(page);
  file.Write(QStringLiteral("x\ny\r"));
  file.WriteWithoutLineEnds(QStringView(u"<i>z</i>"));
  file.WriteWithoutLineEnds(QString::fromRawData(reinterpret_cast<const QChar*>(u"<b>"), 3));
  page.append(u'!');
  EXPECT_EQ(file.Buffer(), QStringLiteral("<p>caf\u00e9</p>x\r\ny\r\n<i>z</i><b>"));
  EXPECT_EQ(page, QStringLiteral("<p>caf\u00e9</p>!"));
  file.Close();
  EXPECT_EQ(Read(temp.filePath(QStringLiteral("a.html"))), QByteArray("<p>caf\xc3\xa9</p>x\r\ny\r\n<i>z</i><b>"));
}

TEST_P(TextFileOnEachKernelPath, TheBytesAreTheEncodersWhereverCharactersBeyondAsciiStand) {
  // Most characters are copied as bytes and the others handed to the encoder; the file must hold
  // what the encoder makes of the whole text, also where a pair or a lone half meets a block's end.
  const qsizetype block = 131072;
  const QString ascii = QStringLiteral("a site page with <b>words</b> & more");
  const QString high(QChar(0xD83D)), low(QChar(0xDE00));
  const QString pair = high + low;
  auto at = [](qsizetype before, const QString& what, const QString& after) -> QString {
    return QString(before, QLatin1Char('x')) + what + after;
  };
  const struct {
    const char* what;
    QString text;
  } cases[] = {
      {"letters only, over several blocks", ascii.repeated(int(3 * block / ascii.size()))},
      {"accents and pairs among letters", QStringLiteral("caf\u00e9 ") + pair + ascii + QStringLiteral("\u4e2d\u6587") + ascii},
      {"lone halves before letters and at the end", high + ascii + low + ascii + high + high + ascii + high},
      {"a pair across a block's end", at(block - 1, pair, ascii)},
      {"a lone high half before a block's end", at(block - 1, high, ascii)},
      {"a lone low half before a block's end", at(block - 1, low, ascii)},
      {"two high halves across a block's end", at(block - 1, high + high, ascii)},
      {"a run beyond the letters longer than a block", at(5, QString(2 * block + 7, QChar(0x4e2d)) + pair, ascii)},
      {"a block full up to the character beyond", at(block, QStringLiteral("\u00e9"), ascii)},
  };
  QTemporaryDir temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = temp.filePath(QStringLiteral("page.html"));
    claTextFile file(path, QDateTime(), QStringConverter::Utf8);
    file.Write(QStringView(c.text));
    file.Close();
    QStringEncoder encoder(QStringConverter::Utf8);
    const QByteArray expected = encoder.encode(c.text);
    const QByteArray written = Read(path);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

TEST_P(TextFileOnEachKernelPath, EverySequenceOfWritesGivesTheBytesOfTheWholeTextEncoded) {
  // A UTF-8 file encodes each write as it comes; the bytes must be those of the whole text written
  // (each write's line ends converted on its own) put through the encoder at once, as a file that
  // keeps its text makes them: pairs cut between writes or blocks, lone halves, NUL, line ends.
  enum Kind { kWrite, kLine, kPlain, kUtf8, kAskText };
  struct Step {
    Kind kind;
    QString text;
  };
  const QString high(QChar(0xD83D)), low(QChar(0xDE00));
  const QString nul(QChar(0));
  const qsizetype block = 16384;
  const QString longText = QString(block - 1, u'x');
  // Runs of plain characters long enough to be encoded many at a time, each ended by a line end of
  // another kind at another place: a stylesheet's or a page's lines.
  QString lines;
  for (int n = 0; n < 60; ++n)
    lines += QString(14 + n % 21, QChar(u'a' + n % 26)) + (n % 3 == 0 ? u"\n" : n % 3 == 1 ? u"\r\n" : u"\r") +
             (n % 7 == 0 ? u"\u00e9" : u"");
  // Line ends close together, several among every eight characters, some straight after another.
  QString dense;
  for (int n = 0; n < 300; ++n) dense += QString(n % 6, QChar(u'a' + n % 26)) + (n % 7 == 0 ? u"\n\n\n" : u"\n");
  const struct {
    const char* what;
    std::vector<Step> steps;
    QByteArray bytes;  // what the file holds in UTF-8, where the case says it outright
  } cases[] = {
      {"a pair cut between two writes", {{kWrite, "a" + high}, {kWrite, low + "b"}}, "a\xF0\x9F\x98\x80" "b"},
      {"a pair cut between kinds of write", {{kPlain, high}, {kWrite, low}, {kPlain, high}, {kPlain, low}},
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"a high half before a line end of its own", {{kLine, "a" + high}, {kWrite, low + "b"}},
       "a\xEF\xBF\xBD\r\n\xEF\xBF\xBD" "b"},
      {"lone halves among letters", {{kWrite, "a" + high + "b" + low + "c" + low + high + "d"}},
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD" "d"},
      {"two high halves, then a low one", {{kWrite, high + high}, {kWrite, low}}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"a high half ending the file is dropped", {{kWrite, "a" + high}}, "a"},
      {"a low half ending the file is dropped as well", {{kWrite, high + "a"}, {kPlain, low}}, "\xEF\xBF\xBD" "a"},
      {"a high half before bytes made elsewhere", {{kWrite, "a" + high}, {kUtf8, "<p>\u00e9"}},
       "a\xEF\xBF\xBD<p>\xC3\xA9"},
      {"a pair cut between writes around empty ones", {{kWrite, high}, {kWrite, QString()}, {kUtf8, QString()}, {kWrite, low}},
       "\xF0\x9F\x98\x80"},
      {"NUL stays", {{kWrite, "a" + nul + "b"}, {kPlain, nul}, {kLine, nul}}, QByteArray("a\0b\0\0\r\n", 7)},
      {"every kind of line end", {{kWrite, "a\rb\nc\r\nd\n\re"}}, "a\r\nb\r\nc\r\nd\r\n\r\ne"},
      {"a CR ending one write and a LF starting the next are two", {{kWrite, "a\r"}, {kWrite, "\nb"}},
       "a\r\n\r\nb"},
      {"a line written as it stands", {{kLine, "a"}, {kLine, QString()}}, "a\r\n\r\n"},
      {"accents, signs and pairs", {{kWrite, "caf\u00e9 \u20ac " + high + low + " \u4e2d"}, {kPlain, "\u00ff"}},
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE4\xB8\xAD\xC3\xBF"},
      {"line ends after long runs", {{kWrite, lines}, {kWrite, "\n" + lines}}, QByteArray()},
      {"line ends close together", {{kWrite, dense}, {kWrite, "x" + dense + "\r" + dense}}, QByteArray()},
      {"a CR LF across the encoder's block", {{kWrite, longText + "\r\n" + "x\r"}}, QByteArray()},
      {"a pair across the encoder's block", {{kWrite, longText + high + low + "y" + high}}, QByteArray()},
      {"a lone half and an accent at the encoder's block", {{kWrite, longText + low + "\u00e9" + longText + "\u00e9"}},
       QByteArray()},
      {"the text asked for between the halves of a pair", {{kWrite, "a" + high}, {kAskText, QString()}, {kWrite, low}},
       "a\xF0\x9F\x98\x80"},
      {"the text asked for, then bytes", {{kWrite, "a\n"}, {kAskText, QString()}, {kUtf8, "\u00e9"}, {kWrite, "\r"}},
       "a\r\n\xC3\xA9\r\n"},
  };
  QTemporaryDir temp;
  for (const QStringConverter::Encoding encoding : {QStringConverter::Utf8, QStringConverter::Latin1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (encoding == QStringConverter::Utf8 ? " (UTF-8)" : " (Latin-1)"));
      const QString path = temp.filePath(QStringLiteral("page.html"));
      claTextFile file(path, QDateTime(), encoding);
      QString text;  // what a file that keeps its text holds
      for (const Step& s : c.steps) {
        switch (s.kind) {
          case kWrite:
            file.Write(s.text);
            claTextFile::AppendCrLf(text, s.text);
            break;
          case kLine:
            file.WriteLine(s.text);
            text += s.text + u"\r\n";
            break;
          case kPlain:
            file.WriteWithoutLineEnds(QStringView(s.text));
            text += s.text;
            break;
          case kUtf8: {
            QByteArray bytes;
            char16_t pending = 0;
            claTextFile::AppendUtf8(bytes, s.text, pending, false);
            file.WriteUtf8WithoutLineEnds(bytes);
            text += s.text;
            break;
          }
          case kAskText:
            EXPECT_EQ(file.Buffer(), text);
            break;
        }
      }
      EXPECT_EQ(file.TakesUtf8(), encoding == QStringConverter::Utf8 &&
                                      std::none_of(c.steps.begin(), c.steps.end(),
                                                   [](const Step& s) { return s.kind == kAskText; }));
      file.Close();
      QStringEncoder encoder(encoding);
      const QByteArray expected = encoder.encode(text);
      EXPECT_EQ(Read(path), expected);
      if (encoding == QStringConverter::Utf8 && !c.bytes.isEmpty()) {
        EXPECT_EQ(Read(path), c.bytes);
      }
    }
  }
}

// A date that stands for a file's content is a real one: never later than now and never before
// the run that first built the content, whatever the content; the same content (and inputs)
// keeps its date in the next run, in both forms in which a file keeps what is written (a UTF-8
// file's bytes, a Latin-1 file's text); other content or other inputs are other content.
TEST(TextFile, AContentDateIsInThePastAndTheSameForTheSameContent) {
  QTemporaryDir temp;
  const QString store = temp.filePath(QStringLiteral("cache/content-dates.txt"));
  const auto digestOf = [&](const QString& text, const QString& inputs, QStringConverter::Encoding encoding) {
    claTextFile file(temp.filePath(QStringLiteral("limits.php")), QDateTime(), encoding);
    file.Write(text);
    const QByteArray digest = file.ContentDigest(inputs);
    file.Discard();
    return digest;
  };
  const auto text = [](int i) { return QStringLiteral("<?php return array('formPosts' => %1);\n").arg(i); };
  const QString site = QStringLiteral("https://example.com/");
  QSet<QByteArray> seen;
  for (int i = 0; i < 500; ++i) {
    const QByteArray digest = digestOf(text(i), site, QStringConverter::Utf8);
    EXPECT_EQ(digestOf(text(i), site, QStringConverter::Utf8), digest) << i;
    EXPECT_EQ(digestOf(text(i), site, QStringConverter::Latin1), digest) << i;
    seen.insert(digest);
  }
  EXPECT_EQ(seen.size(), 500);
  EXPECT_NE(digestOf(QStringLiteral("a"), site, QStringConverter::Utf8),
            digestOf(QStringLiteral("a"), QStringLiteral("https://example.org/"), QStringConverter::Utf8));

  // Each content in a file of its own, over two runs: the second keeps every date of the first.
  const auto datesOf = [&](claContentDates& run, QStringConverter::Encoding encoding) {
    std::vector<qint64> dates;
    for (int i = 0; i < 500; ++i) {
      claTextFile file(temp.filePath(QStringLiteral("limits%1.php").arg(i)), QDateTime(), encoding);
      file.Write(text(i));
      dates.push_back(file.ContentDate(run, site).toSecsSinceEpoch());
      file.Discard();
    }
    return dates;
  };
  const qint64 started = QDateTime::currentSecsSinceEpoch();
  std::vector<qint64> first;
  {
    claContentDates run(store, QString(), BuildKind::Publish, temp.path());
    first = datesOf(run, QStringConverter::Utf8);
    ASSERT_TRUE(run.Save());
  }
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (int i = 0; i < 500; ++i) {
    EXPECT_GE(first[size_t(i)], started) << "dated before the run that first built content " << i;
    EXPECT_LE(first[size_t(i)], now) << "a date in the future for content " << i;
  }
  ASSERT_TRUE(WaitFor([now] { return QDateTime::currentSecsSinceEpoch() > now; }, 20000));
  claContentDates again(store, QString(), BuildKind::Publish, temp.path());
  EXPECT_EQ(datesOf(again, QStringConverter::Latin1), first);
}
