// A blog or guestbook area in an exported page. An export or publish build fills the area's
// server script from its template in the data folder and makes the page include it at the area's
// place; a preview shows a static stand-in from the preview resource folders.
//
// Every value that lands in PHP source is escaped for the single-quoted literal the template puts
// it in, and the markers are filled in one pass over the template, so no value is ever read again
// as a marker. Names that become file names on the server (the data source) and addresses that go
// into mail headers (the newsletter's sender) are checked here and asked for again when they are
// not plain. The admin password reaches the scripts only as a bcrypt hash.
#include "claPageArea.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claButton.h"
#include "claCaptcha.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFormFields.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claPadding.h"
#include "claPage.h"
#include "claPasswordHash.h"
#include "claProject.h"
#include "claShopExport.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace {

using Markers = std::map<int, QString>;

QString Php(const QString& text) { return claCreateWebsite::GetPhpSingleQuotedString(text); }
QString Bool(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
QString Number(qint64 n) { return QString::number(n); }

// A setting that goes into a mail header or an SMTP command: one line.
QString OneLine(QString text) {
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text.trimmed();
}

// The template with each marker's first occurrence (letter case ignored) replaced by its value;
// later occurrences and markers without a value stay as they are. One pass over the template: a
// value is never searched for markers.
QString FillFirst(const QString& text, const Markers& values) {
  static const QRegularExpression marker(QStringLiteral("<!%PLACEHOLDER#([0-9]+)%!>"),
                                         QRegularExpression::CaseInsensitiveOption);
  QString out;
  out.reserve(text.size() + text.size() / 2);
  std::map<int, bool> used;
  qsizetype at = 0;
  for (auto it = marker.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(at, m.capturedStart() - at);
    at = m.capturedEnd();
    bool ok = false;
    const int number = m.captured(1).toInt(&ok);
    const auto value = values.find(number);
    // "07" is no marker 7: numbers are written without leading zeros.
    if (ok && value != values.end() && m.captured(1) == QString::number(number) && !used[number]) {
      used[number] = true;
      out += value->second;
    } else {
      out += m.capturedView();
    }
  }
  out += QStringView(text).mid(at);
  return out;
}

bool IsDataSourceName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return plain.match(name).hasMatch();
}

claDate AreaDate(const claDynamicVariables& d) { return d.Lookup(u"ModificationDate", claDate{0}).ToDate(); }

QString PageLabel(claHtmlFile& html) { return claShopExport::PageLabel(html); }

bool UsesAbsolutePaths(claHtmlFile& html) {
  return html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
}

QString PageFile(claHtmlFile& html, claCreateWebsite& website) {
  return html.File ? html.File->OutputFile() : website.GetProjectFolder() + QStringLiteral("/index.html");
}

// The address of `file` as this page writes it, escaped for a double-quoted attribute.
QString PageAddress(claHtmlFile& html, claCreateWebsite& website, const QString& file) {
  return claCreateWebsite::GetHtmlAddressString(
      website.GetPathToFile(PageFile(html, website), file, UsesAbsolutePaths(html), true));
}

// The site's address without a closing "/"; in a publish run its token.
QString SiteAddress(claCreateWebsite& website, const QString& scriptFile) {
  return website.SiteAddress(scriptFile, claCreateWebsite::SiteAddressForm::WithoutSlash,
                             claCreateWebsite::SiteAddressNeed::Asked);
}

// A support folder of the preview, once a run: the published kind's files (its stylesheet) with
// the preview's own over them.
QString RequirePreviewFolder(claCreateWebsite& website, const QString& resource, const QString& name) {
  const QString folder = website.GetSupportFolder() + u'/' + name;
  website.WrittenFiles.Once(folder, [&] {
    for (const QString& source : {name, resource})
      for (const QString& told : claSiteFileSync::CopyWhenChanged(Host().DataFolder().filePath(source), folder))
        website.ReportWarning(told);
    return true;
  });
  return folder;
}

