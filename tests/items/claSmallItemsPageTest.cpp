// A built page holding a counter, a frame, a code item and an animation trigger, and a group with a
// rotated member: valid HTML and CSS by the Nu Html Checker.
#include "claExportPages.h"
#include "claHtmlChecker.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemGroup.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Gives every item the same 300 by 150 box, so the steps of 400 and 200 between the positions
// below keep the boxes in the area apart: the counter ends at 150 and the frame starts at 200. The
// caller owns the result until it moves it into a list.
std::unique_ptr<claPageItem> Item(claProject& project, const char* type, qint64 id, qint64 left, qint64 top) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &project, nullptr);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Id", id);
  d.Assign(u"Left", left);
  d.Assign(u"Top", top);
  d.Assign(u"Width", qint64(300));
  d.Assign(u"Height", qint64(150));
  return item;
}
}  // namespace

TEST(SmallItemsPage, TheBuiltPagePassesTheChecker) {
  SOLVANTO_REQUIRE_CHECKER();
  QTemporaryDir temp;
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  page->Dyn().Assign(u"Title", QStringLiteral("Small items"));
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QStringLiteral("A")));
  // Index 1 is the area pushed just above; this counts on the page having made an area of its own
  // at index 0.
  auto& items = page->Area[1]->Space[0]->Item;
  const QString table = QStringLiteral("<table><tr><td>1</td><td>2</td></tr></table>");
  items.push_back(Item(project, "Counter", 10, 0, 0));
  items.push_back(Item(project, "Frame", 11, 0, 200));
  auto code = Item(project, "Code", 12, 0, 400);
  code->Dyn().Assign(u"Code", table);
  items.push_back(std::move(code));
  auto trigger = Item(project, "Animation", 13, 400, 0);
  trigger->Dyn().Assign(u"AnimationName", QStringLiteral("intro"));
  items.push_back(std::move(trigger));
  auto group = Item(project, "Group", 14, 400, 200);
  // Taken before the group is moved into the list: the move hands over ownership but leaves the
  // object where it is. The cast gives null for another type, and the assertion stops the test
  // before g is used.
  auto* g = dynamic_cast<claItemGroup*>(group.get());
  ASSERT_TRUE(g);
  auto member = Item(project, "Code", 15, 10, 10);
  member->Dyn().Assign(u"Code", QStringLiteral("<p>inside</p>"));
  member->Dyn().Assign(u"Rotation", qint64(20));
  g->Item.push_back(std::move(member));
  items.push_back(std::move(group));

  const claExportedPages out = claExportPages(project, temp.path(), {page});
  ASSERT_EQ(out.files.size(), 1);
  QFile f(out.files[0]);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  // The table must appear character for character, so a code item's text reaches the page
  // unescaped; escaping would turn its angle brackets into entities.
  EXPECT_TRUE(html.contains(table));
  EXPECT_TRUE(html.contains(QStringLiteral("<p>inside</p>")));
  EXPECT_TRUE(html.contains(QStringLiteral("counter.php?src=")));
  EXPECT_TRUE(html.contains(QStringLiteral("<iframe src=")));
  EXPECT_TRUE(html.contains(QStringLiteral("id=\"intro\"")));
  // The stylesheet is a file of its own, so it needs a second check. The messages are printed when
  // a check fails.
  const auto errors = claHtmlChecker::Errors(claHtmlChecker::Check(out.files));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  const auto cssErrors = claHtmlChecker::Errors(claHtmlChecker::CheckCss({out.stylesheet}));
  EXPECT_TRUE(cssErrors.isEmpty()) << claHtmlChecker::Text(cssErrors).toStdString();
}
