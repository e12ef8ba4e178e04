#include "claDynamicVariables.h"
#include "claItemPart.h"
#include "claProject.h"

#include <gtest/gtest.h>
#include <thread>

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

// Every owner of a kind makes its parts under the same prefixes, most joined from two texts: the
// parts keep one copy of each prefix between them, on any thread, and each reads its own.
TEST(ItemPart, PartsOfOnePrefixHoldOneCopyOfIt) {
  claDynamicVariables d;
  const QString blog = QStringLiteral("Blog");
  const auto joined = [&](const char* state) { return QString(blog + QLatin1String(state)); };
  PlainPart first(&d, joined("LinkHover"), nullptr), second(&d, joined("LinkHover"), nullptr),
      other(&d, joined("LinkActive"), nullptr), none(&d, QString(), nullptr);
  const QChar* onAnotherThread = nullptr;
  std::thread([&] {
    PlainPart there(&d, joined("LinkHover"), nullptr);
    onAnotherThread = there.Prefix().constData();
  }).join();
  EXPECT_EQ(first.Prefix(), QStringLiteral("BlogLinkHover"));
  EXPECT_EQ(second.Prefix().constData(), first.Prefix().constData());
  EXPECT_EQ(onAnotherThread, first.Prefix().constData());
  EXPECT_EQ(other.Prefix(), QStringLiteral("BlogLinkActive"));
  EXPECT_EQ(other.KeyOf(u"Size"), QStringLiteral("BlogLinkActiveSize"));
  EXPECT_TRUE(none.Prefix().isEmpty());
}
