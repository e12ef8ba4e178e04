/*
 * Follows the TemplateArea ids from an area through its templates and checks two results: the
 * template where the chain ends and the modification date gathered along it. Each test, and each
 * table row, builds a fresh Chain, so links and dates from one case cannot leak into the next.
 * Link and Date write the raw record keys, and the area's getters then have to work everything out
 * from those.
 */
#include "AreaFixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A project with area templates T1 (id 1), T2 (id 2), T3 (id 3) and a page area A (id 10); every
// date starts at 100.
struct Chain {
  AreaFixture f;
  // Entry 0 stays null so that t[n] is the template with id n. The pointers do not own; the
  // project's TemplateArea list does.
  claPageArea* t[4] = {};
  std::unique_ptr<claPageArea> a;

  Chain() {
    // The list gets a null entry at the front, which the search for a template has to step over.
    f.project.TemplateArea.resize(1);
    for (qint64 id = 1; id <= 3; ++id) {
      f.project.TemplateArea.push_back(f.NewArea(id, QStringLiteral("T%1").arg(id)));
      t[id] = f.project.TemplateArea.back().get();
      Date(*t[id], 100);
    }
    a = f.NewArea(10);
    Date(*a, 100);
  }
  static void Link(claPageArea& from, qint64 to) { from.Dyn().Assign(u"TemplateArea", to); }
  static void Date(claPageArea& area, double seconds) { area.Dyn().Assign(u"ModificationDate", claDate{seconds}); }
  static void Date(claPageItem& item, double seconds) { item.Dyn().Assign(u"ModificationDate", claDate{seconds}); }
};

}  // namespace

TEST(AreaTemplate, TheChainEndsAtItsLastMemberOrAtTheAreaItselfWhenItBreaks) {
  struct Row {
    const char* name;
    qint64 a, t1, t2;  // "TemplateArea" of A, T1, T2
    int expected;      // 0 = A itself, n = Tn
  } rows[] = {
      {"no template", 0, 0, 0, 0},
      {"a missing template", 77, 0, 0, 0},
      {"template without template", 1, 0, 0, 1},
      {"chain of two", 1, 2, 0, 2},
      {"chain breaking at its second link", 1, 77, 0, 0},
      {"loop of two templates", 1, 2, 1, 0},
      {"template naming itself", 1, 1, 0, 0},
  };
  for (const Row& r : rows) {
    Chain c;
    Chain::Link(*c.a, r.a);
    Chain::Link(*c.t[1], r.t1);
    Chain::Link(*c.t[2], r.t2);
    // A chain that breaks yields A, not the last template reached: with A naming T1 and T1 naming
    // the unknown id 77, the result is A.
    claPageArea* expected = r.expected == 0 ? c.a.get() : c.t[r.expected];
    EXPECT_EQ(c.a->GetTemplateArea(), expected) << r.name;
  }
}

TEST(AreaTemplate, TheDateIsTheLatestOfTheAreaItsTemplatesTheirItemsAndItsShownItems) {
  struct Row {
    const char* name;
    double t1, t2, t2Item, shownItem, hiddenItem;
    double expected;
  } rows[] = {
      {"own date", 100, 100, 100, 100, 100, 200},
      {"first template later", 300, 100, 100, 100, 100, 300},
      {"second template later", 100, 400, 100, 100, 100, 400},
      {"an item of the second template later", 100, 100, 500, 100, 100, 500},
      {"a shown item later", 100, 100, 100, 600, 100, 600},
      {"an item of another space does not count", 100, 100, 100, 100, 900, 200},
  };
  for (const Row& r : rows) {
    Chain c;
    Chain::Link(*c.a, 1);
    Chain::Link(*c.t[1], 2);
    Chain::Date(*c.a, 200);
    Chain::Date(*c.t[1], r.t1);
    Chain::Date(*c.t[2], r.t2);
    Chain::Date(*c.f.AddItem(*c.t[2], 0), r.t2Item);
    Chain::Date(*c.f.AddItem(*c.a, 0), r.shownItem);
    // Space 1 is not shown, as a new area shows space 0. Its item dated 900 is therefore ignored
    // and A's own 200 wins.
    Chain::Date(*c.f.AddItem(*c.a, 1), r.hiddenItem);
    EXPECT_EQ(c.a->GetModificationDate().seconds, r.expected) << r.name;
  }
}

TEST(AreaTemplate, ALoopOfTemplatesEndsTheDateWalk) {
  Chain c;
  Chain::Link(*c.a, 1);
  Chain::Link(*c.t[1], 2);
  Chain::Link(*c.t[2], 1);
  Chain::Date(*c.t[2], 700);
  // The loop makes GetTemplateArea fall back to A, yet the date walk still counts each template it
  // passed: A and T1 have 100, T2 has 700.
  EXPECT_EQ(c.a->GetModificationDate().seconds, 700);
  Chain::Link(*c.t[3], 3);
  EXPECT_EQ(c.t[3]->GetModificationDate().seconds, 100);
  c.t[3]->CallClearBuffer();  // a template naming itself must not recurse
}

TEST(AreaTemplate, SetModifiedStampsTheCurrentTimeAndNothingElse) {
  Chain c;
  // Read first, to show that SetModified takes no new id from the project.
  const qint64 counter = c.f.project.Dyn().GetInt(u"IdCounter");
  const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  c.a->SetModified();
  EXPECT_GE(c.a->GetModificationDate().seconds, before - 1);
  EXPECT_FALSE(c.a->Dyn().Modified());
  EXPECT_EQ(c.f.project.Dyn().GetInt(u"IdCounter"), counter);
}
