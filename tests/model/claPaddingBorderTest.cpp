/*
 * Checks the padding and border parts that work on an owner's value store: the keys they register,
 * the CSS they export, the pixels a border paints, the property rows they build, and what a write
 * through such a row does to the owner's size. The parts read the store given to their
 * constructor, so a test assigns values there and then asks the part for its result. A prefix
 * passed to the constructor goes in front of the key names and lets several parts share one store.
 * Defaults of the owner must be set before the part is built if they are to win.
 */
#include "claBorder.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claPadding.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QImage>
#include "PrintQt.h"

#include <gtest/gtest.h>

using Kind = claPropertyRow::Kind;

// Registration fills gaps instead of overwriting: the bottom value 20 exists before the part does,
// and the constructor leaves it alone while adding its three other keys with 0.
TEST(Padding, KeysTakePrefixAndKeepValuesTheOwnerRegisteredFirst) {
  claDynamicVariables d;
  d.SetDefault(u"BlogPaddingBottom", qint64(20));
  claPadding blog(&d, QStringLiteral("Blog"), nullptr, false);
  claPadding plain(&d, QString(), nullptr, true);
  EXPECT_EQ(d.GetInt(u"BlogPaddingBottom"), 20);
  for (const char16_t* k : {u"BlogPaddingLeft", u"BlogPaddingRight", u"BlogPaddingTop", u"PaddingLeft",
                            u"PaddingRight", u"PaddingTop", u"PaddingBottom"})
    EXPECT_EQ(d.GetInt(k), 0) << QString::fromUtf16(k).toStdString();
  // Two parts with four keys make 8, so the key the owner had already set was taken over and not
  // added a second time.
  EXPECT_EQ(d.Count(), 8);
}

// The struct lists left, right, top, bottom, while CSS wants top, right, bottom, left: 20, 10, 5,
// 0 must come out as 5px 10px 0px 20px. The four different numbers in that row are what reveals a
// swapped side.
TEST(Padding, ExportWritesAllFourValuesInCssOrder) {
  struct Case {
    const char* name;
    qint64 left, right, top, bottom;
    const char* css;
  } cases[] = {
      {"new part", 0, 0, 0, 0, "padding:0px 0px 0px 0px;\n"},
      {"order top right bottom left", 20, 10, 5, 0, "padding:5px 10px 0px 20px;\n"},
      {"equal values never merged", 7, 7, 7, 7, "padding:7px 7px 7px 7px;\n"},
      // A negative padding is invalid CSS that browsers drop with the whole declaration.
      {"bad input: negative written as 0", -3, 4, 0, 0, "padding:0px 4px 0px 0px;\n"},
  };
  for (const Case& c : cases) {
    // A new store and part for each row keep the values of one case out of the next.
    claDynamicVariables d;
    claPadding p(&d, QStringLiteral("X"), nullptr, false);
    d.Assign(u"XPaddingLeft", c.left);
    d.Assign(u"XPaddingRight", c.right);
    d.Assign(u"XPaddingTop", c.top);
    d.Assign(u"XPaddingBottom", c.bottom);
    EXPECT_EQ(p.Export(), QString::fromLatin1(c.css)) << c.name;
  }
}

// Widths and colours pick their form independently: one value if all four agree, two (top and
// bottom, then left and right) if both opposite pairs agree, otherwise four. CSS also has a
// three-value form, which is not used: 3, 3, 3, 4 is written as 3px 3px 4px 3px.
TEST(Border, ExportChoosesTheShortestFormForWidthsAndColoursSeparately) {
  // The half-transparent red has alpha 128, and 128 / 255 is about 0.502, exported as 0.5 in the
  // rgba form; the opaque colours are exported as hex.
  const claColor black(0, 0, 0), red(255, 0, 0), redHalf(255, 0, 0, 128), blue(0, 0, 255);
  struct Case {
    const char* name;
    qint64 l, r, t, b;
    claColor cl, cr, ct, cb;
    const char* css;
  } cases[] = {
      {"new border", 0, 0, 0, 0, black, black, black, black,
       "border-width:0px;\nborder-style:solid;\nborder-color:#000000;\n"},
      {"two widths", 1, 1, 2, 2, black, black, black, black,
       "border-width:2px 1px;\nborder-style:solid;\nborder-color:#000000;\n"},
      {"four widths", 1, 2, 0, 0, black, black, black, black,
       "border-width:0px 2px 0px 1px;\nborder-style:solid;\nborder-color:#000000;\n"},
      {"left=right but top!=bottom", 3, 3, 3, 4, black, black, black, black,
       "border-width:3px 3px 4px 3px;\nborder-style:solid;\nborder-color:#000000;\n"},
      {"two colours, top first", 1, 1, 1, 1, blue, blue, red, red,
       "border-width:1px;\nborder-style:solid;\nborder-color:#ff0000 #0000ff;\n"},
      {"three equal colours", 1, 1, 1, 1, red, red, red, blue,
       "border-width:1px;\nborder-style:solid;\nborder-color:#ff0000 #ff0000 #0000ff #ff0000;\n"},
      {"transparency makes colours differ", 1, 1, 1, 1, red, red, redHalf, redHalf,
       "border-width:1px;\nborder-style:solid;\nborder-color:rgba(255, 0, 0, 0.5) #ff0000;\n"},
      {"bad input: negative width written as 0", -2, -2, 0, 0, black, black, black, black,
       "border-width:0px;\nborder-style:solid;\nborder-color:#000000;\n"},
  };
  // The negative row also pins the order of steps: -2, -2, 0, 0 gives a single 0px, so widths are
  // raised to 0 before they are compared. Comparing first would find two pairs and choose the
  // two-value form.
  for (const Case& c : cases) {
    claDynamicVariables d;
    claBorder border(&d, QStringLiteral("Icon"), nullptr, 0, 0, 0, 0, true);
    d.Assign(u"IconBorderLeftWidth", c.l);
    d.Assign(u"IconBorderRightWidth", c.r);
    d.Assign(u"IconBorderTopWidth", c.t);
    d.Assign(u"IconBorderBottomWidth", c.b);
    d.Assign(u"IconBorderLeftColor", c.cl);
    d.Assign(u"IconBorderRightColor", c.cr);
    d.Assign(u"IconBorderTopColor", c.ct);
    d.Assign(u"IconBorderBottomColor", c.cb);
    EXPECT_EQ(border.Export(), QString::fromLatin1(c.css)) << c.name;
  }
}

