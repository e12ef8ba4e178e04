// Line layout, drawing and hit testing of a rich text.
#include "StyledTextFixture.h"
#include "claCursorBlinkTimer.h"
#include "claFontList.h"
#include "claGraphics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <cmath>
#include <functional>

namespace {
const QString kSize30 = QStringLiteral("se~1|s~30|");
const QString kBullets = QStringLiteral("t~9~20~0|");
const QString kNumbers = QStringLiteral("t~8~20~0|");
const QString kCentred = QStringLiteral("de~1|d~2|");
const QString kRight = QStringLiteral("de~1|d~3|");
const QString kJustified = QStringLiteral("de~1|d~4|");
const QString kMixed = QStringLiteral("de~1|d~0|");

class StyledTextLayout : public StyledTextTest {
 protected:
  QImage image{400, 300, QImage::Format_ARGB32_Premultiplied};

  // Lays the text out at (0, 0) in the given width and answers the texts of its lines.
  QStringList Lines(double width) {
    claGraphics g(image, 1.0);
    text->CalculateWidth(g);
    text->Layout(0, 0, width);
    QStringList out;
    for (const auto& line : text->LaidLines) {
      QString s;
      for (size_t i = line.firstWord; i < line.firstWord + line.wordCount; ++i) {
        const auto& w = text->LaidWords[i];
        s += text->LaidText(w);
      }
      out << s;
    }
    return out;
  }
  // The measured width of a word (without its separator) and of a blank, from a wide layout.
  double WordWidth(size_t index) {
    Lines(100000);
    return text->LaidWords.at(index).width;
  }

  qint64 Draw(qint64 left, qint64 top, qint64 width, qint64 selStart, qint64 selLength, bool caret) {
    image.fill(Qt::white);
    text->BlinkTimer().CursorVisible = caret;
    claGraphics g(image, 1.0);
    return text->Update(g, left, top, width, true, selStart, selLength, 0);
  }
  // Pixels in a rectangle that are not white.
  int Ink(int x, int y, int w, int h) const {
    int n = 0;
    for (int j = std::max(0, y); j < std::min(image.height(), y + h); ++j)
      for (int i = std::max(0, x); i < std::min(image.width(), x + w); ++i)
        if (image.pixelColor(i, j) != QColor(Qt::white)) ++n;
    return n;
  }
  int Colour(int x, int y, int w, int h, const QColor& c) const {
    int n = 0;
    for (int j = std::max(0, y); j < std::min(image.height(), y + h); ++j)
      for (int i = std::max(0, x); i < std::min(image.width(), x + w); ++i)
        if (image.pixelColor(i, j) == c) ++n;
    return n;
  }
};
}  // namespace

// --- Line layout ---------------------------------------------------------------------------------

TEST_F(StyledTextLayout, LineBreaks) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> runs;
    // The width of the box, from the measured widths of the words (w) and of a blank (s).
    std::function<double(const std::vector<double>& w, double s)> width;
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {"two words fit exactly", {{"aaa bbb", ""}}, [](auto& w, double s) { return w[0] + s + w[1]; }, {"aaa bbb"}},
      {"a hair less breaks", {{"aaa bbb", ""}}, [](auto& w, double s) { return w[0] + s + w[1] - 0.01; },
       {"aaa ", "bbb"}},
      {"a trailing blank hangs", {{"aaa bbb ", ""}}, [](auto& w, double s) { return w[0] + s + w[1]; },
       {"aaa bbb "}},
      // As the page's overflow-wrap breaks it: as much of the word as fits, the rest below, and
      // what follows goes on after the rest.
      {"a word longer than the line breaks inside it", {{"aaaaaaaaaa b", ""}},
       [](auto& w, double) { return w[0] * 0.35; }, {"aaa", "aaa", "aaa", "a b"}},
      {"a line narrower than one character holds one", {{"aaa b", ""}}, [](auto&, double) { return 2.0; },
       {"a", "a", "a ", "b"}},
      {"a word that fits a line of its own moves there whole", {{"b aaaaaaaaaa", ""}},
       [](auto& w, double) { return w[1] + 1; }, {"b ", "aaaaaaaaaa"}},
      {"a paragraph end stops the line", {{"aa\r", ""}, {"bb", ""}}, [](auto&, double) { return 1000.0; },
       {"aa\r", "bb"}},
      {"a line end at the end adds no line", {{"aa\r", ""}}, [](auto&, double) { return 1000.0; }, {"aa\r"}},
      {"a tab offers no break", {{"aaa\tbbb", ""}}, [](auto& w, double s) { return 8 * s + w[1] + 1; },
       {"aaa\tbbb"}},
      {"runs without a blank between stay together", {{"aaa", ""}, {"bbb ccc", ""}},
       [](auto& w, double) { return w[0] + w[1] + 1; }, {"aaabbb ", "ccc"}},
      {"the list indentation narrows the line", {{"aaa bbb", kBullets}},
       [](auto& w, double s) { return w[0] + s + w[1] + 10; }, {"aaa ", "bbb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text->SetStyledText(QString());
    QString s;
    for (const auto& [t, extra] : c.runs) s += Run(t, extra);
    ASSERT_TRUE(text->SetStyledText(s));
    Lines(100000);
    std::vector<double> widths;
    for (const auto& w : text->LaidWords) widths.push_back(w.width);
    const double blank = text->LaidWords.size() > 1 ? text->LaidWords[1].x - (text->LaidWords[0].x + widths[0]) : 0;
    EXPECT_EQ(Lines(c.width(widths, blank)), c.lines);
  }
}

