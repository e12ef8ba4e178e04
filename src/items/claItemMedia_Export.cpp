// The audio and video item on an exported page: the platform embed, or an HTML5 player with its
// sources, its rendered poster and the site's media script.
#include "claItemMedia.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDerivedPictureName.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QImageWriter>
#include <QTimeZone>
#include <cmath>

namespace {
bool UsesAbsolutePaths(const claHtmlFile& file) {
  return file.UseAbsolutePaths || (file.Page && file.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
}

QString Address(claHtmlFile& file, claCreateWebsite& website, const QString& target) {
  return claCreateWebsite::GetHtmlAddressString(
      website.GetPathToFile(file.File->OutputFile(), target, UsesAbsolutePaths(file), true));
}

// The rendered poster encoded as the entry's type asks ("jpg" or "png"); empty for another type.
QByteArray EncodePoster(const QImage& picture, const QString& type, int quality) {
  const QString t = type.toLower();
  const char* format = t == u"jpg" || t == u"jpeg" ? "jpeg" : t == u"png" ? "png" : nullptr;
  if (!format || picture.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (qstrcmp(format, "jpeg") == 0) writer.setQuality(quality);
  claOutOfMemory::MakeHandler(writer);
  const QImage pixels =
      qstrcmp(format, "jpeg") == 0 ? claOutOfMemory::Made(picture.convertToFormat(QImage::Format_RGB32)) : picture;
  if (!claOutOfMemory::Into([&] { return writer.write(pixels); })) return {};
  return bytes;
}
}  // namespace

void claItemMedia::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64 contentHeight) {
  if (Dyn().GetInt(u"Type") == Embed) ExportEmbed(file, website, contentWidth, contentHeight);
  else ExportPlayer(file, website, contentWidth, contentHeight);
}

void claItemMedia::ExportEmbed(claHtmlFile& file, claCreateWebsite&, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  // The id goes into the address twice; what a project file or the clipboard brings in beyond an
  // id's characters could leave the attribute.
  const QString id = CleanVideoId(d.GetString(u"VideoId"));
  QString query = QStringLiteral("?modestbranding=1");
  if (!d.GetBool(u"HasController")) query += u"&controls=0";
  if (!d.GetBool(u"ShowSuggestions")) query += u"&rel=0";
  if (d.GetBool(u"AutoStart")) query += u"&autoplay=1";
  if (d.GetBool(u"Loop")) query += u"&loop=1&playlist=" + id;
  file.WriteLine(QStringLiteral("<iframe width=\"%1\" height=\"%2\" src=\"%3\" frameborder=\"0\" allowfullscreen></iframe>")
                     .arg(width)
                     .arg(height)
                     .arg(claCreateWebsite::GetHtmlAttributeString(EmbedAddress(Base()) + id + query)));
}

void claItemMedia::ExportPlayer(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  const bool video = d.GetInt(u"Type") == Video;

  const QString script = website.RequireSupportResource(QStringLiteral("multimedia.js"));
  file.WriteHeaderLineOnce(QStringLiteral("<script type=\"text/javascript\" src=\"") + Address(file, website, script) +
                           u"\"></script>");

  QString attributes;
  if (d.GetBool(u"HasController")) attributes += u" controls";
  if (d.GetBool(u"AutoStart")) attributes += u" autoplay";
  if (d.GetBool(u"Loop")) attributes += u" loop";
  const QString extraClass = d.GetBool(u"ClickToStop") ? QStringLiteral(" clickToStop") : QString();

  claMedia* media = Base() ? &Base()->Media() : nullptr;
  if (!video) {
    attributes += u" preload=\"auto\"";
  } else {
    if (!d.GetBool(u"HasAudio")) attributes += u" muted";
    if (!d.GetBool(u"FullscreenOnMobile")) attributes += u" playsinline";
    QString poster;
    const qint64 posterId = d.GetInt(u"PosterId");
    if (d.GetBool(u"HasPoster") && media && media->HasEntry(posterId)) {
      const QImage picture = media->GetPicture(posterId, 0, 0);
      if (!picture.isNull() && picture.cacheKey() != claMedia::DamagedFileIcon().cacheKey()) {
        const QImage rendered = PosterFor(picture, width, height);
        const QString type = media->GetType(posterId).toLower();
        const int quality = int(Base()->Dyn().Lookup(u"JpegExportQuality", qint64(50)).ToInt64());
        const QByteArray bytes = EncodePoster(rendered, type, quality);
        if (!bytes.isEmpty()) {
          const QString name = claDerivedPictureName(website, *media, media->GetName(posterId),
                                                     QCryptographicHash::hash(bytes, QCryptographicHash::Md5),
                                                     type == u"jpeg" ? QStringLiteral("jpg") : type);
          const QString path = QDir(website.GetMediaFolder()).filePath(name);
          const claDate date = d.GetDate(u"ModificationDate");
          const QDateTime when =
              QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.seconds * 1000.0)), QTimeZone::utc());
          QString reason;
          // A poster that could not be written is not named: the player would show a broken picture.
          if (claSiteFileSync::TryWriteWhenChanged(path, bytes, when, &reason)) {
            website.RecordWrittenFile(path);
            poster = path;
          } else {
            website.ReportError(Multilingual::GetString(QStringLiteral("PictureProblemWrite"), reason));
          }
        }
      }
    }
    if (!poster.isEmpty()) attributes += u" poster=\"" + Address(file, website, poster) + u'"';
    // The clip's size and first frame are all a page needs before the visitor starts it; a whole
    // clip fetched with the page costs every visitor its bytes.
    attributes += u" preload=\"metadata\"";
  }

  QString style = QStringLiteral("width:") + QString::number(width) + u"px;";
  if (video) style += u"height:" + QString::number(height) + u"px;";
  // The browser's own focus ring stays: a keyboard user has to see which player takes the keys.
  style += u"border-width:0;";
  const QString className = website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("media"), style);
  const QString element = video ? QStringLiteral("video") : QStringLiteral("audio");
  file.WriteLine(u'<' + element + attributes + u" class=\"" + className + extraClass + u"\">");
  if (media) {
    for (const QString& key : MediaKeys().mid(0, 5)) {
      const qint64 id = d.GetInt(key);
      if (!media->HasEntry(id)) continue;
      const QString exported = media->ExportMedia(website.GetMediaFolder(), id, &website);
      if (exported.isEmpty()) continue;
      const QString type = GetMimeType(media->GetName(id), video);
      QString line = QStringLiteral("<source src=\"") + Address(file, website, exported) + u'"';
      // An empty type is invalid; without one the browser sniffs the file.
      if (!type.isEmpty()) line += u" type=\"" + type + u'"';
      file.WriteLine(line + u'>');
    }
  }
  file.WriteLine(QStringLiteral("</") + element + u'>');
}
