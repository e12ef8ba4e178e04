// The breadcrumb and sitemap item: its keys and styles, the walks up and down the page tree
// (loops of damaged files included), and the markup and CSS of the trail and the sitemap.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claItemPath.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claStyleJournal.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QDateTime>
#include <QUrl>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ItemMarkup.h"

namespace {
// index(1) > products(2) > tools(3) > hammer(4); products > paint(5); about(6); hidden(7, inactive)
// below products; external(8) below products, a menu entry without its link.
struct Site {
  // Builds the tree described above in a new project for each test, so a test may damage parents
  // or flags freely. The one area goes on a page of the project, and Item puts its items there.
  Site() {
    Add(1, 0, "index", "Home", true);
    Add(2, 1, "products", "Products", true);
    Add(3, 2, "tools", "Tools & <More>", true);
    Add(4, 3, "hammer", "Hammer", false);
    Add(5, 2, "paint", "Paint", false);
    Add(6, 1, "about", "About", false);
    claPage* hidden = Add(7, 2, "hidden", "Hidden", false);
    hidden->Dyn().Assign(u"Active", false);
    claPage* external = Add(8, 2, "external", "Elsewhere", false);
    external->Dyn().Assign(u"IsExternalMenuLink", true);
    external->Dyn().Assign(u"UseExternalMenuLink", false);
    auto a = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
    a->Dyn().Assign(u"Width", qint64(900));
    // The plain pointer is taken before the area is moved into the page, which owns it from then
    // on. It stays valid because moving a unique_ptr does not move the object.
    area = a.get();
    project.Page[1]->Area.push_back(std::move(a));
  }
  // A parent is named by its id and not by a pointer, which is what lets tests build loops.
  // HasSubPages is stored as given and is not worked out from the children, so tests that change
  // parents set it themselves.
  claPage* Add(qint64 id, qint64 parent, const char* name, const char* title, bool subPages) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, QString::fromLatin1(name)));
    claPage* page = project.Page.back().get();
    page->Dyn().Assign(u"MenuTitle", QString::fromUtf8(title));
    page->Dyn().Assign(u"HasMenuTitle", true);
    page->Dyn().Assign(u"HasSubPages", subPages);
    return page;
  }
  // The keys are set before SetBase is called, and the item then goes into the area's first space,
  // which owns it. Type 0 is the trail and 1 the sitemap. The returned pointer is valid as long as
  // the Site.
  claItemPath* Item(qint64 type, qint64 baseFolder) {
    auto item = claItemFactory::Create(QStringLiteral("Path"), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", project.GetId());
    item->Dyn().Assign(u"Type", type);
    item->Dyn().Assign(u"BaseFolder", baseFolder);
    item->Dyn().Assign(u"Width", qint64(600));
    item->CallSetBase(&project);
    auto* path = dynamic_cast<claItemPath*>(item.get());
    area->Space[0]->Item.push_back(std::move(item));
    return path;
  }
  claPage* Page(qint64 id) const { return project.GetPage(id); }

  struct Built {
    QString body, css;
  };
  // Writes the item as if it stood on the given page, even though it is stored on another one.
  // Each call makes a new site with an empty stylesheet, so the CSS returned comes from this
  // export alone.
  Built Export(claItemPath* item, claPage* page, qint64 width = 600, bool preview = false) {
    claCreateWebsite site(&project, out.path(), preview ? BuildKind::Preview : BuildKind::Export);
    // The file takes the output path of the page, and the addresses in the markup are relative to
    // it. This is why the same trail has other links on another page.
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    item->CallExport(html, site);
    (void)width;
    return {html.BodyText(), site.Style->ExportStyle()};
  }

  claProject project;
  claPageArea* area = nullptr;
  QTemporaryDir out;
};

// Returns the first capture group of each match in document order, so a pattern has to have one
// group around the wanted text.
QStringList Texts(const QString& body, const QString& pattern) {
  QStringList out;
  const QRegularExpression re(pattern);
  for (auto it = re.globalMatch(body); it.hasNext();) out << it.next().captured(1);
  return out;
}
}  // namespace

