// The gallery on an exported page: the presentation's set-up, the thumbnail boxes and their files,
// the classic pages, the slide-show area and the large pictures.
#include "claItemGallery.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claCssNumber.h"
#include "claDerivedPictureName.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claGraphicsLibrary.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claMediaPictureCodec.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claPictureCheck.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claThreadBudget.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
const QLatin1String kEnd("\n");

QString Num(double v) { return claCssNumber(v); }

bool IsSvg(const QString& type) { return type.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0; }

// Returns empty bytes when encoding fails. For a slide-show picture that means the media file is
// exported in its place.
QByteArray EncodeJpeg(const QImage& picture, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A copy without alpha, and the encoded bytes, which take no more than its pixels.
  claOutOfMemory::Require(2 * claOutOfMemory::PictureBytes(picture.width(), picture.height()));
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(std::clamp(quality, 0, 100));
  claOutOfMemory::MakeHandler(writer);
  const bool written = claOutOfMemory::Into([&] {
    // JPEG has no alpha channel, so a picture with one is converted first.
    return writer.write(picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32) : picture);
  });
  if (!written) return {};
  return bytes;
}

// Reads the date as seconds since 1970 in UTC and rounds to milliseconds: 1.5 becomes 1500.
QDateTime DateOf(const claDate& date) {
  return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.seconds * 1000.0)), QTimeZone::utc());
}

// What one picture needs of the pixel work: made from the entry's bytes alone, so that the
// pictures of a gallery are decoded, scaled and encoded side by side on the pool while nothing of
// the document is touched.
struct Rendering {
  bool loaded = false;
  QString error;              // not loaded: why, as the user reads it
  QString damage;             // loaded over damage: what the decoder warned of
  int width = 0, height = 0;  // the source picture's pixels
  QByteArray thumbnail;       // PNG
  // In encoded pixels; Event_Export halves them for display when the project is retina.
  int thumbWidth = 0, thumbHeight = 0;
  QByteArray large;           // the resized slide-show picture; empty: the media file is copied
  // Used only when the resized picture has bytes.
  int largeWidth = 0, largeHeight = 0;
};

// All that Render may depend on, gathered on the exporting thread. A field added here that affects
// the result also has to enter the key built in Event_Export; otherwise pictures with different
// settings would share one rendering.
struct RenderInput {
  QByteArray bytes;
  QString type;
  // The thumbnail size already includes the retina factor.
  qint64 thumbW = 0, thumbH = 0, iconMode = 0;
  bool retina = false;
  bool slideShow = false;
  qint64 maxW = 0, maxH = 0;  // the slide-show area in pixels
  int quality = 50;
};

// Works on its argument and local values alone, which lets several threads run it at once. A
// picture that can't be rendered comes back with loaded false and a reason; only lack of memory
// leaves as an exception.
Rendering Render(const RenderInput& in) {
  Rendering out;
  try {
    int orgW = 0, orgH = 0;
    const QImage source =
        claMediaPictureCodec::BinToPicture(in.bytes, 0, 0, true, &orgW, &orgH, &out.error, &out.damage);
    // The codec has filled in the error text by now, and loaded is still false.
    if (source.isNull()) return out;
    out.loaded = true;
    out.width = source.width();
    out.height = source.height();
    const QImage thumb = claOutOfMemory::Into([&] {
      return claItemGallery::DrawIcon(source, in.type, 0, 0, in.thumbW, in.thumbH, in.iconMode, nullptr, in.retina);
    });
    out.thumbnail = claMediaPictureCodec::PictureToBin(thumb, QStringLiteral("png"));
    if (!thumb.isNull() && out.thumbnail.isEmpty()) {
      // A picture without its thumbnail would be left out of the gallery unsaid.
      out = Rendering{};
      out.error = QStringLiteral("its thumbnail could not be encoded");
      return out;
    }
    out.thumbWidth = thumb.width();
    out.thumbHeight = thumb.height();
    // Only these two types are scaled down for the slide show. One side over its limit is enough:
    // in an area of 800 by 400, a picture of 1600 by 300 is resized, while one of 700 by 300 keeps
    // its media file.
    const bool resizable = in.type == u"jpg" || in.type == u"png";
    // A box of no pixels fits no picture: the media file goes as it is.
    if (in.slideShow && resizable && in.maxW >= 1 && in.maxH >= 1 &&
        (double(source.width()) > double(in.maxW) || double(source.height()) > double(in.maxH))) {
      claGraphicsLibrary library;
      const QImage large = claOutOfMemory::Into([&] { return library.ResizePictureToMax(source, in.maxW, in.maxH); });
      if (!large.isNull()) {
        out.large = in.type == u"jpg" ? EncodeJpeg(large, in.quality)
                                      : claMediaPictureCodec::PictureToBin(large, QStringLiteral("png"));
        out.largeWidth = large.width();
        out.largeHeight = large.height();
      }
    }
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: the build ends with it.
    throw;
  } catch (const std::exception& e) {
    // Drops what was finished before the exception, so that a half-rendered picture doesn't count
    // as loaded.
    out = Rendering{};
    out.error = QString::fromLocal8Bit(e.what());
  }
  return out;
}