// The PHP session prologue before the document: strict session ids, cookies HttpOnly and SameSite,
// and secure by the server kit's one test for https. The page's output is buffered, so that the
// script at the area's place can still answer with its own status (a blog entry that is not
// there is a 404).
void WriteSessionPrologue(claHtmlFile& html, claCreateWebsite& website) {
  const QString kit = website.RequireSupportResource(QStringLiteral("serverKit"));
  html.WriteAtFirst(QStringLiteral(
      "<?php\n"
      "require_once __DIR__ . '/") +
      claCreateWebsite::GetPhpSingleQuotedString(website.GetPathToFile(PageFile(html, website), kit + QStringLiteral("/https.php"), false, false)) +
      QStringLiteral("';\n"
      "ob_start();\n"
      "if (session_status() === PHP_SESSION_NONE) {\n"
      "\tini_set('session.use_strict_mode', '1');\n"
      "\tini_set('session.use_only_cookies', '1');\n"
      "\tsession_set_cookie_params(array('lifetime' => 0, 'path' => '/', 'httponly' => true, 'samesite' => 'Lax',\n"
      "\t\t'secure' => sv_https()));\n"
      "\tsession_start();\n"
      "}\n"
      "?>"));
}

void WriteIncludeLines(claHtmlFile& html, claCreateWebsite& website, const QString& folder, const QString& scriptFile,
                       bool absolute) {
  html.WriteLine(QStringLiteral("<?php"));
  html.WriteLine(QStringLiteral("chdir('") + Php(website.GetPathToFile(PageFile(html, website), folder, absolute, true)) +
                 QStringLiteral("');"));
  html.WriteLine(QStringLiteral("require '") + Php(QFileInfo(scriptFile).fileName()) + QStringLiteral("';"));
  html.WriteLine(QStringLiteral("?>"));
}

// Scripts and the e-mail template are UTF-8 whatever the pages' encoding: a Latin-1 file would
// lose every text character beyond Latin-1. The scripts write such characters into a page of
// another encoding as numeric references.
void WriteScriptFile(const QString& file, const QDateTime& date, const QString& text) {
  claTextFile out(file, date, QStringConverter::Utf8);
  out.Write(text);
  out.Close();
}

QDateTime Later(const QDateTime& a, const QDateTime& b) { return a > b ? a : b; }

// The admin password as the scripts check it: a bcrypt hash, salted per site and area.
QString AdminPasswordHash(claProject* project, qint64 areaId, const QString& kind) {
  if (!project) return {};
  const QString password = project->Dyn().GetString(u"AdminPassword");
  if (password.isEmpty()) return {};
  return claPasswordHash::Bcrypt(password.toUtf8(),
                                 claPasswordHash::SaltSeed(project->Dyn().GetInt(u"WebsiteId"), areaId, kind));
}

QString CharsetOf(claProject* project) {
  return project && project->GetCodeFileEncoding() == QStringConverter::Latin1 ? QStringLiteral("iso-8859-1")
                                                                                : QStringLiteral("utf-8");
}

// The head links of a kind's support folder; the blog's stylesheet link closes with " />".
void WriteSupportLinks(claHtmlFile& html, claCreateWebsite& website, const QString& name, const QString& closing) {
  const QString folder = website.GetSupportFolder() + u'/' + name;
  html.WriteHeaderLineOnce(QStringLiteral("<script src=\"") + PageAddress(html, website, folder + QStringLiteral("/script.js")) +
                           QStringLiteral("\"></script>"));
  html.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                           PageAddress(html, website, folder + QStringLiteral("/style.css")) +
                           QStringLiteral("\" type=\"text/css\"") + closing);
}

// The preview's stand-in: the container of the kind with its padding class and the owner's login
// button when the area shows one.
void WritePreviewContainer(claHtmlFile& html, claCreateWebsite& website, const QString& kind, const QString& containerClass,
                           bool login, const QString& loginText, const QString& folder) {
  html.WriteLine(QStringLiteral("<div class=\"") + kind + u' ' + containerClass + QStringLiteral("\">"));
  if (login)
    html.WriteLine(QStringLiteral("<p><span class=\"adminLogin button enabled\" title=\"") +
                   claCreateWebsite::GetHtmlAttributeString(loginText) + QStringLiteral("\"><img src=\"") +
                   PageAddress(html, website, folder + QStringLiteral("/iconLogin.svg")) + QStringLiteral("\" alt=\"\"></span></p>"));
  html.WriteLine(QStringLiteral("</div>"));
}

