/*
 * Checks the names a project proposes, accepts or repairs for pages, templates and aliases, the
 * file suffix of a page, and the path labels of the page list. The tests build a claProject in
 * memory, put pages and templates straight into its lists with ids chosen by the test, and switch
 * properties through Dyn() before asking for a name. Clashes are decided from those lists, so what
 * is added before a call determines its result. The fixture loads a few fixed words first, because
 * default names and the start page's label come from the language text.
 */
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"

#include <gtest/gtest.h>

namespace {
// The project owns the new page and the returned pointer only borrows it. It stays valid while
// further pages are added, since the vector moves the unique_ptr and not the page. The parent id
// is not checked here, so tests can build orphans and loops.
claPage* AddPage(claProject& p, qint64 id, qint64 parent, const QString& name) {
  p.Page.push_back(std::make_unique<claPage>(&p, nullptr, id, parent, name));
  return p.Page.back().get();
}

class ProjectNames : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageText(
        u"ProjectDeafultPageName: page\nProjectGetDefaultPageTemplateName: Template\n"
        u"ProjectGetDefaultAreaTemplateName: Area\nProjectListPageNameStartPage: Start\n");
  }
};
}  // namespace

TEST_F(ProjectNames, DefaultPageNameCountsOnlySiblingsAndStartsNumberingAtOne) {
  claProject p;
  AddPage(p, 1, 0, QStringLiteral("start"));
  EXPECT_EQ(p.GetDefaultNamePage(1), QStringLiteral("page"));
  // These two take the bare name and number 1 under parent 1.
  AddPage(p, 2, 1, QStringLiteral("PAGE"));  // other letter case counts as taken
  AddPage(p, 3, 1, QStringLiteral("page_1"));
  AddPage(p, 4, 2, QStringLiteral("page_2"));  // another parent's child does not count
  // A page template is kept in another list, so its name must not use up page_2 either.
  p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 5, 0, QStringLiteral("page_2")));
  EXPECT_EQ(p.GetDefaultNamePage(1), QStringLiteral("page_2"));
  // The second argument replaces the base word from the language text and is returned bare as long
  // as no sibling has it.
  EXPECT_EQ(p.GetDefaultNamePage(1, QStringLiteral("link")), QStringLiteral("link"));
  AddPage(p, 6, 1, QStringLiteral("link"));
  EXPECT_EQ(p.GetDefaultNamePage(1, QStringLiteral("link")), QStringLiteral("link_1"));
}

TEST_F(ProjectNames, DefaultTemplateNamesJoinWithABlank) {
  claProject p;
  EXPECT_EQ(p.GetDefaultNameTemplatePage(), QStringLiteral("Template"));
  EXPECT_EQ(p.GetDefaultNameTemplateArea(), QStringLiteral("Area"));
  // Differs from the default word in letter case alone and must still block it, so the next
  // proposal is numbered.
  p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 1, 0, QStringLiteral("template")));
  p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, nullptr, 2, QStringLiteral("Area")));
  p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, nullptr, 3, QStringLiteral("Area 1")));
  EXPECT_EQ(p.GetDefaultNameTemplatePage(), QStringLiteral("Template 1"));
  EXPECT_EQ(p.GetDefaultNameTemplateArea(), QStringLiteral("Area 2"));
}

