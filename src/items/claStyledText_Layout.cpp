#include "claStyledText.h"

#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claLineBreaks.h"
#include "claMeasureMemo.h"
#include "claProject.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace {
// A word fits when it ends within the line up to this much: sums of fractional widths must not
// push a word that a browser keeps on the line to the next.
constexpr double kFitSlack = 1e-6;

QChar Separator(const QString& word) {
  if (word.isEmpty()) return QChar();
  const QChar c = word.back();
  return (c == u' ' || c == u'\r' || c == u'\t') ? c : QChar();
}

qint64 CodePoints(const QString& s) {
  qint64 n = 0;
  for (qsizetype i = 0; i < s.size(); ++i)
    if (!(s.at(i).isLowSurrogate() && i > 0 && s.at(i - 1).isHighSurrogate())) ++n;
  return n;
}

// Paragraph kinds outside the known range are plain paragraphs, as the export writes them.
qint64 KnownTextType(qint64 type) { return type >= 0 && type <= 12 ? type : 0; }

// One unwrapped line of a word, whose caret offsets the hit test and the caret use.
QTextLine LaidOut(QTextLayout& layout) {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e9);
  layout.endLayout();
  return line;
}

double NextTabStop(double pen, double tab) {
  if (tab <= 0) return pen;
  return (std::floor(pen / tab + kFitSlack) + 1.0) * tab;
}
}  // namespace

namespace {
// What the passes over many texts (claStyledText::SharedWordWidths) of every thread have learnt of
// the widths of words: a word's width in a font is the font's, whichever thread measured it. Qt
// makes a font's engines for each thread anew, every one under the font database's one lock, so
// that the threads of a pass, which start afresh for each window of a build, would otherwise
// queue there for the words the threads before them measured already. Kept while the fonts stay
// (claMeasureMemo::FontsGeneration), and bounded: beyond kMostWords nothing more is learnt.
class WidthsOfThePasses {
 public:
  struct Font {
    double scale = 1, space = 0;
  };
  static WidthsOfThePasses& Process() {
    static WidthsOfThePasses widths;
    return widths;
  }
  std::optional<Font> FontOf(const QString& font) {
    const std::shared_lock lock(mLock);
    if (mGeneration != claMeasureMemo::FontsGeneration()) return std::nullopt;
    const auto it = mFonts.constFind(font);
    if (it == mFonts.cend()) return std::nullopt;
    return it->font;
  }
  std::optional<double> WidthOf(const QString& font, const QString& word) {
    const std::shared_lock lock(mLock);
    if (mGeneration != claMeasureMemo::FontsGeneration()) return std::nullopt;
    const auto it = mFonts.constFind(font);
    if (it == mFonts.cend()) return std::nullopt;
    const auto width = it->widths.constFind(word);
    if (width == it->widths.cend()) return std::nullopt;
    return *width;
  }
  // What a thread measured with the fonts of `generation`.
  void Learn(quint64 generation, const QString& font, Font f, const QString* word = nullptr, double width = 0) {
    const std::unique_lock lock(mLock);
    if (generation != claMeasureMemo::FontsGeneration()) return;
    if (mGeneration != generation) {
      mFonts.clear();
      mWords = 0;
      mGeneration = generation;
    }
    Known& known = mFonts[font];
    known.font = f;
    if (word && mWords < kMostWords && !known.widths.contains(*word)) {
      known.widths.insert(*word, width);
      ++mWords;
    }
  }

 private:
  // Some 130,000 words, a few MB: a large site's vocabulary in its fonts.
  static constexpr qsizetype kMostWords = qsizetype(1) << 17;
  struct Known {
    Font font;
    QHash<QString, double> widths;  // by the word as the run stores it, separator included
  };
  std::shared_mutex mLock;
  quint64 mGeneration = 0;       // under mLock
  QHash<QString, Known> mFonts;  // under mLock; by FontKey
  qsizetype mWords = 0;          // under mLock
};

thread_local quint64 tWordsMeasured = 0;

// A font as the passes' widths know it: every property of the request, its hinting included.
QString FontKey(const QFont& font) { return font.key() + QLatin1Char('/') + QString::number(int(font.hintingPreference())); }
}  // namespace

