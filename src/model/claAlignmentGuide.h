#pragma once

#include <QtGlobal>
#include <memory>

// One ruler guide of a page area: a line at Pos pixels from the top (Alignment 0, horizontal) or
// the left (Alignment 1, vertical) edge of the area's content.
class claAlignmentGuide {
 public:
  claAlignmentGuide(qint64 pos, qint64 alignment) : Pos(pos), Alignment(alignment) {}

  std::unique_ptr<claAlignmentGuide> Duplicate() const { return std::make_unique<claAlignmentGuide>(Pos, Alignment); }

  qint64 Pos;
  qint64 Alignment;
};
