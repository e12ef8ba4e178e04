#pragma once

#include "claValue.h"

#include <QString>
#include <limits>
#include <vector>

class claDynamicVariables;
class claItemPart;
class claLink;
class claMedia;
class claProject;
class claPropertyEditSection;

// One entry of a pop-up row: the value written to the row's key and the text shown for it.
struct claPropertyPopupEntry {
  claValue value;
  QString captionKey;
  QString caption;
  bool separator = false;

  // A choice shown with the localised text of `captionKey`.
  static claPropertyPopupEntry Choice(claValue value, const QString& captionKey);
};

// One row of a property section, described as data. Item parts know no widgets: they say which
// rows they want, bound to which keys, with which options, and the property panel turns each into
// its row class. Every row that edits writes through the store's journaled SetValue inside one
// undo step named "UndoModification"; a row given a project rebuilds the panel after an edit.
struct claPropertyRow {
  enum class Kind {
    Line,               // the section's plain separator line (AddSeperator)
    Heading,            // claPropertySeperator with a caption
    Checkbox,           // claPropertyEditCheckbox
    Text,               // claPropertyEditText (textType 1: whole numbers)
    Color,              // claPropertyEditColor
    SliderColor,        // claPropertyEditSliderColor: colour, on/off check box, opacity slider
    Popup,              // claPropertyEditPopup with `entries`
    PopupBackground,    // claPropertyEditPopupBackground (the background clips) for `prefix`
    File,               // claPropertyEditFile on `media`
    FileVideoBackground,  // claPropertyEditFileVideoBackground on `media` for the background `part`
    Message,            // claPropertyMessage: text only
    TextWidthReduce,    // claPropertyEditTextWidthReduce: also moves the owner's "Width"
    TextHeightReduce,   // claPropertyEditTextHeightReduce: also moves the owner's "Height"
    PartRows,           // `part` appends its own rows here (CallBuildProperties(section, partFlag))
    PhpMessage,         // claPropertyMessagePHP
    LinkButton,         // claPropertyEditButtonLink on `link`, the link value under `key`
    MetaTagsButton,     // claPropertyEditMetaTags on the meta tag `part`
  };

  Kind kind = Kind::Line;
  claDynamicVariables* store = nullptr;
  QString captionKey;  // the language key the caption was taken from
  QString caption;
  QString key;
  QString checkboxKey;  // empty: no enabling check box
  claProject* project = nullptr;
  bool mqAcessible = false;
  bool showMqButton = true;
  bool changeSize = false;  // reduce rows: follow the owner's size
  // Smallest whole number the row writes; lengths that end up in CSS cannot be negative.
  qint64 minimum = std::numeric_limits<qint64>::min();
  int textType = 0;
  std::vector<claPropertyPopupEntry> entries;
  QString fileTypes;  // accepted file types; empty accepts every file
  claMedia* media = nullptr;
  bool nonRetina = false;
  QString prefix;
  claItemPart* part = nullptr;
  bool partFlag = false;
  claLink* linkObject = nullptr;  // LinkButton rows
  bool info = false;  // Message rows
  QString link;       // Message rows

  // A row of `kind` captioned with the localised text of `captionKey` and, when `key` is given,
  // bound to that key of `store`.
  static claPropertyRow Bound(Kind kind, claDynamicVariables* store, const QString& captionKey,
                              const QString& key = QString());
};

// The rows a part appends to a section, in order.
class claPropertyRows {
 public:
  void Append(claPropertyRow row) { mRows.push_back(std::move(row)); }
  void AddSeperator() { mRows.push_back(claPropertyRow{}); }
  // A part that is not described here (a text style) appends its own rows at this place.
  void AppendPart(claItemPart* part, bool flag);

  const std::vector<claPropertyRow>& Rows() const { return mRows; }
  qsizetype Count() const { return static_cast<qsizetype>(mRows.size()); }
  const claPropertyRow& operator[](qsizetype i) const { return mRows[static_cast<size_t>(i)]; }

  // The property panel installs the function that turns rows into its row objects. Until one is
  // installed (a build without the panel, or tests of the model), delivering appends nothing.
  using Sink = void (*)(claPropertyEditSection* section, const claPropertyRows& rows);
  static void SetSink(Sink sink);
  static Sink CurrentSink();
  void Deliver(claPropertyEditSection* section) const;

 private:
  std::vector<claPropertyRow> mRows;
};

// A part whose rows are described as data; its BuildProperties event delivers them.
class claPropertyRowSource {
 public:
  virtual ~claPropertyRowSource() = default;
  virtual void BuildPropertyRows(claPropertyRows& rows, bool flag) = 0;
};

// What a size-changing number row (TextWidthReduce, TextHeightReduce) writes when the user enters
// `entered` after activating the row while it held `remembered`: the entry rounded to a whole
// number (and raised to the row's minimum) under the row's key, and, when the row follows the
// owner's size, the owner's unprefixed "Width" or "Height" moved by the same difference. Both
// writes go through the journaled SetValue, so the caller's one undo step takes back both.
// Answers the value written.
qint64 WriteSizeChangingValue(const claPropertyRow& row, qint64 remembered, double entered);
