#pragma once

#include <QImage>

class QPainter;

// A picture placed as a vector object: drawn centred on (X, Y), scaled, turned about its centre
// and laid down with an opacity. The buffered drawing of rotated or transparent items composites
// its off-screen picture through one of these.
class claPixmapShape {
 public:
  explicit claPixmapShape(QImage image) : Image(std::move(image)) {}

  QImage Image;
  double X = 0.0;         // centre, in units of the painter it is drawn on
  double Y = 0.0;
  double Scale = 1.0;     // painter units per picture pixel
  double Rotation = 0.0;  // radians; positive turns clockwise on screen (y grows downwards), as CSS does
  double Opacity = 100.0; // percent; 0 invisible, 100 opaque

  // Draws on the painter, combining the opacity with the painter's own; the painter's state is
  // left as it was.
  void Draw(QPainter& painter) const;
};
