// The colour row with its own opacity: the opacity and alpha arithmetic at its edges, typed codes
// and opacities, the narrow row without a track, and a drag as one undo step.
#include "PanelFixture.h"
#include "claControlTestSupport.h"
#include "claPropertyEditSlider.h"
#include "claPropertyEditSliderColor.h"

#include <gtest/gtest.h>

namespace {

// The stored alpha is 0 for opaque and 255 for fully transparent; the row shows an opacity in
// whole percent.
TEST(SliderColorOpacity, AlphaAndOpacityConvertAtTheirEdges) {
  struct Shown {
    int alpha;
    qint64 opacity;
  } shown[] = {{0, 100}, {255, 0}, {128, 50}, {127, 50}, {1, 100}, {2, 99}, {3, 99}, {254, 0}, {252, 1}, {64, 75}};
  for (const Shown& t : shown) {
    SCOPED_TRACE(t.alpha);
    EXPECT_EQ(claPropertyEditSlider::ShownValue(claValue(claColor(10, 20, 30, t.alpha))), t.opacity);
  }
  struct Stored {
    qint64 opacity;
    int alpha;  // cut toward zero
  } stored[] = {{50, 127}, {1, 252}, {99, 2}, {100, 0}, {0, 255}, {75, 63}, {33, 170}};
  for (const Stored& t : stored) {
    SCOPED_TRACE(t.opacity);
    const claColor c = claPropertyEditSlider::ValueToStore(claValue(claColor(10, 20, 30, 200)), t.opacity).ToColor();
    EXPECT_EQ(c.Alpha(), t.alpha);
    EXPECT_EQ(c.Red(), 10);
    EXPECT_EQ(c.Green(), 20);
    EXPECT_EQ(c.Blue(), 30);
  }
  // Every whole opacity written reads back as itself.
  for (qint64 p = 0; p <= 100; ++p)
    EXPECT_EQ(claPropertyEditSlider::ShownValue(claPropertyEditSlider::ValueToStore(claValue(claColor()), p)), p) << p;
}

TEST(SliderColorCode, TypedCodesGiveTheirColourWithTheStoredAlpha) {
  struct Case {
    const char* text;
    bool read;
    int red, green, blue;
  } cases[] = {
      {"#00ff00", true, 0, 255, 0},
      {"00ff00", true, 0, 255, 0},  // without the "#"
      {"#00FF00", true, 0, 255, 0},  // capital digits
      {"  #0a0B0c ", true, 10, 11, 12},
      {"#0f", true, 15, 0, 0},  // a pair alone
      {"#f", true, 15, 0, 0},
      {"#12345", true, 0x12, 0x34, 5},
      {"#123456ff", true, 0x12, 0x34, 0x56},  // after the sixth nothing is read, not even an alpha
      {"", true, 0, 0, 0},
      {"#", true, 0, 0, 0},
      {"nonsense", false, 0, 0, 0},
      {"#00ff0g", false, 0, 0, 0},
      {"##00ff00", false, 0, 0, 0},
      {"#00 ff 00", false, 0, 0, 0},
      {"#\xc3\xa4\xc3\xa4", false, 0, 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text);
    claColor c(1, 2, 3, 9);
    EXPECT_EQ(claPropertyEditSliderColor::ColorOfCode(QString::fromUtf8(t.text), 128, c), t.read);
    if (!t.read) continue;
    EXPECT_EQ(c.Red(), t.red);
    EXPECT_EQ(c.Green(), t.green);
    EXPECT_EQ(c.Blue(), t.blue);
    EXPECT_EQ(c.Alpha(), 128);
  }
}

struct ColourRow {
  explicit ColourRow(int panelWidth = 300) {
    f.panel.resize(panelWidth, 600);
    f.Dyn().SetDefault(u"Colour", claColor(255, 0, 0, 128));
    row = f.AddSection(QStringLiteral("S"))->Append(std::make_unique<claPropertyEditSliderColor>(
        &f.Dyn(), QStringLiteral("Colour"), QStringLiteral("Colour"), &f.project, QString()));
    f.Layout();
  }
  claColor Stored() { return f.Dyn().GetColor(u"Colour"); }
  // Types `text` into whatever field the press at `x` opened.
  void Type(int x, const QString& text) {
    row->CallMouseDown(x, 5);
    row->CallMouseUp(x, 5);
    ASSERT_TRUE(f.field->IsOpen());
    f.field->setText(text);
    f.field->Commit();
  }
  int NumberBox() const { return int(row->Width()) - 10; }
  int CodeBox() const { return int(row->Width()) / 2 + 30; }
  claScopedFakeServices services;
  PanelFixture f;
  claPropertyEditSliderColor* row = nullptr;
};

TEST(SliderColorRow, TypedOpacitiesAreRoundedAndKeptWithinTheirBounds) {
  struct Case {
    const char* text;
    int alpha;  // stored afterwards
  } cases[] = {
      {"50", 128},  // the opacity shown already (alpha 128 shows 50): nothing is written
      {"100", 0}, {"50", 127}, {"150", 0}, {"0", 255}, {"-5", 255}, {"49.6", 127}, {"1", 252},
      {"not a number", 252},  // refused: the opacity stays
  };
  ColourRow c;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text);
    c.Type(c.NumberBox(), QString::fromLatin1(t.text));
    EXPECT_EQ(c.Stored().Alpha(), t.alpha);
    EXPECT_EQ(c.Stored().Red(), 255) << "the colour stays";
  }
}

