#pragma once

#include "claItemPart.h"
#include "claLabelLines.h"
#include "claPropertyRows.h"

#include <QString>
#include <memory>

class claCreateWebsite;
class claFont;
class claGraphics;
class claHtmlFile;
class claItemForm;
class claPropertyTable;

// The element's own record, held in a base of its own so that it exists before the part base binds
// to it and outlives that base.
// How a new or copied element waits in the drag store and the clipboard: std::any needs a
// copyable value; whoever takes the element moves it out of the holder.
class claFormElement;
using claParkedFormElement = std::shared_ptr<std::unique_ptr<claFormElement>>;

class claFormElementRecord {
 protected:
  explicit claFormElementRecord(std::unique_ptr<claDynamicVariables> record) : mRecord(std::move(record)) {}
  std::unique_ptr<claDynamicVariables> mRecord;
};

// A form's field lists for its mail script: one PHP literal and ", " per element that sends a
// value, in the order of the elements.
struct claFormFieldLists {
  QString kinds, names, displayNames, required;
};

// One field of a form: a text field, note, file upload, text area, check box or selection. Each
// element owns a record of its own, bound to no project and read with the empty key prefix, so an
// edit of one element records no undo step; the form stores the records of all its elements in two
// keys of its own record (claItemForm).
//
// Kinds are made only through Create (or New<T>): the kind's table, the common keys and then the
// kind's own, fills a fresh record, and a record handed in (a copy, a loaded record) gains the keys
// it lacks and keeps its values.
//
// Sizing and drawing read the form's settings through Parent: an element without a form throws
// claNilObjectException there. Everything runs on the thread that owns the form (the main thread
// for the editor, the build's thread for an export).
class claFormElement : private claFormElementRecord, public claItemPart, public claPropertyRowSource {
 public:
  ~claFormElement() override;

  // The kind named `kind` (letter case ignored: "Text", "Textarea", "Checkbox", "Select", "Note",
  // "File") on `record` (a fresh one when null); none for any other name.
  static std::unique_ptr<claFormElement> Create(const QString& kind, std::unique_ptr<claDynamicVariables> record,
                                                claProject* project);
  // The kind's name as stored when `kind` names one of the six (letter case ignored), else empty.
  static QString KindName(const QString& kind);

  template <class T>
  static std::unique_ptr<T> New(std::unique_ptr<claDynamicVariables> record, claProject* project) {
    if (!record)
      record = std::make_unique<claDynamicVariables>(nullptr, T::Table());
    else
      record->AddDefaults(T::Table());
    return std::unique_ptr<T>(new T(std::move(record), project));
  }

  claDynamicVariables& Record() const { return *Dyn(); }

  // Geometry of the last layout, canvas pixels; not saved. DrawHeight includes the space below.
  qint64 DrawY = 0;
  qint64 DrawHeight = 0;
  // The form that holds the element; a back reference, not owned.
  claItemForm* Parent = nullptr;
  const QString ElementType;
  qint64 DrawX = 0;
  qint64 DrawWidth = 0;

  // "DisplayName", with " *" when "Required".
  QString GetCaption() const;
  // The common fields of a line of the old element list (fields separated by character 11); the
  // fifth goes to the kind. Plain assignments: no undo step, no modification mark.
  void CallOldImport(const QString& line);
  // "DisplayName", a blank and the kind's text.
  QString CallGetSearchIndexContent() const;
  // A new element of the same kind on a copy of the record, without Parent and geometry.
  std::unique_ptr<claFormElement> CallDuplicate() const;
  // Draws the caption line (not for check boxes and notes) and the control; leaves the height
  // with the form's spacing below in DrawHeight.
  void CallUpdate(claGraphics& g, qint64 x, qint64 y, qint64 width);
  qint64 GetHeight() const;
  // The caption on one line beside the control's own need: the width a palette preview takes.
  qint64 GetMinWidth() const;
  // The least width the element can be laid out in: its control's, since every label wraps
  // (claLabelLines) and breaks inside a word no line holds. What the form's frame needs.
  qint64 GetNarrowestWidth() const;
  // The element's width in a row `available` wide; never below 1.
  qint64 GetWidth(qint64 available) const;

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

  // What the form export hands each element. `name` is the element's name made safe for HTML
  // attributes and PHP literals and unique in its form; `id` carries the form's id as well, so
  // two forms on one page never share an id. `scriptCopy` marks the copy for the mail script,
  // whose controls refill the visitor's posted values and show the script's error marks. The
  // elements append their entries to `lists` when given. A form shown on many pages is exported
  // for each of them, possibly at once: what one export makes stays in its arguments.
  struct ExportArgs {
    claHtmlFile& html;
    claCreateWebsite& build;
    qint64 width = 0;
    QString labelClass;
    bool scriptCopy = false;
    qint64 formId = 0;
    QString name;
    QString id;
    claFormFieldLists* lists = nullptr;
  };
  // Appends the element's wrapper, label, error mark and control to `markup` and, unless it is a
  // note, its entries to the field lists of `args`.
  void CallExport(QString& markup, const ExportArgs& args) const;
  // The entry of the form's kind list; empty for a note, which sends nothing.
  virtual QString ExportKindWord() const { return QStringLiteral("text"); }

