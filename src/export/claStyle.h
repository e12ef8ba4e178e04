#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "claFont.h"

class claPropertyTable;
class claDynamicVariables;
class claGraphics;
class claProject;

// One run of a rich text: a stretch of text with one set of character and paragraph settings.
//
// The settings live in a store of the run's own (bound to no project, so restyling a run records
// nothing in a journal; the rich text journals its whole text instead) and are read through Font,
// a text style over that store with an empty prefix.
//
// The word arrays hold the words from index 1; index 0 exists and is never used, as the rich
// text's layout walks them. WordDrawX, WordDrawY and WordDrawHeight belong to that layout: the run
// only keeps them in step with the words.
class claStyle {
  // What a pass over thousands of runs reads of each (the text, the store, the format), first and
  // together: a run is a scattered heap object, and each further cache line it touches is a wait.
 public:
  QString TempText;

 private:
  friend class claRunFormats;
  std::unique_ptr<claDynamicVariables> mDyn;
  claFont* mFontView = nullptr;  // not owned
  // The run's format in a rich text's format table, valid while the table's serial and the
  // store's generation are the ones recorded.
  mutable quint64 mFormatGeneration = 0;
  mutable quint32 mFormatTable = 0;
  mutable qint32 mFormat = -1;

 public:
  // `linkFont` is the owner's link style, shared and never copied; it may be null for a run that
  // never carries a link.
  // A run's keys: its text style, then its link and list settings.
  static void DeclareRun(claPropertyTable& t);
  claStyle(claProject* project, claFont* linkFont);
  ~claStyle();
  claStyle(const claStyle&) = delete;
  claStyle& operator=(const claStyle&) = delete;

  qint64 MaxWordWidth = 0;
  double SpaceWidth = 0;
  qint64 TempCharCount = -1;  // -1: not counted since the last SetText
  std::vector<qint64> WordDrawHeight;
  std::vector<qint64> WordDrawWidth;
  std::vector<qint64> WordDrawX;
  std::vector<qint64> WordDrawY;
  QStringList WordText;
  // The change counter of the rich text that holds the run, bumped by SetText so that the text's
  // position index notices; null while the run belongs to none.
  quint64* OwnerStamp = nullptr;

  claDynamicVariables& Dyn() const { return *mDyn; }
  // The run's own style, or the style it was given to show instead (a rich text's placeholder run
  // shows its selection style).
  claFont& Font() const { return mFontView ? *mFontView : *mFont; }
  void SetFont(claFont* shared) { mFontView = shared; }
  claFont* LinkFont() const { return mLinkFont; }
  // Number of words (the upper bound of the word arrays).
  qsizetype WordCount() const { return WordText.size() - 1; }

  // Measures every word (without its surrounding white space) and one blank in the effective font.
  virtual void CalculateWidth(claGraphics& g);
  // Characters of the text, counted as code points so that a character outside the basic plane
  // counts once (a lone surrogate counts as one character too); cached until the next SetText.
  virtual qint64 GetCharCount();
  // An independent copy: own store, same text and word geometry, same link style object.
  virtual std::unique_ptr<claStyle> Duplicate() const;
  // Cuts the text into words; each word but possibly the last ends with exactly one blank,
  // carriage return or tab, so the words joined give back the text.
  virtual void SetText(const QString& text);
  virtual QString GetText() const { return TempText; }
  // Same formatting: the own styles' values, then the run keys, as stored.
  virtual bool Equals(const claStyle& other) const;
  virtual void SetGraphics(claGraphics& g);
  // The effective style of a run: the owner's link style and the project's link template for a
  // link, the project's heading template for a heading, then the run's own style. The chain is
  // made of faces (claFont's face constructor) that the result owns, so the shared styles keep
  // their parents and nothing is left pointing into this run: read through the result while it
  // lives and keep no pointer it hands out.
  class EffectiveFont {
   public:
    explicit EffectiveFont(const claStyle& run);
    EffectiveFont(const EffectiveFont&) = delete;
    EffectiveFont& operator=(const EffectiveFont&) = delete;
    claFont* operator->() const { return mTop; }
    claFont& operator*() const { return *mTop; }
    claFont* get() const { return mTop; }

   private:
    std::optional<claFont> mHeading;
    std::optional<claFont> mLinkTemplate;
    std::optional<claFont> mLink;
    claFont* mTop = nullptr;
  };
  // Throws claNilObjectException when the project lacks a template the chain needs.
  virtual EffectiveFont GetFontWithTemplates() const;
  // The settings as data attributes for the web text editor: the four paragraph attributes (each
  // followed by a blank), or all of them separated by blanks.
  virtual QString GetStyle(bool paragraphOnly) const;

 private:
  // Over `copied`, a copy of another run's store that starts with a run's keys in their order.
  claStyle(claProject* project, claFont* linkFont, std::unique_ptr<claDynamicVariables> copied);
  void AppendWord(const QString& word);

  std::unique_ptr<claFont> mFont;
  claFont* mLinkFont = nullptr;  // the owner's; not owned
  claProject* mProject = nullptr;
};
