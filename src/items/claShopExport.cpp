/*
 * Prepares what shop pages refer to: the support folder in the site, templates with their numbered
 * markers filled, and picture buttons with their size class. ExportPictureButton yields file
 * paths, and SwapAttributes later turns them into addresses through PageAddress, once the page is
 * known. Nothing is kept here between calls; the copy made once per run and the style classes live
 * in the website object. A missing support folder or template throws, while an unusable picture
 * falls back to the built-in button.
 */
#include "claShopExport.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claStylesheets.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString claShopExport::RequireStoreFolder(claCreateWebsite& website) {
  const QString target = website.GetSupportFolder() + QStringLiteral("/store");
  // Copied once a run, by the first page with a shop item to get here; a page that meets it
  // meanwhile (pages exported side by side) waits for that copy.
  website.WrittenFiles.Once(QStringLiteral("store folder:") + target, [&] {
    // A preview's shop is the published one with the files of "storePreview" in place of theirs.
    QStringList sources{QStringLiteral("store")};
    if (website.Preview) sources << QStringLiteral("storePreview");
    for (const QString& name : sources) {
      const QString source = Host().DataFolder().filePath(name);
      if (!QFileInfo(source).isDir())
        throw claIOException(QStringLiteral("The shop's support folder %1 is missing.").arg(source));
      // What the copy reports becomes a warning and the build goes on, whereas a missing source
      // folder ends it.
      for (const QString& told : claSiteFileSync::CopyWhenChanged(source, target)) website.ReportWarning(told);
    }
    return true;
  });
  return target;
}

QString claShopExport::PageAddress(claHtmlFile& html, claCreateWebsite& website, const QString& file) {
  const bool absolute = html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean();
  // Without an output file the address is worked out as if from index.html at the project folder's
  // root.
  const QString from = html.File ? html.File->OutputFile() : website.GetProjectFolder() + QStringLiteral("/index.html");
  return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(from, file, absolute, true));
}

QString claShopExport::PageLabel(claHtmlFile& html) {
  if (!html.Page || !html.Base) return QString();
  return html.Base->GetListPageName(html.Page->Dyn().GetInt(u"Id"));
}

QDateTime claShopExport::LaterDate(claDate owner, const QString& templateFile) {
  const QDateTime own = QDateTime::fromMSecsSinceEpoch(qint64(owner.seconds * 1000.0), Qt::UTC);
  const QDateTime made = QFileInfo(templateFile).lastModified().toUTC();
  // A template that cannot be found has no valid date, and the owner's date stands.
  return made.isValid() && made > own ? made : own;
}

QString claShopExport::ReadTemplate(const QString& name) {
  QFile file(Host().DataFolder().filePath(name));
  if (!file.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("Cannot read the template %1: %2").arg(file.fileName(), file.errorString()));
  QString text = QString::fromUtf8(file.readAll());
  // Pairs go first: replacing lone carriage returns before them would make two line feeds of each
  // pair.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

void claShopExport::FillMarker(QString& text, int number, const QString& value) {
  // The percent sign after the number keeps marker 1 from being found inside marker 12. One call
  // fills one occurrence.
  const QString marker = QStringLiteral("<!%PLACEHOLDER#") + QString::number(number) + QStringLiteral("%!>");
  const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
  if (at >= 0) text.replace(at, marker.size(), value);
}

bool claShopExport::IsOneMailAddress(const QString& address) {
  // Each part of the domain must begin and end with a letter or digit, so a part such as -shop
  // fails, while a domain of one part, without a point, passes.
  static const QRegularExpression pattern(QStringLiteral(
      "^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
  return address.size() <= 254 && pattern.match(address).hasMatch();
}

claShopExport::ButtonPictures claShopExport::ExportButtonPictures(claProject* project, const claDynamicVariables& store,
                                                                  const QString& prefix, qint64 ownerId,
                                                                  claCreateWebsite& website, const QString& builtIn,
                                                                  const QString& builtInHover) {
  // A prefix Cart reads CartHasButtonPicture and CartButtonPictureId, and its effects start with
  // CartButtonPicture, as in CartButtonPictureHoverPicture.
  const PictureKeys keys{prefix + QStringLiteral("HasButtonPicture"), prefix + QStringLiteral("ButtonPictureId"),
                         prefix + QStringLiteral("ButtonPicture"), QStringLiteral("buttonPicture"), QString()};
  return ExportPictureButton(project, store, keys, ownerId, website, builtIn, builtInHover);
}

claShopExport::ButtonPictures claShopExport::ExportPictureButton(claProject* project, const claDynamicVariables& store,
                                                                 const PictureKeys& keys, qint64 ownerId,
                                                                 claCreateWebsite& website, const QString& builtIn,
                                                                 const QString& builtInHover) {
  // Each early return hands back the built-in pair complete, with no press picture and no size
  // class.
  ButtonPictures pictures{builtIn, builtInHover, QString(), QString()};
  if (!project || !store.GetBool(keys.has)) return pictures;
  claMedia& media = project->Media();
  const qint64 picture = store.GetInt(keys.picture);
  const QString exported = media.ExportMedia(website.GetMediaFolder(), picture, &website);
  const QImage image = exported.isEmpty() ? QImage() : media.GetPicture(picture, 0, 0);
  // A picture that is missing or does not decode leaves the built-in button.
  if (image.isNull()) return pictures;
  pictures.button = exported;
  // The switch counts, not the id alone: a stored hover picture whose switch is off gives an empty
  // path.
  const auto state = [&](QStringView change, QStringView key) {
    return store.GetBool(QString(keys.effects + change))
               ? media.ExportMedia(website.GetMediaFolder(), store.GetInt(QString(keys.effects + key)), &website)
               : QString();
  };
  // An own picture without a hover picture of its own clears the built-in hover here, so the two
  // looks do not mix.
  pictures.hover = state(u"HoverChangePicture", u"HoverPicture");
  pictures.press = state(u"ActiveChangePicture", u"ActivePicture");
  // A retina project's pictures are made at twice their size, and so is every SVG's picture.
  const double divisor = (project->IsRetina() || media.GetType(picture) == u"svg") ? 2.0 : 1.0;
  // With a divisor of 2, a picture 301 pixels wide gets a width of 150.5px, so the division must
  // stay in floating point. An SVG in a retina project is still halved just once.
  pictures.pictureClass = website.Style->AddStyle(ownerId, keys.classPrefix,
                                                  QStringLiteral("width:") + QString::number(image.width() / divisor) +
                                                      QStringLiteral("px;\nheight:") +
                                                      QString::number(image.height() / divisor) + QStringLiteral("px;") +
                                                      keys.extraCss);
  return pictures;
}

// The paths become addresses here because an address depends on the page the button stands on.
// Each attribute starts with a blank, so the text can follow another attribute directly.
QString claShopExport::ButtonPictures::SwapAttributes(claHtmlFile& html, claCreateWebsite& website) const {
  QString swap;
  if (!hover.isEmpty()) swap += QStringLiteral(" data-mouseoversrc=\"") + PageAddress(html, website, hover) + u'"';
  if (!press.isEmpty()) swap += QStringLiteral(" data-mousedownsrc=\"") + PageAddress(html, website, press) + u'"';
  return swap;
}

// The condition mirrors SwapAttributes: the class appears exactly when that writes an attribute.
// Id 12 gives changeImage and image_12, after a leading blank that parts them from classes already
// there.
QString claShopExport::ButtonPictures::SwapClass(const QString& pictureId) const {
  return hover.isEmpty() && press.isEmpty() ? QString() : QStringLiteral(" changeImage image_") + pictureId;
}