QString SupportLink(const QString& address, bool closed) {
  return QLatin1String("<link rel=\"stylesheet\" href=\"") + address + QLatin1String("\" type=\"text/css\"") +
         (closed ? QLatin1String(" />") : QLatin1String(">"));
}
QString SupportScript(const QString& address) {
  return QLatin1String("<script type=\"text/javascript\" src=\"") + address + QLatin1String("\"></script>");
}

// Copies the presentation's support folder and links its script and style sheet into the page's
// head, once a page. The lightbox links its script first and ends its link element with ">".
void LinkSupport(claHtmlFile& html, claCreateWebsite& website, const QString& name, bool lightbox) {
  const QString folder = website.RequireSupportResource(name);
  // Absolute paths apply if either the export or the page asks for them.
  const bool absolute = html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  // The support addresses are worked out from the page that links them, hence the need for its
  // output file.
  const QString from = html.File ? html.File->OutputFile() : QString();
  const auto address = [&](const char* file) {
    return claCreateWebsite::GetHtmlAddressString(
        website.GetPathToFile(from, folder + u'/' + QLatin1String(file), absolute, true));
  };
  if (lightbox) {
    html.WriteHeaderLineOnce(SupportScript(address("script.js")));
    html.WriteHeaderLineOnce(SupportLink(address("style.css"), false));
  } else {
    html.WriteHeaderLineOnce(SupportLink(address("style.css"), true));
    html.WriteHeaderLineOnce(SupportScript(address("script.js")));
  }
}

// The speed travels as part of a class name; 0 stands for a gallery without a diashow.
QString SpeedClass(const claItemGallery::Settings& s) {
  return QLatin1String("diaShowSpeed_") + QString::number(s.hasDiashow ? s.diashowSpeed : 0);
}
}  // namespace

// What one classic page is made of, decided by the gallery's export.
struct claItemGallery::ClassicPage {
  QString file;          // the page file
  // The target of the page's stop button.
  QString hostPageFile;  // the host page's output file
  // Without the dot, which is added where names are put together.
  QString suffix;
  bool absolute = false;
  qint64 mediaId = 0;
  qint64 number = 0;  // among the pages written, 1-based
  qint64 count = 0;   // pages written
  // In CSS pixels, already divided by the picture factor.
  double shownWidth = 0, shownHeight = 0;
};

// Full opacity needs no declaration, so it is written only up to 99: 75 becomes 0.75.
QString claItemGallery::OverlayStyle(claHtmlFile& html, claCreateWebsite& website, const Settings& s) {
  QString css = mShowBackground->Export(html, website, false);
  if (s.showBackgroundOpacity <= 99)
    css += QLatin1String("opacity:") + Num(double(s.showBackgroundOpacity) / 100.0) + QLatin1String(";") + kEnd;
  return css;
}

