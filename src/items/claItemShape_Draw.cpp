// The shape on the canvas, in page units through the drawing wrapper.
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claItemShape.h"
#include "claShapeTemplates.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

// Paints the item on the canvas from its stored values; with "HasShape" off it draws nothing. A
// template is recoloured as SVG text, rasterised and drawn as one picture, while a number picks a
// figure built from the wrapper's fills and outlines. The wrapper's colour and pen are shared
// state, so each branch sets them before the call that uses them.
void claItemShape::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 w, qint64 h, bool) {
  const claDynamicVariables& d = Dyn();
  if (!d.GetBool(u"HasShape")) return;
  const bool hasBorder = d.GetBool(u"HasBorder");
  const bool hasFill = d.GetBool(u"HasFillColor");
  const qint64 b = hasBorder ? d.GetInt(u"BorderWidth") : 0;
  const claValue shape = d.Value(u"Shape");

  if (IsTemplate(shape)) {
    if (w < 1 || h < 1) return;
    // One raster pixel per device pixel: the wrapper's zoom times the screen's density.
    const QPaintDevice* device = g.g().device();
    // Raster and border share one factor, so the border keeps its proportion. Zoom 1.5 at density
    // 2 gives 3: a 100 by 50 item with border 4 is made at 300 by 150 with 12, then drawn into 100
    // by 50.
    const double s = g.Scal * (device ? device->devicePixelRatioF() : 1.0);
    const qint64 pw = qint64(s * double(w)), ph = qint64(s * double(h));
    const QString svg = ModifyShapeSvg(GetShapeSvg(shape.ToString()), pw, ph, hasFill, d.GetColor(u"FillColor"),
                                       qint64(s * double(b)), d.GetColor(u"BorderColor"));
    const QImage picture = claShapeTemplates::Raster(svg, pw, ph);
    if (!picture.isNull()) g.DrawPicture(picture, x, y, w, h, 0, 0, picture.width(), picture.height());
    return;
  }

  switch (shape.ToInt64()) {
    case Rectangle:
      if (hasFill) {
        g.ForeColor = d.GetColor(u"FillColor");
        g.FillRect(x, y, w, h);
      }
      // The wrapper's outline lies inside its rectangle, as the page's border-box does.
      if (hasBorder && b >= 1) {
        g.ForeColor = d.GetColor(u"BorderColor");
        g.PenHeight = b;
        g.PenWidth = b;
        g.DrawRect(x, y, w, h);
      }
      break;
    case RoundedRectangle: {
      const qint64 a = 2 * d.GetInt(u"RoundEdgesArc");
      if (hasBorder) {
        g.ForeColor = d.GetColor(u"BorderColor");
        // With a fill, the border is no stroke: the whole figure is filled in the border colour
        // first, then the fill colour covers all but a band b wide.
        if (hasFill) {
          g.FillRoundRect(x, y, w, h, a, a);
        } else if (b >= 1) {
          g.PenHeight = b;
          g.PenWidth = b;
          g.DrawRoundRect(x, y, w, h, a, a);
        }
      }
      if (hasFill) {
        g.ForeColor = d.GetColor(u"FillColor");
        const qint64 inner = std::max<qint64>(0, a - b);
        g.FillRoundRect(x + b, y + b, w - 2 * b, h - 2 * b, inner, inner);
      }
      break;
    }
    case Oval:
      if (hasBorder) {
        g.ForeColor = d.GetColor(u"BorderColor");
        if (hasFill) {
          g.FillOval(x, y, w, h);
        } else if (b >= 1) {
          g.PenHeight = b;
          g.PenWidth = b;
          g.DrawOval(x, y, w, h);
        }
      }
      if (hasFill) {
        g.ForeColor = d.GetColor(u"FillColor");
        g.FillOval(x + b, y + b, w - 2 * b, h - 2 * b);
      }
      break;
    case Line:
      // Thickness is read from the store because b is 0 when "HasBorder" is off; a line ignores
      // that switch, the fill and h.
      g.ForeColor = d.GetColor(u"BorderColor");
      g.FillRect(x, y, w, d.GetInt(u"BorderWidth"));
      break;
    default: break;
  }
}
