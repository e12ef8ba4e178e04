#include "claBorder.h"

#include "claDynamicVariables.h"
#include "claGraphics.h"

claBorder::claBorder(claDynamicVariables* store, const QString& prefix, claProject* project, qint64 left,
                     qint64 right, qint64 top, qint64 bottom, bool changeSize)
    : claItemPart(store, prefix, project), mChangeSize(changeSize) {
  const claColor black(0, 0, 0, 0);
  store->SetDefault(KeyOf(u"BorderLeftWidth"), left);
  store->SetDefault(KeyOf(u"BorderLeftColor"), black);
  store->SetDefault(KeyOf(u"BorderRightWidth"), right);
  store->SetDefault(KeyOf(u"BorderRightColor"), black);
  store->SetDefault(KeyOf(u"BorderTopWidth"), top);
  store->SetDefault(KeyOf(u"BorderTopColor"), black);
  store->SetDefault(KeyOf(u"BorderBottomWidth"), bottom);
  store->SetDefault(KeyOf(u"BorderBottomColor"), black);
}

void claBorder::Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height) const {
  const claDynamicVariables& d = *Dyn();
  const qint64 L = d.GetInt(KeyOf(u"BorderLeftWidth"));
  const claColor cl = d.GetColor(KeyOf(u"BorderLeftColor"));
  const qint64 R = d.GetInt(KeyOf(u"BorderRightWidth"));
  const claColor cr = d.GetColor(KeyOf(u"BorderRightColor"));
  const qint64 T = d.GetInt(KeyOf(u"BorderTopWidth"));
  const claColor ct = d.GetColor(KeyOf(u"BorderTopColor"));
  const qint64 B = d.GetInt(KeyOf(u"BorderBottomWidth"));
  const claColor cb = d.GetColor(KeyOf(u"BorderBottomColor"));
  const qint64 x0 = x, y0 = y, x1 = x + width, y1 = y + height;
  auto side = [&g](const claColor& c, std::vector<qint64> points) {
    g.ForeColor = c;
    g.FillPolygon(points);
  };
  if (R >= 1) side(cr, {0, x1 - R, y0 + T, x1, y0, x1, y1, x1 - R, y1 - B});
  if (L >= 1) side(cl, {0, x0, y0, x0 + L, y0 + T, x0 + L, y1 - B, x0, y1});
  if (T >= 1) side(ct, {0, x0, y0, x1, y0, x1 - R, y0 + T, x0 + L, y0 + T});
  if (B >= 1) side(cb, {0, x0 + L, y1 - B, x1 - R, y1 - B, x1, y1, x0, y1});
}
