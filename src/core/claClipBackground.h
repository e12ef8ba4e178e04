#pragma once

#include "claClip.h"

// A background picture, which the background picture popup offers.
class claClipBackground : public claClip {
 public:
  static constexpr int kIconSide = 32;

  explicit claClipBackground(const QString& file);

  // The picture's top-left 32 x 32 pixels, unscaled; a smaller picture leaves the rest clear.
  static QImage IconOf(const QImage& picture);

 protected:
  QImage Event_LoadIcon() const override;
};