// Returns the classes for the thumbnail links. The styles for comment and overlay don't apply to
// the link itself: their class names are embedded behind the prefixes commentClass_ and
// overlayClass_. The trailing space after each part matters, since the next class is simply
// appended.
QString claItemGallery::ExportLightGallery(claHtmlFile& html, claCreateWebsite& website, const Settings& s) {
  LinkSupport(html, website, QStringLiteral("lightGallery"), true);
  html.RequiresSpinner = html.RequiresCurtain = html.RequiresOverlay = true;
  const QString comment = mShowFont->Export(true) + mShowFont->ExportParagraph(true);
  const QString overlay = OverlayStyle(html, website, s);
  const qint64 id = Dyn().GetInt(u"Id");
  const QString commentClass = website.Style->AddStyle(id, QStringLiteral("zoomComment"), comment);
  const QString overlayClass = website.Style->AddStyle(id, QStringLiteral("lightOverlay"), overlay);
  QString classes = QLatin1String("commentClass_") + commentClass + QLatin1String(" overlayClass_") + overlayClass + u' ';
  if (s.showDescription) classes += QLatin1String("showDescription ");
  classes += SpeedClass(s) + QLatin1String(" lightGallery");
  return classes;
}

// Built like the lightbox's list, with two differences: the comment style also gets the
// description's background colour, and no speed class is added.
QString claItemGallery::ExportZoomGallery(claHtmlFile& html, claCreateWebsite& website, const Settings& s) {
  html.RequiresSpinner = html.RequiresOverlay = true;
  LinkSupport(html, website, QStringLiteral("imageZoom"), false);
  const QString comment = mShowFont->Export(true) + mShowFont->ExportParagraph(true) + QLatin1String("background-color:") +
                          ColorLibrary::GetCodeOfColor(Dyn().GetColor(u"ShowDescriptionBackgroundColor"), true) +
                          QLatin1String(";") + kEnd;
  const QString overlay = OverlayStyle(html, website, s);
  const qint64 id = Dyn().GetInt(u"Id");
  const QString commentClass = website.Style->AddStyle(id, QStringLiteral("zoomComment"), comment);
  const QString overlayClass = website.Style->AddStyle(id, QStringLiteral("zoomOverlay"), overlay);
  QString classes = QLatin1String("commentClass_") + commentClass + QLatin1String(" overlayClass_") + overlayClass + u' ';
  if (s.showDescription) classes += QLatin1String("showDescription ");
  classes += QLatin1String("imageZoom");
  return classes;
}

QString claItemGallery::ExportSlideShow(claHtmlFile& html, claCreateWebsite& website, const Settings& s) {
  html.RequiresSpinner = html.RequiresOverlay = true;
  LinkSupport(html, website, QStringLiteral("slideShow"), false);
  // Names the element id of the large area. Event_Export writes the same text, slideShowArea plus
  // the gallery id, as the id of that element, so the two have to change together.
  QString classes = QLatin1String("area_slideShowArea") + QString::number(Dyn().GetInt(u"Id")) + u' ';
  if (s.showDescription) classes += QLatin1String("showDescription ");
  classes += SpeedClass(s) + QLatin1String(" slideShow");
  return classes;
}

