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

#include "claDerivedPictureName.h"
#include "claGraphicsLibrary.h"
#include "claPage.h"
#include "claPageTurns.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimeZone>
#include <cmath>
#include <mutex>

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

QDateTime DateTimeOf(claDate date) {
  return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.seconds * 1000.0)), QTimeZone::utc());
}

// `text` escaped by `escape`, except for the address tokens of a publish run, which the upload
// replaces by the site's path and must find as they are.
template <class Escape> QString EscapedAroundTokens(const QString& text, Escape escape) {
  const QString& token = claCreateWebsite::kPageUrlPathToken;
  QString out;
  qsizetype start = 0;
  for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token, start)) {
    out += escape(text.mid(start, at - start));
    out += token;
    start = at + token.size();
  }
  out += escape(text.mid(start));
  return out;
}

// The contents of a JSON string.
QString JsonString(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    } else {
      out += c;
    }
  }
  return out;
}

// The files one site icon gives in a run, shared by every page with the same icon, colour and
// address form: the seven pictures, the manifest and the tile configuration (absolute paths; empty
// where the file could not be written, which is among the run's errors then).
struct IconFiles {
  QString pictures[7];
  QString manifest;
  QString browserConfig;
};
struct IconRun {
  std::mutex mutex;  // pages exported side by side look it up at once
  QHash<QString, IconFiles> byIcon;
};
// The variant numbers of the generated text files of a run: base name -> content digest -> number.
struct TextFileNumbers {
  QHash<QString, QHash<QByteArray, int>> byName;
};

struct IconPicture {
  const char* name;
  int box;
  const char16_t* line;  // the head line's opening, or none
};
constexpr IconPicture kIconPictures[7] = {
    {"apple-touch-icon-180x180.png", 180, u"<link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\""},
    {"favIcon32x32.png", 32, u"<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\""},
    {"favIcon194x194.png", 194, u"<link rel=\"icon\" type=\"image/png\" sizes=\"194x194\" href=\""},
    {"favIcon16x16.png", 16, u"<link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\""},
    {"androidChrome192x192.png", 192, u"<link rel=\"icon\" type=\"image/png\" sizes=\"192x192\" href=\""},
    {"androidChrome512x512.png", 512, nullptr},
    {"msTile150x150.png", 150, nullptr}};
constexpr int kAndroid192 = 4, kAndroid512 = 5, kTile150 = 6;

