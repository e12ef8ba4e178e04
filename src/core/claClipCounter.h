#pragma once

#include "claClip.h"

// A counter's digit strip: one picture of the ten digits side by side, which the counter style
// popup offers to the visitor counter item.
class claClipCounter : public claClip {
 public:
  static constexpr int kIconWidth = 41;

  explicit claClipCounter(const QString& file);

  // Always 41 wide, showing the start of the strip: the first two digits and the pixels that do
  // not divide into ten; a strip narrower than ten pixels fills the icon's width whole. Null for
  // no picture or a height below one pixel.
  static QImage IconOf(const QImage& picture);

 protected:
  QImage Event_LoadIcon() const override;
};
