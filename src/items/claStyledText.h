#pragma once

#include "claColor.h"
#include "claStyle.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QStringList>
#include <algorithm>
#include <QString>
#include <memory>
#include <vector>

class claPropertyTable;
class claCreateWebsite;
class claCursorBlinkTimer;
class claGraphics;
class claHtmlFile;
class claDynamicVariables;
class claEffects;
class claFont;
class claLink;
class claMedia;
class claProject;
class claRunFormats;
struct claStyledTextPieces;
struct claStyledTextLayout;

// The rich text of a text item: runs of styled text, the selection and the attributes the selected
// runs share, and the text-level link styles.
//
// Style holds the runs at 1 to n in reading order; element 0 is a placeholder run that holds no
// characters and shows the selection style. Paragraph attributes are stored in every run of a
// paragraph, and a carriage return is always the last character of its run: a paragraph ends
// after a run whose text ends with one, or at the last run.
//
// A character position counts characters (code points, as claStyle counts them) over runs 1 to n:
// 0 before the first, GetCharCount() after the last. A position on a boundary between two runs
// belongs to the earlier run.
//
// Change the run list and the runs' texts only through the operations below (or a run's SetText
// while it belongs to this text): they keep the position index in step. Layout, drawing and hit
// testing read the runs freely.
class claStyledText {
 public:
  // `dyn` is the owner's store (the text item's): the link styles keep their settings there.
  // The keys a text keeps in its item's store, for the item's kind table.
  static void Declare(claPropertyTable& t);
  claStyledText(claDynamicVariables* dyn, claProject* project);
  virtual ~claStyledText();
  claStyledText(const claStyledText&) = delete;
  claStyledText& operator=(const claStyledText&) = delete;

  // The ten groups of attributes that the property panel flags as changed, in the order in which
  // they are applied and cleared.
  static const QStringList& ChangeFlagKeys();

  std::vector<std::unique_ptr<claStyle>> Style;
  qint64 MaxWordWidth = 0;
  qint64 ListCount = 0;
  qint64 DragStartPos = 0;
  std::vector<qint64> DrawLineStart{0};
  qint64 SelFrom = 0;  // the anchor
  qint64 SelTo = 0;    // the moving end
  QHash<QString, bool> SelectionChanged;
  bool ActionItemEdited = false;
  bool Initialized = false;
  // The marker of a picture list whose picture the media library does not hold.
  QImage IconNone;

  claDynamicVariables& Dyn() const { return *mDyn; }
  claProject* Base() const { return mBase; }
  claDynamicVariables& SelectionDyn() const { return *mSelectionDyn; }
  claFont& SelectionFont() const { return *mSelectionFont; }
  claLink& SelectionLink() const { return *mSelectionLink; }
  claFont& LinkFont() const { return *mLinkFont; }
  claEffects& Effects() const { return *mEffects; }
  // The interned formats of the runs, for the passes that group runs by format.
  claRunFormats& Formats() const { return *mFormats; }
  // Made on first use, on the thread that edits (texts are also built on the load thread, where a
  // timer could not be started from the editor); null until then.
  claCursorBlinkTimer& BlinkTimer();
  claCursorBlinkTimer* BlinkTimerIfAny() const { return mBlinkTimer.get(); }

  // Number of runs (the upper bound of Style).
  qint64 RunCount() const { return static_cast<qint64>(Style.size()) - 1; }
  claStyle& Run(qint64 index) const { return *Style[static_cast<size_t>(index)]; }

  // --- Positions. Answered from prefix sums of the runs' counts, rebuilt after a change.
  virtual qint64 GetCharCount();
  // The run (1 to n) that holds position p: the first whose end reaches p; 1 for p <= 0 when
  // there is a run; 0 beyond the end or without runs.
  virtual qint64 GetStyleIdOfCharPos(qint64 p);
  // p minus the start of that run; 0 when no run holds p.
  qint64 GetCharPosInStyle(qint64 p);
  // Position at which run i starts.
  qint64 GetStartOfStyle(qint64 i);

  // --- Selection bounds, paragraph bounds, change flags.
  virtual qint64 SelStart() const { return std::min(SelFrom, SelTo); }
  virtual qint64 SelLength() const { return std::max(SelFrom, SelTo) - std::min(SelFrom, SelTo); }
  // First and last run of the paragraph holding run i; indices out of range are clamped.
  qint64 GetParagraphStart(qint64 i) const;
  qint64 GetParagraphEnd(qint64 i) const;
  void ResetSelectionChanged();

  // --- Selection.
  // Tidies the runs, clamps both ends into the text, and fills the selection record with the
  // attributes the touched runs share (a group where they differ gets its neutral marker).
  virtual void SetSelection(qint64 from, qint64 to);
  // Copies the flagged groups of the selection record into the selected runs (character groups)
  // or into every run of the touched paragraphs (paragraph groups), then clears the flags. With an
  // empty selection the paragraph groups reach the caret's paragraph. The argument is not used.
  virtual void SetStyleOfSelection(bool flag);