// A marker that takes the stored text of an area key as a PHP literal.
struct TextMarker {
  int number;
  const char16_t* key;
};

}  // namespace

// Asks for the area's data source until it is a plain name or the build is cancelled; answers it,
// or an empty text that the caller writes nowhere.
QString claPageArea::RequireDataSource(claHtmlFile& html, claCreateWebsite& website, const char16_t* key,
                                       const char* captionKey) {
  claDynamicVariables& d = *mDyn;
  for (int asked = 0; !IsDataSourceName(d.GetString(QStringView(key)).trimmed()) && !website.CancelBuild; ++asked) {
    // The bound only guards against an answer that never changes.
    if (asked == 20) {
      website.CancelBuild = true;
      break;
    }
    website.BuildError(Multilingual::GetString(QStringLiteral("AreaInvalidDataSourceError"), PageLabel(html)), &d,
                       QString::fromUtf16(key), Multilingual::GetString(QString::fromLatin1(captionKey)), 0, QString(),
                       QString(), QString(), QString());
    // A round that collects the missing settings for one sheet asks nobody: the value is asked for
    // there, and counting the collections would cancel the build without a word.
    if (website.CollectMissingValues) break;
  }
  const QString name = d.GetString(QStringView(key)).trimmed();
  return IsDataSourceName(name) ? name : QString();
}

namespace {
// The one-per-page rule: a second blog or guestbook on a page is a build error that cancels.
void CheckOnePerPage(claHtmlFile& html, claCreateWebsite& website) {
  if (html.HasBlogGuestbook)
    website.BuildError(Multilingual::GetString(QStringLiteral("AreaMultipleBlogsGuestbooksError"), PageLabel(html)),
                       QString(), false);
  html.HasBlogGuestbook = true;
}
}  // namespace

QString claPageArea::BlogEmailStyle() {
  const QString eol(QLatin1Char('\n'));
  return QStringLiteral("body {") + eol + BlogFont().Export(true) + eol + u'}' +
         GetLinkStyle(QStringLiteral("a"), BlogLinkFont(), BlogLinkEffects()) + eol + QStringLiteral(".teaser {") + eol +
         BlogTeaserFont().Export(true) + eol + u'}' + QStringLiteral("h1 {") + eol + BlogH1Font().Export(true) + eol +
         u'}' + GetLinkStyle(QStringLiteral("h1 a"), BlogH1Font(), BlogH1Effects()) + eol;
}

