#pragma once

#include "claItemPart.h"

class claGraphics;

// A solid border with its own width and colour on each side, under the owner's prefix.
class claBorder : public claItemPart {
 public:
  claBorder(claDynamicVariables* store, const QString& prefix, claProject* project, qint64 left, qint64 right,
            qint64 top, qint64 bottom, bool changeSize);

  bool ChangeSize() const { return mChangeSize; }

  // Draws the border inside the box (page units): each side a quadrilateral from the outer to the
  // inner corners, so that neighbouring sides meet on the diagonals.
  void Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height) const;

 private:
  bool mChangeSize;
};
