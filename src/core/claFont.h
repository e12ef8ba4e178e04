#pragma once

#include "claItemPart.h"
#include "claValue.h"

#include <QHash>
#include <QString>
#include <vector>

class claGraphics;

// A text style: font list, size, colour, bold/italic/underline/strike and, for paragraph text,
// line spacing and alignment. The values live in the owner's store under the style's prefix, so
// they are saved, copied and undone with the owner.
//
// The values fall into six groups, each with an enable flag. An enabled group answers from the
// style's own keys; a disabled one from ParentFont when set, else from the project's font
// template named by "TemplateFont", else from the master template (id 0), which enables all six.
// GetAttribute carries out that rule; everything that draws or exports reads through it.
class claFont : public claItemPart {
 public:
  // The key names under the prefix.
  static constexpr const char16_t* kFontEnabled = u"FontEnabled";
  static constexpr const char16_t* kColorEnabled = u"ColorEnabled";
  static constexpr const char16_t* kSizeEnabled = u"SizeEnabled";
  static constexpr const char16_t* kStyleEnabled = u"StyleEnabled";
  static constexpr const char16_t* kLineSpaceEnabled = u"LineSpaceEnabled";
  static constexpr const char16_t* kAlignmentEnabled = u"AlignmentEnabled";
  static constexpr const char16_t* kFont = u"Font";
  static constexpr const char16_t* kColor = u"Color";
  static constexpr const char16_t* kSize = u"Size";
  static constexpr const char16_t* kBold = u"Bold";
  static constexpr const char16_t* kItalic = u"Italic";
  static constexpr const char16_t* kUnderline = u"Underline";
  static constexpr const char16_t* kStrike = u"Strike";
  static constexpr const char16_t* kTemplateFont = u"TemplateFont";
  static constexpr const char16_t* kLineSpace = u"LineSpace";
  static constexpr const char16_t* kAlignment = u"Alignment";

  // The default font list: families separated by one carriage return each.
  static QString DefaultFontList();
  static constexpr qint64 kDefaultSize = 14;
  static constexpr qint64 kDefaultLineSpace = 8;
  // The template id with which a style that is no font template is opened in the style dialog.
  static constexpr qint64 kNoTemplate = 100000;

  // The style's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix, bool hasParagraph, bool hasTextAlignJustified);
  // Binds the style to the owner's store, which holds the keys Declare names. The six switches are
  // set on while the project reads a file of format 2 or lower (OpenOldFontHack).
  claFont(claDynamicVariables* store, const QString& prefix, claProject* project, bool hasParagraph,
          bool hasTextAlignJustified);
  // A second face of `shown`: the same store, prefix and project, registering nothing, with a
  // parent of its own. Chains a style into one read (a run's heading and link templates, a link's
  // states) while the shared styles keep their ParentFont: other texts and the build's thread read
  // those meanwhile, and a parent set there would be left pointing into whatever set it.
  claFont(const claFont& shown, claFont* parent);
  ~claFont() override;

  // Set by owners that keep state styles (hover, active, visited follow the normal style). Not owned.
  claFont* ParentFont = nullptr;
  // The caption of the style's property row; empty gives the localised "FontPropertyFontStyle".
  QString PropertyDescription;
  // Closing the style dialog makes the project's canvas drop its cached drawings.
  bool ClearBufferAfterEdit = false;

  bool HasParagraph() const { return mHasParagraph; }
  bool HasTextAlignJustified() const { return mHasTextAlignJustified; }

  // The effective value of a value key ("Font", "Color", "Size", "Bold", "Italic", "Underline",
  // "Strike", "LineSpace", "Alignment"). Only reads: a style without paragraph values answers its
  // line spacing and alignment from elsewhere whatever its flags say. A chain of parents and
  // templates that comes back to a style already asked ends at the master template.
  virtual claValue GetAttribute(QStringView key) const;

  // The character declarations, one per line: font-family, font-size, color, line-height,
  // font-weight, font-style, text-decoration. The line height includes the line spacing when
  // withLineSpace is set.
  virtual QString Export(bool withLineSpace) const;
  // text-align (when the alignment is 0 to 3) and line-height, one per line.
  virtual QString ExportParagraph(bool withLineSpace) const;
  // font-family and font-size, one per line: for a block whose lines the style's text fills, so
  // that the block's own line box (which the browser sets in the face it inherits) sits where the
  // text's does, whatever face the page around it has.
  QString ExportFace() const;

  // True when both styles store the same values, each under its own prefix (texts compared
  // without letter case); paragraph values only when both stores hold them.
  virtual bool Equals(const claFont& other) const;

  // Puts the effective face, colour, size and switches into the drawing context.
  virtual void SetGraphics(claGraphics& g) const;
  // The first family of the effective list that is installed, else the installed name of an
  // activated web font; empty when none qualifies (the context then uses its default face).
  QString GetFontForGraphics() const;
  // A black bar one unit wide; leaves the context's colour black.
  virtual void DrawCursor(claGraphics& g, qint64 x, qint64 y, qint64 height) const;
  // Draws one piece of a text line in the context's current font and colour, with the selection
  // highlighted and the caret, inside the line box (x, y, height). spaceWidth is the stretched
  // width of a space in this line (below 1: none); selStart < 0 for no selection or caret.
  virtual void DrawString(claGraphics& g, const QString& text, qint64 x, qint64 y, qint64 height,
                          qint64 spaceWidth, bool showCursor, qint64 selStart, qint64 selLength) const;

  // Runs the style dialog on this style and writes what the user confirmed back through SetValue,
  // as one undo step when the store belongs to a project. `changes` receives the groups touched
  // (may be null); templateId is the edited template's id, or kNoTemplate. True when confirmed.
  virtual bool ShowFontEditor(QHash<QString, bool>* changes, qint64 templateId);

  // The caption of the style's property row.
  QString PropertyCaption() const;
  // The action of the row's button: the dialog with the row's record of touched groups.
  bool PropertyButtonAction(QHash<QString, bool>* changes) { return ShowFontEditor(changes, kNoTemplate); }

  // Typed readers of effective values, for the code that reads them often.
  QStringList FontFamilies() const;  // the effective "Font" split at carriage returns
  qint64 Size() const { return GetAttribute(kSize).ToInt64(); }
  qint64 LineSpace() const { return GetAttribute(kLineSpace).ToInt64(); }

  // Limits of what the style dialog stores, so no edit produces a size CSS rejects.
  static constexpr qint64 kMinSize = 1;
  static constexpr qint64 kMaxSize = 10000;
  static constexpr qint64 kMaxLineSpace = 10000;

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;

 private:
  // The style whose value answers a key, as the rule of GetAttribute finds it: with the value
  // under its enabled flag (enabled), or with what it stores or defaults to (the end of a chain).
  struct Answer {
    const claFont* font;
    bool enabled;
  };
  Answer Answering(QStringView key, std::vector<const claFont*>& asked) const;
  static claValue AnswerOf(const Answer& answer, QStringView key);
  claValue Resolve(QStringView key, std::vector<const claFont*>& asked) const;
  // Bold, italic, underline and strike through, as GetAttribute answers them.
  void StyleSwitches(bool& bold, bool& italic, bool& underline, bool& strike) const;
  // The effective font list as a CSS font-family value (kept per thread for the last list asked),
  // and the weight its first name implies.
  const QString& FamiliesCss(int& weight) const;
  claValue OwnValueOrDefault(QStringView key) const;
  const claFont* MasterTemplate() const;
  void WriteBack(class claFontDialog& dialog);

  bool mHasParagraph = false;
  bool mHasTextAlignJustified = false;
};