struct claStyledText::WordWidths {
  // Widths come from the font at its design size, one pixel per font unit, scaled to the page's
  // size. At a page size the engine keeps each glyph's advance in 1/64 px, the rest cut off: a line
  // of 14 px text comes out up to half a pixel narrower than a browser's, which adds the exact
  // advances, and keeps a word on the line that the page wraps. At the design size the advances are
  // whole font units, nothing is cut, and the scaled sum is the browser's.
  struct OfFont {
    QFont font;  // as the run asks for it, at the page's pixel size
    std::optional<QFontMetricsF> design;  // made for the first word this thread measures in it
    double scale = 1;  // page pixels per design-size pixel
    double space = 0;
    QHash<QString, double> widths;  // by the word as the run stores it, separator included
    QString key;                    // a pass's: FontKey
    quint64 generation = 0;         // a pass's: the fonts' when it was made
  };
  std::vector<std::unique_ptr<OfFont>> fonts;  // a text uses a handful of fonts
  QHash<QString, QString> families;  // the installed family by the style's font list
  bool pass = false;  // a pass's (SharedWordWidths): what it measures is shared with every thread's

  OfFont& Of(const QFont& font) {
    for (const auto& f : fonts)
      if (f->font == font) return *f;
    auto f = std::make_unique<OfFont>();
    f->font = font;
    if (pass) {
      f->key = FontKey(font);
      f->generation = claMeasureMemo::FontsGeneration();
      if (const std::optional<WidthsOfThePasses::Font> known = WidthsOfThePasses::Process().FontOf(f->key)) {
        f->scale = known->scale;
        f->space = known->space;
        fonts.push_back(std::move(f));
        return *fonts.back();
      }
    }
    Design(*f);
    if (pass) WidthsOfThePasses::Process().Learn(f->generation, f->key, {f->scale, f->space});
    fonts.push_back(std::move(f));
    return *fonts.back();
  }
  double Width(OfFont& f, const QString& stored) {
    auto width = f.widths.constFind(stored);
    if (width != f.widths.cend()) return *width;
    if (pass)
      if (const std::optional<double> known = WidthsOfThePasses::Process().WidthOf(f.key, stored))
        return *f.widths.insert(stored, *known);
    if (!f.design) Design(f);
    QString word = stored;
    if (!Separator(word).isNull()) word.chop(1);
    const double measured = claGraphics::Fonts([&] { return f.design->horizontalAdvance(word); }) * f.scale;
    ++tWordsMeasured;
    if (pass) WidthsOfThePasses::Process().Learn(f.generation, f.key, {f.scale, f.space}, &stored, measured);
    return *f.widths.insert(stored, measured);
  }

 private:
  // The font at its design size, and what follows from it.
  static void Design(OfFont& f) {
    claGraphics::Fonts([&] {
      // Fonts whose em is given in other than whole units, or none, are measured at 2048 units.
      const qreal em = QRawFont::fromFont(f.font).unitsPerEm();
      const int units = em >= 16 && em <= 16384 && em == std::floor(em) ? int(em) : 2048;
      QFont design = f.font;
      design.setPixelSize(units);
      f.design.emplace(design);
      f.scale = double(f.font.pixelSize()) / units;
      f.space = f.design->horizontalAdvance(QLatin1Char(' ')) * f.scale;
    });
  }
};

