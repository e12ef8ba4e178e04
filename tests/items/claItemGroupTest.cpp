// The group item on a page: its members written at their own boxes inside the group, and its
// ungroup button dissolving it as one undoable step.
#include "export/BuildFixture.h"
#include "../RecordingCanvasView.h"

#include "Multilingual.h"
#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claItemGroup.h"
#include "claPageArea.h"
#include "claPropertySections.h"
#include "claTextFile.h"
#include "claUndoManager.h"


// The fixture's page helpers, for tests that build a project of their own.
struct BuildTools : BuildFixture {
  using BuildFixture::ItemContent;
  using BuildFixture::Read;
};

namespace {
// The item belongs to the caller and stands in no list yet. Its id goes into the markup as well,
// so id 13 yields "<p>member 13</p>" and a test can find that member in exported text.
std::unique_ptr<claPageItem> Member(claProject& project, qint64 id, qint64 left, qint64 top) {
  auto item = claItemFactory::Create(QStringLiteral("Code"), &project, nullptr);
  item->Dyn().Assign(u"Id", id);
  item->Dyn().Assign(u"Left", left);
  item->Dyn().Assign(u"Top", top);
  item->Dyn().Assign(u"Width", qint64(100));
  item->Dyn().Assign(u"Height", qint64(50));
  item->Dyn().Assign(u"Code", QStringLiteral("<p>member %1</p>").arg(id));
  return item;
}
}  // namespace

TEST(GroupItem, NestedMembersAreWrittenInsideTheGroupAtTheirOwnBoxes) {
  QTemporaryDir temp;
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  auto outer = claItemFactory::Create(QStringLiteral("Group"), &project, nullptr);
  auto inner = claItemFactory::Create(QStringLiteral("Group"), &project, nullptr);
  // These raw pointers stay usable after the unique_ptrs are moved, because a move passes on
  // ownership and leaves the object where it is; i is exported again further down.
  auto* o = dynamic_cast<claItemGroup*>(outer.get());
  auto* i = dynamic_cast<claItemGroup*>(inner.get());
  ASSERT_TRUE(o && i);
  o->Dyn().Assign(u"Id", qint64(10));
  i->Dyn().Assign(u"Id", qint64(11));
  i->Dyn().Assign(u"Left", qint64(30));
  i->Dyn().Assign(u"Top", qint64(40));
  auto rotated = Member(project, 12, 5, 6);
  rotated->Dyn().Assign(u"Rotation", qint64(30));
  rotated->Dyn().Assign(u"Opacity", qint64(50));
  i->Item.push_back(std::move(rotated));
  o->Item.push_back(Member(project, 13, 0, 0));
  o->Item.push_back(std::move(inner));
  claCreateWebsite site(&project, temp.path(), BuildKind::Export);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, page, &project);
  const QString content = BuildTools::ItemContent(*outer, html, site);
  // Each member's own wrapper and content, in member order, the inner group's inside its own.
  const qsizetype first = content.indexOf(QStringLiteral("<p>member 13</p>"));
  const qsizetype nested = content.indexOf(QStringLiteral("<p>member 12</p>"));
  // indexOf gives -1 for missing text, so this proves that member 13 was written, and the next
  // check proves both the presence of member 12 and its place after 13.
  ASSERT_GE(first, 0) << content.toStdString();
  ASSERT_GT(nested, first) << content.toStdString();
  // The wrappers a member alone would get: the group adds nothing around them.
  claCreateWebsite alone(&project, temp.path() + QStringLiteral("/alone"), BuildKind::Export);
  claTextFile aloneFile(alone.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile aloneHtml(&aloneFile, page, &project);
  // Whatever the page body holds before the export is skipped by this offset, leaving only the
  // inner group's own markup to compare.
  const qsizetype start = aloneHtml.BodyText().size();
  i->CallExport(aloneHtml, alone);
  EXPECT_TRUE(content.contains(aloneHtml.BodyText().mid(start))) << content.toStdString();
  // Member 13, group 11 and member 12 make three; the outer group's own wrapper is not in the text
  // that ItemContent returns.
  EXPECT_EQ(content.count(QStringLiteral(" pageItem")), 3);  // the three items below the group
}

TEST(GroupItem, TheUngroupButtonRestoresTheMembersAndOneUndoRegroups) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QStringLiteral("A")));
  page->SelectedArea = 1;
  // The page already has an area at index 0, so the one just added is at index 1, as SelectedArea
  // says.
  claPageArea* area = page->Area[1].get();
  RecordingCanvasView canvas;
  canvas.page = page;
  project.Editor = &canvas;
  area->Item().push_back(Member(project, 3, 10, 20));
  area->Item().push_back(Member(project, 4, 200, 40));
  // Slot 0 of the selection is a null placeholder and real entries start at 1, the same counting
  // as in the area's item list.
  area->Selected = {nullptr, area->Item()[1].get(), area->Item()[2].get()};
  area->Group();
  ASSERT_EQ(area->Item().size(), 2u);
  auto* group = dynamic_cast<claItemGroup*>(area->Item()[1].get());
  ASSERT_TRUE(group);
  area->Selected = {nullptr, group};
  // Grouping put the box's corner at 10, 20, so the members sit at 0, 0 and 190, 20 inside it.
  // With the group at 50, 60 they must come out at 50, 60 and 240, 80.
  group->Dyn().Assign(u"Left", qint64(50));
  group->Dyn().Assign(u"Top", qint64(60));
  // Closes the step that holds the move, so the ungrouping gets a step of its own and a single
  // Undo leaves the move in place.
  project.UndoManager()->StopStep(QStringLiteral("UndoMove"));

  claPropertySections sections;
  group->CallBuildPropertiesSelected(&sections);
  const claPropertyRow* button = nullptr;
  for (qsizetype s = 1; s <= sections.Count(); ++s)
    for (const claPropertyRow& row : sections.Section(s)->rows.Rows())
      if (row.kind == claPropertyRow::Kind::Button && row.captionKey == QLatin1String("GroupPropertyGroup")) button = &row;
  ASSERT_TRUE(button);
  EXPECT_EQ(button->buttonCaption, Multilingual::GetString(QStringLiteral("GroupPropertyGroupUngroup")));
  // A copy of the callable, so that it does not depend on the row while it dissolves the group the
  // row was built for.
  const auto action = button->action;
  EXPECT_TRUE(action());
  ASSERT_EQ(area->Item().size(), 3u);
  EXPECT_EQ(area->Item()[1]->Dyn().GetInt(u"Left"), 50);
  EXPECT_EQ(area->Item()[1]->Dyn().GetInt(u"Top"), 60);
  EXPECT_EQ(area->Item()[2]->Dyn().GetInt(u"Left"), 240);
  EXPECT_EQ(area->Item()[2]->Dyn().GetInt(u"Top"), 80);
  EXPECT_EQ(area->Item()[2]->Dyn().GetInt(u"Group"), 0);

  project.UndoManager()->Undo();
  ASSERT_EQ(area->Item().size(), 2u);
  // Fetched from the area again, since the earlier group pointer refers to an object that the
  // ungrouping took out of the list.
  auto* again = dynamic_cast<claItemGroup*>(area->Item()[1].get());
  ASSERT_TRUE(again);
  // Slot 0 plus the two members.
  EXPECT_EQ(again->Item.size(), 3u);
  // The canvas is declared after the project and destroyed before it, so the project must let go
  // of the pointer first.
  project.Editor = nullptr;
}