TEST(Border, ConstructorRegistersWidthsAndBlackInOrderKeepingOwnerValues) {
  claDynamicVariables d;
  // Set ahead of the constructor, this key takes position 0 in the store. The first key the border
  // adds, the left width, therefore lands at 1 and its last, the bottom colour, at 7.
  d.SetDefault(u"CookieBorderTopWidth", qint64(1));
  claBorder b(&d, QStringLiteral("Cookie"), nullptr, 4, 3, 2, 1, false);
  EXPECT_EQ(d.Key(1), QStringLiteral("CookieBorderLeftWidth"));
  EXPECT_EQ(d.Key(7), QStringLiteral("CookieBorderBottomColor"));
  EXPECT_EQ(d.Count(), 8);
  EXPECT_EQ(d.GetInt(u"CookieBorderLeftWidth"), 4);
  EXPECT_EQ(d.GetInt(u"CookieBorderTopWidth"), 1);
  EXPECT_EQ(d.GetColor(u"CookieBorderRightColor"), claColor(0, 0, 0, 0));
}

namespace {
QImage White(int w, int h) {
  // A new QImage has uninitialised pixels, so it must be filled before any probe can expect white.
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}
}  // namespace

TEST(Border, DrawsSidesAsQuadrilateralsInsideTheBox) {
  claDynamicVariables d;
  // One border and one store serve all three blocks, so a value assigned in one block holds in the
  // next unless it is assigned again.
  claBorder border(&d, QString(), nullptr, 0, 0, 0, 0, false);
  {  // only the top: one band from (10,20) to (110,25)
    d.Assign(u"BorderTopWidth", qint64(5));
    d.Assign(u"BorderTopColor", claColor(255, 0, 0));
    QImage image = White(130, 80);
    {
      // The wrapper is destroyed at the end of this inner block, before the pixels are read.
      claGraphics g(image, 1.0);
      border.Update(g, 10, 20, 100, 50);
    }
    // The far edges are exclusive: the band covers x 10 to 109 and y 20 to 24. Two probes hit its
    // opposite corners, the other three lie one pixel below, left and right of it.
    EXPECT_EQ(image.pixelColor(10, 20), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(109, 24), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(60, 25), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(9, 22), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(110, 22), QColor(Qt::white));
  }
  {  // four sides of 6, each its colour, inside the box only
    for (const char16_t* k : {u"BorderLeftWidth", u"BorderRightWidth", u"BorderTopWidth", u"BorderBottomWidth"})
      d.Assign(k, qint64(6));
    // The top colour is not assigned here; the red probe at (60, 22) relies on the value left by
    // the first block.
    d.Assign(u"BorderLeftColor", claColor(0, 255, 0));
    d.Assign(u"BorderRightColor", claColor(0, 0, 255));
    d.Assign(u"BorderBottomColor", claColor(0, 0, 0));
    QImage image = White(130, 80);
    {
      claGraphics g(image, 1.0);
      border.Update(g, 10, 20, 100, 50);
    }
    // With widths of 6 the left band covers x 10 to 15, the right one x 104 to 109, the top y 20
    // to 25 and the bottom y 64 to 69. The probes sit mid-side, away from the corners where two
    // colours meet.
    EXPECT_EQ(image.pixelColor(12, 45), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(107, 45), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(60, 22), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(60, 67), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(60, 45), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(111, 45), QColor(Qt::white));
  }
  {  // all widths below 1: nothing at all
    for (const char16_t* k : {u"BorderLeftWidth", u"BorderRightWidth", u"BorderTopWidth", u"BorderBottomWidth"})
      d.Assign(k, qint64(0));
    QImage image = White(130, 80);
    // QImage shares its pixels until one copy is written to, so this copy keeps the unpainted
    // state whatever the drawing does to the other.
    const QImage before = image;
    {
      claGraphics g(image, 1.0);
      border.Update(g, 10, 20, 100, 50);
    }
    EXPECT_EQ(image, before);
  }
}