TEST_F(ProjectNames, PageNamesTable) {
  claProject p;
  AddPage(p, 1, 0, QStringLiteral("index"));
  AddPage(p, 2, 1, QStringLiteral("contact"));
  AddPage(p, 3, 1, QStringLiteral("about"));
  claPage* news = AddPage(p, 4, 1, QStringLiteral("news"));
  // Makes the page a directory, whose valid names carry no suffix.
  news->Dyn().Assign(u"Directory", true);
  claPage* locked = AddPage(p, 5, 4, QStringLiteral("members"));
  // Changes the suffix this page's names must have from html to php.
  locked->Dyn().Assign(u"HasPasswordProtection", true);
  // No page has the id 99; the entry shows that a name used under some other parent stays free
  // under parent 1.
  AddPage(p, 6, 99, QStringLiteral("elsewhere"));

  // own is the id of the page being named, whose present name is no clash. parent is the place the
  // name is tested for and may differ from the page's present parent, as in the row with 2 and 4.
  struct Case {
    const char16_t* name;
    qint64 own, parent;
    bool valid;
  } cases[] = {
      {u"contact.html", 2, 1, true},       // its own name
      {u"CONTACT.HTML", 2, 1, true},       // letter case of stem and suffix
      {u"my-page_2.html", 2, 1, true},
      {u"contact", 2, 1, false},           // no suffix
      {u"contact.php", 2, 1, false},       // not the page's suffix
      {u"a.b.html", 2, 1, false},          // two dots
      {u"my page.html", 2, 1, false},      // blank
      {u"\u00e4.html", 2, 1, false},       // letter outside the file-name alphabet
      {u".html", 2, 1, false},             // empty stem
      {u"", 2, 1, false},
      {u"../x.html", 2, 1, false},
      {u"a/b.html", 2, 1, false},
      {u"a\\b.html", 2, 1, false},
      {u"a\tb.html", 2, 1, false},
      {u"about.html", 2, 1, false},        // a sibling's name
      {u"About.html", 2, 1, false},
      {u"elsewhere.html", 2, 1, true},     // the name is taken under another parent only
      {u"about.html", 2, 4, true},         // tested for another parent
      {u"news", 4, 1, true},               // a directory has no dot
      {u"news.html", 4, 1, false},
      {u"members.php", 5, 4, true},        // protected pages need server code
      {u"members.html", 5, 4, false},
      {u"x.html", 77, 1, false},           // no page carries the own id
  };
  for (const Case& c : cases)
    EXPECT_EQ(p.IsNameValidPage(QString::fromUtf16(c.name), c.own, c.parent), c.valid)
        << QString::fromUtf16(c.name).toStdString() << " own " << c.own;
}

TEST_F(ProjectNames, PageNameLengthCountsTheExtension) {
  claProject p;
  AddPage(p, 1, 0, QStringLiteral("index"));
  AddPage(p, 2, 1, QStringLiteral("x"));
  // The limit covers stem, dot and suffix: abcde.html has 5 + 5 = 10 characters and fits,
  // abcdef.html has 11 and does not.
  p.Dyn().Assign(u"MaxFilenameLength", qint64(10));
  EXPECT_TRUE(p.IsNameValidPage(QStringLiteral("abcde.html"), 2, 1));
  EXPECT_FALSE(p.IsNameValidPage(QStringLiteral("abcdef.html"), 2, 1));
}

TEST_F(ProjectNames, SuffixFollowsServerCode) {
  claProject p;
  claPage* top = AddPage(p, 1, 0, QStringLiteral("index"));
  claPage* page = AddPage(p, 2, 1, QStringLiteral("a"));
  // A value other than html shows that the suffix of a plain page is read from the project.
  p.Dyn().Assign(u"CodeFileSuffix", QByteArray("htm"));
  EXPECT_EQ(page->GetSuffix(), QStringLiteral("htm"));
  page->Dyn().Assign(u"HasRedirect3", true);
  EXPECT_EQ(page->GetSuffix(), QStringLiteral("php"));
  // Each cause is switched off before the next one is tried, so that a php result can come from
  // one cause alone.
  page->Dyn().Assign(u"HasRedirect3", false);
  // Set on the parent while the child is asked: protection reaches down to the pages below.
  top->Dyn().Assign(u"HasPasswordProtection", true);
  EXPECT_EQ(page->GetSuffix(), QStringLiteral("php"));
  top->Dyn().Assign(u"HasPasswordProtection", false);
  page->Area.push_back(std::make_unique<claPageArea>(&p, nullptr, 3, QString()));
  // The page's area list already has an entry at index 0, so the area just appended is at index 1.
  page->Area[1]->Dyn().Assign(u"Guestbook", true);
  EXPECT_EQ(page->GetSuffix(), QStringLiteral("php"));
}

TEST_F(ProjectNames, TemplateNamesTable) {
  claProject p;
  p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 1, 0, QStringLiteral("Main")));
  p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 2, 0, QStringLiteral("Side")));
  p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, nullptr, 3, QStringLiteral("Main")));
  // Fifty characters is the longest template name accepted; the second row adds one more and
  // fails.
  const QString fifty(50, QLatin1Char('x'));
  // An own id of 0 belongs to no template here, so any equal name counts as a clash. page and area
  // are the results expected from the two checks for the same name and id.
  struct Case {
    QString name;
    qint64 own;
    bool page, area;
  } cases[] = {
      {fifty, 0, true, true},
      {fifty + QLatin1Char('x'), 0, false, false},
      {QString(), 0, false, false},
      {QStringLiteral("My template, v. 2!"), 0, true, true},
      {QStringLiteral("two\nlines"), 0, false, false},
      {QStringLiteral("MAIN"), 0, false, false},
      {QStringLiteral("main"), 1, true, false},  // the template page's own name; area 3 is another id
      {QStringLiteral("main"), 3, false, true},
      {QStringLiteral("Side"), 0, false, true},  // a page template's name is free for an area template
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.IsNameValidTemplatePage(c.name, c.own), c.page) << c.name.toStdString();
    EXPECT_EQ(p.IsNameValidTemplateArea(c.name, c.own), c.area) << c.name.toStdString();
  }
}

