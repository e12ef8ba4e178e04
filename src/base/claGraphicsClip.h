#pragma once

class QPainter;
class QRectF;

// The clipped sub-surface that claGraphics::Clip hands out: the same painter, its origin moved to
// the rectangle's corner and its drawing cut to the rectangle, in device units. The painter's
// earlier state comes back when this object goes, so the sub-surface lives no longer than one
// block of drawing; while it lives, draw through it rather than through the wrapper.
class claGraphicsClip {
 public:
  claGraphicsClip(QPainter& painter, const QRectF& rect);
  ~claGraphicsClip();
  claGraphicsClip(claGraphicsClip&& other) noexcept;
  claGraphicsClip(const claGraphicsClip&) = delete;
  claGraphicsClip& operator=(const claGraphicsClip&) = delete;
  claGraphicsClip& operator=(claGraphicsClip&&) = delete;

  QPainter& Surface() const { return *mPainter; }
  double Width() const { return mWidth; }
  double Height() const { return mHeight; }

 private:
  QPainter* mPainter;  // not owned; null once moved from
  double mWidth;
  double mHeight;
};
