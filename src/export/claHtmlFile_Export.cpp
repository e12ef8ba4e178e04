// ExportFile: the document, from the code before the doctype to the closing tag.
#include "claHtmlFile.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claButton.h"
#include "claCookies.h"
#include "claFont.h"
#include "claLink.h"
#include "claPadding.h"
#include "claPrivacy.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QRegularExpression>
#include <cctype>

const QString claHtmlFile::kAnalyticsScriptHost = QStringLiteral("www.google-analytics.com");
const QString claHtmlFile::kWebFontHost = QStringLiteral("fonts.googleapis.com");
const QString claHtmlFile::kMakerAddress = QStringLiteral("https://www.solvanto.com");

namespace {
using Html = claCreateWebsite;

// A setting whose owner may not register it (yet): its default when the store lacks it.
claValue Setting(const claDynamicVariables& d, QStringView key, const claValue& fallback) {
  // Only a missing key gives the fallback; a value stored as empty comes back empty, and callers
  // that care test for that themselves.
  return d.HasKey(key) ? d.Value(key) : fallback;
}

// The font list as the query of the web-font style sheet's address: the separators the service
// reads (":", ",", "+", "&", "=", ";", "@") stay, an escape already written stays, every other
// character outside the unreserved ones is percent-encoded, so a quote, "<", "|" or blank typed or
// pasted into the setting neither leaves the attribute nor makes the address invalid.
QString WebFontQuery(const QString& fonts) {
  // The text is encoded byte by byte from its UTF-8 form, so a character beyond ASCII becomes
  // several escapes. "Open Sans:400,700" becomes "Open%20Sans:400,700".
  static const QByteArray kKept = QByteArrayLiteral(":,+&=;@");
  const QByteArray bytes = fonts.toUtf8();
  QByteArray out;
  out.reserve(bytes.size() + 8);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // A "%" counts as an escape only with two hex digits after it: "%20" passes unchanged, while
    // the sign in "100%" becomes "%25". Only the sign is copied in this turn; the digits follow in
    // the next turns as unreserved characters. The casts are needed because isxdigit is undefined
    // for negative char values.
    const bool escape = c == '%' && i + 2 < bytes.size() &&
                        std::isxdigit(static_cast<unsigned char>(bytes[i + 1])) &&
                        std::isxdigit(static_cast<unsigned char>(bytes[i + 2]));
    if (escape || kKept.contains(c)) out.append(c);
    else out.append(QByteArray(1, c).toPercentEncoding());
  }
  // By now every byte is ASCII, so reading them as Latin-1 loses nothing.
  return QString::fromLatin1(out);
}

// Blanks, TABs and line ends at both ends removed, nothing else.
QString TrimScript(const QString& text) {
  auto isWhite = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  // For a text of nothing but white space, start runs up to end and the second loop stops at once,
  // so the result is empty.
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && isWhite(text[start])) ++start;
  while (end > start && isWhite(text[end - 1])) --end;
  return text.mid(start, end - start);
}

// A number written bare into a script call: a decimal number, or 0 for anything else, so that a
// table cell can neither break the call nor add code to it.
QString ScriptNumber(const QString& cell) {
  // Trimming comes first, as "$" would also match in front of a last line end. "-3.5" passes as it
  // is; ".5", "+2", "1e3" and an empty cell all become 0.
  static const QRegularExpression kNumber(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
  const QString t = cell.trimmed();
  return kNumber.match(t).hasMatch() ? t : QStringLiteral("0");
}
}  // namespace

// The path is worked out from the output file and escaped for markup, so callers put the answer
// straight between attribute quotes. It does not suit script strings; pathToSupport therefore asks
// for its path itself and escapes it differently.
QString claHtmlFile::Address(claCreateWebsite& website, const QString& target, bool absolute) const {
  return Html::GetHtmlAddressString(website.GetPathToFile(File->OutputFile(), target, absolute, true));
}

