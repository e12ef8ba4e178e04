#pragma once

#include "claItemPart.h"

#include <QList>
#include <QStringList>
#include <memory>

class claCreateWebsite;
class claMedia;

// The web fonts a site embeds; its value lives in the project key "EmbeddedFonts": one font face
// a line (lines separated by CR, none after the last), each line the TAB-separated family, style
// code (0 regular, 1 bold, 2 italic, 3 bold italic) and the media keys of the face's files
// separated by blanks.
//
// The part counts every file of the value as used, so saving keeps the font files; the dialog's
// not yet stored imports (TempMediaId) count as well while it is open.
class claEmbeddedFonts : public claItemPart {
 public:
  struct Face {
    QString family;
    qint64 style = 0;
    QString files;  // the third field as written: keys separated by blanks
    QList<qint64> Ids() const;
  };

  claEmbeddedFonts(claDynamicVariables* store, const QString& prefix, claProject* project);
  ~claEmbeddedFonts() override;

  // The value split by the shared reading rules: missing fields read empty, numbers as their
  // integer part (non-numbers as 0). The empty value holds no face.
  static QList<Face> ParseValue(const QString& value);
  QString Value() const;

  // Media keys the open embedded fonts dialog holds that the value does not name yet. Emptied
  // when the dialog closes, whatever closed it.
  QList<qint64> TempMediaId;

  // Carries the font files of every face into `target` and stores the value with their keys
  // there in `record`, so a copy onto another library keeps its fonts.
  void Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const;

  // Runs the embedded fonts dialog on the value; on OK stores the edited value through the
  // journaled SetValue and activates the fonts. True when OK ended the dialog.
  bool Edit();

  // The @font-face rules of every face, in the order of the value, for the site stylesheet; the
  // font files they name are written into the build's media folder on the way. Empty without
  // faces. A key that names no entry, or a file that could not be written, gets no url() entry;
  // the failure is a build error.
  QString Export(claCreateWebsite& website) const;

  // The distinct families of the faces, in order of first use, compared without letter case.
  const QStringList& FontName() const { return mFontName; }
  void AddFontName(const QString& name);
  // Rebuilds FontName and has the faces' installable files (ttf, otf, ttc, ps) activated for the
  // editor's drawing. Activation is the main thread's: called on another thread (a project load),
  // it is queued there and this returns at once.
  void UpdateFontNames();

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;

 private:
  QString ExportFontFormat(claCreateWebsite& website, const QList<qint64>& ids, const QString& type,
                           const QString& family) const;
  QString ExportFont(claCreateWebsite& website, qint64 id, const QString& format, const QString& suffix) const;

  QStringList mFontName;
  // Held while the part lives; a queued activation repaints the project's editor only while it
  // still exists.
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