void claStyledText::MeasureRun(qint64 index, WordWidths& known) {
  if (mMetrics.size() != Style.size()) mMetrics.resize(Style.size());
  claStyle& run = Run(index);
  const claStyle::EffectiveFont font = run.GetFontWithTemplates();
  RunMetrics m;
  const QString fontList = font->GetAttribute(claFont::kFont).ToString();
  auto familyOf = known.families.constFind(fontList);
  if (familyOf == known.families.cend()) familyOf = known.families.insert(fontList, font->GetFontForGraphics());
  const QString family = *familyOf;
  m.size = font->Size();
  if (!family.isEmpty()) m.font.setFamily(family);
  // Pixel sizes and no hinting: widths are those of the page's CSS pixels at any zoom.
  m.font.setPixelSize(int(std::clamp<qint64>(m.size, 1, claFont::kMaxSize)));
  m.bold = font->GetAttribute(claFont::kBold).ToBoolean();
  m.italic = font->GetAttribute(claFont::kItalic).ToBoolean();
  m.font.setBold(m.bold);
  m.font.setItalic(m.italic);
  m.font.setHintingPreference(QFont::PreferNoHinting);
  m.family = family;
  m.color = font->GetAttribute(claFont::kColor).ToColor();
  m.underline = font->GetAttribute(claFont::kUnderline).ToBoolean();
  m.strike = font->GetAttribute(claFont::kStrike).ToBoolean();
  const qint64 alignment = font->GetAttribute(claFont::kAlignment).ToInt64();
  m.alignment = alignment >= 0 && alignment <= 3 ? alignment : 0;  // the mixed marker (-1) and unknown values: left
  m.run = &run;
  m.generation = run.Dyn().Generation();
  WordWidths::OfFont& measured = known.Of(m.font);
  m.space = measured.space;
  m.tab = 8 * m.space;  // a browser's tab-size of 8
  m.lineHeight = double(m.size + font->LineSpace());
  m.words.assign(size_t(run.WordText.size()), 0.0);
  m.pieces.assign(size_t(run.WordText.size()), {});
  m.hyphen = known.Width(measured, QStringLiteral("-"));
  run.SpaceWidth = m.space;
  run.MaxWordWidth = 0;
  for (qsizetype w = 1; w < run.WordText.size(); ++w) {
    const QString& stored = run.WordText.at(w);
    const double width = known.Width(measured, stored);
    m.words[size_t(w)] = width;
    const qsizetype body = Separator(stored).isNull() ? stored.size() : stored.size() - 1;
    const std::vector<qsizetype> breaks = claLineBreaks::Inside(QStringView(stored).left(body));
    if (!breaks.empty()) {
      std::vector<RunMetrics::Piece>& pieces = m.pieces[size_t(w)];
      qsizetype from = 0;
      for (const qsizetype end : breaks) {
        pieces.push_back({end, known.Width(measured, stored.mid(from, end - from))});
        from = end;
      }
      pieces.push_back({stored.size(), known.Width(measured, stored.mid(from))});
    }
    const qint64 whole = qint64(std::ceil(width - kFitSlack));
    run.WordDrawWidth[size_t(w)] = whole;
    run.MaxWordWidth = std::max(run.MaxWordWidth, whole);
  }
  mMetrics[size_t(index)] = std::move(m);
}

const claStyledText::RunMetrics& claStyledText::Metrics(qint64 index) {
  // A run added or re-cut since the last measurement is measured on demand, so a layout never
  // reads another run's widths.
  if (mMetrics.size() != Style.size() || mMetrics[size_t(index)].words.size() != size_t(Run(index).WordText.size())) {
    WordWidths known;
    MeasureRun(index, known);
  }
  return mMetrics[size_t(index)];
}

thread_local claStyledText::WordWidths* claStyledText::sSharedWidths = nullptr;

claStyledText::PageMeasure::PageMeasure(const QFont& font) : mWidths(std::make_unique<WordWidths>()), mFont(font) {}

namespace {
QFont PageFontOf(const claGraphics& g) {
  QFont font;
  if (!g.TextFont.isEmpty()) font.setFamily(g.TextFont);
  font.setPixelSize(int(std::clamp<qint64>(g.TextSize, 1, claFont::kMaxSize)));
  font.setBold(g.Bold);
  font.setItalic(g.Italic);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}
}  // namespace

claStyledText::PageMeasure::PageMeasure(const claGraphics& g) : PageMeasure(PageFontOf(g)) {}

claStyledText::PageMeasure::~PageMeasure() = default;

double claStyledText::PageMeasure::Space() { return mWidths->Of(mFont).space; }

double claStyledText::PageMeasure::Width(const QString& text) {
  // A blank at the end hangs past the line, as on the page: it is not counted.
  return mWidths->Width(mWidths->Of(mFont), text);
}

claStyledText::SharedWordWidths::SharedWordWidths()
    : mOwn(std::make_unique<WordWidths>()), mBefore(std::exchange(sSharedWidths, mOwn.get())) {
  mOwn->pass = true;
}

claStyledText::SharedWordWidths::~SharedWordWidths() { sSharedWidths = mBefore; }

quint64 claStyledText::SharedWordWidths::WordsMeasuredHere() { return tWordsMeasured; }