// No project is passed, so the defaults must not depend on one. Type() names the kind of item,
// "Path", while the key "Type" is the choice between trail and sitemap.
TEST(ItemPath, NewItemIsASitemapWithTheStoredDefaults) {
  auto item = claItemFactory::Create(QStringLiteral("Path"), nullptr, std::make_unique<claDynamicVariables>());
  const claDynamicVariables& d = item->Dyn();
  EXPECT_EQ(item->Type(), QStringLiteral("Path"));
  EXPECT_EQ(d.GetInt(u"Type"), 1);
  EXPECT_EQ(d.GetInt(u"BaseFolder"), 1);
  EXPECT_EQ(d.GetString(u"Delemiter"), QStringLiteral(" > "));
  EXPECT_EQ(d.GetInt(u"EntryWidth"), 140);
  EXPECT_EQ(d.GetInt(u"ListType"), 9);
  EXPECT_EQ(d.GetInt(u"FontLineSpace"), 8);
  EXPECT_TRUE(d.GetBool(u"FontLineSpaceEnabled"));
  EXPECT_TRUE(d.GetBool(u"HoverChangeFont"));
  EXPECT_TRUE(d.GetBool(u"ActiveChangeFont"));
  EXPECT_FALSE(d.GetBool(u"VisitedChangeFont"));
  EXPECT_FALSE(d.GetBool(u"LinkFontEnabled"));
}

TEST(ItemPath, TrailRunsFromTheBaseFolderAndEndsOnALoop) {
  Site s;
  claItemPath* item = s.Item(0, 2);
  auto ids = [](const std::vector<claPage*>& trail) {
    std::vector<qint64> out;
    for (const claPage* p : trail) out.push_back(p->Dyn().GetInt(u"Id"));
    return out;
  };
  // From hammer the walk goes up 4, 3, 2 and stops at the base folder. The result is in reading
  // order, from the base folder down.
  EXPECT_EQ(ids(item->TrailOf(s.Page(4))), (std::vector<qint64>{2, 3, 4}));
  EXPECT_EQ(ids(item->TrailOf(s.Page(2))), (std::vector<qint64>{2}));
  // About is not below folder 2, so the walk never meets the base folder and the trail is the page
  // alone.
  EXPECT_EQ(ids(item->TrailOf(s.Page(6))), (std::vector<qint64>{6}));  // outside the base folder
  EXPECT_TRUE(item->PageInTree(s.Page(4)));
  // Page 1 lies above the base folder, which does not make it part of the tree below it.
  EXPECT_FALSE(item->PageInTree(s.Page(1)));
  EXPECT_FALSE(item->PageInTree(nullptr));
  // A damaged file: tools and hammer name each other as parents.
  s.Page(3)->Dyn().Assign(u"Parent", qint64(4));
  // The walk now goes 4, 3, 4 and never comes to folder 2. It has to notice the repeat, and the
  // page is then treated like one outside the base folder.
  EXPECT_FALSE(item->PageInTree(s.Page(4)));
  EXPECT_EQ(ids(item->TrailOf(s.Page(4))), (std::vector<qint64>{4}));
}

TEST(ItemPath, TrailOfDepthThreeLinksTheAncestorsAndEscapesTitlesAndDelimiter) {
  Site s;
  claItemPath* item = s.Item(0, 1);
  const auto b = s.Export(item, s.Page(3));
  const QString body = ItemMarkup(b.body);
  // The trail is inline text, where a line break in the markup would show as a blank between
  // entries.
  EXPECT_FALSE(body.contains(u'\n'));
  const QStringList hrefs = Texts(body, QStringLiteral("href=\"([^\"]*)\""));
  // The list is indexed below, so a wrong count has to end the test at this point.
  ASSERT_EQ(hrefs.size(), 3) << body.toStdString();
  // Short addresses of folder pages, from products/tools/index.html.
  EXPECT_EQ(hrefs[0], QStringLiteral("../../"));
  EXPECT_EQ(hrefs[1], QStringLiteral("../"));
  EXPECT_EQ(hrefs[2], QString());  // the page itself
  const QStringList titles = Texts(body, QStringLiteral(">([^<]*)</a>"));
  EXPECT_EQ(titles, (QStringList{"Home", "Products", "Tools &amp; &lt;More&gt;"}));
  // Three entries have two delimiters between them. Of the stored " > " the first blank becomes a
  // non-breaking one and the sign is escaped, while the last blank stays, so a line can wrap after
  // the delimiter.
  EXPECT_EQ(body.count(u"&nbsp;&gt; "), 2);
  EXPECT_TRUE(body.startsWith(u"<span class=\"fontStyle"));
  EXPECT_EQ(body.count(u"<span"), 1);
  EXPECT_TRUE(body.contains(u"</a></span>")) << body.toStdString();
  const QStringList classes = Texts(body, QStringLiteral("class=\"([^\"]*)\""));
  // The first class is that of the enclosing span and the other three belong to the links. The two
  // ancestors share one link style, and the shown page has the active one.
  ASSERT_EQ(classes.size(), 4);
  EXPECT_TRUE(classes[1].startsWith(u"linkStyle"));
  EXPECT_EQ(classes[1], classes[2]);
  EXPECT_TRUE(classes[3].startsWith(u"pathActiveFont"));
}

