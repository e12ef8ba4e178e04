// The picture item's property panel, described as rows.
#include "claItemPicture.h"

#include "Multilingual.h"
#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claMedia.h"
#include "claProject.h"
#include "claPropertySections.h"

namespace {
using Kind = claPropertyRow::Kind;
// The file row below takes this list as its fileTypes. SVG is among the choices, so the crop rows
// further down have to treat it apart.
const QString kPictureTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");
}  // namespace

// The value rows need no "drop the rendering" hook: the canvas cache compares the settings it was
// made from (DrawingInputs), so every change through a row shows at the next drawing.
void claItemPicture::Event_BuildPropertiesSelected(claPropertySections* properties) {
  // Without a panel to fill there is nothing to do. Otherwise three sections follow in a fixed
  // order: picture, zoom, link. Each is gathered in a local row list and moved into its section
  // once complete. The stored settings decide which rows exist, and they are read while building,
  // so the rows reflect the values of that moment.
  if (!properties) return;
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  // Appends a row bound to the item's settings and hands back a reference, through which callers
  // set the extra fields. Each caller is done with its reference before the next row is appended
  // to the same list; keep it so, as a growing list may move its rows.
  auto row = [d](claPropertyRows& rows, Kind kind, const char* captionKey, const char* key = nullptr) -> claPropertyRow& {
    return rows.Append(claPropertyRow::Bound(kind, d, QString::fromLatin1(captionKey),
                                             key ? QString::fromLatin1(key) : QString()));
  };
  auto message = [](claPropertyRows& rows, const char* captionKey, bool info) {
    rows.Append(claPropertyRow::Bound(Kind::Message, nullptr, QString::fromLatin1(captionKey))).info = info;
  };

  claPropertyRows picture;
  claPropertyRow& file = row(picture, Kind::FilePicture, "PicturePropertyPictureFile", "FileId");
  file.item = this;
  file.media = project ? &project->Media() : nullptr;
  file.fileTypes = kPictureTypes;
  file.checkboxKey = QStringLiteral("HasPicture");
  file.project = project;
  // An id below 1 means no file is chosen: with 0 the section ends after the file row.
  const qint64 fileId = d->GetInt(u"FileId");
  // Bytes that did not decode: the canvas shows the damaged mark, the panel says why, in one row
  // below the file (the library remembers the reason; nothing is decoded for the panel).
  if (const QString why = fileId >= 1 && project ? project->Media().PictureDecodeError(fileId) : QString(); !why.isEmpty()) {
    claPropertyRow& broken = picture.Append(
        claPropertyRow::Bound(Kind::Message, nullptr, QStringLiteral("PicturePropertyPictureNotDecoded")));
    // The caption set by Bound is replaced by one that carries the file's name and the reason. The
    // project needs no check here, because the reason stays empty without one.
    broken.caption = Multilingual::GetString(QStringLiteral("PicturePropertyPictureNotDecoded"),
                                             project->Media().GetName(fileId), why);
  }
  // The test is on the file id and not on HasPicture, so these rows stay while the picture is
  // switched off.
  if (fileId >= 1) {
    row(picture, Kind::Checkbox, "PicturePropertyCalculatePicture", "CalculatePicture").project = project;
    const bool calculate = d->GetBool(u"CalculatePicture");
    // The type is compared without regard to case, so "SVG" and "svg" both match. Without a
    // project the answer is false.
    const bool svg = project && project->Media().GetType(fileId).compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    // Cropping is part of the calculated picture. The area makes the edit button that enters crop
    // mode; an SVG cannot be cropped, which the message says in its place.
    if (calculate && svg) {
      message(picture, "PicturePropertyCantCropSvgMessage", true);
    } else if (calculate && EditStartButton) {
      picture.Append(*EditStartButton);
    }
    picture.AddSeperator();
    claPropertyRow& reflection = row(picture, Kind::Slider, "PicturePropertyReflection", "ReflectionSize");
    reflection.maximum = 100;
    reflection.checkboxKey = QStringLiteral("HasReflection");
    // Flipping is offered only for a calculated picture, while reflection and shadow do not depend
    // on that setting.
    if (calculate) {
      row(picture, Kind::Checkbox, "PicturePropertyFlipHorizontal", "FlipHorizontal");
      row(picture, Kind::Checkbox, "PicturePropertyFlipVertical", "FlipVertical");
    }
    claPropertyRow& shadow = row(picture, Kind::Color, "PicturePropertyShaddow", "ShadowColor");
    shadow.checkboxKey = QStringLiteral("HasShadow");
    shadow.project = project;
    if (d->GetBool(u"HasShadow")) {
      row(picture, Kind::Slider, "PicturePropertyShaddowAngel", "ShadowAngle").maximum = 360;
      row(picture, Kind::Text, "PicturePropertyShaddowOffset", "ShadowOffset").textType = claPropertyRow::TypeInteger;
      row(picture, Kind::Slider, "PicturePropertyShaddowBlur", "ShadowBlur").maximum = 100;
      row(picture, Kind::Slider, "PicturePropertyShaddowOpacity", "ShadowOpacity").maximum = 100;
    }
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("PicturePropertyPicture"))) = std::move(picture);

  // Both switches are read before either section is built, because each one decides what the
  // other's section shows. With zoom on and link off, the zoom section lists its settings and the
  // link section holds just the message; with both off, each section offers its own switch.
  const bool zoom = d->GetBool(u"ImageZoom");
  const bool link = d->GetBool(u"UsePictureAsLink");
  claPropertyRows zoomRows;
  if (link) {
    message(zoomRows, "PicturePropertyZoomAndLinkNotAtOnceMessage", false);
  } else {
    row(zoomRows, Kind::Checkbox, "PicturePropertyEnableImageZoom", "ImageZoom").project = project;
    if (zoom) {
      row(zoomRows, Kind::Checkbox, "PicturePropertyZoomShowDescription", "ZoomDescription").project = project;
      if (d->GetBool(u"ZoomDescription")) {
        zoomRows.AppendPart(mZoomFont.get(), false);
        row(zoomRows, Kind::Color, "PicturePropertyZoomBackgroundColor", "ZoomDescriptionBackgroundColor");
      }
      row(zoomRows, Kind::Heading, "PicturePropertyZoomPageOverlay");
      zoomRows.AppendPart(mZoomBackground.get(), false);
      const bool backgroundPicture = d->Lookup(u"ZoomHasBackgroundImage", false).ToBoolean();
      // A stored video setting counts only while the background part allows videos, so a leftover
      // true value adds no separator.
      const bool backgroundVideo =
          mZoomBackground->AllowVideoBackground() && d->Lookup(u"ZoomBackgroundHasVideo", false).ToBoolean();
      if (backgroundPicture || backgroundVideo) zoomRows.AddSeperator();
      row(zoomRows, Kind::Slider, "PicturePropertyZoomOpacity", "ZoomBackgroundOpacity").maximum = 100;
    }
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("PicturePropertyImageZoom"))) = std::move(zoomRows);

  claPropertyRows linkRows;
  if (zoom) {
    message(linkRows, "PicturePropertyZoomAndLinkNotAtOnceMessage", false);
  } else {
    claPropertyRow& linkRow = row(linkRows, Kind::LinkButton, "PicturePropertyUseAsLink", "Link");
    linkRow.linkObject = mLink.get();
    linkRow.checkboxKey = QStringLiteral("UsePictureAsLink");
    // The effects rows join only while the link is switched on.
    if (link) linkRows.AppendPart(mEffects.get(), false);
  }
  *properties->AddSection(Multilingual::GetString(QStringLiteral("PicturePropertyLink"))) = std::move(linkRows);
}

// Crop mode: the panel only says how cropping works.
void claItemPicture::Event_ItemBuildProperties(claPropertySections* properties) {
  // This single message takes no settings store, since it has no value to edit.
  if (!properties) return;
  claPropertyRows rows;
  rows.Append(claPropertyRow::Bound(Kind::Message, nullptr, QStringLiteral("PicturePropertyEditPictureMessage"))).info =
      true;
  *properties->AddSection(Multilingual::GetString(QStringLiteral("PicturePropertyEditPicture"))) = std::move(rows);
}
