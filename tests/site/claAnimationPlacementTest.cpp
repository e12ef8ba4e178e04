// Whether an animation trigger of a name stands on a page or in an area.
#include "TestAnimationTrigger.h"
#include "claAnimation.h"
#include "claItemFactory.h"
#include "claItemNotSupported.h"
#include "claPage.h"

#include <gtest/gtest.h>

namespace {
struct Placement : ::testing::Test {
  claProject project;
  claPage* page = nullptr;

  void SetUp() override {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
    page = project.Page.back().get();
  }
  claPageArea& AddArea() {
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
    return *page->Area.back();
  }
  claPageArea& AddTemplateArea() {
    project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("T")));
    return *project.TemplateArea.back();
  }
  static void UseTemplate(claPageArea& area, const claPageArea& t) { area.Dyn().Assign(u"TemplateArea", t.Dyn().GetInt(u"Id")); }
  bool OnPage(const QString& name, claPageArea* area = nullptr) {
    return project.Animation().IsAnimationOnPage(page, area, name);
  }
};
}  // namespace

TEST_F(Placement, NamesMatchInAnyLetterCaseAfterTheTriggersNameIsCleaned) {
  AddArea();
  claPageArea& second = AddArea();
  PlaceItem(project, second, QStringLiteral("Intro"));
  PlaceItem(project, second, QStringLiteral("Intro 1"), 1);  // a second space is searched too
  const struct {
    const char* name;
    bool found;
  } cases[] = {{"Intro", true}, {"INTRO", true}, {"Intro2", false}, {"Intro1", true}, {"Intro 1", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(OnPage(QString::fromUtf8(c.name)), c.found) << c.name;

  QString found;
  EXPECT_TRUE(project.Animation().IsAnimationOnPage(page, nullptr, QStringLiteral("intro"), &found));
  EXPECT_EQ(found, QStringLiteral("Intro"));  // the trigger's spelling, which its function is named after
}

TEST_F(Placement, AGivenAreaIsSearchedAloneAndNothingGivenFindsNothing) {
  claPageArea& empty = AddArea();
  claPageArea& holder = AddArea();
  PlaceItem(project, holder, QStringLiteral("Intro"));
  EXPECT_FALSE(OnPage(QStringLiteral("Intro"), &empty));
  EXPECT_TRUE(OnPage(QStringLiteral("Intro"), &holder));
  EXPECT_TRUE(project.Animation().IsAnimationOnPage(nullptr, &holder, QStringLiteral("Intro")));
  EXPECT_FALSE(project.Animation().IsAnimationOnPage(nullptr, nullptr, QStringLiteral("Intro")));
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("bare")));
  EXPECT_FALSE(project.Animation().IsAnimationOnPage(project.Page.back().get(), nullptr, QStringLiteral("Intro")));
}

TEST_F(Placement, OnlyTriggerItemsCountNotRecordsThatHoldTheName) {
  claPageArea& area = AddArea();
  // A plain item whose record happens to carry the key, and the placeholder that stands for a
  // trigger type this build has no class for: neither writes a function a hook could call.
  struct PlainItem : claPageItem {
    void Event_Construct() override { Dyn().SetDefault(u"AnimationName", QByteArray()); }
  };
  PlaceItem<PlainItem>(project, area, QStringLiteral("Intro"));
  auto placeholder =
      claItemNotSupported::NewPending(&project, std::make_unique<claDynamicVariables>(&project), QStringLiteral("Animation"));
  placeholder->Dyn().Assign(u"AnimationName", QStringLiteral("Intro"));
  area.Space[0]->Item.push_back(std::move(placeholder));
  EXPECT_FALSE(OnPage(QStringLiteral("Intro")));
}

TEST_F(Placement, TemplateAreasOfThePageAreasAreSearchedButGroupsAndBrokenLinksAreNot) {
  claPageArea& t = AddTemplateArea();
  PlaceItem(project, t, QStringLiteral("FromTemplate"));
  claPageArea& user = AddArea();
  EXPECT_FALSE(OnPage(QStringLiteral("FromTemplate")));
  UseTemplate(user, t);
  EXPECT_TRUE(OnPage(QStringLiteral("FromTemplate")));
  EXPECT_TRUE(OnPage(QStringLiteral("FromTemplate"), &user));

  // A chain of two template areas is followed to its end.
  claPageArea& outer = AddTemplateArea();
  PlaceItem(project, outer, QStringLiteral("Outer"));
  UseTemplate(t, outer);
  EXPECT_TRUE(OnPage(QStringLiteral("Outer")));

  // A template id that names no template area ends the chain.
  claPageArea& stray = AddArea();
  PlaceItem(project, stray, QStringLiteral("Own"));
  stray.Dyn().Assign(u"TemplateArea", qint64(987654));
  EXPECT_TRUE(OnPage(QStringLiteral("Own"), &stray));
  EXPECT_FALSE(OnPage(QStringLiteral("Outer"), &stray));
}

TEST_F(Placement, TemplateAreasNamingEachOtherEndTheWalk) {
  // Regression: a damaged file whose template areas lead back into their own chain hung the build.
  claPageArea& a = AddTemplateArea();
  claPageArea& b = AddTemplateArea();
  UseTemplate(a, b);
  UseTemplate(b, a);
  UseTemplate(AddArea(), a);
  EXPECT_FALSE(OnPage(QStringLiteral("Nowhere")));
  TestTriggerItem* inB = PlaceItem(project, b, QStringLiteral("InB"));
  EXPECT_TRUE(OnPage(QStringLiteral("InB")));
  // The element ids of the page's triggers and the objects a step can name end the walk too.
  EXPECT_EQ(project.Animation().TriggerId(page, nullptr, *inB), QStringLiteral("InB"));
  const qint64 object = PlaceObject(project, a, QStringLiteral("inA"));
  project.Animation().CollectPageObjects(page, nullptr);
  qint64 id = 0;
  EXPECT_EQ(project.Animation().GetPageObject(id, QStringLiteral("INA")), QStringLiteral("inA"));
  EXPECT_EQ(id, object);
}

TEST_F(Placement, FunctionNamesAreScriptIdentifiers) {
  EXPECT_EQ(claAnimation::GetFunctionName(QStringLiteral("Intro_1")), QStringLiteral("animationIntro_1"));
  EXPECT_EQ(claAnimation::GetFunctionName(QStringLiteral("fade-in")), QStringLiteral("animationfade$in"));
  EXPECT_NE(claAnimation::GetFunctionName(QStringLiteral("fade-in")), claAnimation::GetFunctionName(QStringLiteral("fade_in")));
}
