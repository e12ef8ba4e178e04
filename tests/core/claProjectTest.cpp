/*
 * Exercises the project object through its public lists and readers: id numbering, site settings,
 * the design form of its record, lookups by id and media counting. The tests start from fresh
 * projects, fill the lists by hand and put settings straight into the Dyn() record, which the
 * readers under test then consult. AddPage supplies the page trees for the lookup, ancestor and
 * media tests.
 */
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {
// Appends without looking for a page with the same id, so tests can make duplicates, orphans and
// loops. The project owns the page; the returned pointer stays good when the list grows, because
// only the unique_ptr moves.
claPage* AddPage(claProject& p, qint64 id, qint64 parent, bool protectedPage = false) {
  auto page = std::make_unique<claPage>(&p, nullptr, id, parent, QStringLiteral("page%1").arg(id));
  page->Dyn().Assign(u"HasPasswordProtection", protectedPage);
  p.Page.push_back(std::move(page));
  return p.Page.back().get();
}
}  // namespace

TEST(Project, NewProjectHasEmptyListsAndCountsIdsFromOne) {
  claProject p;
  // An empty list has one slot: index 0 is taken from the start, so the first real entry lands at
  // index 1.
  EXPECT_EQ(p.Page.size(), 1u);
  EXPECT_EQ(p.TemplatePage.size(), 1u);
  EXPECT_EQ(p.TemplateArea.size(), 1u);
  EXPECT_EQ(p.FileVersion, 9);
  EXPECT_EQ(p.GetId(), 1);
  EXPECT_EQ(p.GetId(), 2);
  EXPECT_EQ(p.GetId(), 3);
  // The counter holds the last id given out, not the next one: after 1, 2 and 3 it reads 3.
  EXPECT_EQ(p.Dyn().GetInt(u"IdCounter"), 3);
  EXPECT_EQ(p.UndoManager()->RecordCount(), 0);
  EXPECT_EQ(p.Dyn().Owner(), &p);
  const qint64 website = p.Dyn().GetInt(u"WebsiteId");
  EXPECT_GE(website, 0);
  EXPECT_LE(website, 999999);
}

TEST(Project, GetIdIsOneStepAcrossThreads) {
  claProject p;
  std::vector<std::thread> threads;
  std::vector<std::vector<qint64>> got(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends only to its own vector, and got has its four elements before the
      // threads start, so the project's counter is the state they contend for.
      for (int i = 0; i < 500; ++i) got[t].push_back(p.GetId());
    });
  for (auto& t : threads) t.join();
  std::set<qint64> all;
  for (const auto& g : got) all.insert(g.begin(), g.end());
  // 4 threads times 500 calls make 2000 ids. No duplicates and a largest id of 2000 together show
  // that, counting from 1, none was skipped.
  EXPECT_EQ(all.size(), 2000u);
  EXPECT_EQ(*all.rbegin(), 2000);
}

TEST(Project, GivenRecordKeepsRegisteredValuesButVersionAndDateAreReplaced) {
  claProject other;
  auto record = std::make_unique<claDynamicVariables>(&other);
  record->Assign(u"WebsiteId", qint64(4711));
  record->Assign(u"IndexFileName", QByteArray("start"));
  record->Assign(u"SolvantoVersion", QByteArray("0.1"));
  record->Assign(u"ModificationDate", claDate{5.0});
  // The record was made for another project; the new one takes it over and must become its owner.
  claProject p(nullptr, nullptr, std::move(record));
  EXPECT_EQ(p.Dyn().Owner(), &p);
  EXPECT_EQ(p.Dyn().GetInt(u"WebsiteId"), 4711);
  EXPECT_EQ(p.GetIndexFileName(), QStringLiteral("start"));
  EXPECT_NE(p.Dyn().GetString(u"SolvantoVersion"), QStringLiteral("0.1"));
  EXPECT_GT(p.Dyn().GetDate(u"ModificationDate").seconds, 5.0);
}

TEST(Project, SiteSettingReaders) {
  claProject p;
  EXPECT_EQ(p.GetCodeFileEncoding(), QStringConverter::Utf8);
  EXPECT_EQ(p.GetIndexFileName(), QStringLiteral("index"));
  EXPECT_EQ(p.GetMediaFolderName(), QStringLiteral("media"));
  EXPECT_EQ(p.GetSupportFolderName(), QStringLiteral("support"));
  EXPECT_TRUE(p.IsRetina());
  EXPECT_FALSE(p.UseCookies());
  // Only 1 selects Latin-1; 0, 2 and a negative value do not.
  for (auto [value, latin1] : {std::pair{1, true}, {0, false}, {2, false}, {-1, false}}) {
    p.Dyn().Assign(u"CodeFileEncoding", qint64(value));
    EXPECT_EQ(p.GetCodeFileEncoding() == QStringConverter::Latin1, latin1) << value;
  }
  p.Dyn().Assign(u"SupportFolderName", QByteArray(" sup "));
  EXPECT_EQ(p.GetSupportFolderName(), QStringLiteral(" sup "));
}

