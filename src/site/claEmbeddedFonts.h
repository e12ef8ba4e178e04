#pragma once

#include "claItemPart.h"

class claCreateWebsite;
class claMedia;

// The web fonts a site embeds; its value lives in the project key "EmbeddedFonts": one font face
// a line (lines separated by CR), the third TAB field of a line holding the media keys of the
// face's files separated by blanks.
class claEmbeddedFonts : public claItemPart {
 public:
  using claItemPart::claItemPart;

  // Carries the font files of every face into `target` and stores the value with their keys
  // there in `record`, so a copy onto another library keeps its fonts.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;

  // The @font-face rules of every face, in the order of the value, for the site stylesheet; the
  // font files they name are written into the build's media folder on the way. Empty without
  // faces.
  QString Export(claCreateWebsite& website) const;

 private:
  QString ExportFontFormat(claCreateWebsite& website, const QList<qint64>& ids, const QString& type,
                           const QString& family) const;
  QString ExportFont(claCreateWebsite& website, qint64 id, const QString& format, const QString& suffix) const;
};
