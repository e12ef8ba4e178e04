#pragma once

#include <QDateTime>
#include <QString>

#include "claColor.h"

class claCreateWebsite;
class claDynamicVariables;
class claHtmlFile;
class claProject;

// What the cart's, the products' and the form's exports share: the shop's support folder, addresses
// from the page, page labels for build errors, the dates of files made from templates and picture
// buttons.
namespace claShopExport {
// The site's support folder "store", copied from the data folder's "store" (in a preview with the
// files of "storePreview" over it) once per run and brought up to date when an earlier build left
// one.
QString RequireStoreFolder(claCreateWebsite& website);
// The address of `file` as the page of `html` writes it, escaped for a double-quoted attribute.
QString PageAddress(claHtmlFile& html, claCreateWebsite& website, const QString& file);
// The page's label as the project list shows it; empty without a page.
QString PageLabel(claHtmlFile& html);
// The date a file made from a template is written with: the later of its owner's date and the
// template's. A build that writes a manifest then dates the file by its bytes, as every other
// (claCreateWebsite::ManifestDates), since what it holds depends on more than its owner.
QDateTime LaterDate(claDate owner, const QString& templateFile);
// The data folder's template read whole as UTF-8 with its line ends made LF; throws claIOException
// when it cannot be read.
QString ReadTemplate(const QString& name);
// Replaces the first occurrence of the marker `number` (letter case ignored) with `value`.
void FillMarker(QString& text, int number, const QString& value);
// The pictures of a shop button: the owner's own picture and its hover and press pictures when it
// has one that decodes ("HasButtonPicture", "ButtonPictureId" and the "ButtonPicture" effects keys
// under `prefix` in `store`), else the built-in pair of the store folder. `pictureClass` sizes an
// own picture (a retina project's and an SVG's at half its pixels).
struct ButtonPictures {
  QString button, hover, press, pictureClass;
  // The picture swap attributes and class for the element over the picture `pictureId`.
  QString SwapAttributes(claHtmlFile& html, claCreateWebsite& website) const;
  QString SwapClass(const QString& pictureId) const;
};
ButtonPictures ExportButtonPictures(claProject* project, const claDynamicVariables& store, const QString& prefix,
                                    qint64 ownerId, claCreateWebsite& website, const QString& builtIn,
                                    const QString& builtInHover);
// Where an owner keeps its picture button: the switch, the picture's media key and the prefix of
// its state effects ("HoverChangePicture", "HoverPicture", "ActiveChangePicture", "ActivePicture").
// The class is registered under `classPrefix` with the size and then `extraCss`.
struct PictureKeys {
  QString has, picture, effects, classPrefix, extraCss;
};
ButtonPictures ExportPictureButton(claProject* project, const claDynamicVariables& store, const PictureKeys& keys,
                                   qint64 ownerId, claCreateWebsite& website, const QString& builtIn,
                                   const QString& builtInHover);

// One mail address, local part "@" domain, without blanks, line ends, commas or angle brackets.
bool IsOneMailAddress(const QString& address);
}  // namespace claShopExport