TEST(Project, UseCookiesAsksTheSiteSettings) {
  // GoogleFonts alone asks for no cookies, while a single space in GoogleAnalytics already counts
  // as set.
  struct Case {
    const char16_t* key;
    claValue value;
    bool expected;
  } cases[] = {
      {u"IncludeStats", true, true},
      {u"GoogleFonts", QByteArray("Roboto"), false},
      {u"GoogleAnalytics", QByteArray(" "), true},
      {u"GoogleWebmasterTools", QByteArray("x"), true},
      {u"TypekitId", QByteArray("abc"), true},
  };
  for (const Case& c : cases) {
    claProject p;
    p.Dyn().Assign(QStringView(c.key), c.value);
    EXPECT_EQ(p.UseCookies(), c.expected) << QStringView(c.key).toString().toStdString();
  }
}

TEST(Project, DesignRoundTripEmptiesSecretsAndRestoresDesignDefaults) {
  claProject source;
  for (const char16_t* key : {u"AdminPassword", u"GoogleAnalytics", u"GoogleWebmasterTools", u"GoogleFonts",
                              u"TypekitId", u"LastPublishServer", u"LastPublishUser", u"LastPublishPath",
                              u"LastPublishProtocol"})
    source.Dyn().Assign(QStringView(key), QByteArray("secret"));
  source.Dyn().Assign(u"PageUrl", QByteArray("https://example.com"));
  source.Dyn().Assign(u"JpegExportQuality", qint64(100));
  const QByteArray design = source.Dyn().Serialize(true);
  // The nine keys above share one marker value, so a single search over the bytes covers them all.
  EXPECT_FALSE(design.contains("secret"));

  claProject opened;
  opened.Dyn().DeSerialize(design, true);
  EXPECT_EQ(opened.Dyn().GetBytes(u"AdminPassword"), QByteArray());
  EXPECT_EQ(opened.Dyn().GetBytes(u"PageUrl"), QByteArray());
  EXPECT_EQ(opened.Dyn().GetInt(u"JpegExportQuality"), 50);
}

TEST(Project, LookupsByIdSearchTheirOwnListFirstMatchWins) {
  claProject p;
  EXPECT_EQ(p.GetPage(1), nullptr);
  claPage* a = AddPage(p, 1, 0);
  claPage* twin = AddPage(p, 1, 0);
  p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 7, 0, QStringLiteral("template")));
  p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, nullptr, 8, QStringLiteral("area")));
  EXPECT_EQ(p.GetPage(1), a);
  EXPECT_NE(p.GetPage(1), twin);
  EXPECT_EQ(p.GetPage(0), nullptr);
  EXPECT_EQ(p.GetPage(-5), nullptr);
  // Id 7 belongs to a template page, and the page lookup must not find it there.
  EXPECT_EQ(p.GetPage(7), nullptr);
  EXPECT_EQ(p.GetTemplatePage(1), nullptr);
  EXPECT_EQ(p.GetTemplatePage(7), p.TemplatePage[1].get());
  EXPECT_EQ(p.GetTemplateArea(8), p.TemplateArea[1].get());
}

TEST(Project, PasswordProtectedAncestor) {
  claProject p;
  // The chain is 1 - 2 - 3 - 4 from top to deep, with 1 and 3 protected; page 5 names a parent,
  // 99, that does not exist.
  claPage* top = AddPage(p, 1, 0, true);
  claPage* mid = AddPage(p, 2, 1, false);
  claPage* leaf = AddPage(p, 3, 2, true);
  claPage* deep = AddPage(p, 4, 3, false);
  claPage* orphan = AddPage(p, 5, 99, false);
  EXPECT_EQ(p.GetPasswordProtecionParent(nullptr), nullptr);
  EXPECT_EQ(p.GetPasswordProtecionParent(top), nullptr);
  EXPECT_EQ(p.GetPasswordProtecionParent(mid), top);
  EXPECT_EQ(p.GetPasswordProtecionParent(leaf), top);  // grandparent, the page's own flag is not read
  EXPECT_EQ(p.GetPasswordProtecionParent(deep), leaf);  // the nearest wins
  EXPECT_EQ(p.GetPasswordProtecionParent(orphan), nullptr);

  // A damaged file whose parents form a loop: the walk ends.
  claProject loop;
  // Neither page is protected, so no hit can stop the walk 10, 11, 10; it has to notice the loop
  // by itself.
  claPage* x = AddPage(loop, 10, 11);
  AddPage(loop, 11, 10);
  EXPECT_EQ(loop.GetPasswordProtecionParent(x), nullptr);
}

TEST(Project, UseMediaCountsPagesAndTemplatesWithoutResetting) {
  claProject p;
  AddPage(p, 1, 0)->Dyn().Assign(u"MenuPicture", qint64(5));
  AddPage(p, 2, 1)->Dyn().Assign(u"MenuPicture", qint64(5));
  AddPage(p, 3, 1)->Dyn().Assign(u"MenuPicture", qint64(0));
  p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 9, 0, QStringLiteral("t")));
  p.TemplatePage[1]->Dyn().Assign(u"MenuPicture", qint64(6));
  claUsedMedia used;
  p.UseMedia(used);
  EXPECT_EQ(used.GetCounter(5), 2);
  EXPECT_EQ(used.GetCounter(6), 1);
  EXPECT_EQ(used.GetCounter(0), 0);
  // Counting into the same object adds up: 2 uses of picture 5 become 4. A caller who wants a
  // fresh count needs a fresh claUsedMedia.
  p.UseMedia(used);
  EXPECT_EQ(used.GetCounter(5), 4);
}
