// The button as the editor shows it.
#include "claButton.h"

#include "claDynamicVariables.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claPadding.h"

void claButton::Update(claGraphics& g, const QString& caption, qint64 x, qint64 y, bool) {
  const claDynamicVariables& d = *Dyn();
  const qint64 width = d.GetInt(KeyOf(u"Width")), height = d.GetInt(KeyOf(u"Height"));
  // The corner radius is doubled into the size of the corner's ellipse: a BorderArc of 5 is drawn
  // with 10 by 10.
  const qint64 arc = 2 * d.GetInt(KeyOf(u"BorderArc"));
  const bool hasBorder = d.GetBool(KeyOf(u"HasBorder"));
  // With the border switched off its stored width counts as 0, so it takes no room from the
  // caption either.
  const qint64 border = hasBorder ? d.GetInt(KeyOf(u"BorderWidth")) : 0;
  if (d.GetBool(KeyOf(u"HasBackgroundColor"))) {
    g.ForeColor = d.GetColor(KeyOf(u"BackgroundColor"));
    g.FillRoundRect(x, y, width, height, arc, arc);
  }
  if (hasBorder && border >= 1) {
    g.ForeColor = d.GetColor(KeyOf(u"BorderColor"));
    g.PenWidth = border;
    g.PenHeight = border;
    g.DrawRoundRect(x, y, width, height, arc, arc);
  }
  const claDynamicVariables& p = *mPadding->Dyn();
  const qint64 left = p.GetInt(mPadding->KeyOf(u"PaddingLeft")), right = p.GetInt(mPadding->KeyOf(u"PaddingRight"));
  const qint64 top = p.GetInt(mPadding->KeyOf(u"PaddingTop"));
  // The font has to be set before StringWidth and TextAscent, which measure in it.
  mFont->SetGraphics(g);
  const double textWidth = g.StringWidth(caption);
  const qint64 inner = width - border - left - right - border;
  qint64 textX = x + border + left;
  // With width 100, border 1, paddings of 10 and a text 50 wide, inner is 78: centred text starts
  // at 1 + 10 + 14 = 25, right-aligned text at 100 - 1 - 10 - 50 = 39.
  switch (d.GetInt(KeyOf(u"Alignment"))) {
    case 1: textX += qint64((double(inner) - textWidth) / 2.0); break;
    case 2: textX = x + width - border - right - qint64(textWidth); break;
    default: break;
  }
  g.DrawString(caption, textX, y + border + top + g.TextAscent());
}
