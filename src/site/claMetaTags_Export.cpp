// The head lines an exported page gets from its meta data and the project's.
#include "claMetaTags.h"

#include "ColorLibrary.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QImage>

namespace {
using Web = claCreateWebsite;

// Records of older files may lack a key the dialog never wrote; such a key reads as its default.
QString Text(const claDynamicVariables& d, QStringView key) {
  return d.HasKey(key) ? d.Value(key).ToString() : QString();
}

// The page's value, or the project's where the page's is the empty string; a value of blanks is
// the page's own.
QString Resolved(const claDynamicVariables& page, const claDynamicVariables& project, QStringView key) {
  const QString own = Text(page, key);
  return own.isEmpty() ? Text(project, key) : own;
}

struct Picture {
  qint64 key = 0;
  bool found = false;
};

// Whether the library gives a picture for the key: an entry that does not decode counts as none
// (the library answers its damaged-file icon for it).
bool GivesPicture(claMedia& media, qint64 key) {
  if (key < 1 || !media.HasEntry(key)) return false;
  const QImage picture = media.GetPicture(key, 0, 0);
  return !picture.isNull() && picture.cacheKey() != claMedia::DamagedFileIcon().cacheKey();
}

// The page's picture, else the project's. The key always belongs to the picture found: what falls
// back is decided by the picture, not by whether the page's key is 0.
Picture ResolvePicture(claMedia& media, const claDynamicVariables& page, const claDynamicVariables& project,
                       QStringView key) {
  const qint64 own = page.HasKey(key) ? page.Value(key).ToInt64() : 0;
  if (GivesPicture(media, own)) return {own, true};
  const qint64 global = project.HasKey(key) ? project.Value(key).ToInt64() : 0;
  return {global, GivesPicture(media, global)};
}

// One head line: the opening text, the value as it is given, the closing quote and bracket.
void Line(QString& head, QStringView opening, const QString& value) {
  head.append(opening);
  head.append(value);
  head.append(u"\">\n");
}

// A file of the site as a full address: the site's address, then the file's path from the site's
// root. The site address already holds its own path part, so it stands once.
QString FullAddress(claCreateWebsite& website, const QString& pageFile, const QString& target) {
  QString site = website.GetPageUrl(pageFile, false, false);
  while (site.endsWith(u'/')) site.chop(1);
  return Web::GetHtmlAddressString(site + u'/' + website.GetPathToFile(website.GetProjectFolder(), target, false, true));
}
}  // namespace

QString claMetaTags::Export(claMetaTags& project, claHtmlFile& file, claCreateWebsite& website) {
  if (!Dyn() || !project.Dyn()) throw claNilObjectException(QStringLiteral("Meta tags without a record."));
  claProject* base = Base() ? Base() : project.Base();
  if (!base) throw claNilObjectException(QStringLiteral("Meta tags without a project."));
  const claDynamicVariables& own = *Dyn();
  const claDynamicVariables& global = *project.Dyn();
  claMedia& media = base->Media();
  const QString pageFile = file.File ? file.File->OutputFile() : QString();

  // Every value is resolved once, before the first line.
  const auto resolved = [&](QStringView key) { return Resolved(own, global, key); };
  const QString author = resolved(u"MetaTagAuthor");
  const QString publisher = resolved(u"MetaTagPublisher");
  const QString copyright = resolved(u"MetaTagCopyright");
  const QString keywords = resolved(u"MetaTagKeywords");
  const QString title = resolved(u"MetaTagTitle");
  const QString description = resolved(u"MetaTagDescription");
  const QString audience = resolved(u"MetaTagAudience");
  const QString pageTopic = resolved(u"MetaTagPageTopic");
  const QString robotsIndex = resolved(u"MetaTagRobotsIndex");
  const QString robotsFollow = resolved(u"MetaTagRobotsFollow");
  const QString revisitAfter = resolved(u"MetaTagRevisitAfter");
  // The project's colour applies whenever the page has none of its own, whether or not the project
  // switched its own on (its default is white).
  const claColor white(255, 255, 255);
  const bool ownColor = own.HasKey(u"MetaTagHasBackgroundColor") && own.Value(u"MetaTagHasBackgroundColor").ToBoolean();
  const claDynamicVariables& colorRecord = ownColor ? own : global;
  const claColor background = colorRecord.HasKey(u"MetaTagBackgroundColor")
                                  ? colorRecord.Value(u"MetaTagBackgroundColor").ToColor()
                                  : white;
  const Picture icon = ResolvePicture(media, own, global, u"MetaTagIcon");
  const Picture share = ResolvePicture(media, own, global, u"MetaTagPreviewPicture");

  // Every value lands in a double-quoted attribute; the typed ones and those of the fixed lists
  // alike are escaped for it, since a record may come from any file.
  const auto attribute = [](const QString& value) { return Web::GetHtmlAttributeString(value); };
  QString head;

  if (!title.isEmpty()) Line(head, u"<meta property=\"og:title\" content=\"", attribute(title));
  if (!description.isEmpty()) Line(head, u"<meta property=\"og:description\" content=\"", attribute(description));
  if (share.found) {
    // The stored bytes as they are, written once per build into the media folder.
    // A file that could not be written is already among the build's errors; no line points nowhere.
    const QString image = media.ExportMedia(website.GetMediaFolder(), share.key, &website);
    if (!image.isEmpty()) Line(head, u"<meta property=\"og:image\" content=\"", FullAddress(website, pageFile, image));
  }
  if (!title.isEmpty() || !description.isEmpty() || share.found) {
    head.append(u"<meta property=\"og:type\" content=\"website\">\n");
    Line(head, u"<meta property=\"og:url\" content=\"", FullAddress(website, pageFile, pageFile));
  }

  // The theme colour closes the block of the site icon's lines, and is written only with an icon.
  if (icon.found) Line(head, u"<meta name=\"theme-color\" content=\"", ColorLibrary::GetCodeOfColor(background, false));

  // The language is the html element's lang attribute (the document writes it from the same
  // values); the http-equiv form is obsolete HTML that checkers refuse.
  const std::pair<QStringView, const QString*> names[] = {
      {u"<meta name=\"author\" content=\"", &author},           {u"<meta name=\"publisher\" content=\"", &publisher},
      {u"<meta name=\"copyright\" content=\"", &copyright},     {u"<meta name=\"keywords\" content=\"", &keywords},
      {u"<meta name=\"title\" content=\"", &title},             {u"<meta name=\"description\" content=\"", &description},
      {u"<meta name=\"audience\" content=\"", &audience},       {u"<meta name=\"page-topic\" content=\"", &pageTopic}};
  for (const auto& [opening, value] : names)
    if (!value->isEmpty()) Line(head, opening, attribute(*value));
  if (!robotsIndex.isEmpty() || !robotsFollow.isEmpty()) {
    QString robots = robotsIndex;
    if (!robotsFollow.isEmpty()) {
      if (!robotsIndex.isEmpty()) robots.append(u',');
      robots.append(robotsFollow);
    }
    Line(head, u"<meta name=\"robots\" content=\"", attribute(robots));
  }
  if (!revisitAfter.isEmpty()) Line(head, u"<meta name=\"revisit-after\" content=\"", attribute(revisitAfter));

  // Free head lines are the user's own code and go in as typed: the page's first, then the
  // project's, which every page gets.
  for (const QString& lines : {Text(own, u"MetaTagTags"), Text(global, u"MetaTagTags")}) {
    if (lines.isEmpty()) continue;
    head.append(lines);
    head.append(u'\n');
  }
  return head;
}