void claStyledText::CalculateWidth(claGraphics&) {
  mMetrics.assign(Style.size(), RunMetrics());
  MaxWordWidth = 0;
  // Kept for this measurement only (or the pass that shares them): a font installed or activated
  // later measures afresh.
  WordWidths own;
  WordWidths& known = sSharedWidths ? *sSharedWidths : own;
  for (qint64 i = RunCount() > 0 ? 1 : 0; i <= RunCount(); ++i) {
    MeasureRun(i, known);
    MaxWordWidth = std::max(MaxWordWidth, Run(i).MaxWordWidth);
  }
  mMeasuredForDrawing = true;
  mMeasuredStamp = mRunStamp;
  mMeasuredTemplates = TemplatesStamp();
}

quint64 claStyledText::TemplatesStamp() const { return mBase ? mBase->FontTemplates().Stamp() : 0; }

bool claStyledText::MeasuredForDrawing() const { return mMeasuredForDrawing && RunsAsMeasured(); }

bool claStyledText::RunsAsMeasured() const {
  if (mMeasuredStamp != mRunStamp || mMetrics.size() != Style.size() || mMeasuredTemplates != TemplatesStamp()) return false;
  for (size_t i = 1; i < Style.size(); ++i)
    if (mMetrics[i].run != Style[i].get() || mMetrics[i].generation != Style[i]->Dyn().Generation()) return false;
  return true;
}

qint64 claStyledText::NarrowestWidth() {
  // The widths do not depend on the drawing context (unhinted pixel sizes): a scratch one serves.
  if (!RunsAsMeasured()) {
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(scratch, 1.0);
    CalculateWidth(g);
  }
  return MaxWordWidth;
}

claStyledText::Extent claStyledText::ExtentAt(qint64 width) {
  ExtentMemo& memo = mExtentMemo;
  const auto sameRuns = [&] {
    if (memo.runStamp != mRunStamp || memo.runs.size() != Style.size() || memo.templates != TemplatesStamp()) return false;
    for (size_t i = 1; i < Style.size(); ++i)
      if (memo.runs[i].first != Style[i].get() || memo.runs[i].second != Style[i]->Dyn().Generation()) return false;
    return true;
  };
  if (memo.width == width && sameRuns()) return memo.extent;
  NarrowestWidth();
  const bool forDrawing = mMeasuredForDrawing;
  const bool laidOut = !LaidLines.empty();
  const double left = mLayoutLeft, top = mLayoutTop, drawnWidth = mLayoutWidth;
  const double height = Layout(left, top, double(std::max<qint64>(width, 0)));
  if (laidOut && drawnWidth != double(width)) Layout(left, top, drawnWidth);
  mMeasuredForDrawing = forDrawing;
  memo.width = width;
  memo.runStamp = mRunStamp;
  memo.templates = TemplatesStamp();
  memo.runs.assign(Style.size(), {nullptr, 0});
  for (size_t i = 1; i < Style.size(); ++i) memo.runs[i] = {Style[i].get(), Style[i]->Dyn().Generation()};
  memo.extent = Extent{MaxWordWidth, qint64(std::ceil(height - 1e-6))};
  return memo.extent;
}

std::unique_ptr<claStyledTextLayout> claStyledText::TakeLayout() {
  auto out = std::make_unique<claStyledTextLayout>();
  out->words = std::exchange(LaidWords, {});
  out->lines = std::exchange(LaidLines, {});
  out->lineStarts = std::exchange(DrawLineStart, {0});
  out->metrics = std::exchange(mMetrics, {});
  // The memo names runs by address: with the runs gone, a new run at the same address must not
  // find the old answer.
  out->extentRuns = std::exchange(mExtentMemo, ExtentMemo{}).runs;
  mMeasuredForDrawing = false;
  mMeasuredStamp = 0;
  mLayoutRuns = 0;
  return out;
}

bool claStyledText::HoldsLayout() const {
  return !LaidWords.empty() || !LaidLines.empty() || !mMetrics.empty() || !mExtentMemo.runs.empty() ||
         DrawLineStart.size() > 1;
}

void claStyledText::EnsureLayout() {
  if (!LaidLines.empty() && (mLayoutStamp != mRunStamp || mLayoutRuns != Style.size()))
    Layout(mLayoutLeft, mLayoutTop, mLayoutWidth);
}