  // --- Run editing.
  // Cuts runs so that the range starts and ends on run boundaries (length 0: the selection).
  void SeperateStyleAtSelection(qint64 start, qint64 length);
  virtual void DeleteSelection(bool forward);
  // The runs become part of the text at the caret (replacing a selection).
  void InsertStyles(std::vector<std::unique_ptr<claStyle>> runs);
  // Plain text at the caret, one run per line in the selection's attributes; any line break
  // (CR LF, CR or LF) ends a paragraph.
  virtual void InsertText(const QString& text);

  // --- Merging and plain text.
  // Drops empty runs (never the last) and joins equal neighbours, never across a carriage return.
  virtual void Optimize();
  // The plain text of a range; (0, 0) the whole text. Clamped to the text.
  virtual QString GetText(qint64 start, qint64 length);

  // --- The run format.
  // The runs of a range in the run format; (0, 0) the whole text.
  virtual QString GetStyledText(qint64 start, qint64 length);
  // Replaces the whole text. False, with the text unchanged, when a non-empty string yields no
  // run (not the run format: the caller falls back to plain text).
  virtual bool SetStyledText(const QString& s);
  // Reads the runs of s in place of the selection; false, with nothing changed, as above.
  virtual bool SetStyledTextInSelection(const QString& s);
  // The runs of a run-format string, for the text's project and link style; empty when it holds
  // none. Never fails on content.
  std::vector<std::unique_ptr<claStyle>> ReadRuns(const QString& s) const;

  // --- Project binding and copying.
  virtual void SetBase(claProject* project);
  // An independent copy for another owner. With both media libraries given, list pictures and
  // links to media files are copied into the target library and point at the copies.
  virtual std::unique_ptr<claStyledText> Duplicate(claProject* project, claDynamicVariables* dyn,
                                                   claMedia* sourceMedia, claMedia* targetMedia);

  // The escaping of a link value and of a font list for the run format (exposed for the web text
  // editor, which hands the same fields back).
  static QString EncodeLinkField(const QString& link);
  static QString DecodeLinkField(const QString& link);
  static QString CleanFontField(const QString& fonts);

  // --- Layout, drawing and hit testing (claStyledText_Layout.cpp, claStyledText_Draw.cpp).
  // Positions are page units at scale 1 and stay fractional; only drawing rounds them. Words are
  // measured with unhinted fonts of the page's pixel sizes, so the lines break where a browser
  // breaks the exported page, whatever the canvas zoom.
  struct LaidWord {
    qint64 run = 0, word = 0;  // indices into Style and the run's word arrays
    qint64 start = 0;          // character position of the word's first character
    qint64 length = 0;         // characters, separator included
    double x = 0, y = 0, width = 0, height = 0;  // width without the separator
    size_t line = 0;
    // The part of the word this box shows, in UTF-16 units of its stored text: the whole word,
    // unless the word is wider than its line and breaks inside (the separator stays with the
    // last part).
    qsizetype from = 0, units = 0;
  };
  struct LaidLine {
    qint64 start = 0;  // character position of the line's first character
    double x = 0, y = 0, width = 0, height = 0;
    size_t firstWord = 0, wordCount = 0;  // into LaidWords
    qint64 run = 0;                       // the run whose paragraph settings the line takes
    qint64 textType = 0;                  // 0 to 12
    double padding = 0;                   // list indentation
    double edge = 0;                      // the text's left edge: the box's left plus the indentation
    qint64 listNumber = 0;                // of a numbered list's first line; else 0
    bool paragraphStart = false;
  };
  std::vector<LaidWord> LaidWords;
  std::vector<LaidLine> LaidLines;
  // The text of a laid-out box: its word, or the part of it on that line.
  QString LaidText(const LaidWord& w) const;

