#pragma once

#include "claValue.h"

#include <QString>
#include <functional>
#include <QStringList>
#include <QVector>
#include <limits>
#include <vector>

class claDynamicVariables;
class claFontTemplates;
class claItemPart;
class claItemText;
class claLink;
class claMedia;
class claPage;
class claPageArea;
class claPageItem;
class claProject;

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
    PopupCounterStyle,  // claPropertyEditPopupCounterStyle: the digit styles and counter clips of the counter `item`
    File,               // claPropertyEditFile on `media`
    FilePicture,        // claPropertyEditFilePicture: a File row that fits the picture `item` to its new file
    FileVideoBackground,  // claPropertyEditFileVideoBackground on `media` for the background `part`
    FileMedia,          // claPropertyEditFileMedia: a File row that fits the audio and video `item` to its file
    TextYoutubeId,      // claPropertyEditTextYoutubeId: the platform video id of the audio and video `item`
    Message,            // claPropertyMessage: text only
    TextWidthReduce,    // claPropertyEditTextWidthReduce: also moves the owner's "Width"
    TextHeightReduce,   // claPropertyEditTextHeightReduce: also moves the owner's "Height"
    PartRows,           // `part` appends its own rows here (CallBuildProperties(rows, partFlag) when shown)
    PhpMessage,         // claPropertyMessagePHP
    LinkButton,         // claPropertyEditButtonLink on `link`, the link value under `key`
    MetaTagsButton,     // claPropertyEditMetaTags on the meta tag `part`
    TextTitle,          // claPropertyEditTextTitle: the page title, which the window shows as well
    TextMenuTitle,      // claPropertyEditTextMenuTitle: "MenuTitle" with its "HasMenuTitle" box
    FileMenuPicture,    // claPropertyEditFileMenuPicture: "MenuPicture"
    PageTemplate,       // claPropertyEditPageTemplate: the project's page templates
    PopupAlignment,     // claPropertyEditPopupAlignment
    CheckboxPagePasswordProtection,  // claPropertyEditCheckboxPagePasswordProtection
    TextPasswordProtection,          // claPropertyEditTextPasswordProtection
    ValueListButton,    // claPropertyEditButtonValueList with `columns`, `columnKinds`, `maskedColumns`
    PopupRebuild,       // a popup with `entries` whose choice has the canvas rebuild the panel
    TextItemSize,       // claPropertyEditTextItemSize: "Width"/"Height" keeping the aspect ratio
    Slider,             // claPropertyEditSlider from 0 to `maximum`
    PopupAnimation,     // claPropertyEditPopupAnimation: the animations of the shown page
    AnimationButton,    // claPropertyEditButtonAnimation: the animation editor on the animation `item`'s value under
                        // `key`, offering the objects of `page` (or of `area` shown alone)
    FontButton,         // claPropertyEditButtonFont on the text style `part`
    FontTemplatesButton,  // claPropertyEditButtonFontTemplates on `fontTemplates`
    EmbeddedFontsButton,  // claPropertyEditButtonEmbeddedFonts on the embedded fonts `part`
    Button,             // claPropertyEditButton captioned `buttonCaption` that runs `action`
    CodeButton,         // claPropertyEditButtonCode: the code dialog on the text under `key`
    TextAreaButton,     // claPropertyEditButtonTextArea: a longer text under `key` in the text dialog
    AreaTemplate,       // claPropertyEditAreaTemplate: the area templates the area can take without a loop
    TextFollow,         // claPropertyEditTextFollow: a follow service's profile id, cut out of a pasted address
    ContentPageAreaButton,  // claPropertyEditButtonContentPageArea: `page` enters editing of its selected area
    ContentPageItemButton,  // claPropertyEditButtonContentPageItem: `area`'s selected item starts editing
    GroupButton,            // claPropertyEditButtonGroupGroup: groups the selected items of `area`
    // The rows of a text's selection, on its selection record; each applies a confirmed change.
    // Canvas editing: restyles the selected runs of `itemText` (group `selectionGroup`) in one step.
    PopupTextSelectionFont,  // claPropertyEditPopupTextSelectionFont
    TextTextSelectionFont,   // claPropertyEditTextTextSelectionFont
    FileTextSelectionFont,   // claPropertyEditFileTextSelectionFont
    ButtonFontText,          // claPropertyEditButtonFontText: the text style dialog on `part` (the style)
    ButtonLinkText,          // claPropertyEditButtonLinkText on `linkObject`
    // Web text editor: sends the changed key to the editor's page of `project`'s canvas.
    PopupSelTextType,        // claPropertyEditPopupSelTextType
    TextSelListPadding,      // claPropertyEditTextSelListPadding
    FileSelListPicture,      // claPropertyEditFileSelListPicture
    ButtonFontSelText,       // claPropertyEditButtonFontSelText
    ButtonSelLink,           // claPropertyEditButtonSelLink
    // The gallery `item`'s in-place editing buttons; they change its picture list, not the store.
    GalleryAddButton,            // claPropertyEditButtonGalleryAdd: one file of `fileTypes`, put first
    GalleryAddFromFolderButton,  // claPropertyEditButtonGalleryAddFromFolder: a folder's pictures
    GalleryDeleteButton,         // claPropertyEditButtonGalleryDelete: removes every picture
  };

  // What a text row accepts and how it shows it (`textType`).
  enum TextType : int { TypeText = 0, TypeInteger = 1, TypeDecimal = 2, TypeOneDecimal = 3, TypeIdentifier = 4,
                        TypePassword = 5 };
  // How a value list shows and reads each column (`columnKinds`).
  enum ColumnKind : qint64 { ColumnText = 0, ColumnInteger = 1, ColumnAmount = 2, ColumnRate = 3, ColumnText2 = 4,
                             ColumnCheckbox = 6 };

  Kind kind = Kind::Line;
  claDynamicVariables* store = nullptr;
  QString captionKey;  // the language key the caption was taken from
  QString caption;
  QString key;
  QString checkboxKey;  // empty: no enabling check box
  // The check box key of an earlier row of the same section that this row follows: enabled only
  // while that box is ticked. Empty: the row stands on its own.
  QString enabledBy;
  claProject* project = nullptr;
  bool mqAcessible = false;
  bool showMqButton = true;
  bool changeSize = false;  // reduce rows: follow the owner's size
  // Smallest whole number the row writes; lengths that end up in CSS cannot be negative.
  qint64 minimum = std::numeric_limits<qint64>::min();
  int textType = TypeText;
  // Identifier rows: an entry that cleans to nothing is refused and the previous value stays.
  bool keepWhenEmpty = false;
  qint64 maximum = 0;  // Slider rows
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
  QStringList columns;          // ValueListButton rows: the column captions
  QVector<qint64> columnKinds;  // one ColumnKind per column
  QVector<int> maskedColumns;   // columns shown as bullets (passwords)
  claFontTemplates* fontTemplates = nullptr;  // FontTemplatesButton rows
  claPage* page = nullptr;      // ContentPageAreaButton rows
  claPageArea* area = nullptr;  // ContentPageItemButton and GroupButton rows
  // FilePicture, FileMedia and TextYoutubeId rows: the item they fit; gallery button rows: the gallery
  claPageItem* item = nullptr;
  claItemText* itemText = nullptr;  // the canvas rows of a text's selection
  QString selectionGroup;           // the group those rows mark as changed
  QString buttonCaption;                       // Button rows: the localised caption
  std::function<bool()> action;                // Button rows: true when it changed something shown
  // Runs after the row wrote a value (the rows of a text's selection apply it to the text then).
  std::function<void()> changed;
  // Runs once the row has opened the step of a change, before it writes anything: what the owner
  // looked like before the change is read here.
  std::function<void()> changing;
  // FontButton rows: runs after a confirmed dialog with the groups the user touched in that run
  // ("Font", "Size", "Alignment", ...), so that a selection takes exactly those and keeps the
  // rest of its runs' values. Set, it takes the place of `changed`.
  std::function<void(const QStringList& groups)> fontChanged;

  // A row of `kind` captioned with the localised text of `captionKey` and, when `key` is given,
  // bound to that key of `store`.
  static claPropertyRow Bound(Kind kind, claDynamicVariables* store, const QString& captionKey,
                              const QString& key = QString());
};

