// The animation trigger: unique element ids on placing, its marker element and its start entry.
#include "export/BuildFixture.h"
#include "../RecordingCanvasView.h"

#include "claAnimation.h"
#include "claHtmlFile.h"
#include "claItemAnimation.h"
#include "claItemFactory.h"
#include "claPageArea.h"
#include "claTextFile.h"

namespace {
// Makes the fixture's helper callable from plain TEST bodies, which build their own project and
// have no fixture object.
struct BuildTools : BuildFixture {
  using BuildFixture::ItemContent;
};

// The name goes straight into the record, so it stays as given, even when taken or unusable, until
// CallSetBase runs.
std::unique_ptr<claPageItem> Trigger(claProject& project, const QString& name) {
  auto item = claItemFactory::Create(QStringLiteral("Animation"), &project, nullptr);
  item->Dyn().Assign(u"AnimationName", name);
  return item;
}
// The cast is to a reference, so an item of another class throws instead of giving a null pointer.
QString ElementId(const std::unique_ptr<claPageItem>& item) {
  return dynamic_cast<claItemAnimation&>(*item).GetAnimationName();
}
}  // namespace

TEST(AnimationItem, PlacingGivesAnIdThatIsNeitherEmptyNorTakenOnThePage) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QStringLiteral("A")));
  // The name every later case has to avoid: its id drops the space, so "fade in" and "fadein!"
  // both come to "fadein", while "fade-in" keeps its hyphen and differs.
  page->Area[1]->Item().push_back(Trigger(project, QStringLiteral("fade in")));
  RecordingCanvasView canvas;
  canvas.page = page;
  project.Editor = &canvas;
  struct Case {
    QString name;
    bool kept;
  } cases[] = {
      {QStringLiteral("fade-in"), true},   // another id
      {QStringLiteral("fadein!"), false},  // the same element id as "fade in"
      {QStringLiteral("FADE IN"), false},  // ids compare without regard to case
      {QStringLiteral("!!"), false},       // no id at all
      {QString(), false},
  };
  for (const Case& c : cases) {
    auto item = Trigger(project, c.name);
    item->CallSetBase(&project);
    const QString id = ElementId(item);
    EXPECT_FALSE(id.isEmpty()) << c.name.toStdString();
    // Asked before the item joins the page, because afterwards its own id would count as taken.
    EXPECT_FALSE(project.Animation().IsAnimationOnPage(page, nullptr, id)) << c.name.toStdString();
    if (c.kept) EXPECT_EQ(item->Dyn().GetString(u"AnimationName"), c.name);
    else EXPECT_NE(item->Dyn().GetString(u"AnimationName"), c.name);
    page->Area[1]->Item().push_back(std::move(item));  // the next one must avoid it too
  }
  // The canvas is declared after the project and so is destroyed first; without this the project
  // would be left holding a dangling pointer.
  project.Editor = nullptr;
}

TEST(AnimationItem, ItWritesItsMarkerAndStartsOnItsTrigger) {
  struct Case {
    qint64 autoStart;
    bool once;
    const char* event;
    bool runsOnce;
  } cases[] = {{0, true, "", false},          {1, true, "load", false},      {2, true, "inview", true},
               {2, false, "inview", false},   {3, true, "scrollUp", true},   {4, true, "scrollDown", true},
               {5, true, "outview", true}};
  // The once setting is not simply passed through: a start on load gives false although once is
  // true, whereas "inview" follows the setting both ways.
  for (const Case& c : cases) {
    EXPECT_EQ(claItemAnimation::TriggerEvent(c.autoStart), QLatin1String(c.event)) << c.autoStart;
    EXPECT_EQ(claItemAnimation::RunsOnce(c.autoStart, c.once), c.runsOnce) << c.autoStart;
  }
  QTemporaryDir temp;
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  auto item = Trigger(project, QStringLiteral("slide-in now"));
  item->Dyn().Assign(u"Id", qint64(4));
  claCreateWebsite site(&project, temp.path(), BuildKind::Export);
  claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&file, page, &project);
  const QString content = BuildTools::ItemContent(*item, html, site);
  EXPECT_TRUE(content.startsWith(QStringLiteral("<div class=\"animationDiv linkShape"))) << content.toStdString();
  // The name "slide-in now" loses its space and keeps its hyphen, which gives the id
  // "slide-innow".
  EXPECT_TRUE(content.endsWith(QStringLiteral("\" id=\"slide-innow\"></div>\n"))) << content.toStdString();
  EXPECT_EQ(project.Animation().Link, nullptr);  // the item's link is lent for the call alone
  // A hyphen cannot stand in a script identifier but a dollar sign can, so "slide-innow" becomes
  // "slide$innow" behind the prefix.
  EXPECT_EQ(claAnimation::GetFunctionName(QStringLiteral("slide-innow")), "animationslide$innow");
}
