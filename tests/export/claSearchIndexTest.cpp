// The records of the site search index: which pages a visitor can find, and records that TABs and
// line breaks in titles cannot break apart.
#include "BuildFixture.h"

namespace {

// Builds small page trees and compares the whole index text with the expected one. Page creates a
// page and sets its two titles; a test then changes switches on it, and only afterwards makes the
// build context and asks the project for the index. A record is the path, the menu title and the
// lower-case title, parted by TABs, with a line break between records but none after the last.
class SearchIndex : public BuildFixture {
 protected:
  claPage* start = nullptr;

  claPage* Page(qint64 id, const QString& name, const QString& title, const QString& menuTitle) {
    // Page 1 is the root; other ids become its children, so page 1 has to be created first.
    claPage* page = id == 1 ? AddPage(1, 0, name, true) : AddPage(id, 1, name);
    page->Dyn().Assign(u"Title", title);
    page->Dyn().Assign(u"MenuTitle", menuTitle);
    return page;
  }
};

}  // namespace

TEST_F(SearchIndex, RecordsOfThePagesAVisitorMayFind) {
  start = Page(1, "index", "Welcome Home", "Home");
  claPage* tabbed = Page(2, "tabbed", "Price\tList\r\nNew", "Menu\tTitle\nTwo");
  claPage* locked = Page(3, "locked", "Secret", "Locked");
  locked->Dyn().Assign(u"HasPasswordProtection", true);
  claPage* below = Page(4, "below", "Below the lock", "Below");
  // Moves the page from the root to below the locked one. It has no password of its own, so its
  // absence from the index comes from its parent.
  below->Dyn().Assign(u"Parent", qint64(3));
  locked->Dyn().Assign(u"HasSubPages", true);
  claPage* excluded = Page(5, "excluded", "Not for search", "Excluded");
  excluded->Dyn().Assign(u"ExcludeFromSearch", true);
  claPage* inactive = Page(6, "draft", "Draft", "Draft");
  inactive->Dyn().Assign(u"Active", false);
  claPage* external = Page(7, "elsewhere", "Elsewhere", "Elsewhere");
  external->Dyn().Assign(u"IsExternalMenuLink", true);
  claPage* alias = Page(8, "file.pdf", "File", "File");
  alias->Dyn().Assign(u"Alias", QStringLiteral("file.pdf"));
  claPage* last = Page(9, "last", "", "");
  Q_UNUSED(tabbed);
  Q_UNUSED(last);

  const struct {
    const char* name;
    bool preview;
    QString index;
  } cases[] = {
      // Short paths: the start page is "/" alone. The last record loses its trailing TABs.
      {"export", false,
       "/\tHome\twelcome home\n"
       "/tabbed.html\tMenu Title Two\tprice list new\n"
       "/last.html"},
      {"preview: inactive pages too", true,
       "/index.html\tHome\twelcome home\n"
       "/tabbed.html\tMenu Title Two\tprice list new\n"
       "/draft.html\tDraft\tdraft\n"
       "/last.html"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Both rows read the same pages; only the build kind changes the start page's path and lets
    // the draft in.
    auto website = Context(row.preview ? BuildKind::Preview : BuildKind::Export);
    EXPECT_EQ(project.GetSearchIndexContent(*website), row.index);
  }
}

TEST_F(SearchIndex, AStartPageThatIsInactiveIsStillFoundSinceItIsAlwaysBuilt) {
  start = Page(1, "index", "Start", "Start");
  // The same switch keeps the draft page out of the export index in the test above.
  start->Dyn().Assign(u"Active", false);
  auto website = Context();
  EXPECT_EQ(project.GetSearchIndexContent(*website), "/\tStart\tstart");
}

TEST_F(SearchIndex, AProjectWithoutIndexedPagesGivesTheEmptyText) {
  start = Page(1, "index", "Start", "Start");
  start->Dyn().Assign(u"ExcludeFromSearch", true);
  auto website = Context();
  EXPECT_EQ(project.GetSearchIndexContent(*website), QString());
}