TEST(ItemPath, TrailEntryOfAPageTheBuildLeavesOutIsItsTitleWithoutLink) {
  Site s;
  claItemPath* item = s.Item(0, 1);
  s.Page(2)->Dyn().Assign(u"Active", false);
  const auto exported = s.Export(item, s.Page(3));
  // Home and Tools keep their links. Products is not written by the export, so a link to it would
  // lead nowhere, but its title stays between its delimiters.
  EXPECT_EQ(Texts(exported.body, QStringLiteral("href=\"([^\"]*)\"")).size(), 2);
  EXPECT_TRUE(exported.body.contains(u"&gt; Products&nbsp;&gt;"));
  // A preview writes every page: the entry links.
  const auto preview = s.Export(item, s.Page(3), 600, true);
  EXPECT_EQ(Texts(preview.body, QStringLiteral("href=\"([^\"]*)\"")).size(), 3);
}

TEST(ItemPath, SitemapColumnsAreTheBaseFoldersSubPagesWithNestedLists) {
  Site s;
  claItemPath* item = s.Item(1, 1);
  // Without the base folder's own entry the columns are just its sub-pages, products and about.
  item->Dyn().Assign(u"ShowBaseFolderEntry", false);
  const auto b = s.Export(item, s.Page(6));
  const QStringList lines = ItemMarkup(b.body).split(u'\n');
  // Columns: products (with tools > hammer, paint), about; hidden is inactive, external a plain entry.
  QStringList shape;
  // Turns each line of markup into a short word, so the nesting can be compared without class
  // names and addresses. The test for a linked entry comes before the one for a bare list item
  // because the second would match both.
  for (const QString& line : lines) {
    if (line.startsWith(u"<div class=\"fontStyle")) shape << "column";
    else if (line.startsWith(u"<div class=\"list")) shape << "open";
    else if (line.startsWith(u"<li><a")) shape << Texts(line, QStringLiteral(">([^<]*)</a>")).value(0);
    else if (line.startsWith(u"<li>")) shape << QStringLiteral("plain:") + line.mid(4, line.size() - 9);
    else if (line == u"</ul></div>") shape << "close";
    else if (line == u"</div>") shape << "end";
    else if (line.startsWith(u"<a ")) shape << QStringLiteral("head:") + Texts(line, QStringLiteral(">([^<]*)</a>")).value(0);
    else shape << line;
  }
  // Tools has a nested list, so its closing tag stands on a line of its own after "close". Hammer
  // and Paint are closed on their own line. About has no sub-pages and still gets an empty list.
  EXPECT_EQ(shape, (QStringList{"column", "head:Products", "open", "Tools &amp; &lt;More&gt;", "open", "Hammer", "close",
                                "</li>", "Paint", "plain:Elsewhere", "close", "end", "column", "head:About", "open", "close",
                                "end"}))
      << b.body.toStdString();
  EXPECT_TRUE(b.css.contains(u"list-style-type:disc;"));
  // The second column starts one default entry width, 140, from the left.
  EXPECT_TRUE(b.css.contains(u"left:140px;")) << b.css.toStdString();
}