double claStyledText::Layout(double left, double top, double width) {
  mLayoutLeft = left;
  mLayoutTop = top;
  mLayoutWidth = width;
  mLayoutStamp = mRunStamp;
  mLayoutRuns = Style.size();
  mMeasuredForDrawing = false;
  LaidWords.clear();
  LaidLines.clear();
  DrawLineStart.assign(1, 0);

  struct Item {
    qint64 run, word, start, length;
    double width;
    QChar sep;
    bool endsRun;
    qsizetype from, units;  // the part of the stored word not yet laid out, in UTF-16 units
    // A line may break after it without a blank (claLineBreaks); `hyphen` is what a line that
    // breaks there shows after it (a soft hyphen's), 0 for nothing.
    bool breakAfter;
    double hyphen;
    // Its blank is a fixed one on the page (the export's rule: one that starts a line or follows
    // an ordinary blank): no line breaks after it, and its room counts within the line.
    bool fixedBlank = false;
  };
  std::vector<Item> items;
  size_t wordCount = 0;
  for (qint64 r = 1; r <= RunCount(); ++r) wordCount += size_t(std::max<qsizetype>(0, Run(r).WordCount()));
  items.reserve(wordCount);
  LaidWords.reserve(wordCount);
  qint64 pos = 0;
  bool fixNext = true;  // the next blank is a fixed one on the page
  for (qint64 r = 1; r <= RunCount(); ++r) {
    claStyle& run = Run(r);
    const RunMetrics& m = Metrics(r);
    for (qsizetype w = 1; w < run.WordText.size(); ++w) {
      const QString& text = run.WordText.at(w);
      const bool endsRun = w == run.WordText.size() - 1;
      // A blank stands only at a word's end.
      bool fixedBlank = false;
      for (const QChar c : text) {
        if (c == u' ') {
          fixedBlank = fixNext;
          fixNext = !fixNext;
        } else {
          fixNext = c == u'\r';
        }
      }
      const std::vector<RunMetrics::Piece>& pieces = m.pieces[size_t(w)];
      if (pieces.empty()) {
        const qint64 n = CodePoints(text);
        items.push_back(
            {r, qint64(w), pos, n, m.words[size_t(w)], Separator(text), endsRun, 0, text.size(), false, 0, fixedBlank});
        pos += n;
        continue;
      }
      // A word that may break inside is laid out as its pieces; only the last holds its separator.
      qsizetype from = 0;
      for (size_t k = 0; k < pieces.size(); ++k) {
        const bool last = k + 1 == pieces.size();
        const QStringView piece = QStringView(text).mid(from, pieces[k].end - from);
        const qint64 n = CodePoints(piece.toString());
        const double hyphen = !last && piece.back() == QChar(claLineBreaks::kSoftHyphen) ? m.hyphen : 0;
        items.push_back({r, qint64(w), pos, n, pieces[k].width, last ? Separator(text) : QChar(), last && endsRun, from,
                         piece.size(), !last, hyphen, last && fixedBlank});
        pos += n;
        from = pieces[k].end;
      }
    }
  }
  // Where two runs meet without a blank, the line may still break between them.
  for (size_t k = 0; k + 1 < items.size(); ++k) {
    if (!items[k].sep.isNull() || items[k].breakAfter || !items[k].endsRun) continue;
    const QString& before = Run(items[k].run).WordText.at(items[k].word);
    const QString& after = Run(items[k + 1].run).WordText.at(items[k + 1].word);
    items[k].breakAfter = claLineBreaks::Between(QStringView(before).mid(items[k].from, items[k].units),
                                                 QStringView(after).mid(items[k + 1].from, items[k + 1].units));
    if (items[k].breakAfter && before.endsWith(QChar(claLineBreaks::kSoftHyphen))) items[k].hyphen = Metrics(items[k].run).hyphen;
  }

  auto paragraphType = [this](qint64 r) { return KnownTextType(Run(r).Dyn().GetInt(u"TextType")); };
  auto alignment = [this](qint64 r) { return Metrics(r).alignment; };

  double y = top;
  if (items.empty()) {
    // An empty text still has its caret line, in the settings of its first run.
    const qint64 r = RunCount() > 0 ? 1 : 0;
    LaidLine line;
    line.run = r;
    line.textType = paragraphType(r);
    line.padding = line.textType >= 7 ? double(Run(r).Dyn().GetInt(u"ListPadding")) : 0;
    line.height = Metrics(r).lineHeight;
    const qint64 a = alignment(r);
    const double avail = width - line.padding;
    line.edge = left + line.padding;
    line.x = left + line.padding + (a == 1 ? avail * 0.5 : a == 2 ? avail : 0);
    line.y = y;
    line.paragraphStart = true;
    line.listNumber = line.textType == 8 ? 1 : 0;
    DrawLineStart.push_back(0);
    LaidLines.push_back(line);
    return line.height;
  }

  // Parts of words that break inside are measured like whole words, in the same fonts.
  std::unique_ptr<WordWidths> ownWidths;
  auto widthOf = [&](qint64 run, const QString& text) {
    WordWidths* known = sSharedWidths;
    if (!known) {
      if (!ownWidths) ownWidths = std::make_unique<WordWidths>();
      known = ownWidths.get();
    }
    return known->Width(known->Of(Metrics(run).font), text);
  };
  auto textOf = [this](const Item& it) { return Run(it.run).WordText.at(it.word).mid(it.from, it.units); };

  size_t idx = 0;
  std::vector<double> xs;    // the pen before each word of the line being filled
  std::vector<Item> onLine;  // the words (or their parts) of that line
  bool paragraphStart = true;
  qint64 paragraphRun = 0, previousType = -1, number = 0;
  while (idx < items.size()) {
    if (paragraphStart) {
      paragraphRun = items[idx].run;
      const qint64 type = paragraphType(paragraphRun);
      // Numbering follows the page's list containers: a new one starts at any change of kind.
      number = type == 8 ? (previousType == 8 ? number + 1 : 1) : 0;
      previousType = type;
    }
    LaidLine line;
    line.run = paragraphRun;
    line.textType = paragraphType(paragraphRun);
    line.padding = line.textType >= 7 ? double(Run(paragraphRun).Dyn().GetInt(u"ListPadding")) : 0;
    line.paragraphStart = paragraphStart;
    line.listNumber = paragraphStart ? number : 0;
    line.start = items[idx].start;
    line.firstWord = LaidWords.size();
    const double avail = width - line.padding;

    // Greedy fill by unbreakable pieces: a piece ends at a blank or a line end; a tab and a run
    // boundary without a blank offer no break, as on the page.
    xs.clear();
    onLine.clear();
    double pen = 0, lineWidth = 0, stretchable = 0;
    // The width of an item's fixed blank, which its piece holds (0 for any other item).
    const auto fixedRoom = [&](const Item& it) { return it.fixedBlank ? Metrics(it.run).space : 0.0; };
    size_t j = idx;
    bool hardBreak = false, brokeInside = false;
    paragraphStart = false;
    while (j < items.size()) {
      double p = pen;
      const size_t lineWords = xs.size();
      size_t k = j;
      double fixedBlanks = 0;
      for (;; ++k) {
        xs.push_back(p);
        p += items[k].width;
        if (items[k].sep == u'\t') p = NextTabStop(p, Metrics(items[k].run).tab);
        if (items[k].fixedBlank && k + 1 < items.size()) {
          p += fixedRoom(items[k]);
          ++fixedBlanks;
          continue;
        }
        if (items[k].sep == u' ' || items[k].sep == u'\r' || items[k].breakAfter || k + 1 == items.size()) break;
      }
      // A line that ends after a soft hyphen shows the hyphen, which must fit too.
      if (p + items[k].hyphen > avail + kFitSlack && lineWords > 0) {
        xs.resize(lineWords);
        break;
      }
      if (p + items[k].hyphen > avail + kFitSlack) {
        // A piece wider than a whole line breaks between two characters, as the page's
        // overflow-wrap breaks it: the width is the owner's, and the rest goes on the next line.
        // Whole words of the piece that fit stay whole; the first one that does not is cut after
        // its last character that fits, at least one character per line.
        xs.clear();
        size_t q = j;
        double at = 0;
        for (; q <= k; ++q) {
          if (at + items[q].width + (q == k ? items[q].hyphen : 0) > avail + kFitSlack) break;
          xs.push_back(at);
          onLine.push_back(items[q]);
          at += items[q].width;
          if (items[q].sep == u'\t') at = NextTabStop(at, Metrics(items[q].run).tab);
          if (q < k) at += fixedRoom(items[q]);
        }
        if (q > k) {
          // Only a tab's stop reached past the line: the words themselves fit.
          lineWidth = at;
          j = k + 1;
          brokeInside = true;
          break;
        }
        Item& cut = items[q];
        const QString text = textOf(cut);
        const qsizetype body = cut.sep.isNull() ? text.size() : text.size() - 1;
        std::vector<qsizetype> ends;  // after each character (grapheme), the separator left out
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        // Never right before a soft hyphen, which would open the next line unseen, as on the page;
        // a piece that ends in one did not fit with the hyphen it shows there.
        for (qsizetype e = graphemes.toNextBoundary(); e > 0 && e <= body; e = graphemes.toNextBoundary())
          if (!(e < text.size() && text.at(e) == QChar(claLineBreaks::kSoftHyphen)) && !(e == body && cut.hyphen > 0))
            ends.push_back(e);
        // The longest head that fits; the widths grow with the head.
        size_t lo = 0, hi = ends.size();
        while (lo < hi) {
          const size_t mid = (lo + hi) / 2;
          if (at + widthOf(cut.run, text.left(ends[mid])) <= avail + kFitSlack)
            lo = mid + 1;
          else
            hi = mid;
        }
        qsizetype head = lo > 0 ? ends[lo - 1] : 0;
        if (head == 0 && onLine.empty() && !ends.empty()) head = ends.front();
        if (head >= body) {
          // One character wider than the line: it stands alone on it, overflowing as on the page.
          xs.push_back(at);
          onLine.push_back(cut);
          lineWidth = at + cut.width;
          j = q + 1;
        } else {
          if (head > 0) {
            Item part = cut;
            part.units = head;
            part.length = CodePoints(text.left(head));
            part.width = widthOf(cut.run, text.left(head));
            part.sep = QChar();
            part.endsRun = false;
            part.breakAfter = false;
            part.hyphen = 0;
            xs.push_back(at);
            onLine.push_back(part);
            at += part.width;
            cut.from += head;
            cut.units -= head;
            cut.start += part.length;
            cut.length -= part.length;
            cut.width = widthOf(cut.run, text.mid(head));
          }
          lineWidth = at;
          j = q;
        }
        brokeInside = true;
        break;
      }
      for (size_t q = j; q <= k; ++q) onLine.push_back(items[q]);
      // The piece's trailing blank hangs past the line's end; a soft hyphen shows if the line ends here.
      lineWidth = p + items[k].hyphen;
      stretchable += fixedBlanks;
      j = k + 1;
      if (items[k].sep == u' ') {
        pen = p + Metrics(items[k].run).space;
        ++stretchable;
      } else {
        pen = p;
      }
      if (items[k].sep == u'\r') {
        hardBreak = true;
        // A line end inside a run's text is a line break; the one that ends its run ends the paragraph.
        paragraphStart = items[k].endsRun;
        break;
      }
    }
    const bool lastOfParagraph = !brokeInside && (hardBreak || j >= items.size());
    // The blank after the last piece does not stretch.
    if (!brokeInside && !onLine.empty() && onLine.back().sep == u' ') --stretchable;

    line.height = 0;
    for (const Item& it : onLine) line.height = std::max(line.height, Metrics(it.run).lineHeight);
    line.width = lineWidth;
    const qint64 a = alignment(paragraphRun);
    double x0 = left + line.padding, stretch = 0;
    if (a == 1) x0 += (avail - lineWidth) * 0.5;
    if (a == 2) x0 += avail - lineWidth;
    if (a == 3 && !lastOfParagraph && stretchable > 0 && avail > lineWidth) stretch = (avail - lineWidth) / stretchable;
    line.x = x0;
    line.edge = left + line.padding;
    line.y = y;
    double shift = 0;
    for (size_t k = 0; k < onLine.size(); ++k) {
      const Item& it = onLine[k];
      LaidWord w;
      w.run = it.run;
      w.word = it.word;
      w.start = it.start;
      w.length = it.length;
      w.from = it.from;
      w.units = it.units;
      w.x = x0 + xs[k] + shift;
      w.y = y;
      w.width = it.width;
      w.height = line.height;
      w.line = LaidLines.size();
      if (it.sep == u' ' && k + 1 < onLine.size()) shift += stretch;
      LaidWords.push_back(w);
      if (it.from == 0) {
        claStyle& run = Run(w.run);
        run.WordDrawX[size_t(w.word)] = qint64(std::lround(w.x));
        run.WordDrawY[size_t(w.word)] = qint64(std::lround(w.y));
        run.WordDrawHeight[size_t(w.word)] = qint64(std::lround(w.height));
      }
    }
    line.wordCount = onLine.size();
    if (a == 3 && stretch > 0) line.width = avail;
    DrawLineStart.push_back(line.start);
    LaidLines.push_back(line);
    y += line.height;
    idx = j;
  }
  return y - top;
}