  // Where the element's caption shows nothing (blanks and marks of no width only), the attribute that
  // names its control on the page: an aria-label of the kind's name in the page's language. Empty
  // where the caption names the control.
  QString BlankCaptionName(const ExportArgs& a) const;
  // The same for one choice of the element (a radio of a group, an option of a selection) whose
  // text `text` shows nothing: the kind's name and the choice's `position` (from 1) in the page's
  // language. Empty where the text names the choice.
  QString BlankChoiceName(const ExportArgs& a, const QString& text, qsizetype position) const;

  // The keys every element has, in the order its record carries them.
  static void DeclareCommon(claPropertyTable& t);

  // Whole-number settings as every reader takes them: an old import stores some as floating-point
  // numbers (truncated here), and a value outside [low, high] reads as `outside` (the record keeps
  // what it holds).
  qint64 ReadInt(QStringView key, qint64 low, qint64 high, qint64 outside) const;
  // At least `low`: heights and lengths stored as 0 or less read as `low`.
  qint64 ReadAtLeast(QStringView key, qint64 low) const;

  // A scale-1 wrapper over the program's measuring picture for text measured outside a drawing;
  // `font` applied.
  static double MeasureWidth(const claFont& font, const QString& text);

  // The lines of a label `width` wide in the font `g` is set to, as the site breaks them.
  static std::vector<claLabelLines::Line> LabelLines(claGraphics& g, const QString& text, double width,
                                                     claLabelLines::Start start = claLabelLines::Start::Label);
  // Draws `lines` from `top` down, each in a line box `lineHeight` tall with its text set in it
  // as the page sets it (centred between the box's half-leadings), aligned in `width` (0 left,
  // 1 centred, 2 right; other values draw nothing, as the page has no rule the editor follows).
  // Answers the lines' height.
  static qint64 DrawLabel(claGraphics& g, const std::vector<claLabelLines::Line>& lines, qint64 x, qint64 top,
                          qint64 width, qint64 lineHeight, qint64 alignment = 0);
  // The blank between a check box or radio button and its label, as the forms' style sheet sets it.
  static constexpr qint64 kToggleGap = 6;
  // The label of a check box or radio button whose box stands at (x, top): beside the box after
  // kToggleGap, wrapping in what is left of `width`, in `font`'s line height. Answers its height.
  qint64 DrawToggleLabel(claGraphics& g, const claFont& font, const QString& text, qint64 x, qint64 top,
                         qint64 width) const;
  // The box and the gap beside it: what a check box or radio button needs of its width.
  qint64 ToggleWidth() const;

 protected:
  claFormElement(std::unique_ptr<claDynamicVariables> record, claProject* project, const QString& kind);

  // The form that holds the element; throws claNilObjectException without one.
  claItemForm& Form() const;
  // Check boxes and notes draw no caption line above their control.
  virtual bool HasCaptionLine() const { return true; }

  // The kind's part of the operations above.
  virtual void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) {}
  virtual void Event_OldImport(const QString& kindData) {}
  virtual std::unique_ptr<claFormElement> Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const = 0;
  virtual qint64 Event_CalculateHeight() const { return 0; }
  virtual qint64 Event_CalculateMinWidth() const { return 0; }
  // The control's own least width, its labels wrapped (GetNarrowestWidth).
  virtual qint64 Event_CalculateControlWidth() const { return 0; }
  virtual QString Event_GetSearchIndexContent() const { return {}; }
  virtual void Event_KindBuildProperties(claPropertyRows& rows) {}
  // Appends the kind's control; the frame has written the label line unless HasOwnLabel.
  virtual void Event_Export(QString& markup, const ExportArgs& args) const {}
  // The script's error mark for the element, in the mail script's copy only.
  static QString ErrorMark(const ExportArgs& args);
  // Whether the caption asks the question of a group of controls (a radio row), which the group
  // names as its label, rather than naming one control.
  virtual bool AsksForAGroup() const { return false; }
  // The id of that caption.
  static QString QuestionId(const ExportArgs& args);
  virtual bool HasOwnLabel() const { return !HasCaptionLine(); }

  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;

  // The i-th field (from 1) of `text` split at `separator`; empty beyond the end.
  static QString FieldOf(const QString& text, QChar separator, int i);
  // The border allowance of the form's controls: twice the border width, 0 without a border.
  qint64 FieldBorderAllowance() const;
};