TEST(PaddingBorder, RowsAreTheSizeChangingNumberRowsAndColourRowsInSideOrder) {
  claDynamicVariables d;
  claPadding padding(&d, QStringLiteral("Blog"), nullptr, true);
  claBorder border(&d, QStringLiteral("Icon"), nullptr, 0, 0, 0, 0, false);
  // The flag must make no difference to padding rows: both values have to give the same four.
  for (bool flag : {false, true}) {
    claPropertyRows rows;
    padding.BuildPropertyRows(rows, flag);
    // An assertion that ends the test, because a shorter list would be indexed past its end below.
    ASSERT_EQ(rows.Count(), 4);
    const Kind kinds[] = {Kind::TextWidthReduce, Kind::TextWidthReduce, Kind::TextHeightReduce, Kind::TextHeightReduce};
    const char* keys[] = {"BlogPaddingLeft", "BlogPaddingRight", "BlogPaddingTop", "BlogPaddingBottom"};
    const char* captions[] = {"PaddingLeft", "PaddingRight", "PaddingTop", "PaddingBottom"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rows[i].kind, kinds[i]);
      EXPECT_EQ(rows[i].key, QLatin1String(keys[i]));
      EXPECT_EQ(rows[i].captionKey, QLatin1String(captions[i]));
      EXPECT_TRUE(rows[i].changeSize);
      EXPECT_FALSE(rows[i].mqAcessible);
      EXPECT_EQ(rows[i].minimum, 0);
    }
  }
  claPropertyRows rows;
  border.BuildPropertyRows(rows, true);
  ASSERT_EQ(rows.Count(), 8);
  // Each side gives a width row and then a colour row, in the order left, right, top, bottom.
  // Counting sides from 0, side i starts at row 2 * i: row 4 is the top width, row 7 the bottom
  // colour.
  EXPECT_EQ(rows[0].kind, Kind::TextWidthReduce);
  EXPECT_EQ(rows[0].captionKey, QStringLiteral("BorderBorderLeftWidth"));
  EXPECT_EQ(rows[0].key, QStringLiteral("IconBorderLeftWidth"));
  EXPECT_EQ(rows[1].kind, Kind::Color);
  EXPECT_EQ(rows[1].key, QStringLiteral("IconBorderLeftColor"));
  EXPECT_EQ(rows[1].project, nullptr);
  EXPECT_TRUE(rows[1].checkboxKey.isEmpty());
  EXPECT_EQ(rows[4].kind, Kind::TextHeightReduce);
  EXPECT_EQ(rows[7].captionKey, QStringLiteral("BorderBorderBottomColor"));
}

TEST(PaddingBorder, SizeChangingRowMovesTheOwnerSizeInTheSameJournalledEdit) {
  claProject project;
  claDynamicVariables& d = project.Dyn();
  d.SetDefault(u"Height", qint64(100));
  d.SetDefault(u"Width", qint64(200));
  // The last argument decides whether a write through a row also moves the owner's Width or
  // Height. The second part differs in it and has a prefix, so both can live in one store.
  claPadding follows(&d, QString(), &project, true);
  claPadding stays(&d, QStringLiteral("Area"), &project, false);
  claPropertyRows rows, other;
  follows.BuildPropertyRows(rows, false);
  stays.BuildPropertyRows(other, false);
  // Read after the parts are built, so the difference of 2 below comes from the write alone, which
  // changes the padding and the height.
  const int before = project.UndoManager()->RecordCount();

  EXPECT_EQ(WriteSizeChangingValue(rows[2], 0, 8.0), 8);  // top 0 -> 8
  EXPECT_EQ(d.GetInt(u"Height"), 108);
  EXPECT_EQ(project.UndoManager()->RecordCount(), before + 2);
  WriteSizeChangingValue(rows[0], 0, 2.5);  // left: rounded half away from zero
  EXPECT_EQ(d.GetInt(u"PaddingLeft"), 3);
  EXPECT_EQ(d.GetInt(u"Width"), 203);
  // bad input: a negative entry is stored as 0 and moves the size by the real difference
  WriteSizeChangingValue(rows[3], 0, -5.0);
  // The bottom was 0 and is 0 after the correction, so Height moves by 0. Applying the raw -5
  // would have shrunk it to 103.
  EXPECT_EQ(d.GetInt(u"PaddingBottom"), 0);
  EXPECT_EQ(d.GetInt(u"Height"), 108);

  WriteSizeChangingValue(other[2], 0, 8.0);
  EXPECT_EQ(d.GetInt(u"AreaPaddingTop"), 8);
  EXPECT_EQ(d.GetInt(u"Height"), 108);
}