// Writes one complete HTML file for one picture. The numbering, file name and shown size come
// decided in the page argument, and the caller records the file as written.
void claItemGallery::ExportGalleryPage(claCreateWebsite& website, const ClassicPage& page, const Settings& s) {
  claProject* project = Base();
  claMedia& media = project->Media();
  const claDynamicVariables& d = Dyn();
  const qint64 id = d.GetInt(u"Id");
  // Declared before the HTML object, which keeps a pointer to it and so has to be destroyed first.
  claTextFile file(page.file, DateOf(d.GetDate(u"ModificationDate")), project->GetCodeFileEncoding());
  claHtmlFile html(&file, nullptr, project);
  // This file is created without a page of its own, so the host page's choice is passed on.
  html.UseAbsolutePaths = page.absolute;
  const QString folder = website.RequireSupportResource(QStringLiteral("classicGallery"));
  const auto address = [&](const QString& target) {
    return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(page.file, target, page.absolute, true));
  };
  html.WriteHeaderLineOnce(SupportScript(address(folder + QLatin1String("/script.js"))));

  // The pages form a ring: with 5 pages, page 1 leads back to 5 and page 5 on to 1. A single page
  // links to itself.
  const qint64 previous = page.number - 1 < 1 ? page.count : page.number - 1;
  const qint64 next = page.count < page.number + 1 ? 1 : page.number + 1;
  // A bare file name is enough, as the classic pages of a gallery share one folder.
  const QString nextPage = QLatin1String("page") + QString::number(next) + u'.' + page.suffix;
  const QString previousPage = QLatin1String("page") + QString::number(previous) + u'.' + page.suffix;

  const QString bodyStyle = QLatin1String("margin:15px 15px 0px 15px;") + kEnd + QLatin1String("padding:0px;") + kEnd +
                            mShowBackground->Export(html, website, false);
  // The speed class sits on the body here, since these pages have no thumbnail links to carry it.
  html.BodyStyle = website.Style->AddStyle(id, QStringLiteral("galleryBody"), bodyStyle) + u' ' + SpeedClass(s);

  const QString rowStyle = QLatin1String("margin:0px;") + kEnd + QLatin1String("padding:0px 0px 15px 0px;") + kEnd +
                           mShowFont->Export(true) + mShowFont->ExportParagraph(true);
  const QString pictureStyle = QLatin1String("width:") + Num(page.shownWidth) + QLatin1String("px;") + kEnd +
                               QLatin1String("height:") + Num(page.shownHeight) + QLatin1String("px;") + kEnd +
                               QLatin1String("border-width:0px;");
  const QString pictureFile = media.ExportMedia(website.GetMediaFolder(), page.mediaId, &website);
  const QString rowClass = website.Style->AddStyle(id, QStringLiteral("galleryNavigation"), rowStyle);
  const QString pictureClass = website.Style->AddStyle(id, QStringLiteral("galleryPicture"), pictureStyle);
  const QString alt = claCreateWebsite::GetHtmlString(media.GetComment(page.mediaId, id, false));
  // The large picture is itself a link to the next page.
  html.WriteLine(QLatin1String("<p class=\"") + rowClass + QLatin1String("\"><a href=\"") +
                 nextPage +
                 QLatin1String("\"><img src=\"") + address(pictureFile) + QLatin1String("\" alt=\"") + alt +
                 QLatin1String("\" class=\"") + pictureClass + QLatin1String("\"></a></p>"));

  // An empty comment gets no paragraph, even when descriptions are switched on.
  if (s.showDescription && !media.GetComment(page.mediaId, id, false).isEmpty()) {
    html.WriteLine(QLatin1String("<p class=\"") + rowClass + QLatin1String("\" style=\"white-space:pre;\">") +
                   claCreateWebsite::GetHtmlString(media.GetComment(page.mediaId, id, true)) + QLatin1String("</p>"));
  }

  // The row style above is registered under the same name with other content. The markup therefore
  // has to use the class that each call returned, not the name.
  const QString buttonClass = website.Style->AddStyle(id, QStringLiteral("galleryNavigation"), QStringLiteral("border:none;"));
  // The name serves twice, as the file name of the svg and as the element id.
  const auto button = [&](const QString& href, const char* name) -> QString {
    return QLatin1String("<a href=\"") + href + QLatin1String("\"><img src=\"") +
           address(folder + u'/' + QLatin1String(name) + QLatin1String(".svg")) + QLatin1String("\" alt=\"\" class=\"") +
           buttonClass + QLatin1String("\" id=\"") + QLatin1String(name) + QLatin1String("\"></a>");
  };
  // Previous and next stay in this folder, while the stop button needs a resolved address back to
  // the host page.
  html.WriteLine(QLatin1String("<p class=\"") + rowClass + QLatin1String("\">") +
                 button(previousPage,
                        "navigationPrev") +
                 button(address(page.hostPageFile), "navigationStop") +
                 button(nextPage,
                        "navigationNext") +
                 QLatin1String("</p>"));

  // For the second of five pages the title ends in (2/5).
  html.Title = d.GetString(u"GalleryTitle") + QLatin1String(" (") + QString::number(page.number) + u'/' +
               QString::number(page.count) + u')';
  // Comes last, after the header lines, body class, content and title have been set.
  html.ExportFile(website);
}

