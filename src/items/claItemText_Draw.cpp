// The text item on the canvas: from a picture cached at the screen's density while it is not
// edited, drawn directly with caret and selection while it is edited on the canvas, and nothing
// while the web text editor lies over it.
#include "claItemText.h"

#include "claCanvasView.h"
#include "claGraphics.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claTextEdit.h"

#include <QPainter>
#include <cmath>

namespace {
constexpr double kMaxSide = 32000;

int PixelSide(double scale, qint64 side) {
  const double v = std::min(scale * static_cast<double>(side), kMaxSide);
  return v >= 1 ? static_cast<int>(v) : 0;
}
}  // namespace

void claItemText::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {
  claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  const double s = canvas ? canvas->ScalingFactor() : 1.0;

  if (Edit) {
    Initialize();
    if (mEditMode != EditMode::Web) {
      mText->CalculateWidth(g);
      mText->Update(g, x, y, width, printing, mText->SelStart(), mText->SelLength(), height);
    }
    BufferText = QImage();
    if (mEditMode == EditMode::Web) {
      claTextEdit* web = canvas ? canvas->WebTextEdit() : nullptr;
      if (web && web->Visible()) {
        // The view lies over the content box wherever the canvas draws it.
        if (web->Left() != x) web->SetLeft(static_cast<int>(x));
        if (web->Top() != y) web->SetTop(static_cast<int>(y));
      }
    }
  } else {
    if (BufferText.isNull() || LastWidth != width || LastHeight != height) {
      const int pw = PixelSide(s, width);
      const int ph = PixelSide(s, height);
      // A box without a pixel draws no text; the rest of the canvas is drawn as ever.
      if (pw > 0 && ph > 0) {
        BufferText = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
        BufferText.fill(Qt::transparent);
        Initialize();
        mText->CalculateWidth(g);
        claGraphics buffer(BufferText, s);
        mText->Update(buffer, 0, 0, width, true, mText->SelStart(), mText->SelLength(), 0);
      } else {
        BufferText = QImage();
      }
    }
    if (!BufferText.isNull()) g.DrawPicture(BufferText, x, y, width, height, 0, 0, BufferText.width(), BufferText.height());
  }
  LastWidth = width;
  LastHeight = height;
}

// The text's needs, from its layout alone: no drawing, so that the canvas, an edit and a build
// ask the same question and get the same answer. While the web text editor lies over the item,
// the height that editor reports is what the text needs. The width is the owner's: the text
// wraps inside it, a word longer than a line breaks inside (as on the page), and only the height
// follows the text.
void claItemText::Event_CalculateMinMax() {
  if (EditedInWebEditor()) return;
  BuildRuns(!Edit);
  MinWidth = 1;
  MinHeight = std::max<qint64>(1, mText->ExtentAt(ContentWidthWithin(MinWidth)).height);
}
