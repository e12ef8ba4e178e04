#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture operations the media library needs: decoding bytes, encoding a picture, scaling,
// rotating and mirroring. They stand in for the program's picture library until it is in place;
// the media library reaches them only through this class, so switching is one file.
class claMediaPictureCodec {
 public:
  claMediaPictureCodec() = delete;

  // Decodes bytes. Bytes that begin with "<?xml" are an SVG document: its declared size (doubled
  // when highResolution) goes to orgWidth/orgHeight, and it is rasterised at that size when width
  // and height are both below 1, else at the largest size of its proportions that fits the box.
  // Other bytes go through Qt's image decoding; orgWidth/orgHeight are then 0. Null when nothing decodes;
  // `why` (may be null) then says why as the user reads it: damaged bytes, a size beyond what may be
  // decoded, a drawing the SVG renderer refuses or one the site's export refuses (claPictureCheck's
  // unsafe SVG: entities, script, outside references). A picture that decodes although its decoder
  // warned of damage (a JPEG with bad bytes inside: grey or shifted parts) is given, and `damage`
  // (may be null) gets the decoder's words; else it is emptied.
  static QImage BinToPicture(const QByteArray& bytes, int width, int height, bool highResolution, int* orgWidth,
                             int* orgHeight, QString* why = nullptr, QString* damage = nullptr);
  // PNG for "png", JPEG at the default quality for "jpg" (any letter case); empty otherwise.
  static QByteArray PictureToBin(const QImage& picture, const QString& format);
  // The whole picture drawn scaled into width x height, then rotated by angle degrees (clockwise)
  // when the angle is above 0. Null for a null picture or a size below 1.
  static QImage ResizePicture(const QImage& picture, int width, int height, double angle);
  static QImage FlipPicture(const QImage& picture, bool horizontal, bool vertical);
};
