/*
 * Keeps a width and a colour for each of four sides in the owner's store and turns them into three
 * things: filled shapes on a graphics, CSS declarations and rows for the property editor. The
 * constructor registers the defaults; after that drawing and export read the store anew on each
 * call, so a changed setting shows without any refresh. The export overloads all end in the static
 * AppendExport, which works on values alone. An owner that has already read widths or colours can
 * thus enter further down the chain and spare a second read.
 */
#include "claBorder.h"
#include "claPropertyTable.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claCssBlock.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claPadding.h"

#include <vector>

namespace {
const claColor kBlack(0, 0, 0, 0);
// The names are spliced into store keys and caption names by BuildPropertyRows, so their spelling
// must match the keys in Declare. Their order is the order of the rows.
constexpr const char16_t* kSides[] = {u"Left", u"Right", u"Top", u"Bottom"};

}  // namespace

claBorder::claBorder(claDynamicVariables* store, const QString& prefix, claProject* project, qint64 leftWidth,
                     qint64 rightWidth, qint64 topWidth, qint64 bottomWidth, bool changeSize)
    : claItemPart(store, prefix, project), mChangeSize(changeSize) {
  // The text carries all five inputs of Declare, so borders with different default widths get
  // different texts: an empty prefix with 1, 1, 2, 2 gives "/1/1/2/2". A further input to Declare
  // has to be added here too.
  const auto variant = [&]() -> QString {
    return prefix + u'/' + QString::number(leftWidth) + u'/' + QString::number(rightWidth) + u'/' +
           QString::number(topWidth) + u'/' + QString::number(bottomWidth);
  };
  AddPartDefaults(u"BorderLeftWidth", "border", variant, [&](claPropertyTable& t) {
    Declare(t, prefix, leftWidth, rightWidth, topWidth, bottomWidth);
  });
}

void claBorder::Declare(claPropertyTable& t, const QString& prefix, qint64 leftWidth, qint64 rightWidth,
                        qint64 topWidth, qint64 bottomWidth) {
  // The readers below spell these names out again, and BuildPropertyRows composes them from
  // kSides; a renamed key must be changed in all of those places.
  t.Add(prefix, u"BorderLeftWidth", leftWidth);
  t.Add(prefix, u"BorderLeftColor", kBlack);
  t.Add(prefix, u"BorderRightWidth", rightWidth);
  t.Add(prefix, u"BorderRightColor", kBlack);
  t.Add(prefix, u"BorderTopWidth", topWidth);
  t.Add(prefix, u"BorderTopColor", kBlack);
  t.Add(prefix, u"BorderBottomWidth", bottomWidth);
  t.Add(prefix, u"BorderBottomColor", kBlack);
}

void claBorder::Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height) {
  const qint64 L = Dyn()->GetInt(KeyOf(u"BorderLeftWidth"));
  const claColor cl = Dyn()->GetColor(KeyOf(u"BorderLeftColor"));
  const qint64 R = Dyn()->GetInt(KeyOf(u"BorderRightWidth"));
  const claColor cr = Dyn()->GetColor(KeyOf(u"BorderRightColor"));
  const qint64 T = Dyn()->GetInt(KeyOf(u"BorderTopWidth"));
  const claColor ct = Dyn()->GetColor(KeyOf(u"BorderTopColor"));
  const qint64 B = Dyn()->GetInt(KeyOf(u"BorderBottomWidth"));
  const claColor cb = Dyn()->GetColor(KeyOf(u"BorderBottomColor"));
  const qint64 x0 = x, y0 = y, x1 = x + width, y1 = y + height;

  // Takes the corners as x, y pairs, by value because it shifts them by one element. ForeColor is
  // not put back, so after Update the graphics keeps the colour of the last side drawn.
  const auto side = [&g](claColor color, std::vector<qint64> corners) {
    g.ForeColor = color;
    corners.insert(corners.begin(), 0);  // element 0 is not read
    g.FillPolygon(corners);
  };
  // The inner corners are set in by the widths of the neighbouring sides, which makes the seams
  // slant. For a box of 100 by 50 at 0, 0 with R 10, T 4 and B 6 the corners are (90,4), (100,0),
  // (100,50), (90,44). A neighbour of width 0 leaves a square end.
  if (R >= 1) side(cr, {x1 - R, y0 + T, x1, y0, x1, y1, x1 - R, y1 - B});
  if (L >= 1) side(cl, {x0, y0, x0 + L, y0 + T, x0 + L, y1 - B, x0, y1});
  if (T >= 1) side(ct, {x0, y0, x1, y0, x1 - R, y0 + T, x0 + L, y0 + T});
  if (B >= 1) side(cb, {x0 + L, y1 - B, x1 - R, y1 - B, x1, y1, x0, y1});
}

QString claBorder::Export() const {
  QString css;
  AppendExport(css);
  return css;
}

