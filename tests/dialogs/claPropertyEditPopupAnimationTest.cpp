// The animation popup's rows: which animation items of the shown page it offers, and in which order.
#include "Multilingual.h"
#include "RecordingCanvasView.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claPropertyEditPopupAnimation.h"
#include "claSpace.h"

#include <gtest/gtest.h>

namespace {
struct AnimationPage {
  AnimationPage() {
    Multilingual::LoadLanguageText(
        u"AnimationPropertyHoverPopupNone: none\nAnimationPropertyHoverPopupNoAnimationOnPage: no animation\n");
    project.Editor = &canvas;
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
    page = project.Page.back().get();
  }
  claPageArea* AddArea(qint64 templateId = 0) {
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("A")));
    page->Area.back()->Dyn().Assign(u"TemplateArea", templateId);
    return page->Area.back().get();
  }
  claPageArea* AddTemplate(qint64 templateId = 0) {
    project.TemplateArea.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QStringLiteral("T")));
    project.TemplateArea.back()->Dyn().Assign(u"TemplateArea", templateId);
    return project.TemplateArea.back().get();
  }
  static void AddAnimation(std::vector<std::unique_ptr<claPageItem>>& items, const char* name) {
    auto item = claItemFactory::Create(QStringLiteral("Animation"), nullptr, nullptr);
    item->Dyn().Assign(u"AnimationName", QString::fromUtf8(name));
    items.push_back(std::move(item));
  }
  // Each row as "caption=value"; "-" for the separator, "(off)" after a row that cannot be chosen.
  QStringList Rows() {
    claDynamicVariables record(&project);
    record.SetDefault(u"AnimationMouseOver", QByteArray());
    claPropertyEditPopupAnimation popup(&record, QStringLiteral("Over"), QStringLiteral("AnimationMouseOver"), &project,
                                        QStringLiteral("HasAnimationMouseOver"));
    QStringList out;
    for (const auto& row : popup.Menu()) {
      if (!row.hasTag) {
        out << "-";
        continue;
      }
      out << (row.enabled ? QString(row.text + "=" + row.tag.ToString()) : QString(row.text + " (off)"));
    }
    return out;
  }
  claProject project;
  RecordingCanvasView canvas;
  claPage* page = nullptr;
};
}  // namespace

TEST(PropertyEditPopupAnimation, WithoutAnimationsOnlyNoneCanBeChosen) {
  AnimationPage f;
  f.AddArea();
  f.canvas.page = f.page;
  EXPECT_EQ(f.Rows(), (QStringList{"none=", "-", "no animation (off)"}));
}

// The area's own items first, then every template area of its chain; each name as typed, each
// value the element id.
TEST(PropertyEditPopupAnimation, OffersTheAreaThenItsWholeTemplateChain) {
  AnimationPage f;
  claPageArea* outer = f.AddTemplate();
  claPageArea* inner = f.AddTemplate(outer->Id());
  claPageArea* area = f.AddArea(inner->Id());
  claPageArea* second = f.AddArea(inner->Id());
  AnimationPage::AddAnimation(outer->Item(), "Outer");
  AnimationPage::AddAnimation(inner->Item(), "fade in!");
  AnimationPage::AddAnimation(area->Item(), "Own");
  AnimationPage::AddAnimation(second->Item(), "Own");
  f.canvas.page = f.page;
  EXPECT_EQ(f.Rows(), (QStringList{"none=", "-", "Own=Own", "fade in!=fadein", "Outer=Outer", "Own=Own",
                                   "fade in!=fadein", "Outer=Outer"}));
  EXPECT_EQ(claPropertyEditPopupAnimation::AnimationNames(f.page), (QStringList{"Own", "fadein", "Outer"}));
}

// A damaged project whose templates name each other must not hang the panel.
TEST(PropertyEditPopupAnimation, TemplateLoopEndsAtTheFirstRepeat) {
  AnimationPage f;
  claPageArea* a = f.AddTemplate();
  claPageArea* b = f.AddTemplate(a->Id());
  a->Dyn().Assign(u"TemplateArea", b->Id());
  claPageArea* self = f.AddTemplate();
  self->Dyn().Assign(u"TemplateArea", self->Id());
  AnimationPage::AddAnimation(a->Item(), "A");
  AnimationPage::AddAnimation(b->Item(), "B");
  AnimationPage::AddAnimation(self->Item(), "Self");
  f.AddArea(b->Id());
  f.AddArea(self->Id());
  f.canvas.page = f.page;
  EXPECT_EQ(f.Rows(), (QStringList{"none=", "-", "B=B", "A=A", "Self=Self"}));
}

// Only the shown space's items stand on the page; items inside a group are not offered.
TEST(PropertyEditPopupAnimation, OnlyTheShownSpaceAndNoGroupedItems) {
  AnimationPage f;
  claPageArea* area = f.AddArea();
  auto group = claItemFactory::Create(QStringLiteral("Group"), nullptr, nullptr);
  ASSERT_NE(group->GroupItems(), nullptr);
  AnimationPage::AddAnimation(*group->GroupItems(), "Grouped");
  area->Item().push_back(std::move(group));
  AnimationPage::AddAnimation(area->Item(), "First");
  area->Space.push_back(std::make_unique<claSpace>(area));
  AnimationPage::AddAnimation(area->Space[1]->Item, "Hidden");
  f.canvas.page = f.page;
  EXPECT_EQ(f.Rows(), (QStringList{"none=", "-", "First=First"}));
  area->SpacePos = 1;
  EXPECT_EQ(f.Rows(), (QStringList{"none=", "-", "Hidden=Hidden"}));
}

// An area template open on its own offers its items and those of its template.
TEST(PropertyEditPopupAnimation, AnAreaTemplateShownAloneOffersItsChain) {
  AnimationPage f;
  claPageArea* base = f.AddTemplate();
  claPageArea* shown = f.AddTemplate(base->Id());
  AnimationPage::AddAnimation(shown->Item(), "Shown");
  AnimationPage::AddAnimation(base->Item(), "Base");
  f.canvas.area = shown;
  EXPECT_EQ(f.Rows(), (QStringList{"none=", "-", "Shown=Shown", "Base=Base"}));
}
