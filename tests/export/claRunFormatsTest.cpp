// Interned run formats: one number per exact record, a new one after any write to the record.
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claRunFormats.h"
#include "claStyle.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {
std::unique_ptr<claStyle> NewRun(claFont* linkFont = nullptr) { return std::make_unique<claStyle>(nullptr, linkFont); }
}  // namespace

TEST(RunFormats, EqualRecordsShareANumberAndEveryDifferenceMakesAnother) {
  claRunFormats formats;
  auto plain = NewRun();
  const qint32 base = formats.Of(*plain);
  EXPECT_EQ(base, formats.Of(*NewRun()));

  struct Change {
    const char* what;
    const char16_t* key;
    claValue value;
  };
  const Change changes[] = {
      {"a switch", u"Bold", true},
      {"a font name in other letter case", u"Font", QStringLiteral("helvetica neue\rhelvetica\rarial\rsans-serif")},
      {"the same size stored as a fraction", u"Size", 14.0},
      {"a link", u"Link", QStringLiteral("3\t0\thttp://example.com/")},
      {"a key the record did not hold", u"CustomStyleCode", QStringLiteral("x")},
  };
  std::vector<qint32> seen{base};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    auto run = NewRun();
    EXPECT_EQ(formats.Of(*run), base);
    run->Dyn().Assign(c.key, c.value);
    const qint32 changed = formats.Of(*run);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), changed), 0);
    seen.push_back(changed);
    // Another run written the same way is found again, and the first run keeps its number.
    auto twin = NewRun();
    twin->Dyn().Assign(c.key, c.value);
    EXPECT_EQ(formats.Of(*twin), changed);
    EXPECT_EQ(formats.Of(*plain), base);
  }
  EXPECT_EQ(formats.Count(), qint32(seen.size()));

  // A number stands for the entries, not for the run: writing the old value back finds it again.
  plain->Dyn().Assign(u"Bold", true);
  EXPECT_EQ(formats.Of(*plain), seen[1]);
  plain->Dyn().Assign(u"Bold", false);
  EXPECT_EQ(formats.Of(*plain), base);
}

TEST(RunFormats, LinkStyleAndShownStyleSetRunsApart) {
  claDynamicVariables owner;
  claFont linkA(&owner, QStringLiteral("Link"), nullptr, false, false);
  claFont linkB(&owner, QStringLiteral("Other"), nullptr, false, false);
  claRunFormats formats;
  auto a = NewRun(&linkA);
  auto b = NewRun(&linkB);
  EXPECT_NE(formats.Of(*a), formats.Of(*b));
  // A run that shows another style (the caret's placeholder) shares its number with no run.
  auto shown = NewRun(&linkA);
  shown->SetFont(&linkB);
  EXPECT_EQ(formats.Of(*shown), -1);
}

TEST(RunFormats, NumbersKeptFromAnotherOrATrimmedTableDoNotCount) {
  auto bold = NewRun();
  bold->Dyn().Assign(u"Bold", true);
  claRunFormats first;
  ASSERT_EQ(first.Of(*bold), 0);
  // Another table numbers the run by its own formats.
  claRunFormats second;
  auto plain = NewRun();
  ASSERT_EQ(second.Of(*plain), 0);
  EXPECT_EQ(second.Of(*bold), 1);

  // Editing leaves many formats behind; trimming forgets them, and a run whose number is from
  // before is looked up again instead of being taken for the format that now holds its number.
  for (qint64 size = 1; first.Count() <= claRunFormats::kMaxFormats; ++size) {
    auto run = NewRun();
    run->Dyn().Assign(u"Size", size);
    first.Of(*run);
  }
  first.Trim();
  EXPECT_EQ(first.Count(), 0);
  EXPECT_EQ(first.Of(*plain), 0);
  EXPECT_EQ(first.Of(*bold), 1);
  EXPECT_EQ(first.Count(), 2);
  first.Trim();  // below the limit: nothing is forgotten
  EXPECT_EQ(first.Of(*bold), 1);
  EXPECT_EQ(first.Count(), 2);
}
