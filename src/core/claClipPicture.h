#pragma once

#include "claClip.h"

#include <QSize>

// A ready-made picture that the tool palette offers and that a drag from it drops as a new picture
// item (claToolItemClip). A name of three fields whose middle one is a number ("Logo.50.png")
// gives the item that percentage of the picture's size.
class claClipPicture : public claClip {
 public:
  static constexpr int kIconSide = 60;
  static constexpr double kMinPercent = 1;
  static constexpr double kMaxPercent = 1000;
  // No side of a dropped clip grows beyond this, whatever its name asks.
  static constexpr qint64 kMaxPixels = 10000;

  explicit claClipPicture(const QString& file);

  // The picture scaled down to fit 60 x 60 with its proportions (a smaller one keeps its size);
  // null when a side would be below one pixel.
  static QImage IconOf(const QImage& picture);
  // The percentage `fileName` asks for: the middle of exactly three "."-separated fields when it is
  // a number, held to kMinPercent..kMaxPercent; 100 for any other name.
  static double SizePercent(const QString& fileName);
  // `pixels` at `percent`, each side cut toward zero and held to 1..kMaxPixels.
  static QSize ScaledSize(QSize pixels, double percent);
  // The size of the item a drag drops: Image's size at the name's percentage; empty while Image is.
  QSize ItemSize() const;

 protected:
  QImage Event_LoadIcon() const override;
};