QPointF claStyledText::GetCaretPoint(qint64 position, double* height) {
  EnsureLayout();
  if (LaidLines.empty()) {
    if (height) *height = 0;
    return {};
  }
  auto at = [&](const LaidLine& line, double x) {
    if (height) *height = line.height;
    return QPointF(x, line.y);
  };
  if (LaidWords.empty()) return at(LaidLines.front(), LaidLines.front().x);
  position = std::clamp<qint64>(position, 0, GetCharCount());
  // The word that holds the position; a position on a boundary shows at the next word's start.
  for (const LaidWord& w : LaidWords) {
    if (position < w.start || position >= w.start + w.length) continue;
    const QString text = LaidText(w);
    qsizetype unit = 0;
    for (qint64 c = position - w.start; c > 0 && unit < text.size(); --c)
      unit += (text.at(unit).isHighSurrogate() && unit + 1 < text.size() && text.at(unit + 1).isLowSurrogate()) ? 2 : 1;
    const QFont& font = Metrics(w.run).font;
    const double x = claGraphics::Fonts([&] {
      QTextLayout layout(text, font);
      const QTextLine tl = LaidOut(layout);
      return tl.isValid() ? tl.cursorToX(int(unit)) : 0.0;
    });
    return at(LaidLines[w.line], w.x + x);
  }
  // After the last character: after the last word, without its line end.
  const LaidWord& w = LaidWords.back();
  const QString text = LaidText(w);
  double x = w.x + w.width;
  if (Separator(text) == u' ') x += Metrics(w.run).space;
  if (Separator(text) == u'\t') x = LaidLines[w.line].x + NextTabStop(x - LaidLines[w.line].x, Metrics(w.run).tab);
  return at(LaidLines[w.line], x);
}