void claPageArea::ExportBlog(claHtmlFile& html, claCreateWebsite& website, qint64 width) {
  claDynamicVariables& d = *mDyn;
  const qint64 retina = mProject && mProject->IsRetina() ? 2 : 1;
  CheckOnePerPage(html, website);
  if (website.Preview) {
    ExportBlogPreview(html, website);
  } else {
    website.RequiresAdminPassword();
    website.GetSavedFolder();
    WriteSessionPrologue(html, website);
    const QString folder = website.RequireSupportResource(QStringLiteral("blog"));
    website.RequireSupportResource(QStringLiteral("serverKit"));
    const QString dataFolder = Host().DataFolder().path();

    // The e-mail template carries the blog's text styles; a newer template dates the file.
    const QString mailTemplate = dataFolder + QStringLiteral("/htmlEmailTemplate.htm");
    const QDateTime mailDate = claShopExport::LaterDate(AreaDate(d), mailTemplate);
    WriteScriptFile(folder + QStringLiteral("/htmlEmailTemplate.htm"), mailDate,
                    FillFirst(claShopExport::ReadTemplate(QStringLiteral("htmlEmailTemplate.htm")), {{1, BlogEmailStyle()}}));

    const QString scriptTemplate = dataFolder + QStringLiteral("/blog.php");
    const QString text = claShopExport::ReadTemplate(QStringLiteral("blog.php"));
    const QDateTime scriptDate = Later(mailDate, claShopExport::LaterDate(AreaDate(d), scriptTemplate));
    const qint64 id = d.GetInt(u"Id");
    const QString scriptName = QStringLiteral("blog") + QString::number(id);
    const QString scriptFile = folder + u'/' + scriptName + QStringLiteral(".php");
    WriteIncludeLines(html, website, folder, scriptFile, UsesAbsolutePaths(html));

    const QString pageFile = PageFile(html, website);
    const QString supportName = QFileInfo(website.GetSupportFolder()).fileName();
    const QString site = SiteAddress(website, scriptFile);
    const QString source = RequireDataSource(html, website, u"BlogDataSource", "BlogPropertyDataSource");
    Markers m;
    m[1] = Php(d.GetString(u"BlogBlogName"));
    m[2] = Php(d.GetString(u"BlogBlogDescription"));
    m[3] = Php(site + u'/' + ExportedPagePath());
    m[4] = Php(source);
    m[5] = Php(website.GetPathToFile(pageFile, website.GetSupportFolder(), false, true));
    m[6] = Php(AdminPasswordHash(mProject, id, QStringLiteral("blog")));
    m[7] = Number(std::max<qint64>(1, d.GetInt(u"BlogShowEntries")));
    m[8] = Number(std::max<qint64>(0, d.GetInt(u"BlogShowEntriesXml")));
    m[9] = Bool(retina == 2);
    m[10] = Number(std::max<qint64>(1, d.GetInt(u"BlogPicMaxWidth")) * retina);
    m[11] = Number(std::max<qint64>(1, d.GetInt(u"BlogPicMaxHeight")) * retina);
    m[12] = Number(std::clamp<qint64>(mProject ? mProject->Dyn().GetInt(u"JpegExportQuality") : 50, 1, 100));
    m[13] = Bool(d.GetBool(u"BlogShowAdminLogin"));
    m[14] = Bool(d.GetBool(u"BlogHasComments"));
    m[15] = Bool(d.GetBool(u"BlogHasCommentsReply"));
    m[16] = Php(d.GetString(u"BlogDateFormat"));
    static const TextMarker texts[] = {
        {17, u"BlogStringPostedCategoryDate"}, {18, u"BlogStringPostedDate"}, {19, u"BlogStringAddEntry"},
        {20, u"BlogStringEditEntry"}, {21, u"BlogStringDeleteEntry"}, {22, u"BlogStringSaveEntry"},
        {23, u"BlogStringAdminLogin"}, {24, u"BlogStringAdminLogout"}, {25, u"BlogString1Comment"},
        {26, u"BlogStringComments"}, {27, u"BlogStringButtonComment"}, {28, u"BlogStringButtonAnswer"},
        {29, u"BlogStringDeleteComment"}, {30, u"BlogStringLoadMoreEntries"}, {31, u"BlogStringCommentName"},
        {32, u"BlogStringCommentEmail"}, {33, u"BlogStringCommentMessage"}, {35, u"BlogStringErrorMessage"},
        {36, u"BlogStringDeleteEntryQuestion"}, {37, u"BlogStringDeleteCommentQuestion"},
        {38, u"BlogStringAddLinkAddress"}, {39, u"BlogStringBold"}, {40, u"BlogStringItalic"},
        {41, u"BlogStringUnderline"}, {42, u"BlogStringStrike"}, {43, u"BlogStringLeft"}, {44, u"BlogStringCenter"},
        {45, u"BlogStringRight"}, {46, u"BlogStringJustify"}, {47, u"BlogStringUl"}, {48, u"BlogStringOl"},
        {49, u"BlogStringImage"}, {50, u"BlogStringLink"}, {51, u"BlogStringPlaceholderBlog"},
        {52, u"BlogStringPlaceholderHeadline"}, {53, u"BlogStringPlaceholderTeaser"},
        {54, u"BlogStringPlaceholderCategory"}, {55, u"BlogStringPlaceholderDate"},
        {67, u"BlogStringCommentNameDate"}, {74, u"BlogNewsletterSubject"}, {75, u"BlogNewsletterStringRecipients"},
        {76, u"BlogNewsletterStringShowRecipients"}, {77, u"BlogNewsletterStringDeleteAddress"},
        {78, u"BlogNewsletterStringSendQuestion"}, {79, u"BlogNewsletterStringDeleteQuestion"},
        {83, u"BlogNewsletterStringCancelExplanation1"}, {84, u"BlogNewsletterStringCancelExplanation2"},
        {85, u"BlogNewsletterStringCancelExplanationLinkText"},
        {86, u"BlogNewsletterStringNewsletterAlreadyCanceled"}, {87, u"BlogNewsletterStringNewsletterSend"},
        {88, u"BlogNewsletterStringNewsletterSent"}, {89, u"BlogStringInvisible"},
    };
    for (const TextMarker& t : texts) m[t.number] = Php(d.GetString(QStringView(t.key)));
    m[34] = scriptName;

    m[56] = Php(website.Style->AddStyle(id, QStringLiteral("blogFontStyle"), BlogFont().Export(true)));
    m[57] = Php(website.Style->AddStyle(id, QStringLiteral("blogTeaserFontStyle"), BlogTeaserFont().Export(true)));
    m[58] = Php(ExportLinkStyle(BlogLinkFont(), BlogLinkEffects(), QStringLiteral("blogLinkStyle"), html, website));
    m[59] = Php(ExportLinkStyle(BlogH1Font(), BlogH1Effects(), QStringLiteral("blogH1Style"), html, website));
    m[60] = Php(ColorLibrary::GetCodeOfColor(BlogFont().GetAttribute(claFont::kColor).ToColor(), true));
    m[61] = Php(ExportLinkedFontStyle(BlogH1Font(), BlogH1Effects(), QStringLiteral("blogH1FontStyle"), website));
    m[62] = Bool(d.GetBool(u"BlogHasTeaser") || d.GetBool(u"BlogHasRssFeed"));
    m[63] = Bool(d.GetBool(u"BlogHasRssFeed"));
    m[64] = Bool(d.GetBool(u"BlogHasBlogFunctionality"));
    m[65] = Php(website.Style->AddStyle(id, QStringLiteral("blog"), BlogPadding().Export()));
    // Paddings wider than the content leave no column, not a negative one.
    m[66] = Number(std::max<qint64>(0, width - d.GetInt(u"BlogPaddingLeft") - d.GetInt(u"BlogPaddingRight")));

    mCaptcha->Export(html, website, 0, QString(), false);
    const bool captcha = d.GetBool(claCaptcha::kUseCaptcha);
    m[68] = captcha ? Php(mCaptcha->PublicKey()) : QString();
    m[69] = captcha ? Php(mCaptcha->PrivateKey()) : QString();
    m[70] = captcha ? Php(d.GetString(claCaptcha::kCaptchaCaption)) : QString();
    m[71] = captcha ? Php(mCaptcha->GetStyle()) : QString();
    m[93] = Php(claCaptcha::VerifyAddress());
    // The heading of the blog's own answer pages, as of every page the site's scripts answer with.
    m[94] = Php(OneLine(website.SiteName()));

    const bool newsletter = d.GetBool(u"BlogHasNewsletter");
    m[72] = Bool(newsletter);
    // The sender goes into every newsletter's From header: one address, or the build asks again.
    for (int asked = 0; newsletter && !claShopExport::IsOneMailAddress(d.GetString(u"BlogNewsletterSenderAddress").trimmed()) &&
                        !website.CancelBuild;
         ++asked) {
      if (asked == 20) {
        website.CancelBuild = true;
        break;
      }
      website.BuildError(Multilingual::GetString(QStringLiteral("BlogMissingEmailError"), PageLabel(html)), &d,
                         QStringLiteral("BlogNewsletterSenderAddress"),
                         Multilingual::GetString(QStringLiteral("BlogPropertyNewsletterSenderAddress")), 0, QString(),
                         QString(), QString(), QString());
      if (website.CollectMissingValues) break;  // asked for on the sheet, as above
    }
    const QString sender = d.GetString(u"BlogNewsletterSenderAddress").trimmed();
    m[73] = claShopExport::IsOneMailAddress(sender) ? Php(sender) : QString();
    const bool smtp = d.GetBool(u"BlogUseSmtp");
    m[80] = smtp ? Php(OneLine(d.GetString(u"BlogSmtpServer"))) : QString();
    m[81] = smtp ? Php(OneLine(d.GetString(u"BlogSmtpUser"))) : QString();
    m[82] = smtp ? Php(d.GetString(u"BlogSmtpPassword")) : QString();
    m[90] = CharsetOf(mProject);
    m[91] = Php(site + u'/' + supportName + u'/');
    m[92] = d.GetBool(u"BlogHasCategory") ? Php(d.GetString(u"BlogCategory")) : QString();

    // A cancelled run writes no script: its output goes in any case.
    if (!website.CancelBuild) WriteScriptFile(scriptFile, scriptDate, FillFirst(text, m));
    if (d.GetBool(u"BlogHasRssFeed"))
      html.WriteHeaderLineOnce(QStringLiteral("<link rel=\"alternate\" type=\"application/rss+xml\" title=\"") +
                               claCreateWebsite::GetHtmlAttributeString(d.GetString(u"BlogBlogName")) +
                               QStringLiteral("\" href=\"") + PageAddress(html, website, scriptFile) +
                               QStringLiteral("?rss=1\">"));
  }
  WriteSupportLinks(html, website, QStringLiteral("blog"), QStringLiteral(" />"));
}

