#pragma once

#include <QImage>
#include <QPoint>
#include <QTransform>
#include <QtGlobal>
#include <functional>

class claGraphics;

// A buffered wrapper's picture as DrawBuffer lays it down (turned about its centre, with its
// opacity), turned and blended once into device pixels of its own, so that it can be laid down
// again wherever a whole number of device pixels away without turning and blending it anew. Laid
// over the same background it gives the pixels DrawBuffer gives: blending a picture over a
// transparent one and that over the background is blending it over the background.
//
// The composition is kept relative to a page point the caller names (an item's frame corner);
// it stands while the target maps page to device the same way up to a whole-pixel shift.
class claComposedBuffer {
 public:
  // Composes the buffer of `buffered` as DrawBuffer would lay it onto `target`. False, and nothing
  // made, when `buffered` holds no buffer or the target's painter turns, shears or blends
  // otherwise than over (DrawBuffer serves then).
  bool Compose(const claGraphics& buffered, claGraphics& target, qint64 originX, qint64 originY);
  // The same for drawing that needs no buffer of its own: what `draw` paints through a wrapper over
  // the target's mapping, for the page box (x, y, width, height) and `margin` page units around it,
  // recorded into a picture relative to (x, y). Only where the target maps page to device by a
  // whole-pixel shift alone (no zoom, no resolution scale), so that the recorded fills land on the
  // pixels they land on when drawn directly; false, and nothing made, elsewhere.
  bool Record(claGraphics& target, qint64 x, qint64 y, qint64 width, qint64 height, qint64 margin,
              const std::function<void(claGraphics&)>& draw);
  // Lays the picture onto the target with the named point at (originX, originY). False, and
  // nothing drawn, when the target maps, blends or places it otherwise than it was made for.
  bool DrawOn(claGraphics& target, qint64 originX, qint64 originY) const;
  qsizetype SizeInBytes() const { return mPicture.sizeInBytes(); }

 private:
  QImage mPicture;              // premultiplied, in device pixels of the target
  QPoint mCorner;               // the picture's corner from the whole device pixel of the placement
  double mCentreX = 0;          // page offset of the buffer's centre from the named point
  double mCentreY = 0;
  double mScale = 1;            // the scale, turn (radians) and opacity DrawBuffer lays it down with
  double mRotation = 0;
  double mOpacity = 1;          // the buffer's opacity times the target painter's
  double mPainterOpacity = 1;   // the target painter's
  QTransform mPlacement;        // device mapping of the buffer's pixels, whole-pixel translation removed
};
