#pragma once

#include "claColor.h"
#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class claCreateWebsite;
class claCssBlock;
class claGraphics;
class claHtmlFile;
class claMedia;

// One background of its owner: a colour with transparency, a picture of the project's media
// library with repeat mode, position and attachment, and where the owner allows it a video with up
// to four further sources, sound and a poster. Settings live in the owner's store under the
// part's prefix; the part object holds the owner's fixed options, the drawing cache and the markup
// of the last video export.
class claBackground : public claItemPart, public claPropertyRowSource {
 public:
  // The background's keys under `prefix` with their defaults, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix, bool hasColor, claColor color, bool allowVideo);
  claBackground(claDynamicVariables* store, const QString& prefix, claProject* project, bool hasColor,
                claColor color, bool canDisableColor, bool allowVideo);

  // Drawing cache (tile block of repeat modes 0 to 3), written only by CreateBuffer.
  QImage Buffer;
  QImage BufferedPic;  // compared by identity (cacheKey)
  qint64 BufferedRepeat = 0;

  bool CanDisableBackgroundColor() const { return mCanDisableBackgroundColor; }
  bool AllowVideoBackground() const { return mAllowVideoBackground; }
  bool DontShowLinesInProperties = false;
  bool IsPageBackground = false;

  // Paints into (x, y, width, height) of g in page units, and nothing outside it; dx, dy say how
  // far that rectangle's origin lies past the picture's anchor (the canvas' scroll position for
  // the page background).
  void Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, qint64 dx, qint64 dy);
  void CreateBuffer(const QImage& picture, qint64 mode);

  // The CSS declarations of the background for its owner's element, one per line; writes the
  // media files into the build's media folder. With a video, `video` receives the markup of the
  // video layer (it is emptied otherwise), the page's head the support script, and the build's
  // registry the layer's two classes; an owner that shows no layer passes none, and the rest is
  // done all the same. The markup is the caller's, not the background's: one template area's or
  // item's background is exported by every page that shows it. preload also registers the
  // picture with the page's preload list.
  virtual QString Export(claHtmlFile& html, claCreateWebsite& website, bool preload, QString* video = nullptr);
  // The same declarations appended to `css`, for an owner that builds its block around them
  // (every item of a page): Export is this into a string of its own.
  void AppendExport(QString& css, claHtmlFile& html, claCreateWebsite& website, bool preload,
                    QString* video = nullptr);
  // The same declarations into a block being gathered.
  void AppendExport(claCssBlock& css, claHtmlFile& html, claCreateWebsite& website, bool preload,
                    QString* video = nullptr);

  // Rewrites the media keys of the copied record in `target` to keys of `targetMedia`.
  void Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const;
  QString GetRepeat() const;
  static QString GetMimeType(const QString& fileName, bool oggAsVideo);

  // The stored positions as CSS keywords; anything else (a damaged or crafted file) reads as the
  // default, so that no stored text reaches a stylesheet unchecked.
  QString PositionHorizontal() const;
  QString PositionVertical() const;

  // The keys of every media file the background may refer to, in counting order.
  QStringList MediaKeys() const;

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

  // The control size of the project's page canvas, which the fixed attachment measures from. The
  // program installs the source; without one the fixed picture is placed like a scrolling one.
  using CanvasSizeSource = std::function<QSize(claProject*)>;
  static void SetCanvasSizeSource(CanvasSizeSource source);
  static bool HasCanvasSizeSource();

  // The double-resolution media tool icon drawn on a video without poster.
  static QImage picToolIconMedia();

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;
  void Event_UseMedia(claUsedMedia* used) override;
  void Event_Loaded() override;

 private:
  // Calls `visit` with each key of MediaKeys, in the same order.
  template <class Visit>
  void ForEachMediaKey(Visit&& visit) const;

  void AppendColorAndPicture(QString& css, claHtmlFile& html, claCreateWebsite& website, bool preload, bool hasColor,
                             bool hasPicture);

  bool mCanDisableBackgroundColor;
  bool mAllowVideoBackground;
};