void claPageArea::ExportBlogPreview(claHtmlFile& html, claCreateWebsite& website) {
  const claDynamicVariables& d = *mDyn;
  const QString folder = RequirePreviewFolder(website, QStringLiteral("blogPreview"), QStringLiteral("blog"));
  const QString feedFile = folder + QStringLiteral("/entries.rss");
  QFile feed(feedFile);
  if (!feed.open(QIODevice::ReadOnly)) throw claIOException(QStringLiteral("The preview feed cannot be read: ") + feedFile);
  QString text = QString::fromUtf8(feed.readAll());
  feed.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

  WritePreviewContainer(html, website, QStringLiteral("blog"),
                        website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("blog"), BlogPadding().Export()),
                        d.GetBool(u"BlogShowAdminLogin"), d.GetString(u"BlogStringAdminLogin"), folder);

  // The address (or its token) goes in as it is: no character of it is one XML escapes.
  const QString address = SiteAddress(website, feedFile);
  const QString path = claCreateWebsite::GetXmlString(QDir(website.GetProjectFolder()).relativeFilePath(feedFile));
  const Markers m = {{1, claCreateWebsite::GetXmlString(d.GetString(u"BlogBlogName"))},
                     {2, address.isEmpty() ? path : address + u'/' + path},
                     {3, claCreateWebsite::GetXmlString(d.GetString(u"BlogBlogDescription"))}};
  // The feed is plain UTF-8 XML whatever the pages' encoding.
  claTextFile out(feedFile, claShopExport::LaterDate(AreaDate(d), QString()), QStringConverter::Utf8);
  out.Write(FillFirst(text, m));
  out.Close();
  html.WriteHeaderLineOnce(QStringLiteral("<link rel=\"alternate\" type=\"application/rss+xml\" title=\"") +
                           claCreateWebsite::GetHtmlAttributeString(d.GetString(u"BlogBlogName")) +
                           QStringLiteral("\" href=\"") + PageAddress(html, website, feedFile) + QStringLiteral("\">"));
}

