/*
 * Shows a number cut from a strip of ten digit cells, in the editor and on the built site.
 * GetPicture finds the strip for the stored style, and measuring, drawing and export all derive
 * the size from a tenth of its width and ScaleFactor. Export writes the strip into the media
 * folder. A preview then links to that cropped picture, while a real build adds the strip to a
 * list shared by the run, writes the list for the script and links to the script.
 */
#include "claItemCounter.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claGraphics.h"
#include "claGraphicsLibrary.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageTurns.h"
#include "claPictureCheck.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claUsedMedia.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>
#include <QPainter>
#include <QUrl>
#include <cmath>
#include <optional>

namespace {
void DeclareCounter(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  // A new counter starts with the first built-in strip and four digits, so it has something to
  // show before the user picks a file.
  t.Add(u"Style", qint64(1));
  t.Add(u"HasPicture", false);
  t.Add(u"FileId", qint64(0));
  t.Add(u"Size", qint64(4));
}

// A real number as CSS takes it: 82, 42.5.
QString Number(double v) { return QString::number(v, 'g', 15); }
}  // namespace

const claPropertyTable& claItemCounter::Event_Table() const {
  static const claOwnerKind kind(&DeclareCounter);
  return kind.Table();
}

void claItemCounter::Event_Construct() { SetType(QStringLiteral("Counter")); }

QImage claItemCounter::GetPicture(qint64 style) {
  // Only style 0 reads the media library. Without a chosen file or without a project the result is
  // a null picture, which callers have to test for.
  if (style == 0) {
    const qint64 key = Dyn().GetInt(u"FileId");
    if (key == 0 || !Base()) return QImage();
    return Base()->Media().GetPicture(key, 0, 0);
  }
  // Style 3, for example, loads picCounter3.png. Any number outside 0 to 7 falls through to the
  // null picture.
  if (style >= 1 && style <= 7) return claBuiltInPicture(QStringLiteral("picCounter%1.png").arg(style));
  return QImage();
}

QImage claItemCounter::GetPreviewPicture(const QImage& strip, qint64 digits, bool half) {
  const double d = half ? 0.5 : 1.0;
  const qint64 w = strip.width(), h = strip.height();
  // A strip 205 wide with 4 digits gives 5 left over plus 4 cells of 20, so 85. At half size 102.5
  // gives 2 plus 4 times 10, so 42.
  const qint64 width = (qint64(w * d) % 10) + qint64(std::floor(w * d / 10.0)) * digits;
  const qint64 height = qint64(h * d);
  // At least one pixel each way, since a QImage without width or height is null and cannot be
  // painted on.
  QImage out(int(std::max<qint64>(1, width)), int(std::max<qint64>(1, height)), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The whole strip is drawn from the left edge; the narrower image cuts off the cells beyond the
  // wanted digits.
  p.drawImage(QRectF(0, 0, w * d, h * d), strip, QRectF(0, 0, w, h));
  return out;
}

double claItemCounter::ScaleFactor() const { return ScaleFactor(Dyn().GetInt(u"Style")); }

// Takes the style as an argument because export may replace the stored one. A user strip at scale
// 1 that gives way to the built-in digits must then be shown at 0.5.
double claItemCounter::ScaleFactor(qint64 style) const {
  const bool retina = Base() && Base()->IsRetina();
  return retina || style > 0 ? 0.5 : 1.0;
}

namespace {
struct CanvasSize {
  qint64 width = 0, height = 0;
};
CanvasSize CanvasGeometry(const QImage& strip, double f, qint64 digits) {
  // Cells are rounded down to whole units after scaling. A strip of 200 by 60 at 0.5 has cells of
  // 10, so 4 digits take 40 by 30.
  const qint64 cell = qint64(std::floor(strip.width() * f / 10.0));
  return {qint64(strip.width() * f) % 10 + digits * cell, qint64(strip.height() * f)};
}
}  // namespace

void claItemCounter::Event_CalculateMinMax() {
  const QImage strip = GetPicture(Dyn().GetInt(u"Style"));
  // Without a strip the item may shrink to a single unit, which leaves the user free to size the
  // placeholder.
  if (strip.isNull()) {
    MinWidth = 1;
    MinHeight = 1;
    return;
  }
  const CanvasSize s = CanvasGeometry(strip, ScaleFactor(), Dyn().GetInt(u"Size"));
  MinWidth = std::max<qint64>(1, s.width);
  MinHeight = std::max<qint64>(1, s.height);
}

void claItemCounter::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  const QImage strip = GetPicture(Dyn().GetInt(u"Style"));
  if (!strip.isNull()) {
    const double f = ScaleFactor();
    const CanvasSize s = CanvasGeometry(strip, f, Dyn().GetInt(u"Size"));
    // Drawn at the strip's own size, not at the width and height passed in. Dividing by the scale
    // turns the shown width back into strip pixels: 42 at 0.5 reads the leftmost 84.
    g.DrawPicture(strip, x, y, s.width, s.height, 0, 0, qint64(s.width / f), strip.height());
    return;
  }
  g.ForeColor = claColor(0, 0, 255, 128);
  g.FillRect(x, y, width, height);
  static const QImage icon = claBuiltInPicture(u"picIconNoFile.png");
  // The icon is left out when it is missing or larger than the item, so it never sticks out of the
  // blue area.
  if (icon.isNull() || width < icon.width() || height < icon.height()) return;
  g.DrawPicture(icon, x + qint64((width - icon.width()) * 0.5), y + qint64((height - icon.height()) * 0.5), icon.width(),
                icon.height(), 0, 0, icon.width(), icon.height());
}

