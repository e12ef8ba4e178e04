// A copied owner (page, area, item) takes its source's store whole and then registers its keys
// over it. It must end exactly as it did when the copy's store was built by assigning every value
// into an empty store: the same entries in the same order, the same records, generation and design
// marks.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claItemButton.h"
#include "claItemGroup.h"
#include "claItemLinkShape.h"
#include "claItemShape.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
struct Owner {
  std::function<claDynamicVariables&()> store;
  std::shared_ptr<void> keep;
};

// An owner of a kind over `record` (null: a fresh store), made the way a copy of it is made.
using Make = std::function<Owner(claProject&, std::unique_ptr<claDynamicVariables>)>;

template <class T>
Make Item() {
  return [](claProject& project, std::unique_ptr<claDynamicVariables> record) {
    std::shared_ptr<T> item = claPageItem::New<T>(&project, std::move(record), 0);
    return Owner{[item]() -> claDynamicVariables& { return item->Dyn(); }, item};
  };
}

void ExpectSameStore(const claDynamicVariables& a, const claDynamicVariables& b) {
  ASSERT_EQ(a.Keys(), b.Keys());
  EXPECT_EQ(a.Serialize(false), b.Serialize(false));
  EXPECT_EQ(a.Serialize(true), b.Serialize(true));
  EXPECT_EQ(a.Generation(), b.Generation());
  EXPECT_EQ(a.DesignValueCount(), b.DesignValueCount());
  EXPECT_EQ(a.DesignValueCriticalKeys(), b.DesignValueCriticalKeys());
}
}  // namespace

TEST(OwnerCopy, ACopiedStoreEndsAsTheOneAssignedValueByValue) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claProject project;
  struct Case {
    const char* kind;
    Make make;
  };
  const std::vector<Case> cases = {
      {"page",
       [](claProject& p, std::unique_ptr<claDynamicVariables> record) {
         auto page = std::make_shared<claPage>(&p, std::move(record), 7, 1, QStringLiteral("page"));
         return Owner{[page]() -> claDynamicVariables& { return page->Dyn(); }, page};
       }},
      {"area",
       [](claProject& p, std::unique_ptr<claDynamicVariables> record) {
         auto area = std::make_shared<claPageArea>(&p, std::move(record), 8, QString());
         return Owner{[area]() -> claDynamicVariables& { return area->Dyn(); }, area};
       }},
      {"text", Item<claItemText>()},
      {"shape", Item<claItemShape>()},
      {"button", Item<claItemButton>()},
      {"link shape", Item<claItemLinkShape>()},
      {"group", Item<claItemGroup>()},
  };
  // What a source holds besides its registrations: changed values, a variant set's override, a
  // key of a newer file, and a registered key a damaged record lacked (registered again at the end).
  const std::vector<std::pair<const char*, std::function<void(claDynamicVariables&)>>> histories = {
      {"as made", [](claDynamicVariables&) {}},
      {"edited and loaded",
       [](claDynamicVariables& d) {
         d.Assign(u"Width", qint64(321));
         d.Assign(u"2_Width", qint64(123));
         d.Assign(u"FromANewerVersion", QByteArray("x"));
         d.Remove(u"ModificationDate");
       }},
      {"lost a registered key", [](claDynamicVariables& d) { d.Remove(u"Width"); }},
  };
  for (const Case& c : cases) {
    for (const auto& [history, change] : histories) {
      {
        SCOPED_TRACE(std::string(c.kind) + ", " + history);
        Owner source = c.make(project, nullptr);
        change(source.store());
        auto assigned = std::make_unique<claDynamicVariables>(&project);
        source.store().CopyValuesToDyn(assigned.get());
        Owner before = c.make(project, std::move(assigned));
        Owner copy = c.make(project, source.store().Duplicate(&project));
        // Each stamps the time it was made.
        for (Owner* o : {&before, &copy}) o->store().Assign(u"ModificationDate", claDate{1000.0});
        ExpectSameStore(before.store(), copy.store());
        EXPECT_EQ(copy.store().Owner(), &project);
        EXPECT_TRUE(copy.store().HasKey(u"Width"));
      }
    }
  }
}
