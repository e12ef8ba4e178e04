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
  const qint64 L = d.GetInt(Key(u"BorderLeftWidth"));
  const qint64 R = d.GetInt(Key(u"BorderRightWidth"));
  const qint64 T = d.GetInt(Key(u"BorderTopWidth"));
  const qint64 B = d.GetInt(Key(u"BorderBottomWidth"));
  if (L < 1 && R < 1 && T < 1 && B < 1) return;
  const qint64 x0 = x, y0 = y, x1 = x + width, y1 = y + height;
  // A side's colour is read only when the side is drawn.
  auto side = [&](QStringView colourKey, std::vector<qint64> points) {
    g.ForeColor = d.GetColor(Key(colourKey));
    g.FillPolygon(points);
  };
  if (R >= 1) side(u"BorderRightColor", {0, x1 - R, y0 + T, x1, y0, x1, y1, x1 - R, y1 - B});
  if (L >= 1) side(u"BorderLeftColor", {0, x0, y0, x0 + L, y0 + T, x0 + L, y1 - B, x0, y1});
  if (T >= 1) side(u"BorderTopColor", {0, x0, y0, x1, y0, x1 - R, y0 + T, x0 + L, y0 + T});
  if (B >= 1) side(u"BorderBottomColor", {0, x0 + L, y1 - B, x1 - R, y1 - B, x1, y1, x0, y1});
}