TEST_F(ProjectNames, AliasNamesTable) {
  claProject p;
  AddPage(p, 1, 0, QStringLiteral("index"));
  // An alias keeps its whole file name, extension included, as the page name.
  AddPage(p, 2, 1, QStringLiteral("report.pdf"));
  AddPage(p, 3, 1, QStringLiteral("contact"));
  p.Dyn().Assign(u"MaxFilenameLength", qint64(20));
  struct Case {
    const char16_t* name;
    qint64 own;
    bool valid;
  } cases[] = {
      {u"My File (2).tar.gz", 0, true},  // any characters and dots
      {u"REPORT.PDF", 0, false},
      {u"report.pdf", 2, true},
      {u"Contact", 0, false},            // an ordinary page's name clashes too
      {u"aaaaaaaaaaaaaaaaaaaaa", 0, false},  // 21 characters
      {u"", 0, false},
      {u".", 0, false},
      {u"..", 0, false},
      {u"../etc", 0, false},
      {u"a/b", 0, false},
      {u"a\\b", 0, false},
      {u"line\nfeed", 0, false},
      {u"del\u007f", 0, false},
      {u" lead", 0, false},   // blanks at either end do not survive every server
      {u"trail ", 0, false},
      {u"in side", 0, true},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromUtf16(c.name);
    EXPECT_EQ(p.IsNameValidAlias(name, c.own, 1), c.valid) << name.toStdString();
  }
  // Tested apart from the table because fromUtf16 without a length stops at the first zero
  // character, so a row could not carry one.
  EXPECT_FALSE(p.IsNameValidAlias(QStringLiteral("nul") + QChar(0), 0, 1));
}

TEST_F(ProjectNames, CorrectedAliasNames) {
  claProject p;
  AddPage(p, 1, 0, QStringLiteral("index"));
  AddPage(p, 2, 1, QStringLiteral("report.pdf"));
  AddPage(p, 3, 1, QStringLiteral("archive.tar.gz"));
  AddPage(p, 4, 1, QStringLiteral("report_1.pdf"));
  AddPage(p, 5, 1, QStringLiteral("notes"));
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("free.txt"), 1), QStringLiteral("free.txt"));
  // report.pdf and report_1.pdf are both taken, so 2 is the first free number.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("report.pdf"), 1), QStringLiteral("report_2.pdf"));
  // The number goes before the last dot, so only gz counts as the extension.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("archive.tar.gz"), 1), QStringLiteral("archive.tar_1.gz"));
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("notes"), 1), QStringLiteral("notes_1"));
  // With nothing after the last dot, the dot is dropped as well.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("dot."), 1), QStringLiteral("dot"));
  // Page 2 has no children, so the name is free there.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("report.pdf"), 2), QStringLiteral("report.pdf"));

  // Longer than the limit: the stem is shortened instead of searching without end.
  p.Dyn().Assign(u"MaxFilenameLength", qint64(10));
  // With a limit of 10, .pdf takes 4 characters and leaves 6 for the stem.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("averylongname.pdf"), 1), QStringLiteral("averyl.pdf"));
  // The name fits exactly but is taken; _1 and .pdf need 6 characters, which leaves 4 of the stem.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("report.pdf"), 1), QStringLiteral("repo_1.pdf"));
  // Nothing can make these safe, or fit.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("x.averylongextension"), 1), QString());
  // A control character is not replaced; the empty result tells the caller that there is no usable
  // name.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral("bad\u0001name"), 1), QString());
  // Losing the last dot leaves a single dot, which is no valid alias, and the number turns it into
  // one.
  EXPECT_EQ(p.GetCorrectedAliasName(QStringLiteral(".."), 1), QStringLiteral("._1"));
}