// The picture of one icon file: the icon fitted into the box, never enlarged; the touch icon is
// the full square of the colour with the fitted icon centred on it at its fractional offset.
QImage IconPictureOf(claGraphicsLibrary& library, const QImage& icon, int step, const claColor& background) {
  const int box = kIconPictures[step].box;
  QImage fitted = library.ResizePictureToMax(icon, box, box);
  if (step != 0 || fitted.isNull()) return fitted;
  // The offset is whole or half a pixel. The raster engine snaps a translated picture to whole
  // pixels, so the square is drawn at twice its size, where the offset is whole, and averaged down.
  QImage twice(2 * box, 2 * box, QImage::Format_ARGB32_Premultiplied);
  twice.fill(background.ToQColor());
  QPainter painter(&twice);
  painter.drawImage(QRect(box - fitted.width(), box - fitted.height(), 2 * fitted.width(), 2 * fitted.height()), fitted);
  painter.end();
  return twice.scaled(box, box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Writes `bytes` to `file` unless it already holds them (a file left by an earlier run with other
// bytes is replaced); false, with the reason among the run's errors, when it cannot.
bool WriteGenerated(claCreateWebsite& website, const QString& file, const QByteArray& bytes, const QDateTime& date) {
  try {
    claTextFile::WriteBytesWhenChanged(file, bytes, date);
  } catch (const claException& e) {
    website.ReportError(QStringLiteral("The file \"%1\" could not be written: %2").arg(file, e.Message()));
    return false;
  }
  website.RecordWrittenFile(file);
  return true;
}

// A file of the site as a full address: the site's address, then the file's path from the site's
// root. The site address already holds its own path part, so it stands once.
QString FullAddress(claCreateWebsite& website, const QString& pageFile, const QString& target) {
  const QString site = website.SiteAddress(pageFile, claCreateWebsite::SiteAddressForm::WithoutSlash,
                                           claCreateWebsite::SiteAddressNeed::Asked);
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
  // The phone twin of a page kept out of the index is kept out with it.
  QString robotsIndex = resolved(u"MetaTagRobotsIndex");
  if (robotsIndex.compare(u"noindex", Qt::CaseInsensitive) != 0 && file.Page && base->KeptOutOfIndex(*file.Page, website))
    robotsIndex = QStringLiteral("noindex");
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
  if (icon.found) {
    ExportIcons(head, icon.key, background, file, website);
    Line(head, u"<meta name=\"theme-color\" content=\"", ColorLibrary::GetCodeOfColor(background, false));
  }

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

QString claMetaTags::GetUniqueFileName(claCreateWebsite& website, const QString& name, const QString& content) {
  if (content.isEmpty()) return {};
  const QByteArray digest = QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Md5);
  QHash<QByteArray, int>& numbers = website.RunCache.Get<TextFileNumbers>().byName[name];
  auto known = numbers.constFind(digest);
  if (known == numbers.cend()) known = numbers.insert(digest, int(numbers.size()) + 1);
  return name.section(u'.', 0, 0) + u'_' + QString::number(*known) + u'.' + name.section(u'.', 1, 1);
}

void claMetaTags::ExportIcons(QString& head, qint64 iconKey, const claColor& background, claHtmlFile& file,
                              claCreateWebsite& website) {
  claProject* base = Base() ? Base() : file.Base;
  if (!base || !file.File) throw claNilObjectException(QStringLiteral("Site icon without a project or page file."));
  const QString pageFile = file.File->OutputFile();
  bool absolute = file.UseAbsolutePaths;
  if (file.Page && file.Page->Dyn().GetBool(u"UseAbsolutePaths")) absolute = true;
  const QString colour = ColorLibrary::GetCodeOfColor(background, false);

  // Every page that shares the icon, the colour and the address form gets the same files: they are
  // made, numbered and written by the first of them in the run.
  IconRun& run = website.RunCache.Get<IconRun>();
  const QString memo = QString::number(iconKey) + u'/' + QString::number(background.packed) + u'/' +
                       QString::number(absolute && !website.Preview);
  const auto lookUp = [&](IconFiles& into) {
    const std::lock_guard lock(run.mutex);
    const auto known = run.byIcon.constFind(memo);
    if (known == run.byIcon.cend()) return false;
    into = *known;
    return true;
  };
  IconFiles icons;
  // The first page in page order makes them: it numbers the text files and dates them.
  bool known = lookUp(icons);
  if (!known) {
    claPageTurns::AwaitTurn();
    known = lookUp(icons);
  }
  if (!known) {
    IconFiles files;
    claMedia& media = base->Media();
    const QImage icon = media.GetPicture(iconKey, 0, 0);
    const QDateTime pictureDate = DateTimeOf(media.GetCreationDate(iconKey));
    claGraphicsLibrary library;
    const QString mediaFolder = website.GetMediaFolder();
    for (int step = 0; step < 7; ++step) {
      const QImage picture = IconPictureOf(library, icon, step, background);
      QByteArray png;
      try {
        png = library.PictureToBin(picture, QStringLiteral("png"));
      } catch (const claException& e) {
        website.ReportError(QStringLiteral("The site icon could not be encoded: %1").arg(e.Message()));
      }
      if (png.isEmpty()) continue;
      const QString name = claDerivedPictureName(website, media, QString::fromLatin1(kIconPictures[step].name),
                                                 QCryptographicHash::hash(png, QCryptographicHash::Md5),
                                                 QStringLiteral("png"));
      const QString path = mediaFolder + u'/' + name;
      if (WriteGenerated(website, path, png, pictureDate)) files.pictures[step] = path;
    }

    const QString support = website.GetSupportFolder();
    const QDateTime textDate = file.Page ? DateTimeOf(website.PageModificationDate(*file.Page)) : QDateTime();
    const QStringConverter::Encoding encoding = base->GetCodeFileEncoding();
    auto fromSupport = [&](const QString& target) { return website.GetPathToFile(support, target, absolute, true); };
    auto writeText = [&](const char* baseName, const QString& text) -> QString {
      const QString path = support + u'/' + GetUniqueFileName(website, QString::fromLatin1(baseName), text);
      if (!WriteGenerated(website, path, claTextFile::FileBytes(text, encoding), textDate)) return {};
      if (text.contains(claCreateWebsite::kPageUrlPathToken)) website.RecordPlaceholderFile(path);
      return path;
    };
    // A manifest or tile configuration names its pictures; without them it would point nowhere.
    if (!files.pictures[kAndroid192].isEmpty() && !files.pictures[kAndroid512].isEmpty()) {
      const auto src = [&](int step) { return EscapedAroundTokens(fromSupport(files.pictures[step]), JsonString); };
      QString manifest;
      manifest += u"{\t\"name\": \"\",\n";
      manifest += u"\t\"icons\": [\n";
      manifest += u"\t\t{\n";
      manifest += u"\t\t\t\"src\": \"" + src(kAndroid192) + u"\",\n";
      manifest += u"\t\t\t\"sizes\": \"192x192\",\n";
      manifest += u"\t\t\t\"type\": \"image/png\"\n";
      manifest += u"\t\t},\n";
      manifest += u"\t\t{\n";
      manifest += u"\t\t\t\"src\": \"" + src(kAndroid512) + u"\",\n";
      manifest += u"\t\t\t\"sizes\": \"512x512\",\n";
      manifest += u"\t\t\t\"type\": \"image/png\"\n";
      manifest += u"\t\t}\n";
      manifest += u"\t],\n";
      manifest += u"\t\"theme_color\": \"" + colour + u"\",\n";
      manifest += u"\t\"background_color\": \"" + colour + u"\"\n";
      manifest += u"}";
      files.manifest = writeText("manifest.json", manifest);
    }
    if (!files.pictures[kTile150].isEmpty()) {
      const QString logo = EscapedAroundTokens(fromSupport(files.pictures[kTile150]), claCreateWebsite::GetXmlString);
      QString tile;
      tile += QStringLiteral("<?xml version=\"1.0\" encoding=\"") +
              (encoding == QStringConverter::Latin1 ? u"ISO-8859-1" : u"UTF-8") + u"\"?>\n";
      tile += u"<browserconfig>\n";
      tile += u"\t<msapplication>\n";
      tile += u"\t\t<tile>\n";
      tile += u"\t\t\t<square150x150logo src=\"" + logo + u"\"/>\n";
      tile += u"\t\t\t<TileColor>" + colour + u"</TileColor>\n";
      tile += u"\t\t</tile>\n";
      tile += u"\t</msapplication>\n";
      tile += u"</browserconfig>";
      files.browserConfig = writeText("browserconfig.xml", tile);
    }
    icons = files;
    const std::lock_guard lock(run.mutex);
    run.byIcon.insert(memo, std::move(files));
  }

  const auto address = [&](const QString& target) {
    return Web::GetHtmlAddressString(website.GetPathToFile(pageFile, target, absolute, true));
  };
  for (int step = 0; step < 7; ++step)
    if (kIconPictures[step].line && !icons.pictures[step].isEmpty())
      Line(head, kIconPictures[step].line, address(icons.pictures[step]));
  if (!icons.manifest.isEmpty()) Line(head, u"<link rel=\"manifest\" href=\"", address(icons.manifest));
  if (!icons.browserConfig.isEmpty())
    Line(head, u"<meta name=\"msapplication-config\" content=\"", address(icons.browserConfig));
}
