/*
 * Checks colour-to-text conversion in both directions without needing a window or application
 * object. Two tests walk tables of input and expected result, and a third feeds the formatter's
 * output back into the parser. Text carries opacity from 0 to 1, while the colour's fourth channel
 * stores transparency, so the scale is inverted between them.
 */
#include "ColorLibrary.h"

#include <gtest/gtest.h>

TEST(ColorLibrary, CodeOfColor) {
  struct Row {
    claColor color;  // (red, green, blue, transparency)
    bool alpha;
    const char* expected;
  };
  // Expected opacity is 1 minus the transparency rounded to tenths: 12 * 10 / 255 = 0.47 rounds to
  // 0 and gives 1, while 13 gives 0.51, hence 0.9. The pairs 12/13 and 242/243 pin both rounding
  // edges.
  const Row rows[] = {
      {claColor(255, 136, 0), false, "#ff8800"},
      {claColor(255, 136, 0), true, "#ff8800"},  // opaque: hex whatever the flag
      {claColor(0, 0, 0), true, "#000000"},
      {claColor(1, 10, 171), false, "#010aab"},
      {claColor(255, 136, 0, 128), false, "#ff8800"},  // flag off: no trace of transparency
      {claColor(255, 136, 0, 128), true, "rgba(255, 136, 0, 0.5)"},
      {claColor(10, 20, 30, 255), true, "rgba(10, 20, 30, 0)"},  // fully transparent
      {claColor(10, 20, 30, 1), true, "rgba(10, 20, 30, 1)"},
      {claColor(10, 20, 30, 12), true, "rgba(10, 20, 30, 1)"},
      {claColor(10, 20, 30, 13), true, "rgba(10, 20, 30, 0.9)"},
      {claColor(10, 20, 30, 64), true, "rgba(10, 20, 30, 0.7)"},  // 2.5 tenths rounds to 3
      {claColor(10, 20, 30, 242), true, "rgba(10, 20, 30, 0.1)"},
      {claColor(10, 20, 30, 243), true, "rgba(10, 20, 30, 0)"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ColorLibrary::GetCodeOfColor(r.color, r.alpha), QString::fromLatin1(r.expected))
        << "packed " << std::hex << r.color.packed << " alpha " << r.alpha;
}

TEST(ColorLibrary, ColorOfCodeAcceptsAnyTypedText) {
  struct Row {
    const char16_t* code;
    claColor expected;
  };
  // Missing digits count as zero: "#abc" splits into "ab" = 171, "c" = 12 and nothing = 0. In "#12
  // 456" the middle pair is " 4", which has no leading hex digit and yields 0.
  const Row rows[] = {
      {u"#FF8800", claColor(255, 136, 0)},
      {u"ff8800", claColor(255, 136, 0)},
      {u"#fF8800", claColor(255, 136, 0)},
      {u"#abc", claColor(171, 12, 0)},  // not a short form
      {u"#ff880012", claColor(255, 136, 0)},  // extra characters ignored, result opaque
      {u"##ff8800", claColor(0, 248, 128)},  // only one "#" is dropped: pairs "#f", "f8", "80"
      {u"", claColor(0, 0, 0)},
      {u"#", claColor(0, 0, 0)},
      {u"#f", claColor(15, 0, 0)},
      {u"zz1g0x", claColor(0, 1, 0)},  // a pair reads its leading hex digits only
      {u"#12 456", claColor(18, 0, 86)},
      {u"#\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", claColor(0, 0, 0)},
  };
  for (const Row& r : rows) {
    const claColor c = ColorLibrary::GetColorOfCode(QString::fromUtf16(r.code));
    EXPECT_EQ(c.packed, r.expected.packed) << QString::fromUtf16(r.code).toStdString();
    EXPECT_TRUE(c.IsOpaque());
  }
}

TEST(ColorLibrary, OpaqueColourSurvivesCodeRoundTrip) {
  // The top byte stays zero, meaning opaque, so the true flag still produces hex. 0x0a0b0c needs
  // zero padding in each channel.
  for (quint32 packed : {0x000000u, 0xffffffu, 0x0a0b0cu, 0x7f8090u})
    EXPECT_EQ(ColorLibrary::GetColorOfCode(ColorLibrary::GetCodeOfColor(claColor(packed), true)).packed, packed);
}