TEST_F(ProjectNames, PathLabels) {
  claProject p;
  // As the start page, its own name does not appear in the paths of the pages below it: page 2 is
  // /contact.html.
  AddPage(p, 1, 0, QStringLiteral("home"));
  AddPage(p, 2, 1, QStringLiteral("contact"));
  claPage* dir = AddPage(p, 3, 1, QStringLiteral("docs"));
  dir->Dyn().Assign(u"Directory", true);
  claPage* sub = AddPage(p, 4, 3, QStringLiteral("api"));
  sub->Dyn().Assign(u"HasSubPages", true);
  AddPage(p, 5, 4, QStringLiteral("intro"));
  claPage* secret = AddPage(p, 6, 4, QStringLiteral("secret"));
  secret->Dyn().Assign(u"HasPasswordProtection", true);
  // Aliases and external links are labelled with a closing slash and get no page suffix.
  AddPage(p, 7, 1, QStringLiteral("file.zip"))->Dyn().Assign(u"Alias", QByteArray("../file.zip"));
  AddPage(p, 8, 1, QStringLiteral("shop"))->Dyn().Assign(u"IsExternalMenuLink", true);
  AddPage(p, 9, 0, QStringLiteral("top"));
  // The parent 55 does not exist, so the path begins at this page.
  AddPage(p, 10, 55, QStringLiteral("lost"));
  // Pages 11 and 12 are each other's parent. From 11 the walk goes to 12 and stops on meeting 11
  // again.
  AddPage(p, 11, 12, QStringLiteral("loopa"));
  AddPage(p, 12, 11, QStringLiteral("loopb"));

  struct Case {
    qint64 id;
    const char* label;
  } cases[] = {
      {1, "Start"},
      {0, "Start"},
      {2, "/contact.html"},
      {3, "/docs/"},
      {4, "/docs/api/"},
      {5, "/docs/api/intro.html"},
      {6, "/docs/api/secret.php"},
      {7, "/file.zip/"},
      {8, "/shop/"},
      {9, "/top.html"},
      {10, "/lost.html"},
      {11, "/loopb/loopa.html"},  // a parent loop ends at the first page met twice
      {99, ""},                   // no page carries the id
  };
  for (const Case& c : cases) EXPECT_EQ(p.GetListPageName(c.id), QString::fromLatin1(c.label)) << c.id;
}

// A drop names all its items from one set of the names under the parent; the names are those that
// asking again after each new entry gives, letter case and the length limit included.
TEST_F(ProjectNames, ADropNamesItsItemsFromOneSetAsOneByOneWould) {
  // With the limit 255 the three report.pdf entries become report_2.pdf, report_3.pdf and
  // report_5.pdf, because REPORT_4.pdf lies between them and clashes without regard to letter
  // case.
  const QStringList dropped = {"report.pdf", "report.pdf", "REPORT.pdf", "notes", "x", "report.pdf",
                               "averylongname.pdf", "averylongname.pdf", "notes"};
  // 255 leaves these names whole, while 10 forces shortened stems, which must stay distinct too:
  // the second long name becomes aver_1.pdf after averyl.pdf.
  for (const qint64 limit : {qint64(255), qint64(10)}) {
    SCOPED_TRACE(limit);
    claProject once, each;
    for (claProject* p : {&once, &each}) {
      p->Dyn().Assign(u"MaxFilenameLength", limit);
      AddPage(*p, 1, 0, QStringLiteral("index"));
      AddPage(*p, 2, 1, QStringLiteral("report.pdf"));
      AddPage(*p, 3, 1, QStringLiteral("Report_1.pdf"));
      AddPage(*p, 4, 1, QStringLiteral("notes"));
      AddPage(*p, 5, 2, QStringLiteral("x"));  // under another parent: no clash
    }
    // Taken once before the loop. No page is added to this project afterwards, so repeated names
    // can differ only if each call enters its result in the set.
    claProject::AliasNames names = once.GetAliasNames(1);
    QStringList fromSet, oneByOne;
    qint64 id = 10;
    for (const QString& name : dropped) {
      fromSet << once.GetCorrectedAliasName(name, names);
      oneByOne << each.GetCorrectedAliasName(name, 1);
      // An empty result is not a name and must not become a page.
      if (!oneByOne.last().isEmpty()) AddPage(each, id++, 1, oneByOne.last());
    }
    EXPECT_EQ(fromSet, oneByOne);
    // Equal lists alone would not show a name that both ways gave out twice.
    EXPECT_EQ(QSet<QString>(fromSet.begin(), fromSet.end()).size(), fromSet.size()) << "no name twice";
  }
}
