/*
 * Fills the box before looking at the icon, so a missing icon still leaves a visible face; a
 * 48-pixel icon in a 100-wide box is drawn 24 wide.
 */
#include "claItemIcon.h"

#include "claGraphics.h"

void claDrawItemIcon(claGraphics& g, const QImage& icon, qint64 x, qint64 y, qint64 width, qint64 height) {
  g.ForeColor = claColor(0, 0, 255, 128);
  g.FillRect(x, y, width, height);
  if (icon.isNull()) return;
  const double iw = icon.width() / 2.0, ih = icon.height() / 2.0;
  if (double(width) < iw || double(height) < ih) return;
  g.DrawPicture(icon, qint64(x + (double(width) - iw) / 2.0), qint64(y + (double(height) - ih) / 2.0), qint64(iw),
                qint64(ih), 0, 0, icon.width(), icon.height());
}
