/*
 * Describes the site settings panel as plain data and turns what the user enters there into clean
 * values in the project record. Build reads the record and lays out the sections, leaving out rows
 * whose governing setting is off. An edit comes back through Commit, which has CleanValue convert,
 * shorten or refuse it according to the row's kind and text type, then stores the result under the
 * row's key and stamps the record. A refusal happens before anything is written. Message links go
 * out separately through OpenLink, whose opener is one replaceable function shared by the whole
 * process.
 */
#include "claProjectProperties.h"
#include "claNumberText.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claLink.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QRegularExpression>
#include <cmath>

namespace {
using Row = claPropertyRowSpec;
using Kind = claPropertyRowSpec::Kind;

// Help addresses of the services the site settings refer to.
const char* const kAnalyticsHome = "https://analytics.google.com/";
const char* const kWebmasterToolsHome = "https://search.google.com/search-console";
const char* const kGoogleFontsHome = "https://fonts.google.com/";
const char* const kTypekitHome = "https://fonts.adobe.com/";
// The kit service's script paths, the first looked for first.
const char* const kTypekitScriptPaths[] = {"use.typekit.net/", "use.typekit.com/"};
constexpr qint64 kLongestFileName = 255;

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Expects a caption that is ready to show, whereas TextRow and CheckRow take a lookup key and
// localise it themselves. Fields not passed here, such as the popup entries, columns and link,
// keep their defaults and are filled in by the caller.
Row MakeRow(Kind kind, const QString& caption, const QString& key = {}, int textType = Row::TypeText,
            bool rebuilds = false) {
  Row row;
  row.kind = kind;
  row.caption = caption;
  row.key = key;
  row.textType = textType;
  row.rebuilds = rebuilds;
  return row;
}

Row TextRow(const char* caption, const char* key, int type = Row::TypeText, bool rebuilds = false) {
  return MakeRow(Kind::Text, Text(caption), QString::fromLatin1(key), type, rebuilds);
}

Row CheckRow(const char* caption, const char* key, bool rebuilds = false) {
  return MakeRow(Kind::Checkbox, Text(caption), QString::fromLatin1(key), Row::TypeText, rebuilds);
}

// Takes finished text rather than a lookup key. Without a link the row's QUrl stays empty, which
// OpenLink refuses because an empty QUrl is not valid.
Row MessageRow(const QString& message, const char* link = nullptr) {
  Row row = MakeRow(Kind::Message, message);
  row.info = true;
  if (link) row.link = QUrl(QString::fromLatin1(link));
  return row;
}

Row SectionSeparator() { return MakeRow(Kind::SectionSeparator, {}); }

// Everything after `marker` up to the next double quote, or when none follows the next single
// quote, or the end.
QString UpToQuote(const QString& text, qsizetype from) {
  // `from` is the first character kept and the quote itself is left out. With `UA-123-4',
  // 'auto');` there is no double quote, so the single quote ends the cut and `UA-123-4` remains.
  qsizetype end = text.indexOf(QLatin1Char('"'), from);
  if (end < 0) end = text.indexOf(QLatin1Char('\''), from);
  return end < 0 ? text.mid(from) : text.mid(from, end - from);
}

// A cut that found nothing between its markers keeps the text as typed: an empty id would drop
// the service without the user asking.
QString OrTyped(const QString& cut, const QString& typed) { return cut.isEmpty() ? typed : cut; }

// The keys whose text becomes a file or folder name of the built site.
bool IsFileNameKey(const QString& key) {
  // A key listed here makes CleanValue test the text as a path segment, so a new setting that
  // names a file or folder of the site has to be added.
  for (const char16_t* k : {u"IndexFileName", u"MediaFolderName", u"SupportFolderName", u"CodeFileSuffix"})
    if (QString::compare(key, QStringView(k), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Hands out a reference so that SetLinkOpener can swap the function in place. Being a local
// static, it is created at first use and does not depend on the start-up order of other files.
claProjectProperties::LinkOpener& Opener() {
  static claProjectProperties::LinkOpener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return opener;
}
}  // namespace

std::vector<claPropertySectionSpec> claProjectProperties::Build(const claProject& project) {
  const claDynamicVariables& d = project.Dyn();
  std::vector<claPropertySectionSpec> sections;

  claPropertySectionSpec general{Text("ProjectPropertyProject"), {}};
  // An alias into `general`, valid only until that section is moved into `sections` below; rows
  // must be added before then.
  auto& g = general.rows;
  g.push_back(MakeRow(Kind::MetaTagsRows, {}));
  // Rebuilds because the address row in the statistics section is composed from PageUrl and would
  // otherwise show the old one.
  g.push_back(MakeRow(Kind::TextPageUrl, Text("ProjectPropertyPageUrl"), QStringLiteral("PageUrl"), Row::TypeText, true));
  g.push_back(TextRow("ProjectPropertyAdminPassword", "AdminPassword", Row::TypePassword));
  g.push_back(SectionSeparator());
  Row media = MakeRow(Kind::Media, Text("ProjectPropertyEmbeddedMedia"));
  media.buttonCaption = Text("ButtonChoose...");
  g.push_back(media);
  g.push_back(MakeRow(Kind::FontTemplatesRows, {}));
  g.push_back(MakeRow(Kind::EmbeddedFontsRows, {}));
  g.push_back(SectionSeparator());
  g.push_back(TextRow("ProjectPropertyIndexFileName", "IndexFileName"));
  g.push_back(TextRow("ProjectPropertyMediaFolderName", "MediaFolderName"));
  g.push_back(TextRow("ProjectPropertySupportFolderName", "SupportFolderName"));
  g.push_back(TextRow("ProjectPropertyCodeFileSuffix", "CodeFileSuffix", Row::TypeText, true));
  g.push_back(TextRow("ProjectPropertyMaxFilenameLength", "MaxFilenameLength", Row::TypeInteger));
  // The first member of each popup entry is what gets stored, not the position in the list; the
  // JPEG popup below therefore stores 25, 50, 80 or 100.
  Row encoding = MakeRow(Kind::Popup, Text("ProjectPropertyCodeFileEncoding"), QStringLiteral("CodeFileEncoding"));
  encoding.popupEntries = {{0, Text("ProjectPropertyCodeFileEncodingUTF8")},
                           {1, Text("ProjectPropertyCodeFileEncodingISOLatin1")}};
  g.push_back(encoding);
  Row jpeg = MakeRow(Kind::Popup, Text("ProjectPropertyJpegExportQuality"), QStringLiteral("JpegExportQuality"));
  jpeg.popupEntries = {{25, Text("ProjectPropertyJpegExportQualityLow")},
                       {50, Text("ProjectPropertyJpegExportQualityNormal")},
                       {80, Text("ProjectPropertyJpegExportQualityHigh")},
                       {100, Text("ProjectPropertyJpegExportQualityMaximum")}};
  g.push_back(jpeg);
  g.push_back(CheckRow("ProjectPropertyRetinaWebsite", "Retina"));
  g.push_back(CheckRow("ProjectPropertyUseShortPaths", "UseShortPaths"));
  g.push_back(CheckRow("ProjectPropertyHideSolvantoCredits", "CodeHideSolvantoCredits"));
  g.push_back(MakeRow(Kind::Separator, Text("ProjectPropertySearchEngineInstructions")));
  g.push_back(CheckRow("ProjectPropertyRobotTxtCreate", "RobotsTxtCreate", true));
  // Leaving the row out does not touch its stored value, so the choice is back when the governing
  // checkbox is set again.
  if (d.GetBool(u"RobotsTxtCreate"))
    g.push_back(CheckRow("ProjectPropertyRobotTxtRobotsTxtDisallowMedia", "RobotsTxtDisallowMedia"));
  g.push_back(CheckRow("ProjectPropertySitemapXmlCreate", "SitemapXmlCreate"));
  Row smart = MakeRow(Kind::ValueList, QStringLiteral("SmartText"), QStringLiteral("SmartText"));
  smart.buttonCaption = Text("ButtonChoose...");
  smart.columns = {{QStringLiteral("Name"), 0},    {QStringLiteral("Art"), 0},  {QStringLiteral("Startwert"), 1},
                   {QStringLiteral("Endwert"), 1}, {QStringLiteral("Schritt"), 1}, {QStringLiteral("Zeit"), 2},
                   {QStringLiteral("StartModus"), 1}};
  g.push_back(smart);
  sections.push_back(std::move(general));

  claPropertySectionSpec stats{Text("ProjectPropertyStats"), {}};
  stats.rows.push_back(CheckRow("ProjectPropertyIncludeStats", "IncludeStats", true));
  // With statistics off the section still appears, holding just the checkbox that turns them on.
  if (d.GetBool(u"IncludeStats")) {
    static const char* const kStatsTexts[][2] = {
        {"ProjectPropertyStatsStringToday", "StatsStringToday"},
        {"ProjectPropertyStatsStringThisMonth", "StatsStringThisMonth"},
        {"ProjectPropertyStatsStringThisYear", "StatsStringThisYear"},
        {"ProjectPropertyStatsStringTotal", "StatsStringTotal"},
        {"ProjectPropertyStatsStringTotalFormat", "StatsStringTotalFormat"},
        {"ProjectPropertyStatsStringTimeFormat", "StatsStringTimeFormat"},
        {"ProjectPropertyStatsStringDayFormat", "StatsStringDayFormat"},
        {"ProjectPropertyStatsStringMonthFormat", "StatsStringMonthFormat"},
        {"ProjectPropertyStatsStringOpenWebsite", "StatsStringOpenWebsite"}};
    for (const auto& [caption, key] : kStatsTexts) stats.rows.push_back(TextRow(caption, key));
    // Starts with a slash and relies on PageUrl having none at its end, which NormalisePageUrl
    // sees to. A support folder named "support" gives "/support/stats".
    const QString path = QLatin1Char('/') + project.GetSupportFolderName() + QStringLiteral("/stats");
    const QString url = d.GetString(u"PageUrl");
    Row address = MessageRow({});
    if (url.isEmpty()) {
      address.caption = Multilingual::GetString(QStringLiteral("ProjectPropertyIncludeStatsAddress"), path);
    } else {
      QString shown = url;
      for (const char16_t* scheme : {u"https://", u"http://"})
        if (const qsizetype at = shown.indexOf(QStringView(scheme)); at >= 0) shown.remove(at, QStringView(scheme).size());
      address.caption = Multilingual::GetString(QStringLiteral("ProjectPropertyIncludeStatsAddress"), shown + path);
      address.link = QUrl(url + path);
    }
    stats.rows.push_back(address);
    stats.rows.push_back(MakeRow(Kind::MessagePHP, Text("PhpMessage")));
  }
  sections.push_back(std::move(stats));

  claPropertySectionSpec google{QStringLiteral("Google"), {}};
  google.rows.push_back(MakeRow(Kind::TextGoogleAnalyticsId, QStringLiteral("Google Analytics"),
                                QStringLiteral("GoogleAnalytics"), Row::TypeIdentifier, true));
  if (!d.GetString(u"GoogleAnalytics").isEmpty())
    google.rows.push_back(CheckRow("ProjectPropertyGoogleAnalyticsPrivacy", "GoogleAnalyticsAnonymizeIp"));
  google.rows.push_back(MessageRow(Text("ProjectPropertyGoogleAnalyticsExplanation"), kAnalyticsHome));
  google.rows.push_back(SectionSeparator());
  google.rows.push_back(MakeRow(Kind::TextGoogleWebmasterToolsId, QStringLiteral("Webmaster Tools"),
                                QStringLiteral("GoogleWebmasterTools"), Row::TypeIdentifier));
  google.rows.push_back(MessageRow(Text("ProjectPropertyGoogleWebmasterToolsExplanation"), kWebmasterToolsHome));
  google.rows.push_back(SectionSeparator());
  // Plain text, not an identifier: a font list needs its punctuation, and IdentifierOnly would
  // turn "Open+Sans:400|Lato" into "OpenSans400Lato".
  google.rows.push_back(
      MakeRow(Kind::TextGoogleFonts, QStringLiteral("Google Fonts"), QStringLiteral("GoogleFonts"), Row::TypeText));
  google.rows.push_back(MessageRow(Text("ProjectPropertyGoogleFontsExplanation"), kGoogleFontsHome));
  sections.push_back(std::move(google));

  claPropertySectionSpec typekit{QStringLiteral("Typekit"), {}};
  typekit.rows.push_back(
      MakeRow(Kind::TextTypekitId, Text("ProjectPropertyTypekit"), QStringLiteral("TypekitId"), Row::TypeIdentifier));
  typekit.rows.push_back(MessageRow(Text("ProjectPropertyTypekitExplanation"), kTypekitHome));
  sections.push_back(std::move(typekit));

  sections.push_back({Text("ProjectPropertyCookies"), {MakeRow(Kind::CookiesRows, {})}});
  sections.push_back({Text("ProjectPropertyPrivacy"), {MakeRow(Kind::PrivacyRows, {})}});
  return sections;
}

QString claProjectProperties::NormalisePageUrl(const QString& text) {
  if (text.isEmpty()) return text;
  QString url = claLink::WithOwnScheme(text);
  if (!url.startsWith(u"http://", Qt::CaseInsensitive) && !url.startsWith(u"https://", Qt::CaseInsensitive))
    url.prepend(QStringLiteral("http://"));
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

// The cut starts at the marker itself, because "UA-" belongs to the id; the other extractors start
// behind theirs. Text without the marker is returned as typed.
QString claProjectProperties::ExtractGoogleAnalyticsId(const QString& text) {
  const qsizetype at = text.indexOf(u"UA-", 0, Qt::CaseInsensitive);
  return OrTyped(at < 0 ? QString() : UpToQuote(text, at), text);
}

// Only a double quote ends the token here: `content="abc_123" />` gives `abc_123`. A bare token
// has no marker and passes unchanged, as does a tag whose content is empty.
QString claProjectProperties::ExtractWebmasterToolsToken(const QString& text) {
  const QStringView marker = u"content=\"";
  const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
  if (at < 0) return text;
  const qsizetype from = at + marker.size();
  const qsizetype end = text.indexOf(QLatin1Char('"'), from);
  return OrTyped(end < 0 ? text.mid(from) : text.mid(from, end - from), text);
}

// From `css?family=Lato|Roboto" rel="stylesheet"` this keeps `Lato|Roboto`. A list typed by hand,
// without "family=", is returned as it is.
QString claProjectProperties::ExtractGoogleFonts(const QString& text) {
  const QStringView marker = u"family=";
  const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
  return OrTyped(at < 0 ? QString() : UpToQuote(text, at + marker.size()), text);
}

// The id lies between the script path and `.js"`, closing quote included:
// `use.typekit.net/abc1def.js"` gives `abc1def`. The first path found decides, and if no id can be
// cut after it the typed text is returned without trying the next.
QString claProjectProperties::ExtractTypekitId(const QString& text) {
  for (const char* path : kTypekitScriptPaths) {
    const QString marker = QString::fromLatin1(path);
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    const qsizetype from = at + marker.size();
    const qsizetype end = text.indexOf(u".js\"", from, Qt::CaseInsensitive);
    return OrTyped(end < 0 ? QString() : text.mid(from, end - from), text);
  }
  return text;
}

// Works on a copy because remove changes the string in place. Text with no permitted character at
// all comes out empty.
QString claProjectProperties::IdentifierOnly(const QString& text) {
  static const QRegularExpression kOthers(QStringLiteral("[^a-zA-Z0-9_-]+"));
  return QString(text).remove(kOthers);
}

// Each accepted kind replaces `value` with one of the type it stores: whole number, boolean or
// text. An empty optional means refusal, which differs from an empty text, itself a possible
// value.
std::optional<claValue> claProjectProperties::CleanValue(const claPropertyRowSpec& row, const claValue& typed) {
  claValue value = typed;
  switch (row.kind) {
    case Kind::Popup:
      value = typed.ToInt64();
      break;
    case Kind::Checkbox:
      value = typed.ToBoolean();
      break;
    case Kind::ValueList:
      value = typed.ToString();
      break;
    case Kind::Text:
    case Kind::TextPageUrl:
    case Kind::TextGoogleAnalyticsId:
    case Kind::TextGoogleWebmasterToolsId:
    case Kind::TextGoogleFonts:
    case Kind::TextTypekitId: {
      QString text = typed.ToString();
      if (row.textType == Row::TypeInteger) {
        // Text that is not a number is refused instead of being stored as 0.
        const std::optional<double> number = claNumberText::Read(text);
        // Beyond the 64-bit range llround has no answer.
        if (!number || std::fabs(*number) > 9.0e18) return std::nullopt;
        // Halves round away from zero, so 12.5 becomes 13. For "MaxFilenameLength" the limits
        // apply after rounding: 0 becomes 1 and 400 becomes 255.
        qint64 whole = std::llround(*number);
        // A limit of 0 or less would refuse every page name; beyond 255 no file system follows.
        if (QString::compare(row.key, u"MaxFilenameLength", Qt::CaseInsensitive) == 0)
          whole = std::clamp<qint64>(whole, 1, kLongestFileName);
        value = whole;
        break;
      }
      // Has to run before IdentifierOnly, which strips the quotes, slashes and equals signs that
      // the extractors search for.
      switch (row.kind) {
        case Kind::TextPageUrl: text = NormalisePageUrl(text); break;
        case Kind::TextGoogleAnalyticsId: text = ExtractGoogleAnalyticsId(text); break;
        case Kind::TextGoogleWebmasterToolsId: text = ExtractWebmasterToolsToken(text); break;
        case Kind::TextGoogleFonts: text = ExtractGoogleFonts(text); break;
        case Kind::TextTypekitId: text = ExtractTypekitId(text); break;
        default: break;
      }
      if (row.textType == Row::TypeIdentifier) text = IdentifierOnly(text);
      // These become names in the built site: "../x" or "a/b" would write outside its folder.
      if (IsFileNameKey(row.key)) {
        if (!claProject::IsSafePathSegment(text)) return std::nullopt;
        // The suffix is refused as a whole, not trimmed: ".php" stores nothing, while "php" passes
        // this test.
        if (QString::compare(row.key, u"CodeFileSuffix", Qt::CaseInsensitive) == 0 && text.contains(QLatin1Char('.')))
          return std::nullopt;
      }
      value = text;
      break;
    }
    default:
      return std::nullopt;  // rows that edit no value of the record
  }
  return value;
}

// Does not compare with the stored value, so committing an unchanged text still updates the
// modification date. A caller that wants to avoid this can compare the result of CleanValue first.
claProjectProperties::CommitResult claProjectProperties::Commit(claProject& project, const claPropertyRowSpec& row,
                                                                const claValue& typed) {
  const std::optional<claValue> value = CleanValue(row, typed);
  if (!value) return {};
  claDynamicVariables& d = project.Dyn();
  if (row.kind == Kind::TextGoogleWebmasterToolsId) {
    // A pasted tag and its shortening are two steps: one undo shows what was pasted, so the user
    // sees what was taken from it; a second one the value before.
    const QString text = typed.ToString();
    // Tests the extraction alone, so text that merely loses characters to IdentifierOnly gets no
    // extra step. For `content="abc"` the whole text is stored and its step closed, then `abc` is
    // stored below. Without an undo manager the first store is simply overwritten.
    if (ExtractWebmasterToolsToken(text) != text) {
      d.SetValue(row.key, text);
      if (claUndoManager* journal = project.UndoManager()) journal->StopStep(Text(kUndoStep));
    }
  }
  d.SetValue(row.key, *value);
  // The clock gives milliseconds; dividing by 1000.0 rather than 1000 keeps the fraction of a
  // second.
  d.Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  return {true, row.rebuilds};
}

// True means the address was handed to the opener, not that a browser showed it, as the opener
// reports nothing back.
bool claProjectProperties::OpenLink(const QUrl& url) {
  // The address comes from the project file; only web addresses go to the browser.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https")) return false;
  Opener()(url);
  return true;
}

// The previous opener is returned so that a test can put it back afterwards. The new one must be
// callable: an empty std::function would throw at the next link that OpenLink accepts.
claProjectProperties::LinkOpener claProjectProperties::SetLinkOpener(LinkOpener opener) {
  LinkOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}