TEST(ItemPath, SitemapColumnsWrapIntoRowsAndWidthsAreClamped) {
  struct Case {
    qint64 entryWidth, contentWidth;
    QStringList lefts;
  };
  // The base folder's entry is on here, which makes three columns. At 140 all three fit into 600
  // side by side. At 700 one is wider than the content, so each starts a new row at 0. A width of
  // -50 counts as 1 and gives 0, 1 and 2.
  const Case cases[] = {{140, 600, {"0", "140", "280"}},
                        {700, 600, {"0", "0", "0"}},
                        {-50, 600, {"0", "1", "2"}}};  // a damaged width reads as 1
  for (const Case& c : cases) {
    Site s;
    claItemPath* item = s.Item(1, 1);
    item->Dyn().Assign(u"EntryWidth", c.entryWidth);
    item->Dyn().Assign(u"Width", c.contentWidth);
    claCreateWebsite site(&s.project, s.out.path(), BuildKind::Export);
    claTextFile file(site.GetFileOfPage(s.Page(1)), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, s.Page(1), &s.project);
    item->CallExport(html, site);
    const QString css = site.Style->ExportStyle();
    // The pattern also accepts a minus sign, so a negative offset would be collected and not
    // passed over. Duplicates are dropped because the check asks only whether an offset occurs.
    QStringList lefts = Texts(css, QStringLiteral("left:(-?\\d+)px;"));
    lefts.removeDuplicates();
    for (const QString& left : c.lefts) EXPECT_TRUE(lefts.contains(left)) << c.entryWidth << " " << left.toStdString();
    EXPECT_FALSE(css.contains(u"left:-"));
  }
}

TEST(ItemPath, SitemapListsEndOnParentLoopsOfADamagedFile) {
  Site s;
  // paint names itself, tools and hammer name each other: both carry sub-pages.
  s.Page(5)->Dyn().Assign(u"Parent", qint64(5));
  // Together with tools, which is a folder from the start, every page in a loop now carries the
  // sub-page flag.
  s.Page(5)->Dyn().Assign(u"HasSubPages", true);
  s.Page(4)->Dyn().Assign(u"HasSubPages", true);
  s.Page(3)->Dyn().Assign(u"Parent", qint64(4));
  s.Page(4)->Dyn().Assign(u"Parent", qint64(3));
  s.Page(4)->Dyn().Assign(u"Id", qint64(4));
  claItemPath* item = s.Item(1, 2);
  const auto b = s.Export(item, s.Page(1));
  // The limit catches lists written over and over. A descent without end would not return from the
  // export at all.
  EXPECT_LT(b.body.size(), 5000);
}

TEST(ItemPath, ListTypesChooseTheListElementAndMarker) {
  struct Case {
    qint64 type;
    const char* element;
    const char* marker;
  };
  // Type 8 is the one numbered list. Type 13 is unknown, and its null element leads to the other
  // branch below: the entries are still written, but with no list element around them.
  const Case cases[] = {{7, "<ul", "list-style-type:none;"},   {8, "<ol", "list-style-type:decimal;"},
                        {9, "<ul", "list-style-type:disc;"},   {10, "<ul", "list-style-type:circle;"},
                        {11, "<ul", "list-style-type:square;"}, {13, nullptr, nullptr}};
  for (const Case& c : cases) {
    Site s;
    claItemPath* item = s.Item(1, 1);
    item->Dyn().Assign(u"ListType", c.type);
    const auto b = s.Export(item, s.Page(1));
    if (c.element) {
      EXPECT_TRUE(b.body.contains(QString::fromLatin1(c.element))) << c.type;
      EXPECT_TRUE(b.css.contains(QString::fromLatin1(c.marker))) << c.type;
    } else {
      EXPECT_FALSE(b.body.contains(u"<ul"));
      EXPECT_FALSE(b.body.contains(u"<ol"));
      EXPECT_TRUE(b.body.contains(u"<li>"));
    }
  }
}

TEST(ItemPath, PictureMarkerAddressIsEscapedForTheStylesheet) {
  Site s;
  claItemPath* item = s.Item(1, 1);
  item->Dyn().Assign(u"ListType", qint64(12));
  QImage dot(8, 8, QImage::Format_ARGB32);
  dot.fill(Qt::red);
  QByteArray png;
  {
    // The buffer lives in a block of its own, so it is finished with the bytes before they are
    // used for the media entry.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
  }
  // The quote and the brackets in the name are what could end the url('...') of the rule too
  // early.
  item->Dyn().Assign(u"ListPictureId", s.project.Media().InsertMedia(png, QStringLiteral("it's (red).png"), QImage(), QString()));
  const auto b = s.Export(item, s.Page(1));
  // The group ends at the first quote. An unescaped one in the name would keep the pattern from
  // matching, and the empty result is caught by the assertion that follows.
  const QString url = Texts(b.css, QStringLiteral("list-style-image:url\\('([^']*)'\\);")).value(0);
  ASSERT_FALSE(url.isEmpty()) << b.css.toStdString();
  EXPECT_FALSE(url.contains(u'(') || url.contains(u')') || url.contains(u'\''));
  // The address is relative to the stylesheet, where the rule stands.
  claCreateWebsite site(&s.project, s.out.path(), BuildKind::Export);
  // This second site serves only to ask where the stylesheet is written. The folder belongs to the
  // Site and still holds the files of the export.
  const QString css = QFileInfo(site.StyleFile->OutputFile()).absolutePath();
  // Undoing the percent encoding gives the name on disk, so this also shows that the export wrote
  // the picture there.
  EXPECT_TRUE(QFileInfo::exists(css + u'/' + QUrl::fromPercentEncoding(url.toUtf8()))) << url.toStdString();
}