qint64 claStyledText::GetCharAtPos(double x, double y) {
  EnsureLayout();
  if (RunCount() == 0 || LaidLines.empty() || LaidWords.empty()) return 0;
  // The line by height first: a point in a line's margin stays on that line.
  size_t li = 0;
  for (size_t i = 0; i < LaidLines.size(); ++i)
    if (LaidLines[i].y <= y) li = i;
  const LaidLine& line = LaidLines[li];
  if (line.wordCount == 0) return line.start;
  size_t wi = line.firstWord;
  for (size_t i = line.firstWord; i < line.firstWord + line.wordCount; ++i)
    if (LaidWords[i].x <= x) wi = i;
  const LaidWord& w = LaidWords[wi];
  const QString text = LaidText(w);

  const QFont& font = Metrics(w.run).font;
  const qsizetype best = claGraphics::Fonts([&] {
    QTextLayout layout(text, font);
    const QTextLine tl = LaidOut(layout);
    // The caret may not follow a line end: that position belongs to the next line.
    const qsizetype lastUnit = Separator(text) == u'\r' ? text.size() - 1 : text.size();
    qsizetype nearest = 0;
    double bestDistance = std::abs(x - w.x);
    for (qsizetype u = 1; u <= lastUnit; ++u) {
      if (!layout.isValidCursorPosition(int(u)) && u != text.size()) continue;
      double cx = w.x + (tl.isValid() ? tl.cursorToX(int(u)) : 0);
      // The separator's own box reaches to where the next word starts.
      if (u == text.size() && !Separator(text).isNull() && wi + 1 < LaidWords.size() && LaidWords[wi + 1].line == w.line)
        cx = LaidWords[wi + 1].x;
      const double d = std::abs(x - cx);
      if (d < bestDistance) {
        bestDistance = d;
        nearest = u;
      }
    }
    return nearest;
  });
  return w.start + CodePoints(text.left(best));
}

QString claStyledText::LaidText(const LaidWord& w) const {
  const QString& word = Run(w.run).WordText.at(w.word);
  return w.from == 0 && w.units == word.size() ? word : word.mid(w.from, w.units);
}