  // Measures the words of every run and records MaxWordWidth, the narrowest whole width in which
  // no word overflows. g gives the thread's drawing context only; its zoom changes nothing.
  virtual void CalculateWidth(claGraphics& g);
  // Lays the text out in a box of the given width at (left, top) and records every line and word;
  // answers the height of the lines.
  double Layout(double left, double top, double width);
  // Lays out (after measuring, unless CalculateWidth measured the same runs since the last layout)
  // and draws the text with list markers, the selection highlight and, when the blink phase shows
  // it, the caret. Answers the laid-out height rounded up.
  // drawEverything clear: only words within the project's canvas are drawn.
  virtual qint64 Update(claGraphics& g, qint64 left, qint64 top, qint64 width, bool drawEverything,
                        qint64 selStart, qint64 selLength, qint64 boxHeight);
  // What the text needs of its box: the narrowest width in which no word overflows (MaxWordWidth)
  // and the height of its lines laid out `width` wide, rounded up as Update answers it. Measured
  // and laid out only when the runs or the width changed since the last answer; the lines of the
  // last drawing stay where they were (a caret or a click after it reads the lines of that box).
  struct Extent {
    qint64 minWidth = 0, height = 0;
  };
  Extent ExtentAt(qint64 width);
  // MaxWordWidth, measured unless the runs are as they were measured.
  qint64 NarrowestWidth();
  // What measuring and laying out the runs made (the words' widths, the lines and word boxes, the
  // last extent), taken out of the text, which then holds none of it: for a caller letting go of
  // the runs, so that it is freed with them. The next measure, layout or drawing makes it again
  // from the runs as they stand then (MaxWordWidth keeps its last value until then).
  std::unique_ptr<claStyledTextLayout> TakeLayout();
  // Whether the text holds any of what TakeLayout takes.
  bool HoldsLayout() const;

 private:
  friend struct claStyledTextLayout;
  // Widths of words already measured in one font during one measurement: most words of a long text
  // recur, and measuring one costs a text shaping.
  struct WordWidths;

 public:
  // While one lives on a thread, the texts measured there share the widths of the words they
  // measure, which thousands of texts of one site mostly share: for a pass over many texts (a
  // build's fitting) during which no font is installed or activated. What the passes measure is
  // also shared with the passes of every other thread, later ones included, while the fonts stay
  // as they were (claMeasureMemo::FontsChanged): a thread that starts a pass finds the words
  // measured before it without making the fonts' engines again.
  class SharedWordWidths {
   public:
    SharedWordWidths();
    ~SharedWordWidths();
    SharedWordWidths(const SharedWordWidths&) = delete;
    SharedWordWidths& operator=(const SharedWordWidths&) = delete;
    // How many words this thread has measured in the font code so far, in a pass or not (tests).
    static quint64 WordsMeasuredHere();

   private:
    std::unique_ptr<WordWidths> mOwn;
    WordWidths* mBefore;
  };
  // Widths of texts in one font as a page measures them (the font's exact advances at its pixel
  // size, unhinted, as the text's own layout measures its words), for labels that must break and
  // stand where a browser breaks and puts them. Fonts installed later are not seen by one measure.
  class PageMeasure {
   public:
    explicit PageMeasure(const QFont& font);
    // In the font a drawing context is set to (family, pixel size, bold, italic).
    explicit PageMeasure(const claGraphics& g);
    ~PageMeasure();
    PageMeasure(const PageMeasure&) = delete;
    PageMeasure& operator=(const PageMeasure&) = delete;
    double Width(const QString& text);
    double Space();  // the width of a blank

   private:
    std::unique_ptr<WordWidths> mWidths;
    QFont mFont;
  };
  // The character position nearest a point of the last layout.
  virtual qint64 GetCharAtPos(double x, double y);
  // Where the caret of a position stands in the last layout (its top end), and its line's height.
  QPointF GetCaretPoint(qint64 position, double* height = nullptr);

  // --- Export (claStyledText_Export.cpp).
  // The page markup of the text, with registered classes, appended to the page's body: PrepareExport,
  // then ExportPrepared.
  virtual void Export(claHtmlFile& html, claCreateWebsite& website, qint64 a, qint64 b);
  // Flattens the runs for the export (the pieces, the format table trimmed, every run's format)
  // unless that was done for the runs as they stand. Writes the text's own caches and its runs'
  // stores' write counters: on the thread that builds the text, before any page exports it.
  void PrepareExport();
  // Whether PrepareExport was done for the runs as they stand (the same runs in the same order, no
  // run's text or store written since, the same format table). Reads only.
  bool IsPreparedForExport() const;
  // The markup as Export makes it, from what PrepareExport made; reads only the text, so that pages
  // showing one text (a template's) may export it one after another or at once. Throws
  // claException when the text is not prepared.
  void ExportPrepared(claHtmlFile& html, claCreateWebsite& website, qint64 a, qint64 b) const;
  // What PrepareExport made, taken out (null when nothing): a build that lets go of a text's runs
  // frees it with them, on any thread.
  std::unique_ptr<claStyledTextPieces> TakeExportPieces();
  // The class of a link run's anchor in all its states.
  virtual QString ExportLinkStyle(claHtmlFile& html, claCreateWebsite& website, claStyle& run) const;
  // The text as inline-styled HTML for the web text editor, escaped to stand between the double
  // quotes of a script string.
  virtual QString ExportForHtmlEditField();
  // The same markup unescaped, for handing to the editor page as a value.
  QString HtmlForEditField();
  // Text made safe for an HTML document: NUL and unpaired surrogates become U+FFFD.
  static QString ValidText(const QString& text);

