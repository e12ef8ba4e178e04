// The animation item's editor button: where it stands in the item's panel, what it hands the
// project's animation service, and the one undo step and change report of every press.
#include "Multilingual.h"
#include "RecordingCanvasView.h"
#include "TestAnimationTrigger.h"
#include "claAnimation.h"
#include "claAnimationValue.h"
#include "claHost.h"
#include "claItemAnimation.h"
#include "claPropertyEditButtonAnimation.h"
#include "claPropertyEditText.h"
#include "claPropertyEditPopup.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySections.h"
#include "ui/PanelFixture.h"

#include <gtest/gtest.h>

namespace {

// What the editor saw of the service while it was open.
struct Seen {
  int opened = 0;
  claLink* link = nullptr;
  claDynamicVariables* store = nullptr;
  QString key;
  QString value;
  QStringList objects;  // the page objects offered, by HTML id
};

class AnimationButton : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    area = AddAnimationPage(f.project, &page);
    trigger = PlaceItem<claItemAnimation>(f.project, *area, QStringLiteral("intro"));
    PlaceObject(f.project, *area, QStringLiteral("pic1"));
    f.project.Editor = &canvas;
    saved = Host().AnimationEditor;
    // Stands in for the modal editor window: records what it was given and, when asked, edits.
    Host().AnimationEditor = [this](claAnimation& service, claAnimationValue& value) {
      ++seen.opened;
      seen.link = service.Link;
      seen.store = service.PropertyDyn;
      seen.key = service.AnimationProperty;
      seen.value = value.Text();
      seen.objects.clear();
      for (const auto& [id, html] : service.PageObjects.Entries()) seen.objects << html;
      if (edited) value = *edited;
    };
  }
  void TearDown() override {
    Host().AnimationEditor = saved;
    f.project.Editor = nullptr;
  }
  // The trigger's panel as the property panel shows it; the button row.
  claPropertyEditButtonAnimation* BuildPanel() {
    claPropertySections sections;
    trigger->CallBuildPropertiesSelected(&sections);
    for (qsizetype s = 1; s <= sections.Count(); ++s) {
      if (sections.Section(s)->caption != Multilingual::GetString(QStringLiteral("AnimationPropertyAnimation"))) continue;
      claPropertyEditSection* section = f.AddSection(sections.Section(s)->caption);
      claPropertyRowsPanel::Deliver(section, sections.Section(s)->rows);
      f.Layout();
      rows = section;
      return dynamic_cast<claPropertyEditButtonAnimation*>(section->Row(2));
    }
    return nullptr;
  }
  static void Press(claPropertyEditButtonAnimation* button) {
    const int x = int(button->Width()) - 30;
    button->CallMouseDown(x, 5);
    button->CallMouseUp(x, 5);
  }

  PanelFixture f;
  RecordingCanvasView canvas;
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  claItemAnimation* trigger = nullptr;
  claPropertyEditSection* rows = nullptr;
  Seen seen;
  std::optional<claAnimationValue> edited;
  std::function<void(claAnimation&, claAnimationValue&)> saved;
};

TEST_F(AnimationButton, StandsAfterTheNameAndKnowsThePageTheCanvasShowed) {
  canvas.page = page;
  claPropertyEditButtonAnimation* button = BuildPanel();
  ASSERT_NE(button, nullptr);
  EXPECT_NE(dynamic_cast<claPropertyEditText*>(rows->Row(1)), nullptr) << "the name row first";
  EXPECT_NE(dynamic_cast<claPropertyEditPopup*>(rows->Row(3)), nullptr) << "the start rows after it";
  EXPECT_EQ(button->Caption(), Multilingual::GetString(QStringLiteral("AnimationPropertyAnimation")));
  EXPECT_EQ(button->ButtonCaption(), Multilingual::GetString(QStringLiteral("ButtonChoose...")));
  EXPECT_FALSE(button->ButtonCaption().isEmpty());
  EXPECT_EQ(button->AnimationProperty(), QStringLiteral("Animation"));
  EXPECT_EQ(button->Animation(), trigger);
  EXPECT_EQ(button->Page(), page);
  EXPECT_EQ(button->Area(), nullptr);
  EXPECT_EQ(button->Dyn(), &trigger->Dyn());
  EXPECT_EQ(button->Base(), &f.project);
  EXPECT_FALSE(button->HasCheckbox());
  EXPECT_FALSE(button->MqAcessible());
}

// A press closed without a change stores nothing and reports nothing: the document stays as it
// was and Redo is kept. An edit is one step that one undo takes back.
TEST_F(AnimationButton, APressStoresAnEditInOneStepAndAnUnchangedCloseNothing) {
  canvas.page = page;
  claPropertyEditButtonAnimation* button = BuildPanel();
  ASSERT_NE(button, nullptr);
  ChangeCounter changes(&f.panel);
  const QString before = trigger->Dyn().GetString(u"Animation");

  Press(button);
  ASSERT_EQ(seen.opened, 1);
  EXPECT_NE(seen.link, nullptr) << "the item's link object for link steps";
  EXPECT_EQ(seen.store, &trigger->Dyn());
  EXPECT_EQ(seen.key, QStringLiteral("Animation"));
  EXPECT_TRUE(seen.objects.contains(QStringLiteral("pic1"))) << seen.objects.join(u',').toStdString();
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(f.Steps(), 0);
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), before);
  // The service keeps nothing of the item once the editor has closed: the item may go first.
  EXPECT_EQ(f.project.Animation().Link, nullptr);
  EXPECT_EQ(f.project.Animation().PropertyDyn, nullptr);

  claAnimationValue value = claAnimationValue::Parse(before);
  value.repeat = true;
  edited = value;
  const QString after = value.Text();
  ASSERT_NE(after, before);
  Press(button);
  EXPECT_EQ(seen.opened, 2);
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), after);
  EXPECT_EQ(f.Steps(), 1);
  EXPECT_EQ(f.project.UndoManager()->StepNames().last(), Multilingual::GetString(QStringLiteral("UndoModification")));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(canvas.log.contains(QStringLiteral("UpdateSelection")));
  f.project.UndoManager()->Undo();
  EXPECT_EQ(trigger->Dyn().GetString(u"Animation"), before);
}

TEST_F(AnimationButton, AreaTemplateShownAloneGivesNoPageAndThatArea) {
  f.project.TemplateArea.push_back(
      std::make_unique<claPageArea>(&f.project, nullptr, f.project.GetId(), QStringLiteral("T")));
  claPageArea* shown = f.project.TemplateArea.back().get();
  PlaceObject(f.project, *shown, QStringLiteral("logo"));
  trigger = PlaceItem<claItemAnimation>(f.project, *shown, QStringLiteral("outro"));
  canvas.area = shown;
  claPropertyEditButtonAnimation* button = BuildPanel();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Page(), nullptr);
  EXPECT_EQ(button->Area(), shown);
  Press(button);
  ASSERT_EQ(seen.opened, 1);
  EXPECT_TRUE(seen.objects.contains(QStringLiteral("logo"))) << seen.objects.join(u',').toStdString();
  EXPECT_FALSE(seen.objects.contains(QStringLiteral("pic1"))) << "the page's objects are not offered";
}

TEST_F(AnimationButton, IgnoresPressesWhileAVariantSetIsActive) {
  canvas.page = page;
  claPropertyEditButtonAnimation* button = BuildPanel();
  ASSERT_NE(button, nullptr);
  claVarSetScope set(1);
  Press(button);
  EXPECT_EQ(seen.opened, 0);
  EXPECT_EQ(f.Steps(), 0);
}

}  // namespace