TEST(ItemPath, LinkStylesAreResolvedWithoutReParentingTheProjectsTemplates) {
  // Other items export and draw with the project's link styles: the build must leave their
  // parents as they were, so no CSS depends on which item came first.
  Site s;
  claFontTemplates& templates = s.project.FontTemplates();
  claFont* link = templates.GetFont(claFontTemplates::kLink);
  claFont* active = templates.GetFont(claFontTemplates::kLinkActive);
  ASSERT_TRUE(link && active);
  // The parents are noted before the first export, since the test is about whether any of the
  // three exports changes them.
  claFont* linkParent = link->ParentFont;
  claFont* activeParent = active->ParentFont;
  claItemPath* trail = s.Item(0, 1);
  claItemPath* sitemap = s.Item(1, 1);
  trail->Dyn().Assign(u"FontSizeEnabled", true);
  // The unusual size is set on the item's own text, so finding 31px in the CSS later shows that
  // the item's style was used.
  trail->Dyn().Assign(u"FontSize", qint64(31));
  const auto first = s.Export(trail, s.Page(4));
  // The sitemap is exported between two exports of the same trail. If it left anything behind in
  // the shared link styles, the second trail would get different CSS.
  s.Export(sitemap, s.Page(4));
  const auto again = s.Export(trail, s.Page(4));
  EXPECT_EQ(link->ParentFont, linkParent);
  EXPECT_EQ(active->ParentFont, activeParent);
  EXPECT_EQ(first.css, again.css);
  // The page shown inherits what its styles leave open from the item's text style.
  EXPECT_TRUE(first.css.contains(u"31px"));
}

// The list type is left at its default, a disc, so the picture is stored but not shown. It has to
// be counted all the same, or it would be lost when unused media are removed.
TEST(ItemPath, ListPictureIsCountedAndCopiedWhateverTheMarker) {
  Site s;
  claItemPath* item = s.Item(1, 1);
  const qint64 picture = s.project.Media().InsertMedia(QByteArray("pic"), QStringLiteral("m.png"), QImage(), QString());
  item->Dyn().Assign(u"ListPictureId", picture);
  claUsedMedia used;
  item->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(picture), 1);
  claProject other;
  // The target already has an entry of its own. Comparing the bytes then shows that the copy's key
  // leads to the copied picture and not to whatever has the same number there.
  other.Media().InsertMedia(QByteArray("other"), QStringLiteral("o.png"), QImage(), QString());
  auto copy = item->CallDuplicate(&other, &s.project.Media(), &other.Media(), 0);
  EXPECT_EQ(other.Media().GetMedia(copy->Dyn().GetInt(u"ListPictureId")), QByteArray("pic"));
}

