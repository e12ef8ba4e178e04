#include "claDynamicVariables.h"
#include "claItemPart.h"
#include "claProject.h"

#include <gtest/gtest.h>

namespace {
// A part with one width setting and a handler that records the project it was moved to.
class WidthPart : public claItemPart {
 public:
  WidthPart(claDynamicVariables* d, const QString& prefix, claProject* p) : claItemPart(d, prefix, p) {
    Dyn()->SetDefault(KeyOf(u"BorderLeftWidth"), qint64(1));
  }
  claProject* seenInHandler = nullptr;
  int loaded = 0;

 protected:
  void Event_SetBase(claProject*) override { seenInHandler = Base(); }
  void Event_Loaded() override { ++loaded; }
};

class PlainPart : public claItemPart {
 public:
  using claItemPart::claItemPart;
};
}  // namespace

TEST(ItemPart, PrefixesKeepSeparateValuesInOneStore) {
  claDynamicVariables d;
  d.Assign(u"HoverBorderLeftWidth", qint64(5));  // a loaded owner's value survives construction
  WidthPart plain(&d, QString(), nullptr), hover(&d, QStringLiteral("Hover"), nullptr),
      active(&d, QStringLiteral("Active"), nullptr);
  EXPECT_EQ(d.GetInt(u"BorderLeftWidth"), 1);
  EXPECT_EQ(d.GetInt(u"HoverBorderLeftWidth"), 5);
  EXPECT_EQ(d.GetInt(u"ActiveBorderLeftWidth"), 1);
  d.Assign(active.KeyOf(u"BorderLeftWidth"), qint64(9));
  EXPECT_EQ(d.GetInt(u"HoverBorderLeftWidth"), 5);
}

TEST(ItemPart, SetBaseReplacesTheProjectBeforeTheHandlerAndWithoutOne) {
  claProject a, b;
  claDynamicVariables d;
  WidthPart part(&d, QString(), &a);
  part.CallSetBase(&b);
  EXPECT_EQ(part.seenInHandler, &b);
  part.CallLoaded();
  EXPECT_EQ(part.loaded, 1);

  PlainPart plain(&d, QStringLiteral("X"), &a);
  plain.CallSetBase(&b);
  EXPECT_EQ(plain.Base(), &b);
  const qsizetype before = d.Count();
  plain.CallLoaded();
  plain.CallClearBuffer();
  plain.CallUseMedia(nullptr);
  plain.CallBuildProperties(nullptr, true);
  EXPECT_EQ(d.Count(), before);
}