// Works in three passes: the chosen presentation sets up its support files and link classes, then
// the pixel work is done for the whole list, then files and markup are written picture by picture.
// Only the pixel work is spread over threads; style names, page numbers and box positions depend
// on list order and stay on this one.
void claItemGallery::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth, qint64) {
  claProject* project = Base();
  if (!project) return;
  claMedia& media = project->Media();
  const claDynamicVariables& d = Dyn();
  const Settings s = Read();
  const qint64 id = d.GetInt(u"Id");
  const bool retina = project->IsRetina();
  const double retinaFactor = retina ? 2.0 : 1.0;
  const QString pageFile = html.File ? html.File->OutputFile() : QString();
  const bool absolute = html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  const auto address = [&](const QString& file) {
    return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(pageFile, file, absolute, true));
  };
  const QDateTime date = DateOf(d.GetDate(u"ModificationDate"));
  const int quality = int(project->Dyn().Lookup(u"JpegExportQuality", qint64(50)).ToInt64());

  qint64 boxTop = 0;
  QString linkClasses;
  QString pagesFolder;
  switch (s.showType) {
    case 0: {
      // The gallery id keeps several galleries on one page apart: id 12 gives a folder
      // gallery12Pages beside the page.
      pagesFolder = QFileInfo(pageFile).absolutePath() + QLatin1String("/gallery") + QString::number(id) +
                    QLatin1String("Pages");
      claHost::MakeFolder(pagesFolder);
      break;
    }
    case 1: linkClasses = ExportLightGallery(html, website, s); break;
    case 2: linkClasses = ExportZoomGallery(html, website, s); break;
    default:
      linkClasses = ExportSlideShow(html, website, s);
      // The thumbnails start below the slide-show area: a height of 400 and a margin of 10 put the
      // first row at 410.
      boxTop = s.slideShowAreaHeight + s.marginHorizontal;
      break;
  }

  // The pixel work of every picture, side by side; names and markup follow in list order.
  const qint64 count = Count();
  // Slot 0 stays unused, so that slots and keys share the list's positions from 1.
  std::vector<Rendering> rendered(size_t(count + 1));
  std::vector<QByteArray> memoKeys(size_t(count + 1));
  {
    // Sizes in device pixels: an icon width of 150 is rendered 300 wide for retina.
    const qint64 thumbW = qint64(double(s.iconWidth) * retinaFactor);
    const qint64 thumbH = qint64(double(s.iconHeight) * retinaFactor);
    const qint64 maxW = qint64(double(contentWidth) * retinaFactor);
    const qint64 maxH = qint64(double(s.slideShowAreaHeight) * retinaFactor);
    QHash<QByteArray, qint64> firstOf;  // one rendering per distinct input within the gallery
    std::vector<std::pair<qint64, RenderInput>> work;
    for (qint64 i = 1; i <= count; ++i) {
      const qint64 mediaId = SourceId[size_t(i)];
      // The slot keeps its defaults, so the writing pass reports this picture as not loaded.
      if (mediaId < 1 || !media.HasEntry(mediaId)) continue;
      RenderInput in;
      in.bytes = media.GetMedia(mediaId);
      in.type = media.GetType(mediaId);
      in.thumbW = thumbW;
      in.thumbH = thumbH;
      in.iconMode = s.iconMode;
      in.retina = retina;
      in.slideShow = s.showType == 3;
      in.maxW = maxW;
      in.maxH = maxH;
      in.quality = quality;
      QByteArray key;
      QDataStream k(&key, QIODevice::WriteOnly);
      // The digest stands in for the picture's bytes; everything else that affects the rendering
      // follows it. Two entries with the same content and settings get equal keys.
      k << QByteArray("gallery") << media.Digest(mediaId) << in.type << thumbW << thumbH << in.iconMode << retina
        << in.slideShow << maxW << maxH << qint64(quality);
      memoKeys[size_t(i)] = key;
      // A repeated picture adds no work; its slot is filled from the first one after the threads
      // are done.
      if (firstOf.contains(key)) continue;
      firstOf.insert(key, i);
      work.emplace_back(i, std::move(in));
    }
    // Rendered on this thread and on what the build's threads leave free, each taking the next
    // picture and writing only its slot: a thread's start and its join hand the inputs and the
    // slots over, and a page's thread never waits behind work of a pool it may itself be running on.
    std::atomic<size_t> nextWork{0};
    const auto render = [&] {
      // The atomic counter gives each index to just one thread, so no lock is needed. A thread
      // stops when it draws an index past the end.
      for (size_t w = nextWork.fetch_add(1); w < work.size(); w = nextWork.fetch_add(1)) {
        // Once memory ran out in one of them, the others take no picture more into Qt.
        claOutOfMemory::Check();
        rendered[size_t(work[w].first)] = Render(work[w].second);
      }
    };
    // This thread renders too, so 5 pictures ask for at most 4 helpers. The test for an empty list
    // keeps the unsigned size from wrapping round to a huge number.
    claThreadBudget::Process().Run(work.empty() ? 0 : work.size() - 1, render);
    // For a list A B A, slot 3 receives the result of slot 1. A missing entry has an empty key,
    // which is not in the table, and is passed over.
    for (qint64 i = 1; i <= count; ++i) {
      const auto first = firstOf.constFind(memoKeys[size_t(i)]);
      if (first != firstOf.cend() && *first != i) rendered[size_t(i)] = rendered[size_t(*first)];
    }
  }

  // Classic pages are numbered over the pictures that load, so that every link finds its page.
  qint64 pageCount = 0;
  for (qint64 i = 1; i <= count; ++i)
    if (rendered[size_t(i)].loaded) ++pageCount;
  qint64 pageNumber = 0;

  const QString mediaFolder = website.GetMediaFolder();
  // Gives the path of the file, or an empty string if there are no bytes or the write failed. A
  // failed write has been reported by then, so callers only need to skip the picture.
  const auto writeDerived = [&](const QByteArray& bytes, const QString& name, const QString& extension) -> QString {
    if (bytes.isEmpty()) return {};
    // The hash of the bytes goes into the choice of the name, along with the picture's own name.
    const QString fileName = claDerivedPictureName(website, media, name, QCryptographicHash::hash(bytes, QCryptographicHash::Md5),
                                                   extension);
    const QString path = QDir(mediaFolder).filePath(fileName);
    QString reason;
    if (!claSiteFileSync::TryWriteWhenChanged(path, bytes, date, &reason)) {
      website.ReportError(Multilingual::GetString(QStringLiteral("PictureExportError"), fileName, QString::number(id),
                                                  html.Page ? html.Page->Dyn().Lookup(u"Name", QString()).ToString()
                                                            : QString(),
                                                  reason));
      return {};
    }
    // Recorded only after the write succeeded.
    website.RecordWrittenFile(path);
    return path;
  };

  qint64 boxLeft = 0;
  bool areaWritten = false;
  for (qint64 i = 1; i <= count; ++i) {
    const qint64 mediaId = SourceId[size_t(i)];
    // Starts a new row when the box no longer fits. With a content width of 500, boxes 160 wide
    // and a gap of 10, the lefts are 0, 170 and 340; the third ends exactly at 500 and stays. The
    // next would start at 510 and wraps. Note that marginHorizontal separates the rows and
    // marginVertical the columns.
    if (contentWidth < boxLeft + s.BoxOuterWidth()) {
      boxLeft = 0;
      boxTop += s.BoxOuterHeight() + s.marginHorizontal;
    }
    const Rendering& r = rendered[size_t(i)];
    if (!r.loaded) {
      // Left out of the gallery, and said: a photo must never go missing from a site unnoticed.
      website.ReportError(Multilingual::GetString(
          QStringLiteral("PictureExportError"), media.HasEntry(mediaId) ? media.GetName(mediaId) : QString::number(mediaId),
          QString::number(id), html.Page ? html.Page->Dyn().Lookup(u"Name", QString()).ToString() : QString(),
          r.error.isEmpty() ? claPictureCheck::Reason(claPictureCheck::Problem::Damaged) : r.error));
      // Skips the advance at the end of the loop, so the next picture moves into this place and no
      // hole is left.
      continue;
    }
    // A picture decoded despite damage is still exported; this is a warning, not an error.
    if (!r.damage.isEmpty())
      website.ReportWarning(Multilingual::GetString(
          QStringLiteral("PictureExportDamaged"), media.HasEntry(mediaId) ? media.GetName(mediaId) : QString::number(mediaId),
          QString::number(id), html.Page ? html.Page->Dyn().Lookup(u"Name", QString()).ToString() : QString(), r.damage));

    QString boxStyle = QLatin1String("position:absolute;") + kEnd + QLatin1String("left:") + QString::number(boxLeft) +
                       QLatin1String("px;") + kEnd + QLatin1String("top:") + QString::number(boxTop) +
                       QLatin1String("px;") + kEnd + QLatin1String("padding:0px;") + kEnd + QLatin1String("width:") +
                       QString::number(s.BoxWidth()) + QLatin1String("px;") + kEnd + QLatin1String("height:") +
                       QString::number(s.BoxHeight()) + QLatin1String("px;") + kEnd + QLatin1String("float:left;") + kEnd;
    boxStyle += mIconBackground->Export(html, website, false);
    boxStyle += mIconBorder->Export();
    // A box over the limit is still written, only not displayed, so its link remains part of the
    // page.
    if (s.LimitHides(i)) boxStyle += QLatin1String("display:none;");

    const QString mediaName = media.GetName(mediaId);
    const QString type = media.GetType(mediaId);
    // Pixels per CSS pixel for the large picture. An svg counts as double even without retina, so
    // 1600 pixels are shown as 800.
    const double pictureFactor = (retina || IsSvg(type)) ? 2.0 : 1.0;
    const QString thumbFile = writeDerived(r.thumbnail, NameStem(mediaName) + QLatin1String("_pi"), QStringLiteral("png"));
    // No message is needed here, since a failed write was reported by writeDerived.
    if (thumbFile.isEmpty()) continue;

    QString target;
    double pixelWidth = r.width, pixelHeight = r.height;
    if (s.showType == 0) {
      // Classic pages get a page of their own as the link target, numbered among the loaded
      // pictures rather than by list position.
      ClassicPage page;
      page.number = ++pageNumber;
      page.count = pageCount;
      page.suffix = website.GetCodeFileSuffix(nullptr);
      page.file = pagesFolder + QLatin1String("/page") + QString::number(page.number) + u'.' + page.suffix;
      page.hostPageFile = pageFile;
      page.absolute = absolute;
      page.mediaId = mediaId;
      page.shownWidth = double(r.width) / pictureFactor;
      page.shownHeight = double(r.height) / pictureFactor;
      ExportGalleryPage(website, page, s);
      website.RecordWrittenFile(page.file);
      target = page.file;
    } else if (s.showType == 3 && !r.large.isEmpty()) {
      // The link goes to the resized picture, and the display size below has to follow its pixels
      // instead of the source's.
      target = writeDerived(r.large, mediaName, type);
      pixelWidth = r.largeWidth;
      pixelHeight = r.largeHeight;
    } else {
      // Used for the other presentations, and in the slide show for pictures that were not
      // resized.
      target = media.ExportMedia(mediaFolder, mediaId, &website);
    }
    if (target.isEmpty()) continue;

    // Rounded to whole CSS pixels: 1601 pixels at a factor of 2 give 801.
    const double displayWidth = std::round(pixelWidth / pictureFactor);
    const double displayHeight = std::round(pixelHeight / pictureFactor);

    if (s.showType == 3 && i == 1 && !areaWritten) {
      areaWritten = true;
      const double areaHeight = double(s.slideShowAreaHeight);
      // Centres the picture in the area. A width of 600 and a picture of 500 give a left of 50; a
      // picture of 800 gives -100, so that it overhangs equally on both sides.
      const double pictureLeft = (double(contentWidth) - displayWidth) * 0.5;
      const double pictureTop = (areaHeight - displayHeight) * 0.5;
      const QString areaStyle = QLatin1String("width:") + QString::number(contentWidth) + QLatin1String("px;") + kEnd +
                                QLatin1String("height:") + QString::number(s.slideShowAreaHeight) + QLatin1String("px;");
      const QString areaClass = website.Style->AddStyle(id, QStringLiteral("slideShowArea"), areaStyle);
      html.Write(QLatin1String("<div class=\"") + areaClass + QLatin1String(" slideShowArea galleryId_") +
                 QString::number(id) + QLatin1String("\" id=\"slideShowArea") + QString::number(id) +
                 QLatin1String("\"><img src=\"") + address(target) + QLatin1String("\" style=\"width:") +
                 Num(displayWidth) + QLatin1String("px;height:") + Num(displayHeight) + QLatin1String("px;left:") +
                 Num(pictureLeft) + QLatin1String("px;top:") + Num(pictureTop) + QLatin1String("px;\" alt=\"\">"));
      // Without descriptions the area is closed at once; otherwise the comment goes inside it and
      // closes both elements.
      if (!s.showDescription) {
        html.Write(QStringLiteral("</div>"));
      } else {
        const QString plain = claCreateWebsite::GetHtmlString(media.GetComment(mediaId, id, false));
        const QString commentStyle = mShowFont->Export(true) + mShowFont->ExportParagraph(true) +
                                     QLatin1String("background-color:") +
                                     ColorLibrary::GetCodeOfColor(d.GetColor(u"ShowDescriptionBackgroundColor"), true) +
                                     QLatin1String(";") + kEnd + QLatin1String("white-space:pre;") + kEnd;
        const QString commentClass = website.Style->AddStyle(id, QStringLiteral("slideShowComment"), commentStyle);
        // The comment sits on the picture's lower edge: as the picture is centred, the space below
        // equals pictureTop. The width is 20 less than the picture's but not below 0. For an empty
        // comment the element is still written, but hidden.
        html.Write(QLatin1String("<div class=\"") + commentClass + QLatin1String("\" style=\"width:") +
                   Num(std::max(0.0, displayWidth - 20.0)) + QLatin1String("px;left:") + Num(pictureLeft) +
                   QLatin1String("px;bottom:") + Num(pictureTop) + QLatin1String("px;") +
                   (plain.isEmpty() ? QLatin1String("display:none;") : QLatin1String("")) + QLatin1String("\">") +
                   claCreateWebsite::GetHtmlString(media.GetComment(mediaId, id, true)) + QLatin1String("</div></div>"));
      }
    }

    // Back from device to CSS pixels: a retina thumbnail of 300 is shown 150 wide.
    const double shownThumbWidth = double(r.thumbWidth) / retinaFactor;
    const double shownThumbHeight = double(r.thumbHeight) / retinaFactor;
    // The margins centre the thumbnail within the icon field and add the padding. With an icon
    // height of 100, a thumbnail of 80 and a top padding of 5, the top margin is 10 + 5 = 15.
    const QString iconStyle = QLatin1String("width:") + Num(shownThumbWidth) + QLatin1String("px;") + kEnd +
                              QLatin1String("height:") + Num(shownThumbHeight) + QLatin1String("px;") + kEnd +
                              QLatin1String("border-width:0px;") + QLatin1String("margin:") +
                              Num((double(s.iconHeight) - shownThumbHeight) * 0.5 + double(s.paddingTop)) +
                              QLatin1String("px 0px 0px ") +
                              Num((double(s.iconWidth) - shownThumbWidth) * 0.5 + double(s.paddingLeft)) +
                              QLatin1String("px;");
    // The style contains the box's position and so differs between boxes, which is why the class
    // is fetched anew for each one.
    const QString wrapperClass = website.Style->AddStyle(id, QStringLiteral("galleryPreviewWrapper"), boxStyle);
    html.Write(QLatin1String("<div class=\"") + wrapperClass + QLatin1String("\">"));
    const QString comment = claCreateWebsite::GetHtmlString(media.GetComment(mediaId, id, true));
    const QString iconClass = website.Style->AddStyle(id, QStringLiteral("galleryPreviewIcon"), iconStyle);
    // The display size and the gallery id are carried as class names, such as displayWidth_800 and
    // galleryId_12. For classic pages the presentation's own classes are empty and only these
    // remain.
    html.Write(QLatin1String("<a href=\"") + address(target) + QLatin1String("\" class=\"") + linkClasses +
               QLatin1String(" displayWidth_") + Num(displayWidth) + QLatin1String(" displayHeight_") +
               Num(displayHeight) + QLatin1String(" galleryId_") + QString::number(id) + QLatin1String("\"><img src=\"") +
               address(thumbFile) + QLatin1String("\" alt=\"") + comment + QLatin1String("\" class=\"") + iconClass +
               QLatin1String("\"></a>"));
    html.Write(QStringLiteral("</div>"));
    // Reached only by pictures that were written, so the ones left out don't use up a column.
    boxLeft += s.BoxOuterWidth() + s.marginVertical;
  }
}