TEST(SliderColorRow, TypedCodeOverAHalfTransparentColourKeepsItsOpacity) {
  ColourRow c;
  c.Type(c.CodeBox(), QStringLiteral("#00ff00"));
  EXPECT_EQ(c.Stored().packed, claColor(0, 255, 0, 128).packed);
  EXPECT_EQ(c.f.Steps(), 1);
  c.Type(c.CodeBox(), QStringLiteral("#0f"));
  EXPECT_EQ(c.Stored().packed, claColor(15, 0, 0, 128).packed);
  c.f.project.UndoManager()->Undo();
  EXPECT_EQ(c.Stored().packed, claColor(0, 255, 0, 128).packed);
}

TEST(SliderColorRow, NarrowRowHasNoTrackAndItsCodeBoxReachesTheNumberBox) {
  ColourRow c(230);
  ASSERT_LT(c.row->Width() / 2 - 109, 16);
  EXPECT_EQ(c.row->SliderLeft(), -1);
  EXPECT_EQ(c.row->SliderWidth(), 0);
  // Just left of the number box is still the code box.
  c.Type(int(c.row->Width()) - 33, QStringLiteral("#0000ff"));
  EXPECT_EQ(c.Stored().packed, claColor(0, 0, 255, 128).packed);
  c.Type(c.NumberBox(), QStringLiteral("100"));
  EXPECT_EQ(c.Stored().packed, claColor(0, 0, 255, 0).packed);
}

TEST(SliderColorRow, PressDragAndReleaseAreOneStepFromTheColourBeforeThePress) {
  ColourRow c;
  ASSERT_GT(c.row->SliderWidth(), 15);
  const int left = int(c.row->SliderLeft());
  const int right = left + int(c.row->SliderWidth()) - 8;
  c.row->CallMouseDown(left + 6, 5);
  EXPECT_TRUE(c.row->Pressed());
  EXPECT_EQ(c.Stored().Alpha(), 255) << "live while pressed";
  EXPECT_EQ(c.f.Steps(), 0);
  c.row->CallMouseDrag(left + 30, 5);
  // Released beyond the row's left half: the drag still ends as one step.
  c.row->CallMouseUp(10, 5);
  EXPECT_FALSE(c.row->Pressed());
  EXPECT_EQ(c.f.Steps(), 1);
  const int dragged = c.Stored().Alpha();
  EXPECT_LT(dragged, 255);
  EXPECT_GT(dragged, 0);
  c.row->CallMouseDown(right, 5);
  c.row->CallMouseUp(right, 5);
  EXPECT_EQ(c.Stored().Alpha(), 0);
  EXPECT_EQ(c.f.Steps(), 2);
  c.f.project.UndoManager()->Undo();
  EXPECT_EQ(c.Stored().Alpha(), dragged);
  c.f.project.UndoManager()->Undo();
  EXPECT_EQ(c.Stored().packed, claColor(255, 0, 0, 128).packed);
}

TEST(SliderColorRow, CancelledPickerWritesNothingButStampsTheRecord) {
  ColourRow c;
  c.f.Dyn().Assign(u"ModificationDate", claDate{0});
  c.row->CallMouseDown(int(c.row->Width()) / 2 + 5, 5);
  c.row->CallMouseUp(int(c.row->Width()) / 2 + 5, 5);
  ASSERT_EQ(c.services->pickerStarts.size(), 1u);
  EXPECT_EQ(c.Stored().packed, claColor(255, 0, 0, 128).packed);
  EXPECT_EQ(c.f.Steps(), 0);
  EXPECT_GT(c.f.Dyn().GetDate(u"ModificationDate").seconds, 0);
}

}  // namespace
