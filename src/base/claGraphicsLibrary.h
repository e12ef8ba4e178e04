#pragma once

#include "claColor.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

class QWindow;

// The picture operations and codecs that the editor, the media library and the export share.
// One instance lives in the application object for the whole run; the operations keep no state
// except the size of the last SVG decoded (OrgWidth/OrgHeight).
//
// Pictures are QImages of two kinds:
// - an alpha picture is Format_ARGB32_Premultiplied (any other format without the masked marker
//   below is read as an alpha picture too); a new one starts fully transparent.
// - a masked picture (opaque pixels plus a grey mask, black opaque, white transparent) is
//   Format_ARGB32, i.e. *straight* alpha, with the mask kept in the alpha channel as 255 - grey.
//   Straight alpha keeps a pixel's colour independent of its mask exactly as a separate mask does,
//   so a pixel that is hidden and later shown again has not lost its colour; and the format travels
//   with every copy of the QImage, so no flag can get lost on the way. A new one starts white and
//   opaque. Decoders hand back Format_ARGB32 too, so every decoded picture is converted to the
//   alpha kind before it leaves this class.
//
// No operation changes a picture it is given, except FlipPicture, which mirrors its argument as its
// caller asks. Since QImage shares its pixels implicitly, that touches the caller's object only.
// The operations may run on any thread at the same time.
class claGraphicsLibrary {
 public:
  claGraphicsLibrary() = default;
  virtual ~claGraphicsLibrary() = default;
  claGraphicsLibrary(const claGraphicsLibrary&) = delete;
  claGraphicsLibrary& operator=(const claGraphicsLibrary&) = delete;

  // Crops the source rectangle (a width or height of 0 stands for the picture's) and scales it to
  // destW x destH; an angle above 0 then turns the result clockwise by that many degrees, growing
  // it to hold the turned picture. Null for no picture, a destination size below 1 or a negative
  // source size.
  virtual QImage ResizePicture(const QImage& picture, qint64 destW, qint64 destH, qint64 srcX = 0, qint64 srcY = 0,
                               qint64 srcW = 0, qint64 srcH = 0, double angle = 0.0);
  // Fits the whole picture into maxW x maxH keeping its proportions, never enlarging it.
  virtual QImage ResizePictureToMax(const QImage& picture, qint64 maxW, qint64 maxH, qint64 srcX = 0,
                                    qint64 srcY = 0, qint64 srcW = 0, qint64 srcH = 0, double angle = 0.0);
  virtual QImage DuplicatePicture(const QImage& picture);
  // Mirrors the picture in place (its mask alike).
  virtual void FlipPicture(QImage& picture, bool horizontal, bool vertical);
  // The picture upside down, 40 % of its height, fading from strength % opacity to nothing.
  virtual QImage GetReflection(const QImage& picture, int strength);
  // A masked picture of the colour, blur pixels larger than the picture on every side, as opaque
  // as opacity % where the picture is opaque and feathered by the blur. dx and dy receive the
  // offset at which to draw it, centred on the picture, for the angle (0 = below, 90 = right).
  virtual QImage GetShadow(const QImage& picture, const QColor& colour, qint64 blur, int opacity, int angle,
                           qint64 distance, qint64& dx, qint64& dy);
  // A masked picture of the colour wherever the icon is dark and opaque, at the window's pixel
  // density. A null icon or window is the caller's error (claNilObjectException).
  virtual QImage ColorizeIcon(const QImage& icon, const QColor& colour, const QWindow* window);
  QImage ColorizeIcon(const QImage& icon, const QColor& colour, double scaleFactor);

  // "png" or "jpg" bytes (the encoder's default quality; names in any case); empty for no picture or
  // another name.
  // An encoder failure throws claIOException.
  virtual QByteArray PictureToBin(const QImage& picture, const QString& format);
  // Decodes SVG (rasterised into the box width x height; 0 x 0 = its own size, doubled with
  // doubleResolution), GIF (first frame) and any format Qt reads. Null when it cannot.
  virtual QImage BinToPicture(const QByteArray& bytes, qint64 width = 0, qint64 height = 0,
                              bool doubleResolution = false);
  virtual QImage OpenAsPicture(const QString& path);
  // Decodes picture bytes that a file or a server brings, for a place that holds one known format
  // (`format` as Qt names it: "png", "jpeg"): no other image plugin ever sees them, and a picture
  // whose stated size would need more than `limitMb` megabytes (or Qt's own allocation limit,
  // whichever is less) is refused before its pixels are allocated. Null for anything else, and
  // then `damage` (when given) says what the decoder found wrong with the bytes, empty for a
  // picture refused for its size; nothing of it goes to standard error. Any thread.
  static QImage DecodeAs(const QByteArray& bytes, const char* format, int limitMb, QString* damage = nullptr);
  // Writes a "png" or "jpg" file (quality -1 = the encoder's default; PNG ignores it) and, when a
  // date is given, sets the file's modification time to it. False when anything failed.
  virtual bool SaveAsPicture(const QString& path, const QString& format, const QImage& picture,
                             std::optional<claDate> date = std::nullopt, int quality = -1);
  // The frame shown at 0 seconds of a video file; null for no file, no video or no frame.
  virtual QImage GetStillFromVideo(const QString& path);
  // The natural size of a video file as its container names it, also when no frame decodes; an
  // empty size for no file or no video.
  virtual QSize GetVideoSize(const QString& path);

  // The own size of the last SVG that BinToPicture decoded on the calling thread (doubled with
  // double resolution); 0 after decoding anything else. Kept per thread, so that a decode on a
  // worker cannot overwrite the size between another thread's decode and its read.
  qint64 OrgWidth() const;
  qint64 OrgHeight() const;

  // The picture kinds (see above).
  static bool IsMaskedPicture(const QImage& picture);
  static QImage NewAlphaPicture(int width, int height);
  static QImage NewMaskedPicture(int width, int height);
  // The picture's transparency as a grey picture (Format_Grayscale8): black opaque, white transparent.
  static QImage CopyMask(const QImage& picture);
};