 protected:
  // Runs are added, removed or had their text changed: the position index is stale.
  void RunsChanged() { ++mRunStamp; }
  void AdoptRun(claStyle& run);
  void InsertRun(qint64 index, std::unique_ptr<claStyle> run);

 private:
  void RebuildIndex();
  void SplitAt(qint64 position);
  // The characters of a range clipped to the text: false when none remain.
  bool ClipRange(qint64 start, qint64 length, qint64& from, qint64& to);
  // The runs [first, last] that hold exactly the range, split at its ends; the whole text for
  // start and length 0. False when the range holds no character.
  bool RunsOfRange(qint64 start, qint64 length, qint64& first, qint64& last);

  claDynamicVariables* mDyn;  // the owner's
  claProject* mBase;
  std::unique_ptr<claDynamicVariables> mSelectionDyn;
  std::unique_ptr<claFont> mSelectionFont;
  std::unique_ptr<claLink> mSelectionLink;
  std::unique_ptr<claFont> mLinkFont;
  std::unique_ptr<claEffects> mEffects;
  std::unique_ptr<claCursorBlinkTimer> mBlinkTimer;
  std::unique_ptr<claRunFormats> mFormats;
  // The runs flattened for the export, while they stand as they were (claStyledText_Export.cpp).
  std::unique_ptr<claStyledTextPieces> mPieces;
  // Counts the writes to the stores of the runs that the flattening saw. Shared with the stores: a
  // run taken out of the list may outlive the text.
  std::shared_ptr<quint64> mRunWrites = std::make_shared<quint64>(0);
  const claStyledTextPieces& Pieces();

  // Prefix sums: mRunEnds[i] is the position after run i (mRunEnds[0] = 0). Valid while
  // mIndexStamp equals mRunStamp and the list has not changed length.
  quint64 mRunStamp = 1;
  quint64 mIndexStamp = 0;
  std::vector<qint64> mRunEnds;

  // What CalculateWidth measured, by run index (0 the placeholder run).
  struct RunMetrics {
    QFont font;
    double space = 0, tab = 0, lineHeight = 0;
    std::vector<double> words;  // from index 1, as the run's word arrays
    // Where a word may break inside (claLineBreaks), as its pieces: each one's end in UTF-16 units
    // of the stored word and its width. Empty for a word that breaks only at its end.
    struct Piece {
      qsizetype end = 0;
      double width = 0;
    };
    std::vector<std::vector<Piece>> pieces;  // from index 1, as words
    double hyphen = 0;  // a soft hyphen's width where a line breaks after it
    // The settings the run's effective style puts into a drawing context (its SetGraphics), read
    // here once instead of through the style chain for every word drawn.
    QString family;
    claColor color;
    qint64 size = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    qint64 alignment = 0;  // 0 to 3: the paragraph's, when the run starts one
    // The run measured and its store's generation then: a drawing right after the measurement
    // takes it unless a run was restyled between.
    const claStyle* run = nullptr;
    quint64 generation = 0;
  };
  std::vector<RunMetrics> mMetrics;
  // Set by CalculateWidth, cleared by a layout: the callers measure just before they draw, and the
  // drawing then needs no measurement of its own.
  bool mMeasuredForDrawing = false;
  quint64 mMeasuredStamp = 0;
  // The project's font templates as the runs were measured in them (claFontTemplates::Stamp): a
  // template edited since changes what the runs that use it measure.
  quint64 mMeasuredTemplates = 0;
  quint64 TemplatesStamp() const;
  bool MeasuredForDrawing() const;
  // Whether the metrics are those of the runs as they stand.
  bool RunsAsMeasured() const;
  // The last answer of ExtentAt and the runs it was given for.
  struct ExtentMemo {
    qint64 width = -1;
    quint64 runStamp = 0;
    quint64 templates = 0;
    std::vector<std::pair<const claStyle*, quint64>> runs;
    Extent extent;
  } mExtentMemo;
  // The widths a SharedWordWidths of this thread shares; null without one.
  static thread_local WordWidths* sSharedWidths;
  void DrawBullet(claGraphics& g, const LaidLine& line);
  // The box of the last layout and the run list it saw: a caret or a click asked for after an
  // edit lays the text out again in the same box instead of reading words that are gone.
  double mLayoutLeft = 0, mLayoutTop = 0, mLayoutWidth = 0;
  quint64 mLayoutStamp = 0;
  size_t mLayoutRuns = 0;
  void EnsureLayout();
  void MeasureRun(qint64 index, WordWidths& known);
  const RunMetrics& Metrics(qint64 index);
};

struct claStyledTextLayout {
  std::vector<claStyledText::LaidWord> words;
  std::vector<claStyledText::LaidLine> lines;
  std::vector<qint64> lineStarts;
  std::vector<claStyledText::RunMetrics> metrics;
  std::vector<std::pair<const claStyle*, quint64>> extentRuns;
};