// The rows a part appends to a section, in order.
class claPropertyRows {
 public:
  // Answers the appended row, for the options set after it was made.
  claPropertyRow& Append(claPropertyRow row) {
    mRows.push_back(std::move(row));
    return mRows.back();
  }
  void AddSeperator() { mRows.push_back(claPropertyRow{}); }
  // The part's own rows at this place, asked for when the panel shows them, so a part whose
  // rows depend on the moment of showing (a text style) is asked then.
  void AppendPart(claItemPart* part, bool flag);
  // Has `after` run after each row that writes a value, once the row's own `changed` ran; rows
  // `skip` answers true for are left alone. A PartRows row carries it to the rows its part
  // appends when the panel shows them.
  void AfterEachChange(const std::function<void()>& after,
                       const std::function<bool(const claPropertyRow&)>& skip = {});
  // Has `before` run before each row writes a value (`changing`), as AfterEachChange does after.
  void BeforeEachChange(const std::function<void()>& before,
                        const std::function<bool(const claPropertyRow&)>& skip = {});

  const std::vector<claPropertyRow>& Rows() const { return mRows; }
  qsizetype Count() const { return static_cast<qsizetype>(mRows.size()); }
  const claPropertyRow& operator[](qsizetype i) const { return mRows[static_cast<size_t>(i)]; }

 private:
  std::vector<claPropertyRow> mRows;
};

// A part whose rows are described as data; its BuildProperties event appends them.
class claPropertyRowSource {
 public:
  virtual ~claPropertyRowSource() = default;
  virtual void BuildPropertyRows(claPropertyRows& rows, bool flag) = 0;
};

// What a size-changing number row (TextWidthReduce, TextHeightReduce) writes when the user enters
// `entered` after activating the row while it held `remembered`: the entry rounded to a whole
// number (and raised to the row's minimum) under the row's key, and, when the row follows the
// owner's size, the owner's unprefixed "Width" or "Height" moved by the same difference (never
// below 0). Both
// writes go through the journaled SetValue, so the caller's one undo step takes back both.
// Answers the value written.
qint64 WriteSizeChangingValue(const claPropertyRow& row, qint64 remembered, double entered);
