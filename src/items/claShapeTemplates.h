#pragma once

#include "claColor.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

// The shape templates: the SVG files of a "shapes" folder (the data folder's unless a test names
// another), drawn in marker colours that the shape item replaces by its own.
//
// A folder is listed, and its templates read, once per program run: the folder is part of the
// application's resources and does not change while it runs. A catalogue never changes once made,
// so any thread may read it; Of() hands out the one catalogue of a folder.
class claShapeTemplates {
 public:
  struct Entry {
    QString displayName;  // the localised name, or the file's stem when the language has none
    QString fileName;     // as in the folder, extension included; what a shape stores
    QString svg;          // the file's text
  };

  // The catalogue of `folder`, or of the data folder's "shapes" when `folder` is empty.
  static std::shared_ptr<const claShapeTemplates> Of(const QString& folder = QString());
  // How often a folder has been listed in this run; for the tests of the cache.
  static int ListingCount();

  // Sorted by display name (letter case ignored). Two files with one display name: the one listed
  // later wins, as a menu can show a name only once.
  const std::vector<Entry>& Entries() const { return mEntries; }
  // The template of that file name (letter case ignored), or none.
  const Entry* Find(const QString& fileName) const;
  // The text of the template `fileName`, or the built-in stand-in drawing when there is none.
  QString Svg(const QString& fileName) const;

  // The drawing shown for a template that is missing: a red square torn in two.
  static const QString& FallbackSvg();

  // `svg` with the markers replaced for a box of width x height pixels: the first stroke-width="1"
  // becomes the border width in template units (templates are drawn about 100 units across), the
  // first #979797 the border colour, the first #D8D8D8 the fill colour, or without a fill the
  // first fill="#D8D8D8" is dropped. Markers compare without letter case. A box of no size counts
  // as 1 pixel, so the width stays a finite number.
  static QString Modify(const QString& svg, qint64 width, qint64 height, bool hasFill, claColor fillColor,
                        qint64 borderWidth, claColor borderColor);

  // The recoloured template rasterised into a picture of width x height pixels (its own aspect
  // ratio kept, centred), from a cache keyed by everything that changes the pixels, so a repaint of
  // an unchanged shape rasterises nothing. A text that is no SVG gives the stand-in drawing.
  static QImage Raster(const QString& modifiedSvg, qint64 width, qint64 height);
  // How many rasterisations the cache did not spare; for the tests of the cache.
  static int RasterCount();

 private:
  std::vector<Entry> mEntries;
};