TEST_F(StyledTextLayout, TabsStopAtEightBlanks) {
  SetRuns({{"a\tb", ""}});
  Lines(1000);
  const double blank = [this] {
    SetRuns({{"a b", ""}});
    Lines(1000);
    return text->LaidWords[1].x - text->LaidWords[0].width;
  }();
  SetRuns({{"a\tb", ""}});
  Lines(1000);
  EXPECT_NEAR(text->LaidWords[1].x, 8 * blank, 1e-6);
  // A word that ends exactly on a stop goes on to the next one.
  SetRuns({{"\t\tb", ""}});
  Lines(1000);
  EXPECT_NEAR(text->LaidWords[1].x, 8 * blank, 1e-6);
  EXPECT_NEAR(text->LaidWords[2].x, 16 * blank, 1e-6);
}

TEST_F(StyledTextLayout, LineHeightsComeFromTheRunsOnTheLine) {
  // Size 14 (the master style) with line spacing 8; size 30 with the same spacing.
  SetRuns({{"small ", ""}, {"big", kSize30}});
  Lines(1000);
  ASSERT_EQ(text->LaidLines.size(), 1u);
  EXPECT_DOUBLE_EQ(text->LaidLines[0].height, 38);
  // The big run on the next line leaves the first line its own height, as on the page.
  const double small = WordWidth(0), big = WordWidth(1);
  Lines(std::max(small, big) + 1);
  ASSERT_EQ(text->LaidLines.size(), 2u);
  EXPECT_DOUBLE_EQ(text->LaidLines[0].height, 22);
  EXPECT_DOUBLE_EQ(text->LaidLines[1].y, 22);
  EXPECT_DOUBLE_EQ(text->LaidLines[1].height, 38);
  // An empty text has one line of its own run's height.
  text->SetStyledText(QString());
  Lines(100);
  ASSERT_EQ(text->LaidLines.size(), 1u);
  EXPECT_GT(text->LaidLines[0].height, 0);
}

TEST_F(StyledTextLayout, WordsMeasureTheFontsExactAdvances) {
  // A browser adds the advances the font gives in font units; the engine keeps each advance at a
  // page size in 1/64 px with the rest cut off, which over a line comes to a fraction of a pixel
  // and keeps a word on the line that the page wraps. The test font's em has 2048 units;
  // "extraordinarily" advances 15009 of them and the blank 651, so at 14 px the two words and the
  // blank take 209.6513671875 px (the 1/64 px advances, cut off, 209.40625).
  const int id =
      QFontDatabase::addApplicationFont(QStringLiteral(SOLVANTO_TESTS_DIR "/integration/fonts/SolvantoTestSans.ttf"));
  ASSERT_GE(id, 0);
  const QString family = QStringLiteral("Solvanto Test Sans");
  claFontList::SetActivatedFont(family, family);
  ASSERT_TRUE(text->SetStyledText(
      QStringLiteral("extraordinarily extraordinarily|d~1|fe~1|f~%1|x~0|c~000000000|se~1|s~14|z~8|t~0~20~0|\\")
          .arg(family)));
  const double word = 15009 * 14.0 / 2048, blank = 651 * 14.0 / 2048;
  EXPECT_EQ(Lines(2 * word + blank), QStringList{QStringLiteral("extraordinarily extraordinarily")});
  EXPECT_DOUBLE_EQ(text->LaidWords.at(0).width, word);
  EXPECT_DOUBLE_EQ(text->LaidWords.at(1).x, word + blank);
  EXPECT_EQ(Lines(2 * word + blank - 0.05).size(), 2);
  EXPECT_EQ(text->MaxWordWidth, 103);
  claFontList::ClearActivatedFonts();
  QFontDatabase::removeApplicationFont(id);
}

