// The back and forward buttons and the page dots of a slide-show area. The markup is the contract
// with the slide-show folder's script and stylesheet (data/space): the class words, the "spaceNo_"
// numbers shared by spaces and dots, and the picture swap attributes that changeImage.js reads.
#include "claPageArea.h"

#include "ColorLibrary.h"
#include "claBuiltInPicture.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QImage>

namespace {

constexpr QLatin1Char kEol('\n');

// A pixel figure that may have a fraction: whole values without a decimal point (20), others with
// the decimals they need (20.5).
QString Figure(double value) { return QString::number(value, 'g', 15); }

// The picture of a media entry at its stored size, or none when the id names no entry or the entry
// is no picture (the library answers those with its damaged-file icon, which must not size a button).
QImage OwnPicture(claMedia& media, qint64 id) {
  if (id < 1 || !media.HasEntry(id)) return {};
  QImage picture = media.GetPicture(id, 0, 0);
  if (picture.cacheKey() == claMedia::DamagedFileIcon().cacheKey()) return {};
  return picture;
}

}  // namespace

QImage claPageArea::picMultiSpaceBack() {
  static const QImage picture = claBuiltInPicture(u"picMultiSpaceBack.png");
  return picture;
}

QImage claPageArea::picMultiSpaceForward() {
  static const QImage picture = claBuiltInPicture(u"picMultiSpaceForward.png");
  return picture;
}

void claPageArea::ExportNavigationButton(claHtmlFile& html, claCreateWebsite& website, const QString& folder,
                                         bool back) {
  const claDynamicVariables& d = *mDyn;
  const QString side = back ? QStringLiteral("Left") : QStringLiteral("Right");
  const auto key = [&side](const char* rest) { return QString(QLatin1String("MultiSpace") + side + QLatin1String(rest)); };
  // The words are crossed on purpose: the stylesheets of existing sites know the back button at
  // the left edge as "spaceNavigationRight".
  const QString classWord = back ? QStringLiteral("spaceNavigationRight") : QStringLiteral("spaceNavigationLeft");

  if (!mProject) throw claNilObjectException(QStringLiteral("An area of no project has no media library."));
  claMedia& media = mProject->Media();
  const qint64 ownId = d.GetInt(key("PictureId"));
  const QImage own = OwnPicture(media, ownId);
  // Retina pictures and SVG drawings (rasterised at twice their size) show at half their pixels.
  const double ownDivisor = mProject->IsRetina() || own.isNull() || media.GetType(ownId) == QLatin1String("svg") ? 2 : 1;
  const bool absolute = html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  const auto address = [&](const QString& file) {
    return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(html.File->OutputFile(), file, absolute, true));
  };
  const QString ownFile = media.HasEntry(ownId) ? media.ExportMedia(website.GetMediaFolder(), ownId, &website) : QString();

  QString css;
  QString classSuffix;
  QString swapAttributes;
  QString pictureFile;
  double pictureHeight = 0;
  if (d.GetBool(QString(QLatin1String("MultiSpaceHas") + side + QLatin1String("Picture"))) && !ownFile.isEmpty() &&
      !own.isNull()) {
    pictureFile = ownFile;
    pictureHeight = own.height() / ownDivisor;
    css += QLatin1String("width:") + Figure(own.width() / ownDivisor) + QLatin1String("px;") + kEol;
    css += QLatin1String("height:") + Figure(pictureHeight) + QLatin1String("px;") + kEol;
    css += QLatin1String("border:none;") + kEol;
    css += QLatin1String("margin:0;") + kEol;
    const auto swap = [&](const char* change, const char* pictureKey, QLatin1String attribute) {
      if (!d.GetBool(key(change))) return;
      const qint64 id = d.GetInt(key(pictureKey));
      if (!media.HasEntry(id)) return;
      const QString file = media.ExportMedia(website.GetMediaFolder(), id, &website);
      if (file.isEmpty()) return;
      swapAttributes += attribute + address(file) + QLatin1Char('"');
      classSuffix = QStringLiteral(" changeImage");
    };
    swap("PictureHoverChangePicture", "PictureHoverPicture", QLatin1String(" data-mouseoversrc=\""));
    swap("PictureActiveChangePicture", "PictureActivePicture", QLatin1String(" data-mousedownsrc=\""));
  } else {
    // The default button is an SVG drawn at half the size of the program's arrow, whatever the
    // own picture entry would have asked for.
    pictureFile = folder + QLatin1Char('/') + (back ? QLatin1String("buttonBack.svg") : QLatin1String("buttonForward.svg"));
    pictureHeight = (back ? picMultiSpaceBack() : picMultiSpaceForward()).height() / 2.0;
  }

  css += QLatin1String("position:absolute;") + kEol;
  css += (back ? QLatin1String("left:10px;") : QLatin1String("right:10px;")) + kEol;
  css += QLatin1String("top:") + Figure((double(GetAreaHeight()) - pictureHeight) * 0.5) + QLatin1String("px;") + kEol;
  css += QLatin1String("cursor:pointer;") + kEol;
  if (d.GetBool(u"MultiSpaceHideControls")) css += QLatin1String("display:none;") + kEol;

  const QString className = website.Style->AddStyle(d.GetInt(u"Id"), classWord, css);
  html.WriteLine(QLatin1String("<img src=\"") + address(pictureFile) + QLatin1String("\" alt=\"\" class=\"") + className +
                 QLatin1Char(' ') + classWord + classSuffix + QLatin1Char('"') + swapAttributes + QLatin1Char('>'));
}

void claPageArea::ExportPageDots(claHtmlFile& html, qint64 width, qint64 spaces) {
  const QString colour = ColorLibrary::GetCodeOfColor(mDyn->GetColor(u"MultiSpacePagesColor"), true);
  QString dots;
  dots.reserve(64 + spaces * 120);
  dots += QLatin1String("<div class=\"multiSpacePages\" style=\"width:") + QString::number(width) + QLatin1String("px;\">");
  for (qint64 i = 0; i < spaces; ++i) {
    // The first dot stands for the space that shows first; the script moves the fill with the slide.
    dots += QLatin1String("<div class=\"multiSpacePagesItem spaceNo_") + QString::number(i) +
            (i == 0 ? QLatin1String(" multiSpacePagesItemSelected") : QLatin1String("")) +
            QLatin1String("\" style=\"border-color:") + colour + QLatin1Char(';');
    if (i == 0) dots += QLatin1String(" background-color:") + colour + QLatin1Char(';');
    dots += QLatin1String("\"></div>");
  }
  html.Write(dots);
  html.WriteLine(QStringLiteral("</div>"));
}
