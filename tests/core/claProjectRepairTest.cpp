// Id repairs and the import of old code fields, as a file of an older format needs them.
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// The list decides whether the page becomes an ordinary page or a page template. The tests read
// the first added page at index 1, because index 0 is already taken in a new project. The returned
// reference stays valid when the list grows, since the vector holds pointers and not the pages
// themselves.
claPage& AddPage(claProject& p, std::vector<std::unique_ptr<claPage>>& list, qint64 id, qint64 parent = 0) {
  list.push_back(std::make_unique<claPage>(&p, std::make_unique<claDynamicVariables>(&p), id, parent, QString()));
  return *list.back();
}
// A templateArea of 0 means that the area follows no template. The key is written in either case,
// so it can be read back without a check.
claPageArea& AddArea(claProject& p, claPage& page, qint64 id, qint64 templateArea = 0) {
  page.Area.push_back(std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), id, QString()));
  page.Area.back()->Dyn().Assign(u"TemplateArea", templateArea);
  return *page.Area.back();
}
claPageArea& AddTemplateArea(claProject& p, qint64 id, qint64 templateArea = 0) {
  p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, std::make_unique<claDynamicVariables>(&p), id, QString()));
  p.TemplateArea.back()->Dyn().Assign(u"TemplateArea", templateArea);
  return *p.TemplateArea.back();
}
qint64 Get(const claDynamicVariables& d, const char16_t* key) { return d.GetInt(key); }
}  // namespace

TEST(claProjectRepairTest, CounterZeroRenumbersEverythingAsTheWorkedExample) {
  claProject p;
  p.Dyn().Assign(u"IdCounter", qint64(0));
  AddPage(p, p.Page, 5);
  claPage& nine = AddPage(p, p.Page, 9, 5);
  nine.Dyn().Assign(u"TemplatePage", qint64(3));
  claPage& twelve = AddPage(p, p.Page, 12);
  claPageArea& area = AddArea(p, twelve, 77, 4);
  claPage& templatePage = AddPage(p, p.TemplatePage, 3);
  claPageArea& templateOfTemplatePage = AddArea(p, templatePage, 78, 4);
  AddTemplateArea(p, 4);

  // This check also changes the project: it finds the counter at 0 and raises it to 1. It has to
  // run before the correction, which numbers on from the present counter, so that the start page
  // has 1 and the next page gets 2.
  ASSERT_TRUE(p.CheckIdCounterOldVersionPart1());
  EXPECT_EQ(Get(p.Dyn(), u"IdCounter"), 1);
  p.CorrectCounterOldVersion();
  // New ids run through the pages, then the page templates, then the area templates: 5, 9, 12
  // become 1, 2, 3, page template 3 becomes 4 and area template 4 becomes 5.
  EXPECT_EQ(Get(p.Page[1]->Dyn(), u"Id"), 1);
  EXPECT_EQ(Get(nine.Dyn(), u"Id"), 2);
  EXPECT_EQ(Get(twelve.Dyn(), u"Id"), 3);
  EXPECT_EQ(Get(templatePage.Dyn(), u"Id"), 4);
  EXPECT_EQ(Get(p.TemplateArea[1]->Dyn(), u"Id"), 5);
  // References are translated from old to new ids along with the objects: Parent 5 to 1,
  // TemplatePage 3 to 4, TemplateArea 4 to 5.
  EXPECT_EQ(Get(nine.Dyn(), u"Parent"), 1);
  EXPECT_EQ(Get(nine.Dyn(), u"TemplatePage"), 4);
  EXPECT_EQ(Get(area.Dyn(), u"TemplateArea"), 5);
  EXPECT_EQ(Get(templateOfTemplatePage.Dyn(), u"TemplateArea"), 5) << "areas of page templates follow too";
  EXPECT_EQ(Get(area.Dyn(), u"Id"), 77) << "areas of pages keep their ids";
  // The counter holds the last id given out, not the next free one.
  EXPECT_EQ(Get(p.Dyn(), u"IdCounter"), 5);
  EXPECT_FALSE(p.CheckIdCounterOldVersionPart2()) << "after the correction the rules hold";
}