// Counted whatever the style is, so the user's strip still counts as used while a built-in one is
// selected.
void claItemCounter::Event_UseMedia(claUsedMedia* used) { used->Count(Dyn().GetInt(u"FileId")); }

std::unique_ptr<claPageItem> claItemCounter::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  auto copy = claPageItem::New<claItemCounter>(project, Dyn().Duplicate(project), 0);
  const qint64 key = Dyn().GetInt(u"FileId");
  // With both libraries given, the strip is duplicated into the target and the copy stores the key
  // returned for it. Otherwise the copy keeps the old key.
  copy->Dyn().Assign(u"FileId", source && target ? source->DuplicateMedia(target, key) : key);
  return copy;
}

void claItemCounter::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("CounterPropertyCounter")));
  claPropertyRow style = claPropertyRow::Bound(Kind::PopupCounterStyle, d, QStringLiteral("CounterPropertyStyle"),
                                               QStringLiteral("Style"));
  style.project = Base();
  style.item = this;
  section->Append(std::move(style));
  // The file row makes sense only for the user's own strip, so styles other than 0 leave it out.
  if (d->GetInt(u"Style") == 0) {
    claPropertyRow file =
        claPropertyRow::Bound(Kind::File, d, QStringLiteral("CounterPropertyCounterPicture"), QStringLiteral("FileId"));
    file.media = Base() ? &Base()->Media() : nullptr;
    file.fileTypes = QStringLiteral("JPG Image;PNG Image;GIF Image");
    file.checkboxKey = QStringLiteral("HasPicture");
    section->Append(std::move(file));
  }
  claPropertyRow size = claPropertyRow::Bound(Kind::Popup, d, QStringLiteral("CounterPropertySize"), QStringLiteral("Size"));
  // The strip has ten cells, so at most ten digits can be shown.
  for (qint64 n = 1; n <= 10; ++n) {
    claPropertyPopupEntry e;
    e.value = n;
    e.caption = QString::number(n);
    size.entries.push_back(e);
  }
  section->Append(std::move(size));
  claPropertyRow php;
  php.kind = Kind::PhpMessage;
  section->Append(std::move(php));
}

namespace {
// The strips the counters of one build have written so far.
struct ExportedStrips {
  QStringList files;
};
}  // namespace

