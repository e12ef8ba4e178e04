#pragma once

#include "claValue.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class claProject;

// One row of a section of the property panel, as data. The panel creates its value editor from
// it; rows of the project's parts are placeholders where the part appends its own rows.
struct claPropertyRowSpec {
  enum class Kind {
    Text,                        // one-line text; TextType says how the text is stored
    TextPageUrl,                 // site address, normalised to a full http(s) address
    TextGoogleAnalyticsId,       // keeps the tracking id out of a pasted snippet
    TextGoogleWebmasterToolsId,  // keeps the verification token out of a pasted meta tag
    TextGoogleFonts,             // keeps the font list out of a pasted style-sheet link
    TextTypekitId,               // keeps the kit id out of a pasted script tag
    Popup,
    Checkbox,
    Media,         // button that opens the project's media library
    ValueList,     // button that opens the value-list dialog on the table in Key
    Message,       // read-only text, optionally with an information mark and a link
    MessagePHP,    // the notice about PHP on the web server
    Separator,     // captioned separator
    SectionSeparator,
    MetaTagsRows,  // the rows of the project's parts, appended by the parts themselves
    FontTemplatesRows,
    EmbeddedFontsRows,
    CookiesRows,
    PrivacyRows,
  };
  enum TextType { TypeText = 0, TypeInteger = 1, TypeIdentifier = 4, TypePassword = 5 };
  struct Column {
    QString title;
    int kind;  // 0 text, 1 whole number, 2 number shown with two decimals
  };

  Kind kind = Kind::Text;
  QString caption;  // localised, or shown as is
  QString key;      // the project key the row edits; empty when it edits none
  int textType = TypeText;
  bool rebuilds = false;  // created with the project as base: every change rebuilds the panel
  QString buttonCaption;
  std::vector<std::pair<qint64, QString>> popupEntries;  // stored value, caption
  std::vector<Column> columns;
  bool info = false;
  QUrl link;  // opened with claProjectProperties::OpenLink
};

struct claPropertySectionSpec {
  QString title;
  std::vector<claPropertyRowSpec> rows;
};

// The project's property panel: six sections over the site settings of the project record.
// Conditional rows are decided from the record at build time; rows marked `rebuilds` make the
// panel build again after a change, so those conditions follow at once.
class claProjectProperties {
 public:
  // The undo step every change made in these rows is recorded under.
  static constexpr const char* kUndoStep = "UndoModification";

  static std::vector<claPropertySectionSpec> Build(const claProject& project);

  struct CommitResult {
    bool stored = false;   // false: the value was refused and the record is unchanged
    bool rebuild = false;  // the panel is to be built again
  };
  // Writes a value typed or chosen in `row` into the project record: the row kind's clean-up,
  // then the journaled store, then the record's modification stamp. File and folder names of the
  // built site must be single safe names; "MaxFilenameLength" is kept within 1 to 255.
  static CommitResult Commit(claProject& project, const claPropertyRowSpec& row, const claValue& typed);
  // The value Commit would store for `typed`, without storing it; nothing when the row refuses
  // it or edits no value. Lets an editor row tell an edit that changes nothing from one that does.
  static std::optional<claValue> CleanValue(const claPropertyRowSpec& row, const claValue& typed);

  // The clean-ups of the special text rows, applied to the text as typed.
  static QString NormalisePageUrl(const QString& text);
  static QString ExtractGoogleAnalyticsId(const QString& text);
  static QString ExtractWebmasterToolsToken(const QString& text);
  static QString ExtractGoogleFonts(const QString& text);
  static QString ExtractTypekitId(const QString& text);
  static QString IdentifierOnly(const QString& text);

  // Opens a message row's link in the browser. Only web addresses are opened; tests replace the
  // hook so that no browser starts.
  using LinkOpener = std::function<void(const QUrl&)>;
  static bool OpenLink(const QUrl& url);
  static LinkOpener SetLinkOpener(LinkOpener opener);  // answers the previous one
};