TEST(claProjectRepairTest, SecondCheckFindsEachBrokenRule) {
  // One file per case, described by its counter, its page ids in order and at most one area
  // template. The rules are that the counter is not below the largest id, that the first page is
  // number 1, and that no id occurs twice, even between a page and an area template.
  struct Case {
    const char* name;
    qint64 counter;
    std::vector<qint64> pages;
    qint64 templateArea;  // 0: none
    bool broken;
  } cases[] = {
      {"sound", 3, {1, 2, 3}, 0, false},
      {"counter equal to the largest id passes", 4, {1, 2, 3}, 4, false},
      {"counter below the largest id", 3, {1, 2, 3}, 4, true},
      {"start page not 1", 9, {2, 3}, 0, true},
      {"repeat across kinds", 9, {1, 2}, 2, true},
  };
  for (const Case& c : cases) {
    claProject p;
    p.Dyn().Assign(u"IdCounter", c.counter);
    for (qint64 id : c.pages) AddPage(p, p.Page, id);
    if (c.templateArea) AddTemplateArea(p, c.templateArea);
    // The first check reacts to a zero counter only, so it must stay quiet for all of these.
    EXPECT_FALSE(p.CheckIdCounterOldVersionPart1()) << c.name;
    EXPECT_EQ(p.CheckIdCounterOldVersionPart2(), c.broken) << c.name;
  }
  // With no page there is no start page to test, and the check throws instead of answering true or
  // false.
  claProject none;
  none.Dyn().Assign(u"IdCounter", qint64(3));
  EXPECT_THROW(none.CheckIdCounterOldVersionPart2(), claFormatException) << "a file without pages";
}

TEST(claProjectRepairTest, CorrectionDrawsFromThePresentCounterAndKeepsZeroMeaningNone) {
  claProject p;
  // The start page gets 1 without drawing from the counter; the others continue from 20, so the
  // two pages numbered 7 become 21 and 22.
  p.Dyn().Assign(u"IdCounter", qint64(20));
  AddPage(p, p.Page, 0);          // an old start page numbered 0
  claPage& a = AddPage(p, p.Page, 7, 0);
  claPage& b = AddPage(p, p.Page, 7, 7);  // two pages with the old id 7
  claPage& c = AddPage(p, p.Page, 8, 7);
  c.Dyn().Assign(u"TemplatePage", qint64(99));  // names no template page
  p.CorrectCounterOldVersion();
  EXPECT_EQ(Get(p.Page[1]->Dyn(), u"Id"), 1);
  EXPECT_EQ(Get(a.Dyn(), u"Id"), 21);
  EXPECT_EQ(Get(b.Dyn(), u"Id"), 22);
  EXPECT_EQ(Get(a.Dyn(), u"Parent"), 0) << "a top page must not become a child of the old page 0";
  EXPECT_EQ(Get(c.Dyn(), u"Parent"), 22) << "the later of two equal old ids wins";
  // An old id with no new counterpart is left as it was.
  EXPECT_EQ(Get(c.Dyn(), u"TemplatePage"), 99);
}

namespace {
// Writes all three keys even for empty text, because the import throws on a record where an old
// key is missing.
void Code(claDynamicVariables& d, const char* header, const char* body, const char* css) {
  d.Assign(u"HtmlHeaderCode", QByteArray(header));
  d.Assign(u"HtmlBodyCode", QByteArray(body));
  d.Assign(u"HtmlCssCode", QByteArray(css));
}
// Areas and items keep their code under HtmlCodeCode and have no separate header and body like
// pages.
void AreaCode(claDynamicVariables& d, const char* code, const char* css) {
  d.Assign(u"HtmlCodeCode", QByteArray(code));
  d.Assign(u"HtmlCssCode", QByteArray(css));
}
// Puts the item into the area's first space, which a newly made area must therefore already have.
claPageItem& AddItem(claProject& p, claPageArea& area, const char* code, const char* css) {
  auto item = claItemFactory::Create(QStringLiteral("OldThing"), &p, std::make_unique<claDynamicVariables>(&p));
  AreaCode(item->Dyn(), code, css);
  area.Space.front()->Item.push_back(std::move(item));
  return *area.Space.front()->Item.back();
}
QString Unplaced(claPage& page) { return page.Snippets().Dyn().GetString(u"NotAllocatedCode"); }
}  // namespace