void claItemCounter::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64, qint64) {
  const claDynamicVariables& d = Dyn();
  // A local copy: the fallback below changes it for this export only and leaves the user's stored
  // choice alone.
  qint64 style = d.GetInt(u"Style");
  QImage strip = GetPicture(style);
  if (style == 0 && d.GetInt(u"FileId") != 0) {
    // A strip that is missing or does not decode would be published as the damaged-file icon (a
    // broken picture on the site): the built-in digits count instead, and the build says why.
    const qint64 key = d.GetInt(u"FileId");
    const claMedia& media = Base()->Media();
    std::optional<QString> reason;
    // The first reason found wins: no entry, then a problem in the stored data, then a picture
    // that came back null or as the damaged-file icon.
    if (!media.HasEntry(key))
      reason = Multilingual::GetString(QStringLiteral("PictureProblemMissing"));
    else if (const claPictureCheck::Problem problem = claPictureCheck::Check(media.GetMedia(key));
             problem != claPictureCheck::Problem::None)
      reason = claPictureCheck::Reason(problem);
    else if (strip.isNull() || strip.cacheKey() == claMedia::DamagedFileIcon().cacheKey())
      reason = claPictureCheck::Reason(claPictureCheck::Problem::Damaged);
    if (reason) {
      const QString page = html.Page ? html.Page->Dyn().Lookup(u"Name", QString()).ToString() : QString();
      const QString name = media.HasEntry(key) ? media.GetName(key) : QString::number(key);
      website.ReportError(Multilingual::GetString(QStringLiteral("PictureExportError"), name,
                                                  QString::number(d.GetInt(u"Id")), page, *reason));
      style = 1;
      strip = GetPicture(style);
    }
  }
  // A counter without a strip has nothing to show or to count.
  if (strip.isNull()) return;
  const double f = ScaleFactor(style);
  const qint64 id = d.GetInt(u"Id");
  const qint64 digits = d.GetInt(u"Size");
  // Counted in strip pixels, before scaling. The page size is worked out from it later, so a width
  // of 85 at 0.5 becomes 42.5px.
  const qint64 shownWidth = strip.width() % 10 + digits * (strip.width() / 10);
  const QString pageFile = html.File ? html.File->OutputFile() : QString();
  const bool absolute = html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());

  QString pictureFile;
  qint64 pictureHeight = strip.height();
  // Built-in strips have no file in the media library and a preview needs a cropped picture, so
  // both are written here. A user strip in a real build goes through ExportMedia.
  if (style >= 1 || website.Preview) {
    // The preview gets only the cells it shows, at full resolution. The real site gets the whole
    // strip, as the script needs all ten digits.
    const QImage published =
        website.Preview ? GetPreviewPicture(strip, digits, false).copy(0, 0, int(shownWidth), strip.height()) : strip;
    pictureHeight = published.height();
    // The item's id in the name keeps the strips of different counters apart.
    pictureFile = QDir(website.GetMediaFolder()).filePath(QStringLiteral("counter_picture_%1.png").arg(id));
    // Every page that shows the counter (one of a template) has the same strip: written once a run.
    const bool saved = website.WrittenFiles.Once(pictureFile, [&] {
      // Encoded first: the file is written only when its bytes are not there already.
      QByteArray bytes;
      try {
        // A failure to encode is not passed on: the bytes stay empty, and the test below reports
        // it like a failed write.
        bytes = claGraphicsLibrary().PictureToBin(published, QStringLiteral("png"));
      } catch (const claIOException&) {
      }
      const QDateTime when = QDateTime::fromMSecsSinceEpoch(
          qint64(std::llround(d.GetDate(u"ModificationDate").seconds * 1000.0)), QTimeZone::utc());
      QString reason;
      if (bytes.isEmpty() || !claSiteFileSync::TryWriteWhenChanged(pictureFile, bytes, when, &reason)) {
        website.ReportError(Multilingual::GetString(QStringLiteral("AppFileSaveError"), pictureFile, reason));
        return false;
      }
      return true;
    });
    // Without a written strip this page gets neither a style nor an image that would point to a
    // missing file.
    if (!saved) return;
    website.RecordWrittenFile(pictureFile);
  } else {
    pictureFile = Base()->Media().ExportMedia(website.GetMediaFolder(), d.GetInt(u"FileId"), &website);
    if (pictureFile.isEmpty()) return;
  }

  const QString css = QLatin1String("width:") + Number(shownWidth * f) + QLatin1String("px;") + u'\n' +
                      QLatin1String("height:") + Number(pictureHeight * f) + QLatin1String("px;") + u'\n';
  const QString cls = website.Style->AddStyle(id, QStringLiteral("counter"), css);

  // The preview shows the cropped strip as a plain picture and ends here, so it neither asks the
  // script nor writes its settings.
  if (website.Preview) {
    html.Write(QLatin1String("<img src=\"") +
               claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(pageFile, pictureFile, absolute, true)) +
               QLatin1String("\" alt=\"Counter Preview\" class=\"") + cls + QLatin1String("\" />"));
    return;
  }
  website.GetSavedFolder();
  const QString script = website.RequireSupportResource(QStringLiteral("counter.php"));
  // The script serves these strips of the media folder only; names are PHP string literals.
  const QString settings = website.GetSupportFolder() + u'/' + QLatin1String(kMediaSettingsFile);
  const auto literal = [](QString text) -> QByteArray {
    // Backslashes are doubled before quotes are escaped. The other way round, the backslash put
    // before a quote would itself be doubled, and the quote would end the PHP string early.
    text.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    return QByteArray("'") + text.toUtf8() + QByteArray("'");
  };
  // The same path goes into the list of strips and into the src parameter, so the two have to be
  // spelled alike.
  const QString fromRoot = website.GetPathToFile(website.GetProjectFolder(), pictureFile, false, true);
  // The script serves the strips of this run's counters and nothing else of the media folder: a
  // visitor who names a large photo would make it decode the photo whole.
  // The settings file lists them in the order the pages meet them, and every counter writes it.
  claPageTurns::AwaitTurn();
  QStringList& strips = website.RunCache.Get<ExportedStrips>().files;
  // A counter that appears on several pages is listed once.
  if (!strips.contains(fromRoot)) strips.append(fromRoot);
  QByteArray list;
  // The full list is written out again for each counter, so the file left by the last one names
  // every strip gathered in the run.
  for (const QString& strip : std::as_const(strips)) {
    if (!list.isEmpty()) list += ", ";
    list += literal(strip);
  }
  const QByteArray settingsBytes = QByteArray("<?php return array('media' => ") + literal(Base()->GetMediaFolderName()) +
                                   QByteArray(", 'strips' => array(") + list + QByteArray("));\n");
  claSiteFileSync::WriteWhenChanged(settings, settingsBytes, QDateTime());
  website.RecordWrittenFile(settings);

  // The path is percent-encoded as a query value, so its slashes become %2F. The finished address
  // is then passed through GetHtmlAddressString for the attribute.
  const QString address = website.GetPathToFile(pageFile, script, absolute, true) + QLatin1String("?src=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(fromRoot)) + QLatin1String("&length=") +
                          QString::number(digits);
  html.Write(QLatin1String("<img src=\"") + claCreateWebsite::GetHtmlAddressString(address) +
             QLatin1String("\" alt=\"Counter\" class=\"") + cls + QLatin1String("\"/>"));
}