void claPageArea::ExportGuestbook(claHtmlFile& html, claCreateWebsite& website) {
  claDynamicVariables& d = *mDyn;
  CheckOnePerPage(html, website);
  GuestbookFields().Export(html, website);
  if (website.Preview) {
    ExportGuestbookPreview(html, website);
  } else {
    website.RequiresAdminPassword();
    website.GetSavedFolder();
    WriteSessionPrologue(html, website);
    const QString folder = website.RequireSupportResource(QStringLiteral("guestbook"));
    website.RequireSupportResource(QStringLiteral("serverKit"));
    const QString scriptTemplate = Host().DataFolder().filePath(QStringLiteral("guestbook.php"));
    const QString text = claShopExport::ReadTemplate(QStringLiteral("guestbook.php"));
    const QDateTime scriptDate = claShopExport::LaterDate(AreaDate(d), scriptTemplate);
    const qint64 id = d.GetInt(u"Id");
    const QString scriptName = QStringLiteral("guestbook") + QString::number(id);
    const QString scriptFile = folder + u'/' + scriptName + QStringLiteral(".php");
    WriteIncludeLines(html, website, folder, scriptFile, false);

    Markers m;
    m[1] = Php(RequireDataSource(html, website, u"GuestbookDataSource", "GuestbookPropertyDataSource"));
    m[2] = Php(website.GetPathToFile(PageFile(html, website), website.GetSupportFolder(), false, true));
    m[3] = Php(AdminPasswordHash(mProject, id, QStringLiteral("guestbook")));
    m[4] = Bool(d.GetBool(u"GuestbookShowAdminLogin"));
    m[5] = Bool(d.GetBool(u"GuestbookHasCommentsReply"));
    static const TextMarker texts[] = {
        {6, u"GuestbookDateFormat"},           {7, u"GuestbookStringAdminLogin"},
        {8, u"GuestbookStringAdminLogout"},    {9, u"GuestbookStringButtonComment"},
        {10, u"GuestbookStringButtonAnswer"},  {11, u"GuestbookStringDeleteComment"},
        {12, u"GuestbookStringCommentName"},   {13, u"GuestbookStringCommentEmail"},
        {14, u"GuestbookStringCommentMessage"}, {16, u"GuestbookStringErrorMessage"},
        {17, u"GuestbookStringDeleteCommentQuestion"}, {22, u"GuestbookStringCommentNameDate"},
    };
    for (const TextMarker& t : texts) m[t.number] = Php(d.GetString(QStringView(t.key)));
    m[15] = scriptName;
    m[18] = Php(website.Style->AddStyle(id, QStringLiteral("guestbookFontStyle"), GuestbookFont().Export(true)));
    m[19] = Php(ExportLinkStyle(GuestbookLinkFont(), GuestbookLinkEffects(), QStringLiteral("guestbookLinkStyle"), html, website));
    m[20] = Php(ColorLibrary::GetCodeOfColor(GuestbookFont().GetAttribute(claFont::kColor).ToColor(), true));
    m[21] = Php(website.Style->AddStyle(id, QStringLiteral("guestbook"), GuestbookPadding().Export()));
    mCaptcha->Export(html, website, 0, QString(), false);
    const bool captcha = d.GetBool(claCaptcha::kUseCaptcha);
    m[23] = captcha ? Php(mCaptcha->PublicKey()) : QString();
    m[24] = captcha ? Php(mCaptcha->PrivateKey()) : QString();
    m[25] = captcha ? Php(d.GetString(claCaptcha::kCaptchaCaption)) : QString();
    m[26] = captcha ? Php(mCaptcha->GetStyle()) : QString();
    m[27] = Php(GuestbookFields().ExportTextStyle(html, website, id, 400));
    m[28] = Php(GuestbookFields().ExportTextAreaStyle(html, website, id, 400, 70, 3));
    m[29] = Php(GuestbookFields().ExportCheckboxStyle(html, website, id));
    m[30] = Php(GuestbookButton().Export(html, website));
    m[31] = Php(claCaptcha::VerifyAddress());
    m[32] = CharsetOf(mProject);
    // The heading of the guestbook's own answer pages, as of every page the site's scripts answer with.
    m[33] = Php(OneLine(website.SiteName()));
    if (!website.CancelBuild) WriteScriptFile(scriptFile, scriptDate, FillFirst(text, m));
  }
  WriteSupportLinks(html, website, QStringLiteral("guestbook"), QStringLiteral(">"));
}

void claPageArea::ExportGuestbookPreview(claHtmlFile& html, claCreateWebsite& website) {
  const claDynamicVariables& d = *mDyn;
  const QString folder = RequirePreviewFolder(website, QStringLiteral("guestbookPreview"), QStringLiteral("guestbook"));
  WritePreviewContainer(html, website, QStringLiteral("guestbook"),
                        website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("guestbook"), GuestbookPadding().Export()),
                        d.GetBool(u"GuestbookShowAdminLogin"), d.GetString(u"GuestbookStringAdminLogin"), folder);
}