void claBorder::SideWidthsAndColours(Widths& widths, Colours& colours) const {
  // The static keys below hold bare names and live as long as the program, so they fit an empty
  // prefix only; a prefixed border has to go through SettingOf.
  if (!Prefix().isEmpty()) {
    widths = SideWidths();
    colours = SideColours();
    return;
  }
  // Every item reads its own (no prefix) at every export.
  static const claPropertyKey kLeftWidth(u"BorderLeftWidth"), kLeftColor(u"BorderLeftColor"),
      kRightWidth(u"BorderRightWidth"), kRightColor(u"BorderRightColor"), kTopWidth(u"BorderTopWidth"),
      kTopColor(u"BorderTopColor"), kBottomWidth(u"BorderBottomWidth"), kBottomColor(u"BorderBottomColor");
  const claDynamicVariables& d = *Dyn();
  // The values follow the member order left, right, top, bottom, not the clockwise order of CSS.
  // All four have the same type, so a swapped pair would compile unnoticed.
  widths = Widths{d.GetInt(kLeftWidth), d.GetInt(kRightWidth), d.GetInt(kTopWidth), d.GetInt(kBottomWidth)};
  colours = Colours{d.GetColor(kLeftColor), d.GetColor(kRightColor), d.GetColor(kTopColor), d.GetColor(kBottomColor)};
}

claBorder::Widths claBorder::SideWidths() const {
  return Widths{SettingOf(u"BorderLeftWidth").ToInt64(), SettingOf(u"BorderRightWidth").ToInt64(),
                SettingOf(u"BorderTopWidth").ToInt64(), SettingOf(u"BorderBottomWidth").ToInt64()};
}

void claBorder::AppendExport(QString& out, const Widths& sides) const {
  claCssBlock block(out);
  AppendExport(block, sides);
}

claBorder::Colours claBorder::SideColours() const {
  return Colours{SettingOf(u"BorderLeftColor").ToColor(), SettingOf(u"BorderRightColor").ToColor(),
                 SettingOf(u"BorderTopColor").ToColor(), SettingOf(u"BorderBottomColor").ToColor()};
}

void claBorder::AppendExport(claCssBlock& line, const Widths& sides, const Colours& colours) {
  // The form is chosen by comparing the lengths after CssLength, that is, the values that get
  // written and not the stored ones.
  const qint64 l = CssLength(sides.left), r = CssLength(sides.right), t = CssLength(sides.top),
               b = CssLength(sides.bottom);
  const claColor cl = colours.left, cr = colours.right, ct = colours.top, cb = colours.bottom;
  // Each value in place, one after the other: every item of a site writes these lines.
  const auto colour = [&line](claColor c) {
    if (!c.IsOpaque()) {
      line.Put(ColorLibrary::GetCodeOfColor(c, true));
      return;
    }
    // An opaque colour's code as GetCodeOfColor writes it, without a string of its own.
    char16_t code[7];
    // The buffer has room for the seven characters of the code and no terminating zero, which is
    // why the length is passed along with it.
    ColorLibrary::WriteHexCode(c, code);
    line.Put(code, 7);
  };
  line.Put(u"border-width:");
  line.PutPx(t);
  // CSS reads one value for all sides, two as vertical then horizontal, four as top, right,
  // bottom, left. Top 1, bottom 1, left 2, right 2 gives 1 2; top 1, right 2, bottom 3, left 4
  // gives 1 2 3 4. Equal left and right with unequal top and bottom still takes four values.
  if (!(l == r && r == t && t == b)) {
    line.Put(u" ");
    if (l == r && t == b) {
      line.PutPx(l);
    } else {
      line.PutPx(r);
      line.Put(u" ");
      line.PutPx(b);
      line.Put(u" ");
      line.PutPx(l);
    }
  }
  line.Put(u";\nborder-style:solid;\nborder-color:");
  colour(ct);
  // Chosen apart from the widths: one width may stand beside four colours. A side of width 0 still
  // has its colour written and compared.
  if (!(cl == cr && cr == ct && ct == cb)) {
    line.Put(u" ");
    if (cl == cr && ct == cb) {
      colour(cl);
    } else {
      colour(cr);
      line.Put(u" ");
      colour(cb);
      line.Put(u" ");
      colour(cl);
    }
  }
  line.Put(u";\n");
}

void claBorder::BuildPropertyRows(claPropertyRows& rows, bool) {
  for (const char16_t* sideName : kSides) {
    const QString side = QString::fromUtf16(sideName);
    const bool horizontal = side == u"Left" || side == u"Right";
    const QString widthName = QStringLiteral("Border") + side + QStringLiteral("Width");
    const QString colorName = QStringLiteral("Border") + side + QStringLiteral("Color");

    // The caption name gets a second "Border" in front, the store key does not: for the left side
    // "BorderBorderLeftWidth" names the caption and "BorderLeftWidth" goes through KeyOf.
    claPropertyRow width =
        claPropertyRow::Bound(horizontal ? claPropertyRow::Kind::TextWidthReduce : claPropertyRow::Kind::TextHeightReduce,
                              Dyn(), QStringLiteral("Border") + widthName, KeyOf(widthName));
    // Must be set before the row is moved into the list. Only the width rows carry it, as a colour
    // cannot alter the item's size.
    width.changeSize = mChangeSize;
    width.minimum = 0;
    rows.Append(std::move(width));

    rows.Append(claPropertyRow::Bound(claPropertyRow::Kind::Color, Dyn(), QStringLiteral("Border") + colorName,
                                      KeyOf(colorName)));
  }
}

void claBorder::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