TEST_F(StyledTextLayout, MaxWordWidthIsTheWidestWordRoundedUp) {
  SetRuns({{"i wwwwwww ", ""}, {"mm", kSize30}});
  Lines(1000);
  double widest = 0;
  for (const auto& w : text->LaidWords) widest = std::max(widest, w.width);
  EXPECT_EQ(text->MaxWordWidth, qint64(std::ceil(widest)));
}

TEST_F(StyledTextLayout, AlignmentPlacesLines) {
  const double width = 300;
  struct Case {
    const char* name;
    QString fields;
    std::function<double(double lineWidth)> x;
  } cases[] = {
      {"left", "", [](double) { return 10.0; }},
      {"centred", kCentred, [&](double w) { return 10 + (width - w) / 2; }},
      {"right", kRight, [&](double w) { return 10 + width - w; }},
      {"mixed marker goes left", kMixed, [](double) { return 10.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRuns({{"one two", c.fields}});
    claGraphics g(image, 1.0);
    text->CalculateWidth(g);
    text->Layout(10, 0, width);
    ASSERT_EQ(text->LaidLines.size(), 1u);
    EXPECT_NEAR(text->LaidWords[0].x, c.x(text->LaidLines[0].width), 1e-6);
  }
  // Justified lines fill the width but the paragraph's last line keeps plain spacing.
  SetRuns({{"aa bb cc dd ee ff gg hh", kJustified}});
  const double one = WordWidth(0);
  text->Layout(0, 0, 4 * one + 40);
  ASSERT_GE(text->LaidLines.size(), 2u);
  const auto& first = text->LaidLines[0];
  const auto& last = text->LaidWords[first.firstWord + first.wordCount - 1];
  EXPECT_NEAR(last.x + last.width, 4 * one + 40, 1e-6);
  const auto& end = text->LaidWords.back();
  EXPECT_LT(end.x + end.width, 4 * one + 40 - 1);
}

// --- Drawing -------------------------------------------------------------------------------------

TEST_F(StyledTextLayout, ListMarkersStandLeftOfTheText) {
  SetRuns({{"one\r", kBullets}, {"two\r", kNumbers}, {"three", kNumbers}});
  const qint64 height = Draw(40, 10, 300, 0, 0, false);
  ASSERT_EQ(text->LaidLines.size(), 3u);
  EXPECT_EQ(height, 3 * 22);
  for (const auto& line : text->LaidLines) {
    SCOPED_TRACE(line.start);
    EXPECT_DOUBLE_EQ(line.edge, 60);
    const int top = int(line.y), h = int(line.height);
    EXPECT_GT(Ink(40, top, 20, h), 0) << "a marker in the indentation";
    EXPECT_EQ(Ink(0, top, 40, h), 0) << "nothing left of the box";
    EXPECT_GT(Ink(60, top, 100, h), 0) << "the text";
  }
  // Numbering starts again when the list's kind changes, as the page's ol does.
  EXPECT_EQ(text->LaidLines[1].listNumber, 1);
  EXPECT_EQ(text->LaidLines[2].listNumber, 2);
  // The bullet is a dot of 0.35 of the size, centred on the text's middle height.
  const int dot = int(std::lround(14 * 0.35));
  EXPECT_GT(Ink(60 - 14, 10, dot + 1, 22), dot);
  EXPECT_EQ(Ink(60 - 14 + dot + 2, 10, 14 - dot - 2, 22), 0);
}

TEST_F(StyledTextLayout, SelectionAndCaret) {
  SetRuns({{"alpha beta", ""}});
  const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
  Draw(0, 0, 300, 6, 4, true);  // "beta" selected
  const auto& beta = text->LaidWords[1];
  EXPECT_GT(Colour(int(beta.x) + 1, 0, int(beta.width) - 2, 22, highlight), 0);
  const auto& alpha = text->LaidWords[0];
  EXPECT_EQ(Colour(0, 0, int(alpha.x + alpha.width), 22, highlight), 0);

  // A caret only, between "be" and "ta": one black column at the caret's place.
  Draw(0, 0, 300, 8, 0, true);
  double h = 0;
  const QPointF p = text->GetCaretPoint(8, &h);
  EXPECT_GT(p.x(), beta.x);
  EXPECT_LT(p.x(), beta.x + beta.width);
  EXPECT_EQ(Colour(int(std::lround(p.x())), 0, 1, 22, Qt::black), 22);
  // In the dark blink phase nothing marks it, and at the end it stands after the last word.
  Draw(0, 0, 300, 8, 0, false);
  EXPECT_LT(Colour(int(std::lround(p.x())), 0, 1, 22, Qt::black), 22);
  Draw(0, 0, 300, 10, 0, true);
  const int end = int(std::lround(beta.x + beta.width));
  EXPECT_EQ(Colour(end, 0, 1, 22, Qt::black), 22);
}

TEST_F(StyledTextLayout, EveryWordDrawsInItsOwnRunsSettings) {
  // A list marker and a selection lie between runs of different colours; a colour changed between
  // two drawings shows in the second.
  SetRuns({{"red red\r", QStringLiteral("ce~1|c~255000000|se~1|s~30|") + kBullets},
           {"green green ", QStringLiteral("ce~1|c~000160000|se~1|s~30|")},
           {"blue", QStringLiteral("ce~1|c~000000255|se~1|s~30|be~1|b|")}});
  const QColor red(255, 0, 0), green(0, 160, 0), blue(0, 0, 255), grey(90, 90, 90);
  auto shows = [&](size_t word, const QColor& colour) {
    const auto& w = text->LaidWords.at(word);
    return Colour(int(w.x), int(w.y), int(std::ceil(w.width)), int(w.height), colour);
  };
  Draw(40, 0, 360, 10, 3, false);  // "een" of the first "green" selected
  ASSERT_EQ(text->LaidWords.size(), 5u);
  const QColor expected[] = {red, red, green, green, blue};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(shows(i, expected[i]), 10);
    for (const QColor& other : {red, green, blue})
      if (other != expected[i]) EXPECT_EQ(shows(i, other), 0);
  }
  RunDyn(3).Assign(u"Color", claColor(90, 90, 90));
  Draw(40, 0, 360, 0, 0, false);
  EXPECT_GT(shows(4, grey), 10);
  EXPECT_EQ(shows(4, blue), 0);
}

// --- Hit testing ---------------------------------------------------------------------------------

TEST_F(StyledTextLayout, PositionsRoundTripThroughPoints) {
  SetRuns({{"Hello wide ", ""}, {"world", kSize30}, {" again\r", ""}, {QStringLiteral("x\U0001F600y tail"), kCentred}});
  Draw(0, 0, 120, 0, 0, false);
  ASSERT_GE(text->LaidLines.size(), 3u);
  for (qint64 p = 0; p <= text->GetCharCount(); ++p) {
    double h = 0;
    const QPointF point = text->GetCaretPoint(p, &h);
    EXPECT_EQ(text->GetCharAtPos(point.x() + 0.2, point.y() + h / 2), p) << p;
  }
}

TEST_F(StyledTextLayout, PointsOutsideTheWords) {
  EXPECT_EQ(text->GetCharAtPos(50, 50), 0);  // nothing laid out yet
  SetRuns({{"first line\r", ""}, {"second", kRight}});
  Draw(0, 0, 300, 0, 0, false);
  const auto& second = text->LaidLines[1];
  // Left of a right-aligned line: the line's start, not a place on the line above.
  EXPECT_EQ(text->GetCharAtPos(5, second.y + 2), second.start);
  // Right of a line that ends its paragraph: before the line end.
  EXPECT_EQ(text->GetCharAtPos(290, 2), 10);
  // Above the text and below it.
  EXPECT_EQ(text->GetCharAtPos(0, -20), 0);
  EXPECT_EQ(text->GetCharAtPos(1000, 1000), text->GetCharCount());
}

TEST_F(StyledTextLayout, ZoomDoesNotMoveLineBreaks) {
  SetRuns({{"The quick brown fox jumps over the lazy dog ", ""}, {"and keeps running", kSize30}});
  auto breaks = [this](double scale) {
    QImage surface(800, 600, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(surface, scale);
    text->Update(g, 0, 0, 130, true, 0, 0, 0);
    std::vector<qint64> starts;
    for (const auto& line : text->LaidLines) starts.push_back(line.start);
    return starts;
  };
  const auto atOne = breaks(1.0);
  EXPECT_GT(atOne.size(), 2u);
  EXPECT_EQ(breaks(1.5), atOne);
  EXPECT_EQ(breaks(2.0), atOne);
}

TEST_F(StyledTextLayout, AnEditSinceTheLastDrawingIsLaidOutAgain) {
  SetRuns({{"one two\r", ""}, {"three four five", kSize30}});
  Draw(0, 0, 300, 0, 0, false);
  SetRuns({{"x", ""}});
  EXPECT_EQ(text->GetCharAtPos(500, 500), 1);
  EXPECT_EQ(text->GetCharAtPos(0, 0), 0);
  double h = 0;
  EXPECT_GT(text->GetCaretPoint(1, &h).x(), 0);
  EXPECT_EQ(h, 22);
}