// Everything must have been collected by the time this runs: the stretches read the buffers and
// flags once, in document order, and write each part straight to the file. Both ways out close the
// file, so nothing can be written to it afterwards.
void claHtmlFile::ExportFile(claCreateWebsite& website) {
  bool absolute = false;
  // The page's setting counts as false when it is not registered. The document's own flag can only
  // switch absolute addresses on, never off.
  if (Page) absolute = Setting(Page->Dyn(), u"UseAbsolutePaths", false).ToBoolean();
  if (UseAbsolutePaths) absolute = true;

  if (!mAtFirstCode.isEmpty()) File->Write(mAtFirstCode);
  if (DisableContent) {
    File->Close();
    return;
  }
  ExportStart(website, absolute);
  ExportHeadScripts(website, absolute);
  ExportEnd(website, absolute);
}

void claHtmlFile::ExportStart(claCreateWebsite& website, bool absolute) {
  claTextFile& f = *File;
  QString language;
  // The page's language wins and the project's fills in when the page has none. With neither, the
  // lang attribute is left out altogether; otherwise it brings its own trailing blank, since
  // "class=" follows directly.
  if (Page) language = Setting(Page->Dyn(), u"MetaTagLanguage", QByteArray()).ToString();
  if (language.isEmpty() && Base) language = Setting(Base->Dyn(), u"MetaTagLanguage", QByteArray()).ToString();
  const QString languageAttribute =
      language.isEmpty() ? QString() : QStringLiteral("lang=\"") + Html::GetHtmlAttributeString(language) + u"\" ";

  f.WriteLine(u"<!DOCTYPE html>");
  f.WriteLine(QStringLiteral("<html ") + languageAttribute + u"class=\"" + Html::GetHtmlAttributeString(HtmlStyle) +
              u"\">");
  f.WriteLine(u"<head>");
  f.WriteLine(QStringLiteral("<title>") + Html::GetHtmlString(Title) + u"</title>");
  f.WriteLine(u"<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">");
  // The declared character set follows the encoding the file is written in: iso-8859-1 for
  // Latin-1, utf-8 for anything else. The two must agree, or browsers misread every character
  // beyond ASCII.
  f.WriteLine(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
              (f.Enc() == QStringConverter::Latin1 ? u"iso-8859-1" : u"utf-8") + u"\">");
  // A document without a project has no setting to hide the line, so it gets the line.
  if (!(Base && Base->Dyn().GetBool(u"CodeHideSolvantoCredits")))
    f.WriteLine(QStringLiteral("<meta name=\"generator\" content=\"Solvanto ") +
                Html::GetHtmlAttributeString(Host().LongVersion()) + u' ' + kMakerAddress + u"\">");
  f.WriteLine(u"<meta name=\"format-detection\" content=\"telephone=no\">");

  const bool stats = Base && Base->Dyn().GetBool(u"IncludeStats");
  if (Base) {
    // The parameter from GetCdateParam is appended after the address has been escaped, so it goes
    // into the attribute exactly as the website object returns it.
    f.WriteLine(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                Address(website, website.StyleFile->OutputFile(), absolute) + website.GetCdateParam() +
                u"\" type=\"text/css\">");
    // The statistics pages show a spinner while they load, also in a preview.
    if (stats) RequiresSpinner = true;
  }

  // jQuery is linked for every document, and ahead of all inline scripts, because those call "$"
  // as soon as they run.
  const QString jquery = RequireSupportResource(website, QStringLiteral("jquery"));
  const QStringList& items = website.SupportFolderContent(jquery);
  for (const QString& name : items) {
    // Only the first style sheet in the folder's listing is linked.
    if (name.endsWith(u".css", Qt::CaseInsensitive)) {
      f.WriteLine(QStringLiteral("<link type=\"text/css\" href=\"") +
                  Address(website, jquery + u'/' + name, absolute) + u"\" rel=\"stylesheet\">");
      break;
    }
  }
  // Unlike the style sheets, all scripts are linked, in the order the listing gives them; a script
  // that needs another one depends on that order.
  for (const QString& name : items)
    if (name.endsWith(u".js", Qt::CaseInsensitive))
      f.WriteLine(QStringLiteral("<script type=\"text/javascript\" src=\"") +
                  Address(website, jquery + u'/' + name, absolute) + u"\"></script>");

  auto supportScript = [&](const QString& file) {
    f.WriteLine(QStringLiteral("<script src=\"") + Address(website, file, absolute) +
                u"\" type=\"text/javascript\"></script>");
  };
  // This script is only linked here, not fetched through RequireSupportResource as the others are,
  // and a preview goes without it.
  if (stats && !website.Preview) supportScript(website.GetSupportFolder() + u"/stats/stats.js");

  // The flags are copied into this table at this moment, so a flag has to be raised before this
  // line to have an effect, as the statistics case above does for the spinner.
  const std::pair<bool, const char16_t*> folders[] = {
      {RequiresSpinner, u"spinner"}, {RequiresCurtain, u"curtain"}, {RequiresOverlay, u"overlay"}};
  for (const auto& [required, name] : folders) {
    if (!required) continue;
    const QString folder = RequireSupportResource(website, QString::fromUtf16(name));
    // Each of these folders must hold a script.js and a style.css, as both names are fixed here.
    supportScript(folder + u"/script.js");
    f.WriteLine(QStringLiteral("<link rel=\"stylesheet\" href=\"") + Address(website, folder + u"/style.css", absolute) +
                u"\" type=\"text/css\" />");
  }
  if (RequiresChangeImage) {
    const QString script = RequireSupportResource(website, QStringLiteral("changeImage.js"));
    f.WriteLine(QStringLiteral("<script type=\"text/javascript\" src=\"") + Address(website, script, absolute) +
                u"\"></script>");
  }
}

void claHtmlFile::ExportHeadScripts(claCreateWebsite& website, bool absolute) {
  claTextFile& f = *File;
  // The collected head code comes after the support scripts, so scripts in it can already use
  // them.
  f.Write(mHeaderCode);

  // This element is written even when no page script was collected, because pathToSupport is
  // always defined in it.
  f.WriteLine(u"<script type=\"text/javascript\">");
  if (!mJavaScriptDocumentReady.isEmpty()) {
    f.WriteLine(u"$(document).ready(function(){");
    // Trimming removes the line end that the last addition left, so that the closing line follows
    // without a gap. The tab indents the first line only.
    f.WriteLine(u'\t' + TrimScript(mJavaScriptDocumentReady));
    f.WriteLine(u"});");
  }
  if (!mJavaScriptWindowLoaded.isEmpty()) {
    f.WriteLine(u"$(window).load(function(){");
    f.WriteLine(u'\t' + TrimScript(mJavaScriptWindowLoaded));
    f.WriteLine(u"});");
  }
  // Both handlers above are written before this variable but run only after the head has been
  // parsed, so they find it set.
  f.WriteLine(QStringLiteral("var pathToSupport=\"") +
              Html::GetJavaScriptString(website.GetPathToFile(File->OutputFile(), website.GetSupportFolder(), absolute,
                                                              true)) +
              u"\";");
  if (website.Preview)
    f.WriteLine(QStringLiteral("var previewMessage=\"") +
                Html::GetJavaScriptString(Multilingual::GetString(QStringLiteral("ProjectPreviewNotAvailable"))) +
                u"\";");
  // Unlike the handlers, this code runs at once while the head is parsed, so it has to stand after
  // the variables it may read.
  if (!mJavaScript.isEmpty()) f.WriteLine(TrimScript(mJavaScript));
  f.WriteLine(u"</script>");

  if (Base) {
    const claDynamicVariables& d = Base->Dyn();
    const QString verification = d.GetString(u"GoogleWebmasterTools");
    // Site verification and analytics are left out of a preview; the web fonts further down are
    // not, so a preview shows the right type.
    if (!website.Preview && !verification.isEmpty())
      f.WriteLine(QStringLiteral("<meta name=\"google-site-verification\" content=\"") +
                  Html::GetHtmlAttributeString(verification) + u"\">");

    const QString analytics = d.GetString(u"GoogleAnalytics");
    if (!website.Preview && !analytics.isEmpty()) {
      // The id is escaped once, for the single-quoted script strings it is put into below.
      const QString id = Html::GetJavaScriptString(analytics);
      const bool anonymize = d.GetBool(u"GoogleAnalyticsAnonymizeIp");
      // The opt-out block has to stand in front of the tracking code: analytics checks the
      // "ga-disable-" property of the window before it sends, so a visitor who opted out earlier
      // must have it set by then. gaOptout is global, so that markup in the page can call it; its
      // cookie has the path "/" and thus holds for the whole host.
      if (anonymize) {
        f.WriteLine(u"<script>");
        f.WriteLine(QStringLiteral("var gaProperty = '") + id + u"';");
        f.WriteLine(u"var disableStr = 'ga-disable-' + gaProperty;");
        f.WriteLine(u"if (document.cookie.indexOf(disableStr + '=true') > -1) {");
        f.WriteLine(u"\twindow[disableStr] = true;");
        f.WriteLine(u"}");
        f.WriteLine(u"function gaOptout() {");
        f.WriteLine(u"\tdocument.cookie = disableStr + '=true; expires=Thu, 31 Dec 2099 23:59:59 UTC; path=/';");
        f.WriteLine(u"\twindow[disableStr] = true;");
        f.WriteLine(u"}");
        f.WriteLine(u"</script>");
      }
      f.WriteLine(u"<script>");
      // The loader defines "ga" as a function that queues its calls until the script has arrived,
      // so the commands below may follow immediately.
      f.WriteLine(u"(function(i,s,o,g,r,a,m){i['GoogleAnalyticsObject']=r;i[r]=i[r]||function(){");
      f.WriteLine(u"(i[r].q=i[r].q||[]).push(arguments)},i[r].l=1*new Date();a=s.createElement(o),");
      f.WriteLine(u"m=s.getElementsByTagName(o)[0];a.async=1;a.src=g;m.parentNode.insertBefore(a,m)");
      f.WriteLine(QStringLiteral("})(window,document,'script','//") + kAnalyticsScriptHost + u"/analytics.js','ga');");
      f.WriteLine(QStringLiteral("ga('create', '") + id + u"', 'auto');");
      // This must stand between create and send: it needs the tracker, and it affects only hits
      // sent after it.
      if (anonymize) f.WriteLine(u"ga('set', 'anonymizeIp', true);");
      f.WriteLine(u"ga('send', 'pageview');");
      f.WriteLine(u"</script>");
    }

    const QString fonts = d.GetString(u"GoogleFonts");
    if (!fonts.isEmpty())
      f.WriteLine(QStringLiteral("<link href=\"https://") + kWebFontHost + u"/css?family=" +
                  Html::GetHtmlAttributeString(WebFontQuery(fonts)) + u"\" rel=\"stylesheet\">");
  }

  ExportCookieNotice(website, absolute);
}

// The notice's settings become script variables that the notice's support script reads. Texts
// the user typed are HTML for the script (escaped as such) inside single-quoted or double-quoted
// script strings (escaped again as such); the fixed markup around them holds neither quote nor
// backslash of its own kind.
void claHtmlFile::ExportCookieNotice(claCreateWebsite& website, bool absolute) {
  if (!Page) return;
  // A page can be exported without a project being given to this document; its own project then
  // supplies the settings.
  claProject* project = Base ? Base : Page->Project();
  if (!project) return;
  // The page's cookie settings are used only if the page asks for them; otherwise the project's
  // apply.
  claCookies& cookies = Page->Dyn().Lookup(u"CookiesUsePageSettings", false).ToBoolean() ? Page->Cookies()
                                                                                      : project->Cookies();
  const claDynamicVariables& d = *cookies.Dyn();
  const auto key = [&cookies](QStringView name) { return cookies.KeyOf(name); };
  const qint64 show = d.GetInt(key(u"ShowWarning"));
  // 2 always shows the notice, 1 only when cookies are in use, and any other value never. For the
  // project being exported the website object answers whether they are; for another project, its
  // own UseCookies does.
  if (show != 2) {
    if (show != 1) return;
    if (!(project == website.Project ? website.ProjectUsesCookies() : project->UseCookies())) return;
  }

  claTextFile& f = *File;
  // Inside the single-quoted strings double quotes stay as they are, so that the markup reads
  // as markup; everything else is escaped as in any script string.
  const auto js = [](const QString& text) {
    // The text is cut at its double quotes, each piece is escaped, and the quotes are put back
    // between them. class="x" gives the pieces class=, x and an empty one, and joining restores
    // both quotes.
    const QStringList pieces = text.split(u'"');
    QStringList escaped;
    escaped.reserve(pieces.size());
    for (const QString& piece : pieces) escaped << Html::GetJavaScriptString(piece);
    return escaped.join(u'"');
  };
  const QString paddingTop = QString::number(d.GetInt(key(u"PaddingTop")));
  const QString paddingLeft = QString::number(d.GetInt(key(u"PaddingLeft")));
  f.WriteLine(u"<script>");
  // The order of escaping matters: the browser undoes the script escapes first and the HTML ones
  // when the script inserts the message, so HTML has to be escaped first.
  f.WriteLine(QStringLiteral("var cookiesWarningMessage=\"") +
              Html::GetJavaScriptString(Html::GetHtmlString(d.GetString(key(u"WarningMessage")))) +
              u"\";");
  // The style parts are joined into one rule set, so the notice needs only the class name that
  // AddStyle answers.
  const QString css = cookies.Background().Export(*this, website, false) + cookies.Border().Export() +
                      cookies.Font().Export(true) + cookies.Font().ExportParagraph(true) + cookies.Padding().Export();
  f.WriteLine(QStringLiteral("var cookiesWarningClass='") + js(website.Style->AddStyle(0, QStringLiteral("cookies"), css)) +
              u"';");
  f.WriteLine(QStringLiteral("var cookiesWarningPaddingTop=") + paddingTop + u';');
  f.WriteLine(QStringLiteral("var cookiesWarningPosition=") + QString::number(d.GetInt(key(u"Position"))) + u';');
  // The button is exported once and its class is shared by the OK button and the privacy link.
  const QString buttonClass = js(cookies.Button().Export(*this, website));
  // This piece ends the start tag it is put into, so attributes must come before it and the
  // caption directly after it.
  const QString margins = QStringLiteral("style=\"margin-top:") + paddingTop + u"px; margin-left:" + paddingLeft + u"px;\">";
  f.WriteLine(QStringLiteral("var cookiesWarningButtonOk='<span class=\"") + buttonClass + u"\" id=\"cookiesWarningOk\" " +
              margins + js(Html::GetHtmlString(d.GetString(key(u"OkButtonCaption")))) + u"</span>';");
  claPrivacy& privacy = cookies.Privacy();
  if (privacy.HasPrivacyLink()) {
    const claLink::Address link = privacy.PrivacyLink().AddressOf(privacy.PrivacyLinkValue(), *this, website);
    f.WriteLine(QStringLiteral("var cookiesWarningButtonInfo='<a href=\"") + js(link.address) + u'"' + js(link.params) +
                u" class=\"" + buttonClass + u"\"  " + margins +
                js(Html::GetHtmlString(privacy.GetPrivacyLinkCaption())) + u"</a>';");
  } else {
    // The variable is defined in this case too, so the notice's script can read it without first
    // testing that it exists.
    f.WriteLine(u"var cookiesWarningButtonInfo='';");
  }
  f.WriteLine(QStringLiteral("var cookieId='") + QString::number(project->Dyn().GetInt(u"WebsiteId")) + u"';");
  f.WriteLine(u"</script>");
  // The script is linked after the variables, so they are set by the time it runs.
  const QString folder = RequireSupportResource(website, QStringLiteral("cookiesWarning"));
  f.WriteLine(QStringLiteral("<link rel=\"stylesheet\" href=\"") + Address(website, folder + u"/style.css", absolute) +
              u"\">");
  f.WriteLine(QStringLiteral("<script src=\"") + Address(website, folder + u"/script.js", absolute) + u"\"></script>");
}

void claHtmlFile::ExportEnd(claCreateWebsite& website, bool absolute) {
  claTextFile& f = *File;
  // The body is decoded into text only when the project has smart texts; otherwise its bytes go to
  // the file directly, which spares the work for a large page.
  QString body;           // with smart texts in place of their names, when the project has any
  bool replaced = false;  // the body holds smart texts in place of their names

  const QString smartText = Base ? Base->Dyn().GetString(u"SmartText") : QString();
  if (!smartText.isEmpty()) {
    const QString script = RequireSupportResource(website, QStringLiteral("smartText.js"));
    f.WriteLine(QStringLiteral("<script type=\"text/javascript\" src=\"") + Address(website, script, absolute) +
                u"\"></script>");
    f.WriteLine(u"<script type=\"text/javascript\">");
    f.WriteLine(u"$(window).load(function(){");
    body = BodyText();
    // The table is stored as text: a CR separates the rows and a TAB the cells. A row may have too
    // few cells; a missing one reads as empty, which becomes 0 where a number is expected.
    const QStringList rows = smartText.split(u'\r');
    for (const QString& row : rows) {
      const QStringList cells = row.split(u'\t');
      auto cell = [&cells](int i) { return i < cells.size() ? cells[i] : QString(); };
      auto text = [&](int i) { return Html::GetJavaScriptString(cell(i)); };
      // Every row is registered with the script, whether or not its placeholder occurs in this
      // body.
      f.WriteLine(QStringLiteral("\taddSmartText('") + text(0) + u"', '" + text(1) + u"', '" + text(2) + u"', '" +
                  text(3) + u"', " + ScriptNumber(cell(4)) + u", " + ScriptNumber(cell(5)) + u", " +
                  ScriptNumber(cell(6)) + u");");
      // The name is matched in braces and in any letter case. For a row with the name "tel" and
      // the third cell "555", both {tel} and {TEL} become a span with the classes smartTexttel and
      // smartText around 555. Rows work on the same text in turn, so a placeholder brought in by
      // one row is still replaced by a later one.
      const QString placeholder = u'{' + cell(0) + u'}';
      if (body.contains(placeholder, Qt::CaseInsensitive)) {
        replaced = true;
        body.replace(placeholder,
                     QStringLiteral("<span class=\"smartText") + Html::GetHtmlAttributeString(cell(0)) +
                         u" smartText\">" + Html::GetHtmlString(cell(2)) + u"</span>",
                     Qt::CaseInsensitive);
      }
    }
    f.WriteLine(u"});");
    f.WriteLine(u"</script>");
  }

  f.WriteLine(u"</head>");
  f.WriteLine(QStringLiteral("<body ") + mBodyParams + u"class=\"" + Html::GetHtmlAttributeString(BodyStyle) + u"\">");
  // If no placeholder was found, the decoded copy equals what was collected, so the kept bytes are
  // written instead of encoding the copy again.
  if (replaced)
    f.Write(body);
  else
    WriteBody(f);

  if (!mPreloadImages.isEmpty()) {
    // The images sit in a box one pixel in size, far outside the visible area: browsers fetch
    // them, but the visitor does not see them.
    const QString css = QStringLiteral("position:absolute;\nwidth:1px;\nheight:1px;\noverflow:hidden;\nleft:-10000px;\ntop:0;");
    // The style is registered under the page's id, or under 0 for a document without a page.
    const qint64 id = Page ? Page->Dyn().GetInt(u"Id") : 0;
    const QString name = website.Style->AddStyle(id, QStringLiteral("preloadImages"), css);
    f.WriteLine(QStringLiteral("<div class=\"") + name + u"\">");
    for (const QString& image : std::as_const(mPreloadImages))
      f.WriteLine(QStringLiteral("<img src=\"") + Address(website, image, absolute) + u"\" alt=\"\" />");
    f.WriteLine(u"</div>");
  }
  f.WriteLine(u"</body>");
  f.WriteLine(u"</html>");
  f.Close();
}
