#pragma once

// Pixel helpers shared by the sources of claGraphicsLibrary; not for other code.

#include <QImage>

namespace claPictureInternal {

// A masked picture taken apart: its colour as an opaque picture and its mask as a grey picture
// (black opaque, white transparent), both Format_RGB32 so that QPainter draws on either alike.
struct MaskedParts {
  QImage colour;
  QImage mask;
};
MaskedParts SplitMasked(const QImage& masked);
QImage JoinMasked(const QImage& colour, const QImage& mask);

// Blurs an 8-bit plane (Format_Alpha8 or Format_Grayscale8) in place with three box passes in each
// direction whose half-widths add up to the radius: close to a gaussian whose reach is the
// radius, so a shape padded by the radius is never cut off. Linear in pixels whatever the radius;
// pixels beyond the border count as 0.
void BlurPlane(QImage& plane, int radius);

}  // namespace claPictureInternal
