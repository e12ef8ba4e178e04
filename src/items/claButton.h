#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QString>
#include <array>
#include <memory>

class claCreateWebsite;
class claEffects;
class claFont;
class claGraphics;
class claHtmlFile;
class claMedia;
class claPadding;

// The look of a push button: box size, corner radius, border, fill, caption font and alignment,
// padding, and the hover, active and visited looks, in the owner's store under the part's prefix.
// The states keep one fill colour and one border each in the button's own keys; of the effects
// part's state parts the button fills the paddings and fonts.
class claButton : public claItemPart, public claPropertyRowSource {
 public:
  // The button's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claButton(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claButton() override;

  claPadding& Padding() const { return *mPadding; }
  claFont& Font() const { return *mFont; }
  claEffects& Effects() const { return *mEffects; }

  // A key of the owner's own that lies under the part's prefix but makes no block of the button
  // (an item's caption): buttons that differ in it alone share their blocks within a build run.
  void SetOwnerKeyUnderPrefix(const QString& key) { mOwnerKey = key; }

  // Registers the normal, link, visited, hover and active blocks of the button as one class of the
  // build's registry and answers its name (beginning "buttonLink"). Writes nothing into the page.
  virtual QString Export(claHtmlFile& file, claCreateWebsite& build);
  virtual QString ExportActive(claHtmlFile& file, claCreateWebsite& build, qint64 a, qint64 b);

  // Draws the box in its normal look with `caption` at (left, top), in page units.
  virtual void Update(claGraphics& g, const QString& caption, qint64 left, qint64 top, bool flag);

  // A caption that wraps as a page wraps an element's text (a link or box, not a form's submit
  // field, which keeps its value on one line): its lines as the page lays them out within the box's
  // width less borders and paddings, in its font as the page measures it (claLabelLines: the runs
  // of blanks CaptionHtml keeps, a word no line holds broken inside it). `caption` is the text the
  // caption shows (claItemButton::CaptionText): each line break it holds starts a line.
  QStringList CaptionLines(claGraphics& g, const QString& caption) const;
  // The height of a caption line on the page (the font's size: the button's line height).
  qint64 CaptionLineHeight() const;
  // The box's height with `lines` caption lines: its own height, or what the lines need with the
  // borders and paddings where that is more.
  qint64 HeightFor(qsizetype lines) const;
  // Draws the box in its normal look, HeightFor(lines) tall, with the caption's lines.
  void UpdateLines(claGraphics& g, const QStringList& lines, qint64 left, qint64 top);
  // The declarations that let the page hold `lines` caption lines, for a class beside Export's:
  // the least height of the content, empty where the box's own height holds them.
  QString LinesCss(qsizetype lines) const;

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

  // A caption as the element's content: the simple markup a user types into a caption (b, i, u,
  // em, strong, br, all without attributes, and character entities) takes effect; everything
  // else is shown as typed, so no caption can add elements, scripts or attributes, nor (on a PHP
  // page) open PHP code.
  static QString CaptionHtml(const QString& caption);

  // Carries the media of the state parts into `targetMedia` and rewrites their keys in the copied
  // record `target`.
  void Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const;

 protected:
  void Event_SetBase(claProject* project) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;

 private:
  QString PassCss(int look, QString* fontCss) const;
  // The normal, visited, hover and active blocks.
  std::array<QString, 4> Blocks() const;

  std::unique_ptr<claPadding> mPadding;
  std::unique_ptr<claFont> mFont;
  std::unique_ptr<claEffects> mEffects;  // owns the state paddings and fonts
  QString mOwnerKey;
};