TEST(claProjectRepairTest, ImportGathersOldCodeInItsFixedOrder) {
  claProject p;
  claPage& templatePage = AddPage(p, p.TemplatePage, 50);
  Code(templatePage.Dyn(), "TH", "", "");
  claPage& page = AddPage(p, p.Page, 1);
  page.Dyn().Assign(u"TemplatePage", qint64(50));
  Code(page.Dyn(), "PH", "PB", "");
  page.Dyn().Assign(u"HtmlBeforeDocumentCode", QByteArray("PD"));
  claPageArea& deepest = AddTemplateArea(p, 60);
  AreaCode(deepest.Dyn(), "T2", "T2css");
  AddItem(p, deepest, "I2", "");
  // Makes a chain of two templates: area 11 follows 61, which follows 60. The import puts the
  // deepest one first, hence T2, T1, A in the result.
  claPageArea& middle = AddTemplateArea(p, 61, 60);
  AreaCode(middle.Dyn(), "T1", "");
  claPageArea& empty = AddArea(p, page, 10);
  AreaCode(empty.Dyn(), "", "");
  claPageArea& area = AddArea(p, page, 11, 61);
  AreaCode(area.Dyn(), "A", "");
  AddItem(p, area, "I1", "I1css");

  p.ImportSnippets();
  // Parts are joined by a blank line, and an empty part between others still leaves its separator.
  // After T2css the css of T1 and A is empty, which gives six newlines before I2; the empty css of
  // I2 gives four between I1 and I1css. Code comes before css, and the areas come before their
  // items.
  EXPECT_EQ(Unplaced(page), QStringLiteral("PD\n\nTH\n\nPH\n\nPB\n\n\n\n\n\nT2\n\nT1\n\nA\n\nT2css\n\n\n\n\n\nI2\n\nI1\n\n\n\nI1css"));
  // A page with content gets no snippet; all its old code waits in NotAllocatedCode.
  EXPECT_TRUE(page.Snippets().Snippet.empty());
  EXPECT_TRUE(page.Dyn().HasKey(u"HtmlHeaderCode")) << "the old keys stay";
}

TEST(claProjectRepairTest, ImportOfAPageWithoutContentMakesOneSnippet) {
  claProject p;
  claPage& page = AddPage(p, p.Page, 1);
  Code(page.Dyn(), "header", "abc", "css");
  // Without content only the body becomes a snippet. The header shows up neither in Before nor in
  // NotAllocatedCode, whose earlier text must survive.
  page.Dyn().Assign(u"DisableContent", true);
  page.Snippets().Dyn().Assign(u"NotAllocatedCode", QByteArray("kept"));
  claPage& blank = AddPage(p, p.Page, 2);
  Code(blank.Dyn(), "", "", "");
  blank.Dyn().Assign(u"DisableContent", true);
  p.ImportSnippets();
  ASSERT_EQ(page.Snippets().Snippet.size(), 1u);
  EXPECT_EQ(page.Snippets().Snippet[0]->Dyn().GetString(u"Code"), QStringLiteral("abc"));
  EXPECT_EQ(page.Snippets().Snippet[0]->Dyn().GetString(u"Before"), QString());
  EXPECT_EQ(Unplaced(page), QStringLiteral("kept"));
  EXPECT_TRUE(blank.Snippets().Snippet.empty());
}

TEST(claProjectRepairTest, ImportEndsOnTemplateAreasThatNameEachOther) {
  claProject p;
  claPage& page = AddPage(p, p.Page, 1);
  Code(page.Dyn(), "", "", "");
  // Area 10 leads to 60, 60 to 61, and 61 back to 60. The walk has to stop there, with each
  // template's code taken once.
  AreaCode(AddTemplateArea(p, 60, 61).Dyn(), "X", "");
  AreaCode(AddTemplateArea(p, 61, 60).Dyn(), "Y", "");
  AreaCode(AddArea(p, page, 10, 60).Dyn(), "A", "");
  p.ImportSnippets();
  EXPECT_EQ(Unplaced(page), QStringLiteral("Y\n\nX\n\nA"));
}

TEST(claProjectRepairTest, ImportFailsOnARecordWithoutTheOldKeys) {
  claProject p;
  AddPage(p, p.Page, 1);  // a page of a newer file has no "HtmlHeaderCode"
  EXPECT_THROW(p.ImportSnippets(), claKeyNotFoundException);
}

TEST(claProjectRepairTest, AnExhaustedCounterRefusesInsteadOfWrappingRound) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  claProject p;
  // One below the maximum, so exactly one more id can be given out. The second call must throw
  // before it writes the counter, as the last check shows.
  p.Dyn().Assign(u"IdCounter", kMax - 1);
  EXPECT_EQ(p.GetId(), kMax);
  EXPECT_THROW(p.GetId(), claOutOfBoundsException);
  EXPECT_EQ(Get(p.Dyn(), u"IdCounter"), kMax) << "the counter stays where it was";
}