TEST(ItemPath, SitemapOfAReopenedProjectExportsWithTheReadLinkStyles) {
  // A project file's font templates are read after its items: the export must not lean on link
  // style parents set before them.
  Site s;
  claItemPath* item = s.Item(1, 1);
  item->Dyn().Assign(u"LinkSizeEnabled", true);
  // The size 19 is set on the item's link style, so it reaches the CSS only if the style is read
  // back and worked out again at export.
  item->Dyn().Assign(u"LinkSize", qint64(19));
  const QString file = s.out.filePath(QStringLiteral("site.svp"));
  ASSERT_EQ(claProjectFile::Save(s.project, file, false, false), claProjectFile::SaveResult::Saved);
  std::unique_ptr<claProject> reopened = claProjectFile::Open(file, false);
  ASSERT_TRUE(reopened);
  claPage* index = reopened->Page[1].get();
  // The reopened project is written into a folder of its own, and it is a separate object from the
  // project in the Site.
  claCreateWebsite site(reopened.get(), s.out.filePath(QStringLiteral("again")), BuildKind::Export);
  claTextFile out(site.GetFileOfPage(index), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&out, index, reopened.get());
  // The item is reached through the page's areas and spaces, because pointers into the first
  // project say nothing about this one. Empty slots are passed over at each level.
  for (auto& area : index->Area)
    for (size_t i = 0; area && i < area->Space.size(); ++i)
      for (size_t j = 0; area->Space[i] && j < area->Space[i]->Item.size(); ++j)
        if (claPageItem* each = area->Space[i]->Item[j].get()) each->CallExport(html, site);
  EXPECT_TRUE(html.BodyText().contains(u"<ul class=\"list"));
  EXPECT_TRUE(site.Style->ExportStyle().contains(u"19px"));
}

namespace {
// Every text hashes alike: the second text of a prefix takes a name of its owner's.
class CollidingRegistry : public claStylesheets {
 public:
  using claStylesheets::claStylesheets;

 protected:
  // With one fixed hash, two different texts under the same prefix always want the same class
  // name. The clash the test needs then comes every time and not by chance.
  HashPart HashText(const QString&, const HashPart&) const override { return HashPart(u"abc"); }
};
}  // namespace

// Pins a page written with the classes of its refused style journal: names the stylesheet gives
// another text, and no rules of the item's own.
TEST(ItemPath, ClassesKeptFromAPageWhoseStyleJournalWasRefusedAreRegisteredAgain) {
  Site s;
  claItemPath* item = s.Item(0, 1);
  claPage* page = s.Page(3);
  const QString rivalBlock = QStringLiteral("color:#123456;");
  // The site is passed in, so the same export can run against a stylesheet that already has rules
  // or is being written through a journal.
  const auto exportInto = [&](claCreateWebsite& site) {
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &s.project);
    item->CallExport(html, site);
    return html.BodyText();
  };

  // The reference: the other page's block registered first, then the item's, straight away.
  QString serialBody, serialCss;
  {
    claCreateWebsite site(&s.project, s.out.path(), BuildKind::Export);
    // The registry has to be replaced before anything is registered, as rules in the old one would
    // be lost with it.
    site.Style = std::make_unique<CollidingRegistry>(&s.project);
    // The rival block takes the plain name first, so the item's text style has to move on to
    // another name. This is the result the journal route must reach as well.
    site.Style->AddStyle(99, QStringLiteral("fontStyle"), rivalBlock);
    serialBody = exportInto(site);
    serialCss = site.Style->ExportStyle();
  }

  claCreateWebsite site(&s.project, s.out.path(), BuildKind::Export);
  site.Style = std::make_unique<CollidingRegistry>(&s.project);
  claStylesheets& css = *site.Style;
  // Two pages side by side: the other one takes the item's text class for its own block.
  claStyleJournal rival(css), itemPage(css);
  rival.AddStyle(99, QStringLiteral("fontStyle"), rivalBlock);
  {
    // While the scope lives, the styles of the export go into the journal and not into the
    // stylesheet. The scope ends before the commits. The markup of this first run is dropped,
    // since its class names turn out to be taken.
    const claStylesheets::JournalScope scope(css, itemPage);
    exportInto(site);
  }
  // The order of the commits decides the outcome: the first one gets the name, and the item's page
  // is refused because that name now stands for another text.
  ASSERT_EQ(css.Commit(rival), claStylesheets::CommitEnd::Committed);
  ASSERT_EQ(css.Commit(itemPage), claStylesheets::CommitEnd::NameTaken);

  // The new journal starts after the rival's rules are in the stylesheet, so the second export
  // sees the taken name and chooses the next one. Reusing the refused journal would bring the old
  // names back.
  claStyleJournal again(css);
  QString body;
  {
    const claStylesheets::JournalScope scope(css, again);
    body = exportInto(site);
  }
  ASSERT_EQ(css.Commit(again), claStylesheets::CommitEnd::Committed);
  // Class names and rules must both equal those of the serial run. Markup that kept the refused
  // names would show the rival's colour, and the item's own rules would be missing.
  EXPECT_EQ(body, serialBody);
  EXPECT_EQ(css.ExportStyle(), serialCss);
}
